// Writing the container as one EXIF block: the layout byte for byte, the
// pointer tags, the maker note kept at its place, the thumbnail.
#include "kestrix/exif/ExifData.h"
#include "kestrix/exif/ExifErrors.h"
#include "kestrix/exif/ExifTagIDs.h"
#include "kestrix/platform/Exceptions.h"
#include "kestrix/tiff/TiffTagIDs.h"
#include "support/Bytes.h"
#include "support/ExifBlock.h"

#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <tuple>

using namespace Kestrix::Exif;

namespace {

using Bytes = std::vector<std::uint8_t>;
using Testing::Ascii;
using Testing::Long;
using Testing::Short;
using Testing::TExifBlock;

// Saves into a fresh memory stream and returns every byte written, so offsets inside the block
// equal indices into the returned vector.
Bytes SaveBlock(TExifData& data) {
    TMemoryStream stream;
    data.SaveToStream(stream);
    return Testing::StreamBytes(stream);
}

// Loads the block through a stream laid over the vector's own bytes, starting at index 0.
void LoadBlock(TExifData& data, const Bytes& block) {
    TUserMemoryStream stream(block.data(), block.size());
    data.LoadFromStream(stream);
}

// Every tag of the five written sections: (kind, ID) -> (type, count, data).
using TTagValues = std::map<std::pair<int, int>, std::tuple<int, int, Bytes>>;

// Keys each tag of the five sections by section kind and ID and leaves out the IDs in `except`.
// The tests pass the pointer and offset tags there (0x8769, 0x8825, 0xA005, 0x0201, 0x0111)
// because a save rewrites their values to wherever it put the data, while every other tag should
// come back unchanged. Comparing maps ignores the order in which tags are stored.
TTagValues TagValues(TExifData& data, std::initializer_list<TTiffTagID> except = {}) {
    TTagValues values;
    for (const TExifSectionKind kind :
         {TExifSectionKind::esGeneral, TExifSectionKind::esDetails, TExifSectionKind::esInterop,
          TExifSectionKind::esGPS, TExifSectionKind::esThumbnail}) {
        for (const TExifTag& tag : data.GetSection(kind)) {
            if (std::find(except.begin(), except.end(), tag.GetID()) == except.end()) {
                values[{static_cast<int>(kind), tag.GetID()}] = {
                    static_cast<int>(tag.GetDataType()), tag.GetElementCount(),
                    Bytes(tag.GetBytes().begin(), tag.GetBytes().end())};
            }
        }
    }
    return values;
}

// Assembles four bytes in the given order. The bytes 08 00 00 00 use shifts 0, 8, 16 and 24 when
// little-endian and give 8, and give 0x08000000 when big-endian. `at` throws std::out_of_range
// when the field runs past the end.
std::uint32_t Read32(const Bytes& bytes, std::size_t at, TEndianness order) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        const int shift = order == TEndianness::BigEndian ? 8 * (3 - i) : 8 * i;
        value |= std::uint32_t{bytes.at(at + i)} << shift;
    }
    return value;
}

// Does what Read32 does for a two-byte field: 01 00 reads as 1 little-endian and as 256
// big-endian.
std::uint16_t Read16(const Bytes& bytes, std::size_t at, TEndianness order) {
    return order == TEndianness::BigEndian
               ? static_cast<std::uint16_t>((bytes.at(at) << 8) | bytes.at(at + 1))
               : static_cast<std::uint16_t>(bytes.at(at) | (bytes.at(at + 1) << 8));
}

// A maker note made in memory as if it had been loaded from `offset`.
TExifTag& PlaceMakerNote(TExifData& data, std::int64_t offset, std::int32_t size) {
    // Fills the note with i * 7 + 1 cut to a byte, a varying pattern, so a copy written at the
    // wrong offset or shifted by a few bytes fails the comparison.
    Bytes bytes(static_cast<std::size_t>(size));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
    }
    TExifTag& tag =
        data.GetSection(TExifSectionKind::esDetails)
            .AddOrUpdate(TagIDs::ttMakerNote, TTiffDataType::tdUndefined, size, bytes.data());
    // The original data offset is where the writer keeps the note: the tests below expect its
    // bytes at exactly this offset in the saved block.
    tag.SetOriginalDataOffset(offset);
    return tag;
}

