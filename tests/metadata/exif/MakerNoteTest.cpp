// Maker notes: which layout a maker note is taken for, how its directory is
// read (header, byte order, where offsets count from), and how the container
// keeps its interpretation.
#include "MakerNoteSamples.h"
#include "kestrix/exif/ExifTagIDs.h"
#include "kestrix/tiff/TiffTagIDs.h"

#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>

using namespace Kestrix::Exif;
using namespace Kestrix::Exif::Testing;

using namespace Kestrix::Exif::Testing::MakerNoteSamples;

class MakerNoteLayout : public ::testing::TestWithParam<TLayoutCase> {};

// Every layout, in both EXIF byte orders: the type, the byte order and offsets
// it settles on, and the values read through its offsets.
TEST_P(MakerNoteLayout, ReadsItsDirectory) {
    const TLayoutCase& c = GetParam();
    for (const TEndianness exifOrder : {LE, BE}) {
        SCOPED_TRACE(exifOrder == LE ? "II block" : "MM block");
        TMakerNoteShape shape = c.Shape;
        // A maker note in the EXIF byte order follows the block's order.
        if (!c.ExpectedEndianness) {
            shape.Endianness = exifOrder;
        }
        TExifData data;
        Load(data, BlockWith(exifOrder, c.Make, c.Model, MakerNoteEntry(shape, SampleEntries())));
        EXPECT_EQ(NameOf(data.GetMakerNoteType()), c.ExpectedClass);
        TExifMakerNote& note = data.GetMakerNote();
        EXPECT_EQ(NameOf(note.GetClass()), c.ExpectedClass);
        EXPECT_EQ(note.GetEndianness(), shape.Endianness);
        EXPECT_EQ(note.GetDataOffsetsType(), c.ExpectedOffsets);
        const TExifSection& tags = data.GetSection(TExifSectionKind::esMakerNote);
        EXPECT_TRUE(tags.GetLoadErrors().Empty());
        ASSERT_EQ(tags.GetCount(), 4);
        EXPECT_EQ(tags.GetWordValue(0x0001, 0, 0, 0, 0xFFFF), 7);
        EXPECT_EQ(tags.GetStringValue(0x0002), "hello world");
        EXPECT_EQ(tags.GetFractionValue(0x0003, 0), TTiffLongWordFraction(1, 3));
        EXPECT_EQ(tags.GetLongWordValue(0x0004, 0, 0), 0x01020304u);
        EXPECT_FALSE(data.GetModified());
    }
}