// Cuts `size` bytes starting at `at` out of a saved block, to compare with the note's data.
Bytes MakerNoteBytesAt(const Bytes& block, std::size_t at, std::size_t size) {
    return {block.begin() + static_cast<std::ptrdiff_t>(at),
            block.begin() + static_cast<std::ptrdiff_t>(at + size)};
}

// The fixed seed 7 gives the same pixels, and so the same JPEG, on every run; random noise
// compresses poorly, which keeps the encoded image large for its size.
Bytes NoisyJPEG(int width, int height, int quality) {
    TRGBImage image{width, height, {}};
    std::mt19937 random(7);
    // Three bytes per pixel; widening to size_t before the multiply keeps width * height from
    // being computed in int.
    image.Pixels.resize(static_cast<std::size_t>(width) * height * 3);
    for (auto& byte : image.Pixels) {
        byte = static_cast<std::uint8_t>(random());
    }
    return EncodeJPEG(image, quality);
}

} // namespace

TEST(ExifBlockWriter, OneMakeTagGivesTheTextbookBlock) {
    TExifData data;
    data.GetSection(TExifSectionKind::esGeneral).SetStringValue(TagIDs::ttMake, "Maker");
    // Little-endian: 'II', 42, first IFD at 8; one 12-byte entry for tag 0x010F, type 2 (ASCII),
    // count 6 ("Maker" and its NUL), value offset 26 = 8 + 2 + 12 + 4; next-IFD link 0; then the
    // text, 32 bytes in all.
    const Bytes expected{0x49, 0x49, 0x2A, 0x00, 0x08, 0x00, 0x00, 0x00, 0x01, 0x00, 0x0F,
                         0x01, 0x02, 0x00, 0x06, 0x00, 0x00, 0x00, 0x1A, 0x00, 0x00, 0x00,
                         0x00, 0x00, 0x00, 0x00, 0x4D, 0x61, 0x6B, 0x65, 0x72, 0x00};
    EXPECT_EQ(SaveBlock(data), expected);

    // Only the byte order changes: every field keeps its value, each multi-byte number is reversed
    // and the mark becomes 'MM'.
    data.SetEndianness(TEndianness::BigEndian);
    const Bytes big{0x4D, 0x4D, 0x00, 0x2A, 0x00, 0x00, 0x00, 0x08, 0x00, 0x01, 0x01,
                    0x0F, 0x00, 0x02, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x1A,
                    0x00, 0x00, 0x00, 0x00, 0x4D, 0x61, 0x6B, 0x65, 0x72, 0x00};
    EXPECT_EQ(SaveBlock(data), big);
}

TEST(ExifBlockWriter, WritesAtTheStreamPositionAndEndsBehindTheBlock) {
    TExifData data;
    data.GetSection(TExifSectionKind::esGeneral).SetStringValue(TagIDs::ttMake, "Maker");
    TMemoryStream stream;
    stream.WriteBuffer(Bytes{1, 2, 3});
    data.SaveToStream(stream);
    // 3 bytes already in the stream plus the 32-byte block above: the save starts at the current
    // position and leaves the stream right behind the block.
    EXPECT_EQ(stream.GetPosition(), 35);
    const Bytes bytes = Testing::StreamBytes(stream);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 5), (Bytes{1, 2, 3, 0x49, 0x49}));
}

TEST(ExifBlockWriter, SavingKeepsEveryValueAndSavingAgainGivesTheSameBytes) {
    for (const TEndianness order : {TEndianness::SmallEndian, TEndianness::BigEndian}) {
        TExifBlock block(order);
        // Values of even sizes: the test builder does not align them.
        block.Add(TExifBlock::Ifd0, Ascii(0x010F, "Camera maker1"))
            .Add(TExifBlock::Ifd0, Testing::Rational(0x011A, {{72, 1}}))
            .Add(TExifBlock::Ifd0, Short(0x0112, {6}))
            .Add(TExifBlock::Exif, Ascii(0x9003, "2020:01:02 03:04:05"))
            .Add(TExifBlock::Exif, Short(0xA002, {640}))
            .Add(TExifBlock::Exif, Testing::Rational(0x9201, {{-5, 3}}, 10))
            .Add(TExifBlock::Interop, Ascii(0x0001, "R98"))
            .Add(TExifBlock::Gps, Testing::Numbers(0x0000, 1, 1, {2, 3, 0, 0}, 4))
            .Add(TExifBlock::Gps, Testing::Rational(0x0002, {{51, 1}, {30, 1}, {1234, 100}}))
            .Add(TExifBlock::Ifd1, Short(0x0103, {6}))
            .Thumbnail(NoisyJPEG(16, 16, 50));
        const Bytes original = block.Build();
        TExifData data;
        LoadBlock(data, original);
        // Pointer and thumbnail offset tags hold positions, not content, so they are left out of
        // the value comparison.
        const TTagValues before = TagValues(data, {0x8769, 0x8825, 0xA005, 0x0201});
        const Bytes thumbnail(data.GetThumbnail().GetBytes().begin(),
                              data.GetThumbnail().GetBytes().end());

        const Bytes saved = SaveBlock(data);
        // Laid out the way the test builder lays a block out.
        EXPECT_EQ(saved, original);
        // A second save must not depend on what the first one changed in the container, such as
        // the pointer values it updated.
        EXPECT_EQ(SaveBlock(data), saved);

        TExifData reloaded;
        LoadBlock(reloaded, saved);
        // The reloaded container takes its byte order from the 'II' or 'MM' mark of the saved
        // block.
        EXPECT_EQ(reloaded.GetEndianness(), order);
        EXPECT_EQ(TagValues(reloaded, {0x8769, 0x8825, 0xA005, 0x0201}), before);
        EXPECT_EQ(Bytes(reloaded.GetThumbnail().GetBytes().begin(),
                        reloaded.GetThumbnail().GetBytes().end()),
                  thumbnail);
    }
}

TEST(ExifBlockWriter, PointerTagsFollowTheDirectoriesWritten) {
    TExifData data;
    data.GetSection(TExifSectionKind::esGeneral).SetStringValue(TagIDs::ttMake, "Maker");
    // A GPS tag means a GPS directory is written, so IFD0 needs a GPS pointer that the container
    // does not hold yet.
    data.GetSection(TExifSectionKind::esGPS).SetByteValue(0x0000, 0, 2);
    // Stale pointers: the Exif directory has only the Interoperability
    // pointer, the Interoperability directory is empty.
    data.GetSection(TExifSectionKind::esDetails).SetLongWordValue(TagIDs::ttInteropOffset, 0, 999);
    data.GetSection(TExifSectionKind::esGeneral).SetLongWordValue(TagIDs::ttExifOffset, 0, 999);
    // IFD1 gets a tag but there is no thumbnail image, which is not enough for IFD1 to be written.
    data.GetSection(TExifSectionKind::esThumbnail).SetWordValue(0x0103, 0, 6);

    // The save removes the pointer tags of directories that end up empty and adds the ones for
    // directories it writes, in the container itself, which the checks below read.
    const Bytes block = SaveBlock(data);
    EXPECT_EQ(data.GetSection(TExifSectionKind::esDetails).Find(TagIDs::ttInteropOffset), nullptr);
    // Left without its stale pointer, the Exif directory has no tags and goes.
    EXPECT_EQ(data.GetSection(TExifSectionKind::esDetails).GetCount(), 0);
    EXPECT_EQ(data.GetSection(TExifSectionKind::esGeneral).Find(TagIDs::ttExifOffset), nullptr);
    const TExifTag* gps = data.GetSection(TExifSectionKind::esGeneral).Find(TagIDs::ttGPSOffset);
    ASSERT_NE(gps, nullptr);
    EXPECT_EQ(gps->GetDataType(), TTiffDataType::tdLong);
    // IFD0: 2 entries (26 bytes) and 6 bytes of data; the GPS directory next.
    EXPECT_EQ(gps->ReadLongWord(0, 0), 8u + 30u + 6u);
    // Without a thumbnail IFD1 is not written, and IFD0 links to nothing.
    EXPECT_EQ(Read32(block, 8 + 2 + 24, TEndianness::SmallEndian), 0u);
    // Header 8, IFD0 30 and its text 6, then the GPS directory of 2 + 12 + 4 = 18 bytes with its
    // one-byte value inline: 62 in all.
    EXPECT_EQ(block.size(), 8u + 30u + 6u + 18u);
}