INSTANTIATE_TEST_SUITE_P(AllLayouts, MakerNoteLayout, ::testing::ValuesIn(LayoutCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Types that would read a maker note only for some makes, models or sizes.
TEST(MakerNoteChoice, DependsOnMakeModelAndSize) {
    struct TCase {
        std::string Make;
        Bytes MakerNote;
        const char* Expected;
    };
    const TCase cases[] = {
        // The Nikon make test is case-sensitive.
        {"NIKON CORPORATION", Bytes(20, 0), "TNikonType2MakerNote"},
        {"Nikon", Bytes(20, 0), "THeaderlessMakerNote"},
        // Cameras pad the make with blanks and NULs.
        {"KONICA MINOLTA ", Bytes(20, 0), "TKonicaMinoltaMakerNote"},
        {std::string("Canon\0\0", 7), Bytes(20, 0), "TCanonMakerNote"},
        // Exactly the signature is too short for the type.
        {"Acme", Str({"AOC\0", 4}), "THeaderlessMakerNote"},
        {"Acme", Str({"AOC\0\0", 5}), "TPentaxMakerNote"},
        {"Acme", Str({"Nikon\0\x02\x10\0\0MM\0\x2A\0\0\0\x08", 18}), "THeaderlessMakerNote"},
        // A signature wins over a make, the Part's types over the added ones.
        {"Canon", Cat({Str({"QVC\0\0\0", 6}), Bytes(8, 0)}), "TCasio2MakerNote"},
        {"Canon", Cat({Str("FUJIFILM"), {12, 0, 0, 0}, Bytes(8, 0)}), "TCanonMakerNote"},
        {"CASIO", Cat({Str({"QVC\0\0\0", 6}), Bytes(8, 0)}), "TCasio2MakerNote"},
        // A Fujifilm header whose directory offset points outside is no Fujifilm note.
        {"Acme", Cat({Str("FUJIFILM"), {200, 0, 0, 0}, Bytes(8, 0)}), "THeaderlessMakerNote"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Make + std::string(" / ") + c.Expected);
        TExifData data;
        Load(data, BlockWith(LE, c.Make, "", ByteEntry(0x927C, 7, c.MakerNote)));
        EXPECT_EQ(NameOf(data.GetMakerNoteType()), c.Expected);
    }
}

TEST(MakerNoteChoice, OnlyUndefinedMakerNotesOfMoreThanOneByteAreTested) {
    for (const auto& entry : {Ascii(0x927C, "QVC"), ByteEntry(0x927C, 7, {0x51})}) {
        TExifData data;
        Load(data, BlockWith(LE, "Canon", "", entry));
        EXPECT_EQ(NameOf(data.GetMakerNoteType()), "THeaderlessMakerNote");
    }
    TExifData none;
    Load(none, BlockWith(LE, "Canon", "", Short(0x9000, {1})));
    EXPECT_EQ(NameOf(none.GetMakerNoteType()), "TUnrecognizedMakerNote");
    EXPECT_EQ(NameOf(none.GetMakerNote().GetClass()), "TUnrecognizedMakerNote");
}

TEST(MakerNoteParse, NikonType3OffsetsCountFromItsOwnHeader) {
    // Entry 1 stores offset 26: the text lies at byte 10 + 26 of the maker note.
    Bytes note = NikonType3Header;
    const Bytes directory = {0, 1, 0, 2, 0, 2, 0, 0, 0, 6, 0, 0, 0, 26, 0, 0, 0, 0};
    note.insert(note.end(), directory.begin(), directory.end());
    const Bytes text = Str({"Hello\0", 6});
    note.insert(note.end(), text.begin(), text.end());
    ASSERT_EQ(note.size(), 10u + 26u + 6u);
    TExifData data;
    Load(data, BlockWith(LE, "NIKON", "", ByteEntry(0x927C, 7, note)));
    auto& nikon = dynamic_cast<TNikonType3MakerNote&>(data.GetMakerNote());
    EXPECT_EQ(nikon.GetEndianness(), BE);
    EXPECT_EQ(nikon.GetTags().GetStringValue(0x0002), "Hello");
}

TEST(MakerNoteParse, NikonType3Properties) {
    TMakerNoteShape shape{NikonType3Header, BE, TBase::InnerHeaderAt10};
    TExifData data;
    Load(data,
         BlockWith(LE, "NIKON", "",
                   MakerNoteEntry(shape, {Ascii(0x0004, "FINE"), Rational(0x000A, {{1, 3}}),
                                          Rational(0x0019, {{-1, 3}}, 10), Short(0x0086, {2})})));
    auto& nikon = dynamic_cast<TNikonType3MakerNote&>(data.GetMakerNote());
    EXPECT_EQ(nikon.GetQuality(), "FINE");
    EXPECT_EQ(nikon.GetMiscRatio(), TTiffLongWordFraction(1, 3));
    // A signed rational keeps its bit pattern.
    EXPECT_EQ(nikon.GetAutoExposureBracketComp(),
              TTiffLongWordFraction(static_cast<std::uint32_t>(-1), 3));
    // Not a rational, or absent.
    EXPECT_TRUE(nikon.GetDigitalZoom().MissingOrInvalid());
    EXPECT_EQ(nikon.GetSerialNumber(), "");
}

// The first reading stands unless it found nothing, or a damaged table with
// fewer than 3 tags and no bad offset: then the other byte order is tried.
TEST(MakerNoteParse, WrongByteOrderIsReadAgainInTheOtherOrder) {
    // A big-endian maker note in a little-endian block, no header: read as
    // little-endian first, its count (0x0200 = 512) is cut to what fits.
    TMakerNoteShape shape{{}, BE, TBase::ExifStart};
    TExifData data;
    Load(data, BlockWith(LE, "Acme", "",
                         MakerNoteEntry(shape, {Short(0x0001, {7}), Ascii(0x0002, "two")})));
    TExifMakerNote& note = data.GetMakerNote();
    EXPECT_EQ(note.GetEndianness(), BE);
    const TExifSection& tags = data.GetSection(TExifSectionKind::esMakerNote);
    EXPECT_EQ(tags.GetCount(), 2);
    EXPECT_EQ(tags.GetStringValue(0x0002), "two");
}

TEST(MakerNoteParse, UnreadableMakerNotesAreKeptAsTheirBytes) {
    const Bytes garbage = Str("\x01\x02not a directory at all");
    struct TCase {
        const char* Make;
        const char* ExpectedType;
    };
    // A header-less reading that finds nothing is taken for no known layout;
    // a known layout that finds nothing keeps its name.
    for (const TCase c :
         {TCase{"Acme", "TUnrecognizedMakerNote"}, TCase{"Canon", "TCanonMakerNote"}}) {
        SCOPED_TRACE(c.Make);
        TExifData data;
        Load(data, BlockWith(LE, c.Make, "", ByteEntry(0x927C, 7, garbage)));
        const TExifSection& tags = data.GetSection(TExifSectionKind::esMakerNote);
        EXPECT_EQ(NameOf(data.GetMakerNoteType()), c.ExpectedType);
        EXPECT_EQ(tags.GetCount(), 0);
        EXPECT_EQ(tags.GetLoadErrors(), TMetadataLoadErrors{TMetadataLoadError::leBadOffset});
        const TExifTag* const tag =
            data.GetSection(TExifSectionKind::esDetails).Find(TagIDs::ttMakerNote);
        ASSERT_NE(tag, nullptr);
        EXPECT_EQ(Bytes(tag->GetBytes().begin(), tag->GetBytes().end()), garbage);
        EXPECT_FALSE(data.GetModified());
    }
}

// Entries that share one run of data may not add up to more than the maker
// note holds, wherever the maker note sits in its block.
TEST(MakerNoteParse, DataBudgetIsTheMakerNotesOwnSize) {
    std::vector<TBlockEntry> entries;
    for (std::uint16_t id = 1; id <= 40; ++id) {
        entries.push_back(ByteEntry(id, 7, Bytes(30, 0xAB)));
    }
    const Bytes plain = MakerNoteDirectory({}, entries, LE, 0);
    // Every entry points at the data of the first.
    const auto build = [&](std::uint32_t offset) {
        Bytes note = MakerNoteDirectory({}, entries, LE, offset);
        const std::uint32_t firstData = offset + 2 + 12 * 40 + 4;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const std::size_t at = 2 + 12 * i + 8;
            for (int b = 0; b < 4; ++b) {
                note[at + b] = static_cast<std::uint8_t>(firstData >> (8 * b));
            }
        }
        note.resize(2 + 12 * 40 + 4 + 30);
        return note;
    };
    const auto size = static_cast<std::uint32_t>(2 + 12 * 40 + 4 + 30);
    ASSERT_LT(size, plain.size());
    // A long text in IFD0 puts the maker note far from the TIFF header.
    TExifBlock block(LE);
    block.Add(TExifBlock::Ifd0, Ascii(0x010E, std::string(4000, 'x')));
    block.Add(TExifBlock::Exif, Deferred(0x927C, size, build));
    TExifData data;
    Load(data, block.Build());
    const TExifSection& tags = data.GetSection(TExifSectionKind::esMakerNote);
    ASSERT_EQ(tags.GetCount(), 40);
    int loaded = 0;
    for (const TExifTag& tag : tags) {
        loaded += tag.GetWellFormed() ? 1 : 0;
    }
    EXPECT_EQ(loaded, static_cast<int>(size / 30));
    EXPECT_TRUE(tags.GetLoadErrors().Contains(TMetadataLoadError::leBadTagHeader));
}

// Offsets counted from the TIFF header move with a maker note that a writer
// moved and recorded in the offset schema tag; offsets counted from the maker
// note itself do not.
TEST(MakerNoteParse, OffsetSchemaCorrectsOnlyOffsetsFromTheTiffHeader) {
    struct TCase {
        const char* Name;
        TMakerNoteShape Shape;
        const char* Make;
    };
    const TCase cases[] = {
        {"FromExifStart", {{}, LE, TBase::ExifStart}, "Acme"},
        {"FromMakerNoteStart",
         {Cat({Str("FUJIFILM"), {12, 0, 0, 0}}), LE, TBase::MakerNoteStart},
         "FUJIFILM"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::vector<TBlockEntry> entries = {Ascii(0x0002, "hello world")};
        const auto size =
            static_cast<std::uint32_t>(MakerNoteDirectory(c.Shape.Header, entries, LE, 0).size());
        // Stored as if the maker note sat 100 bytes earlier.
        const auto moved = Deferred(0x927C, size, [&](std::uint32_t offset) {
            const std::int64_t bias = c.Shape.Base == TBase::ExifStart ? offset - 100 : 0;
            return MakerNoteDirectory(c.Shape.Header, entries, LE, bias);
        });
        TExifData data;
        // A long description in IFD0 leaves room for the earlier place.
        Load(data,
             BlockWith(LE, c.Make, "", moved, {Numbers(TagIDs::ttOffsetSchema, 9, 4, {100}, 1)},
                       {Ascii(0x010E, std::string(200, 'x'))}));
        EXPECT_EQ(data.GetSection(TExifSectionKind::esMakerNote).GetStringValue(0x0002),
                  "hello world");
    }
}

// The container: the choice made at load is final for that load, and reading
// the maker note is no edit.
TEST(MakerNoteInContainer, ChoiceIsFinalForTheLoad) {
    TMakerNoteShape shape{{}, LE, TBase::ExifStart};
    TExifData data;
    Load(data, BlockWith(BE, "Canon", "", MakerNoteEntry(shape, SampleEntries())));
    int notifications = 0;
    data.SetOnChange([&](TCustomExifData&) { ++notifications; });
    // The make the type tested changes before the maker note is read.
    data.GetSection(TExifSectionKind::esGeneral).SetStringValue(TagIDs::ttMake, "Nikon");
    data.SetModified(false);
    notifications = 0;
    ASSERT_NO_THROW(data.GetMakerNote());
    EXPECT_EQ(NameOf(data.GetMakerNote().GetClass()), "TCanonMakerNote");
    EXPECT_EQ(data.GetMakerNote().GetEndianness(), LE);
    EXPECT_EQ(data.GetSection(TExifSectionKind::esMakerNote).GetCount(), 4);
    EXPECT_FALSE(data.GetModified());
    EXPECT_EQ(notifications, 0);
}

// A first reading in the wrong order leaves tags that the second reading
// replaces; that replacement is no edit either.
TEST(MakerNoteInContainer, ReadingInTheOtherOrderIsNoEdit) {
    TMakerNoteShape shape{{}, BE, TBase::ExifStart};
    TExifData data;
    Load(data, BlockWith(LE, "Acme", "",
                         MakerNoteEntry(shape, {Short(0x0001, {7}), Ascii(0x0002, "two")})));
    int notifications = 0;
    data.SetOnChange([&](TCustomExifData&) { ++notifications; });
    data.GetMakerNote();
    EXPECT_FALSE(data.GetModified());
    EXPECT_EQ(notifications, 0);
    EXPECT_FALSE(data.GetSection(TExifSectionKind::esMakerNote).GetModified());
}

TEST(MakerNoteInContainer, ChangingOrDeletingTheTagForgetsTheInterpretation) {
    TMakerNoteShape shape{{}, LE, TBase::ExifStart};
    for (const bool deleteTag : {false, true}) {
        TExifData data;
        Load(data, BlockWith(LE, "Canon", "", MakerNoteEntry(shape, SampleEntries())));
        EXPECT_TRUE(data.HasMakerNote());
        EXPECT_EQ(NameOf(data.GetMakerNote().GetClass()), "TCanonMakerNote");
        TExtendableExifSection& details = data.GetSection(TExifSectionKind::esDetails);
        if (deleteTag) {
            details.Remove(TagIDs::ttMakerNote);
            EXPECT_FALSE(data.HasMakerNote());
        } else {
            details.Find(TagIDs::ttMakerNote)->SetElementCount(200);
        }
        EXPECT_EQ(NameOf(data.GetMakerNoteType()), "TUnrecognizedMakerNote");
        EXPECT_EQ(NameOf(data.GetMakerNote().GetClass()), "TUnrecognizedMakerNote");
    }
}

// The registry: the last entry is tested first.
class MakerNoteRegistryTest : public ::testing::Test {
protected:
    void SetUp() override { FSaved = MakerNoteRegistry::Snapshot(); }
    void TearDown() override {
        for (const TExifMakerNoteClass type : MakerNoteRegistry::Snapshot()) {
            MakerNoteRegistry::Unregister(type);
        }
        TCustomExifData::RegisterMakerNoteTypes(FSaved, TMakerNoteTypePriority::mtTestForFirst);
    }
    std::vector<TExifMakerNoteClass> FSaved;
};

TEST_F(MakerNoteRegistryTest, StartsInItsFixedOrder) {
    std::vector<std::string> names;
    for (const TExifMakerNoteClass type : FSaved) {
        names.push_back(NameOf(type));
    }
    const std::vector<std::string> expected = {
        "TSanyoMakerNote",      "TOlympusMakerNote",       "TFujifilmMakerNote",
        "TCasioMakerNote",      "TKonicaMinoltaMakerNote", "TNikonType2MakerNote",
        "TCanonMakerNote",      "TPentaxMakerNote",        "TSonyMakerNote",
        "TNikonType1MakerNote", "TNikonType3MakerNote",    "TPanasonicMakerNote",
        "TCasio2MakerNote",
    };
    EXPECT_EQ(names, expected);
}

TEST_F(MakerNoteRegistryTest, RegisteringMovesATypeToTheFrontOrTheEnd) {
    const Bytes qvc = Cat({Str({"QVC\0\0\0", 6}), Bytes(8, 0)});
    const auto chosen = [&] {
        TExifData data;
        Load(data, BlockWith(LE, "CASIO", "", ByteEntry(0x927C, 7, qvc)));
        return NameOf(data.GetMakerNoteType());
    };
    EXPECT_EQ(chosen(), "TCasio2MakerNote");
    TCustomExifData::RegisterMakerNoteType(MakerNoteClassOf<TCasioMakerNote>(),
                                           TMakerNoteTypePriority::mtTestForFirst);
    EXPECT_EQ(chosen(), "TCasioMakerNote");
    EXPECT_EQ(MakerNoteRegistry::Snapshot().back(), MakerNoteClassOf<TCasioMakerNote>());
    EXPECT_EQ(MakerNoteRegistry::Snapshot().size(), FSaved.size());
    TCustomExifData::RegisterMakerNoteType(MakerNoteClassOf<TCasioMakerNote>(),
                                           TMakerNoteTypePriority::mtTestForLast);
    EXPECT_EQ(MakerNoteRegistry::Snapshot().front(), MakerNoteClassOf<TCasioMakerNote>());
    EXPECT_EQ(chosen(), "TCasio2MakerNote");
    TCustomExifData::UnregisterMakerNoteType(MakerNoteClassOf<TCasio2MakerNote>());
    EXPECT_EQ(chosen(), "TCasioMakerNote");
    TCustomExifData::RegisterMakerNoteType(nullptr, TMakerNoteTypePriority::mtTestForFirst);
    EXPECT_EQ(MakerNoteRegistry::Snapshot().size(), FSaved.size() - 1);
}

// Creating an interpreter directly tests the maker note there and then.
TEST(MakerNoteClass, CreateRefusesAMakerNoteThatFailsItsTest) {
    TExifData data;
    Load(data, BlockWith(LE, "Acme", "", ByteEntry(0x927C, 7, Bytes(20, 0))));
    TExifSection& section = data.GetSection(TExifSectionKind::esMakerNote);
    EXPECT_THROW(MakerNoteClassOf<TCanonMakerNote>()->Create(section), EInvalidMakerNoteFormat);
    EXPECT_NO_THROW(MakerNoteClassOf<TUnrecognizedMakerNote>()->Create(section));
    TExifData empty;
    EXPECT_THROW(MakerNoteClassOf<THeaderlessMakerNote>()->Create(
                     empty.GetSection(TExifSectionKind::esMakerNote)),
                 EInvalidMakerNoteFormat);
}

// Files are loaded on several threads: the registry is read by all of them,
// and an edit of it while they run neither breaks a load nor is torn.
TEST_F(MakerNoteRegistryTest, IsSafeToUseFromSeveralThreads) {
    const Bytes block =
        BlockWith(LE, "CASIO", "", ByteEntry(0x927C, 7, Cat({Str({"QVC\0\0\0", 6}), Bytes(8, 0)})));
    std::atomic<bool> stop = false;
    std::atomic<int> wrong = 0;
    std::vector<std::thread> loaders;
    for (int t = 0; t < 4; ++t) {
        loaders.emplace_back([&] {
            for (int i = 0; i < 300; ++i) {
                TExifData data;
                Load(data, block);
                const std::string chosen = NameOf(data.GetMakerNoteType());
                if (chosen != "TCasio2MakerNote" && chosen != "TCasioMakerNote") {
                    ++wrong;
                }
            }
        });
    }
    std::thread editor([&] {
        while (!stop) {
            TCustomExifData::RegisterMakerNoteType(MakerNoteClassOf<TCasioMakerNote>(),
                                                   TMakerNoteTypePriority::mtTestForFirst);
            TCustomExifData::RegisterMakerNoteType(MakerNoteClassOf<TCasioMakerNote>(),
                                                   TMakerNoteTypePriority::mtTestForLast);
        }
    });
    for (auto& loader : loaders) {
        loader.join();
    }
    stop = true;
    editor.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(MakerNoteRegistry::Snapshot().size(), FSaved.size());
}