TEST(ExifBlockWriter, DirectoriesGoAroundAMakerNoteInPlace) {
    struct TCase {
        const char* Name;
        std::uint32_t InteropTextSize; // out-of-line data of the Interoperability IFD
        // Whether the Interoperability directory no longer fits between the Exif IFD's end at 1500
        // and the note at 2000, and so goes behind the note, to 2300.
        bool InteropBehind;
    };
    for (const TCase& c :
         {TCase{"fits before", 100 - 18, false}, TCase{"would overlap", 600 - 18, true}}) {
        SCOPED_TRACE(c.Name);
        TExifData data;
        TExtendableExifSection& general = data.GetSection(TExifSectionKind::esGeneral);
        // IFD0 (Make and the Exif pointer) and its text take 8..1470, the
        // Exif IFD (the maker note and the Interoperability pointer, the maker
        // note's data not in its area) 1470..1500.
        general.SetStringValue(TagIDs::ttMake, std::string(1431, 'm'));
        PlaceMakerNote(data, 2000, 300);
        data.GetSection(TExifSectionKind::esInterop)
            .SetStringValue(0x0001, std::string(c.InteropTextSize - 1, 'i'));
        const Bytes block = SaveBlock(data);

        const auto* exifPointer = general.Find(TagIDs::ttExifOffset);
        EXPECT_EQ(exifPointer->ReadLongWord(0, 0), 1470u);
        const auto* interopPointer =
            data.GetSection(TExifSectionKind::esDetails).Find(TagIDs::ttInteropOffset);
        EXPECT_EQ(interopPointer->ReadLongWord(0, 0), c.InteropBehind ? 2300u : 1500u);
        EXPECT_EQ(MakerNoteBytesAt(block, 2000, 300),
                  Bytes(data.GetSection(TExifSectionKind::esDetails)
                            .Find(TagIDs::ttMakerNote)
                            ->GetBytes()
                            .begin(),
                        data.GetSection(TExifSectionKind::esDetails)
                            .Find(TagIDs::ttMakerNote)
                            ->GetBytes()
                            .end()));
        // With the directory in front, the block ends where the note ends; with it behind, the
        // block ends after its 18 bytes and its text.
        EXPECT_EQ(block.size(), c.InteropBehind ? 2300u + 18u + c.InteropTextSize : 2300u);

        TExifData reloaded;
        LoadBlock(reloaded, block);
        const TExifTag* makerNote =
            reloaded.GetSection(TExifSectionKind::esDetails).Find(TagIDs::ttMakerNote);
        ASSERT_NE(makerNote, nullptr);
        // Reloading finds the note at the offset it was placed at, so the place holds across the
        // round trip.
        EXPECT_EQ(makerNote->GetOriginalDataOffset64(), 2000);
        EXPECT_EQ(reloaded.GetSection(TExifSectionKind::esInterop).GetStringValue(0x0001).size(),
                  c.InteropTextSize - 1);
    }
}

TEST(ExifBlockWriter, AnIFD0TooLargeForTheRoomBeforeTheMakerNoteMovesBehindIt) {
    TExifData data;
    data.GetSection(TExifSectionKind::esGeneral).SetStringValue(TagIDs::ttMake, "Maker");
    PlaceMakerNote(data, 2000, 300);
    // The keyword text alone, 3000 characters, cannot fit between the header at 8 and the note at
    // 2000, so IFD0 cannot go first.
    data.GetSection(TExifSectionKind::esGeneral)
        .SetWindowsStringValue(TagIDs::ttWindowsKeywords, std::string(3000, 'k'));
    const Bytes block = SaveBlock(data);
    // The first-IFD offset at header byte 4 then points behind the note's end, 2000 + 300.
    EXPECT_EQ(Read32(block, 4, TEndianness::SmallEndian), 2300u);
    TExifData reloaded;
    LoadBlock(reloaded, block);
    EXPECT_EQ(reloaded.GetSection(TExifSectionKind::esGeneral).GetStringValue(TagIDs::ttMake),
              "Maker");
    // The note was not moved to make room for IFD0.
    EXPECT_EQ(reloaded.GetSection(TExifSectionKind::esDetails)
                  .Find(TagIDs::ttMakerNote)
                  ->GetOriginalDataOffset64(),
              2000);
}

TEST(ExifBlockWriter, OffsetSchemaPutsAMovedMakerNoteBackOnlyInsideTheBlockAsLoaded) {
    // A block of 2600 bytes whose maker note an earlier writer moved by
    // `schema` to 2100.
    struct TCase {
        const char* Name;
        // Offset schema stored in the loaded block; 2100 minus it is where the note was before the
        // earlier move.
        std::int32_t Schema;
        // Offset at which the saved block must hold the note.
        std::int64_t Written;
        // Schema after the save: 0 once the note is back at its old place, unchanged when it stays
        // at 2100.
        std::int32_t SchemaAfter;
    };
    for (const TCase& c : {
             // 2100 - 100 = 2000 lies inside the 2600 loaded bytes, so the note goes back. 2100 -
             // 2095 = 5 lands in the 8-byte header, 2100 + 400 = 2500 leaves no room for 300 bytes
             // within 2600, and the smallest int32 would put the old place 2^31 + 2100 bytes on;
             // in these cases the note stays at 2100.
             TCase{"moved back", 100, 2000, 0},
             TCase{"before the header", 2095, 2100, 2095},
             TCase{"beyond the block", -400, 2100, -400},
             TCase{"forged to wrap", std::numeric_limits<std::int32_t>::min(), 2100,
                   std::numeric_limits<std::int32_t>::min()},
         }) {
        SCOPED_TRACE(c.Name);
        TExifBlock source;
        source.Add(TExifBlock::Ifd0, Ascii(0x010F, "Maker"));
        // Type 9 is the signed 32-bit TIFF type, so the schema is stored as the cast's
        // two's-complement bits.
        source.Add(TExifBlock::Exif, Testing::Numbers(TagIDs::ttOffsetSchema, 9, 4,
                                                      {static_cast<std::uint32_t>(c.Schema)}, 1));
        Bytes loaded = source.Build();
        // Zero padding out to 2600 bytes sets the size of the block as loaded, the limit within
        // which a note may move back.
        loaded.resize(2600, 0);
        TExifData data;
        LoadBlock(data, loaded);
        // Placed at 2100 after loading, as if it had been found there.
        PlaceMakerNote(data, 2100, 300);

        const Bytes block = SaveBlock(data);
        const Bytes makerNote(data.GetSection(TExifSectionKind::esDetails)
                                  .Find(TagIDs::ttMakerNote)
                                  ->GetBytes()
                                  .begin(),
                              data.GetSection(TExifSectionKind::esDetails)
                                  .Find(TagIDs::ttMakerNote)
                                  ->GetBytes()
                                  .end());
        ASSERT_GE(block.size(), static_cast<std::size_t>(c.Written + 300));
        EXPECT_EQ(MakerNoteBytesAt(block, static_cast<std::size_t>(c.Written), 300), makerNote);
        // The saved block stays within the 2600 bytes loaded.
        EXPECT_LE(block.size(), 2600u);
        // The default 12345 comes back only if the tag is gone; in the moved-back case the tag
        // stays, holding 0.
        EXPECT_EQ(data.GetSection(TExifSectionKind::esDetails)
                      .GetLongIntValue(TagIDs::ttOffsetSchema, 0, 12345),
                  c.SchemaAfter);
        // The same place again on the next save.
        EXPECT_EQ(SaveBlock(data), block);
    }
}

TEST(ExifBlockWriter, AGrownMakerNoteKeepsItsPlaceAndPushesTheNextDirectoryOn) {
    TExifData data;
    data.GetSection(TExifSectionKind::esGeneral).SetStringValue(TagIDs::ttMake, "Maker");
    // Placed at 80 with 100 bytes, then grown to 150 at the same offset, so it now spans 80..230.
    TExifTag& makerNote = PlaceMakerNote(data, 80, 100);
    const Bytes grown(150, 0xAB);
    makerNote.UpdateData(TTiffDataType::tdUndefined, 150, grown.data());
    data.GetSection(TExifSectionKind::esGPS).SetByteValue(0x0000, 0, 2);
    const Bytes block = SaveBlock(data);
    // IFD0 (three entries) 8..56, the Exif IFD 56..74; the GPS IFD would
    // start at 74.
    EXPECT_EQ(MakerNoteBytesAt(block, 80, 150), grown);
    // 18 bytes of GPS directory do not fit in 74..80, so it goes behind the grown note, at 80 +
    // 150 = 230, not behind the 100 bytes the note was placed with.
    EXPECT_EQ(
        data.GetSection(TExifSectionKind::esGeneral).Find(TagIDs::ttGPSOffset)->ReadLongWord(0, 0),
        230u);
}

TEST(ExifBlockWriter, AnAssignedCopyMovesTheMakerNoteAndRecordsTheMove) {
    TExifData source;
    source.GetSection(TExifSectionKind::esGeneral).SetStringValue(TagIDs::ttMake, "Maker");
    // The saved source keeps the note at 500, so its block is at least 564 bytes long.
    PlaceMakerNote(source, 500, 64);
    const Bytes sourceBlock = SaveBlock(source);
    TExifData loaded;
    LoadBlock(loaded, sourceBlock);

    TExifData copy;
    // The copy's note is written at another offset; the offset schema records the new offset minus
    // the old one.
    copy.Assign(&loaded);
    const Bytes block = SaveBlock(copy);
    TExifData reloaded;
    LoadBlock(reloaded, block);
    TExifSection& details = reloaded.GetSection(TExifSectionKind::esDetails);
    const TExifTag* makerNote = details.Find(TagIDs::ttMakerNote);
    ASSERT_NE(makerNote, nullptr);
    EXPECT_NE(makerNote->GetOriginalDataOffset64(), 500);
    EXPECT_EQ(details.GetLongIntValue(TagIDs::ttOffsetSchema, 0, 0),
              makerNote->GetOriginalDataOffset64() - 500);
    EXPECT_EQ(makerNote->GetBytes().size(), 64u);
    EXPECT_EQ(SaveBlock(copy), block);
    // Where it was lies outside the copy's smaller block: it stays where the
    // copy put it, and the offset schema keeps telling how far it moved.
    EXPECT_EQ(SaveBlock(reloaded), block);
}

TEST(ExifBlockWriter, PaddingGoesButTheMakerNoteIsLeftAlone) {
    TExifData data;
    TExtendableExifSection& general = data.GetSection(TExifSectionKind::esGeneral);
    general.SetStringValue(TagIDs::ttMake, "Maker");
    // One 10-byte padding tag each in IFD0 and in the Exif IFD.
    general.AddOrUpdate(TagIDs::ttPadding, TTiffDataType::tdUndefined, 10).SetAsPadding(10);
    data.GetSection(TExifSectionKind::esDetails)
        .AddOrUpdate(TagIDs::ttPadding, TTiffDataType::tdUndefined, 10)
        .SetAsPadding(10);
    // With the default setting the save drops both padding tags from the container itself, not
    // only from the written block.
    SaveBlock(data);
    EXPECT_EQ(general.Find(TagIDs::ttPadding), nullptr);
    EXPECT_EQ(data.GetSection(TExifSectionKind::esDetails).Find(TagIDs::ttPadding), nullptr);

    // With removal switched off, a padding tag survives the save.
    data.SetRemovePaddingTagsOnSave(false);
    general.AddOrUpdate(TagIDs::ttPadding, TTiffDataType::tdUndefined, 4).SetAsPadding(4);
    SaveBlock(data);
    EXPECT_NE(general.Find(TagIDs::ttPadding), nullptr);
}

TEST(ExifBlockWriter, ALargeThumbnailIsReducedAndPointedAt) {
    TExifData data;
    data.GetSection(TExifSectionKind::esGeneral).SetStringValue(TagIDs::ttMake, "Maker");
    TJPEGImage large;
    large.LoadFromBytes(NoisyJPEG(400, 300, 100));
    // The encoded image has to be larger than the 61440-byte limit checked below.
    ASSERT_GT(large.GetBytes().size(), 70000u);
    data.SetThumbnail(&large);
    // Set to the large width on purpose: the save has to rewrite it to the reduced width.
    data.GetSection(TExifSectionKind::esThumbnail).SetWordValue(TagIDs::ttImageWidth, 0, 400);

    const Bytes block = SaveBlock(data);
    const TJPEGImage& thumbnail = data.GetThumbnail();
    // 400 x 300 fitted into 160 x 120 keeps the 4:3 proportion exactly.
    EXPECT_EQ(thumbnail.GetWidth(), 160);
    EXPECT_EQ(thumbnail.GetHeight(), 120);
    TExtendableExifSection& ifd1 = data.GetSection(TExifSectionKind::esThumbnail);
    EXPECT_EQ(ifd1.GetWordValue(TagIDs::ttImageWidth, 0, 0, 0, 0xFFFF), 160);
    EXPECT_EQ(ifd1.GetWordValue(TagIDs::ttCompression, 0, 0, 0, 0xFFFF), 6);
    const std::uint32_t length = ifd1.GetLongWordValue(TagIDs::ttJPEGInterchangeFormatLength, 0, 0);
    const std::uint32_t offset = ifd1.GetLongWordValue(TagIDs::ttJPEGInterchangeFormat, 0, 0);
    EXPECT_EQ(length, thumbnail.GetBytes().size());
    EXPECT_LE(length, 61440u);
    // The thumbnail is the last thing in the block.
    EXPECT_EQ(offset + length, block.size());
    EXPECT_EQ(Bytes(block.begin() + offset, block.end()),
              Bytes(thumbnail.GetBytes().begin(), thumbnail.GetBytes().end()));
    // IFD0 links to IFD1, whose entries (all inline) the thumbnail follows.
    const std::uint32_t ifd1At = Read32(block, 8 + 2 + 12 * 1, TEndianness::SmallEndian);
    const auto entries = static_cast<std::uint32_t>(ifd1.GetCount());
    EXPECT_EQ(Read16(block, ifd1At, TEndianness::SmallEndian), entries);
    // A 2-byte count, 12 bytes per entry, a 4-byte link, then the JPEG: no out-of-line data lies
    // between them.
    EXPECT_EQ(offset, ifd1At + 2 + 12 * entries + 4);
}

TEST(ExifBlockWriter, AThumbnailThatDoesNotDecodeIsWrittenAsItsBytes) {
    TExifData data;
    TJPEGImage broken;
    // 70000 bytes starting with the JPEG start marker FF D8 and 0x55 after it: large, but not
    // decodable, so it cannot be reduced.
    Bytes bytes(70000, 0x55);
    bytes[0] = 0xFF;
    bytes[1] = 0xD8;
    broken.LoadFromBytes(bytes);
    data.SetThumbnail(&broken);
    const Bytes block = SaveBlock(data);
    const std::uint32_t offset = data.GetSection(TExifSectionKind::esThumbnail)
                                     .GetLongWordValue(TagIDs::ttJPEGInterchangeFormat, 0, 0);
    // The bytes are written unchanged, from the offset to the end of the block.
    EXPECT_EQ(Bytes(block.begin() + offset, block.end()), bytes);
}

TEST(FitImageSize, KeepsTheProportionsAndNeverGivesAZeroSide) {
    struct TCase {
        int W, H, MaxW, MaxH, NewW, NewH;
    };
    // The scale is the smaller of MaxW / W and MaxH / H: 3000 x 4000 scales by 120 / 4000 and
    // gives 90 x 120. A side that would round to 0 becomes 1, as in 100000 x 1 to 160 x 1, while a
    // zero side in the source gives 0 x 0.
    for (const TCase& c : {
             TCase{4000, 3000, 160, 120, 160, 120},
             TCase{3000, 4000, 160, 120, 90, 120},
             TCase{1000, 1000, 160, 120, 120, 120},
             TCase{400, 100, 160, 120, 160, 40},
             TCase{100, 400, 160, 120, 30, 120},
             TCase{100000, 1, 160, 120, 160, 1},
             TCase{1, 100000, 160, 120, 1, 120},
             TCase{0, 100, 160, 120, 0, 0},
             TCase{100, 0, 160, 120, 0, 0},
             // 160 / (1000 / 625) = 100 exactly; 161 / 1.6 = 100.625
             TCase{1000, 625, 161, 120, 161, 101},
             // 2.5 rounds to 2, 3.5 to 4 (halves to even)
             TCase{64, 1, 160, 3, 160, 2},
             TCase{5, 2, 5, 1, 2, 1},
             TCase{7, 2, 7, 1, 4, 1},
         }) {
        // Starting at -1 makes a case fail if FitImageSize leaves an output unwritten.
        int w = -1;
        int h = -1;
        FitImageSize(c.W, c.H, c.MaxW, c.MaxH, w, h);
        EXPECT_EQ(std::make_pair(w, h), std::make_pair(c.NewW, c.NewH))
            << c.W << "x" << c.H << " into " << c.MaxW << "x" << c.MaxH;
    }
}

TEST(ExifBlockWriter, IFD1KeepsAThumbnailItCannotDecode) {
    // A damaged JPEG, and an uncompressed 2 x 1 RGB image in one strip.
    const Bytes damaged{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    // A little-endian block whose thumbnail is 7 bytes that are no JPEG at all; compression 6
    // marks IFD1 as JPEG.
    TExifBlock jpeg;
    jpeg.Add(TExifBlock::Ifd0, Ascii(0x010F, "Maker"))
        .Add(TExifBlock::Ifd1, Short(0x0103, {6}))
        .Thumbnail(damaged);

    const Bytes pixels{10, 20, 30, 40, 50, 60};
    // Builds a big-endian block whose IFD1 describes a 2 x 1 RGB image, uncompressed, in one strip
    // of 6 bytes at `at`.
    const auto strips = [&](std::uint32_t at) {
        TExifBlock block(TEndianness::BigEndian);
        block.Add(TExifBlock::Ifd0, Ascii(0x010F, "Maker"))
            .Add(TExifBlock::Ifd1, Short(0x0100, {2}))
            .Add(TExifBlock::Ifd1, Short(0x0101, {1}))
            .Add(TExifBlock::Ifd1, Short(0x0103, {1}))
            .Add(TExifBlock::Ifd1, Short(0x0106, {2}))
            .Add(TExifBlock::Ifd1, Long(0x0111, {at}))
            .Add(TExifBlock::Ifd1, Short(0x0115, {3}))
            .Add(TExifBlock::Ifd1, Long(0x0117, {6}));
        Bytes bytes = block.Build();
        // The builder links IFD1 only for a JPEG thumbnail: IFD0 (one entry,
        // 6 bytes of text) is followed by IFD1 at 32.
        bytes[8 + 2 + 12 + 3] = 32;
        return bytes;
    };
    // Built once with offset 0 only to learn the size; the offset is an inline LONG, so setting it
    // does not change the size, and the pixels are appended right at that offset.
    const Bytes uncompressed =
        Testing::Concat({strips(static_cast<std::uint32_t>(strips(0).size())), pixels});

    const Bytes damagedBlock = jpeg.Build();
    for (const Bytes* source : {&damagedBlock, &uncompressed}) {
        TExifData data;
        LoadBlock(data, *source);
        // StripOffsets (0x0111) and JPEGInterchangeFormat (0x0201) hold positions that the save
        // may change.
        const TTagValues before = TagValues(data, {0x0111, 0x0201});
        // Strips are kept for the uncompressed image, while the undecodable JPEG still counts as a
        // thumbnail.
        EXPECT_EQ(data.GetThumbnailStrips().size(), source == &uncompressed ? 1u : 0u);
        EXPECT_EQ(data.HasThumbnail(), source != &uncompressed);
        const Bytes block = SaveBlock(data);
        TExifData reloaded;
        LoadBlock(reloaded, block);
        EXPECT_EQ(TagValues(reloaded, {0x0111, 0x0201}), before);
        TExifSection& ifd1 = reloaded.GetSection(TExifSectionKind::esThumbnail);
        if (source == &uncompressed) {
            // The pixel bytes must be found where the save put the strip.
            const std::uint32_t at = ifd1.GetLongWordValue(0x0111, 0, 0);
            ASSERT_LE(at + 6, block.size());
            EXPECT_EQ(Bytes(block.begin() + at, block.begin() + at + 6), pixels);
            EXPECT_EQ(reloaded.GetThumbnailStrips(), std::vector<Bytes>{pixels});
        } else {
            const auto bytes = reloaded.GetThumbnail().GetBytes();
            EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), damaged);
        }
        // Saving the reloaded container gives the same bytes, so the kept thumbnail does not drift
        // between saves.
        EXPECT_EQ(SaveBlock(reloaded), block);
    }
}
