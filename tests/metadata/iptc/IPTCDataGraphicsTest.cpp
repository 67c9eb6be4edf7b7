// The IPTC container in JPEG, PSD and TIFF files.
#include "kestrix/BaseUtils.h"
#include "kestrix/IPTC.h"
#include "kestrix/TiffUtils.h"
#include "kestrix/adobe/AdobeErrors.h"
#include "kestrix/base/MD5Digest.h"
#include "support/AdobeBytes.h"
#include "support/ByteSources.h"
#include "support/Errors.h"
#include "support/IIMBytes.h"
#include "support/Interop.h"
#include "support/JPEGBytes.h"
#include "support/TiffBytes.h"
#include "support/TiffReadBack.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace Kestrix::Exif;
using namespace Kestrix::Exif::Testing;
namespace fs = std::filesystem;

namespace {

// Wraps IIM bytes in a Photoshop resource block with the IPTC resource ID.
Bytes IPTCBlock(const Bytes& datasets) {
    return ResBlock(AdobeResIPTC, datasets);
}

// Builds a digest resource holding the MD5 of the given IIM bytes. Digest({}) is therefore the
// digest that is current for a file with no IPTC.
Bytes Digest(const Bytes& iptc) {
    const auto digest = MD5Digest(iptc);
    return ResBlock(AdobeResIPTCDigest, Bytes(digest.begin(), digest.end()));
}

// The scan data every JPEG case ends with; the rewrite has to pass it through byte for byte.
const Bytes Scan = ScanData({0x12, 0x34, 0xFF, 0x00, 0x56});

// Saves the container into the image through the graphic form of the rewrite.
Bytes SaveInto(TIPTCData& data, const Bytes& image) {
    // The rewrite works on a TBytesSource, and the result is whatever the source holds after
    // SaveToGraphic.
    TBytesSource graphic(image);
    data.SaveToGraphic(graphic);
    return graphic.GetBytes();
}

// The return value is what LoadFromGraphic reports: true for a format it recognises, even one
// without IPTC, and false for one it doesn't.
bool LoadFrom(TIPTCData& data, const Bytes& image) {
    TMemoryStream stream(image);
    return data.LoadFromGraphic(stream);
}

// Returns the same container, so that it can be passed straight to SaveInto.
TIPTCData& WithKeywords(TIPTCData& data, const std::vector<std::string>& keywords) {
    data.SetPropertyStrings("Keywords", keywords);
    return data;
}

// A one-pixel grey TIFF: IFD0 with its strip, then (optionally) a second IFD.
Bytes SmallTiff(TEndianness endianness, std::vector<TEntry> extra = {},
                std::vector<TEntry> second = {}) {
    // These are the base entries of IFD0; the strip offset of 400 matches the single strip byte
    // put at 400 below.
    std::vector<TEntry> entries = {ShortEntry(TagIDs::ttImageWidth, 1),
                                   ShortEntry(0x0101, 1),
                                   ShortEntry(0x0102, 8),
                                   ShortEntry(0x0103, 1),
                                   ShortEntry(0x0106, 1),
                                   LongEntry(TagIDs::ttStripOffsets, 400),
                                   LongEntry(0x0116, 1),
                                   LongEntry(TagIDs::ttStripByteCounts, 1)};
    // Extra entries are merged in and then sorted by ID, because a TIFF directory lists its tags
    // in ascending order.
    entries.insert(entries.end(), extra.begin(), extra.end());
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.ID < b.ID; });
    TTiffBytes image(endianness);
    // The header points to IFD0 at offset 8. IFD0 links on to offset 300 only when a second
    // directory is asked for.
    image.Header(8).Directory(8, entries, second.empty() ? 0 : 300).Put(400, Bytes{0x80});
    if (!second.empty()) {
        image.Directory(300, second);
    }
    // The dataset at 500 takes 9 bytes: a five-byte header and "deep". A tag of three LONGs
    // pointing at 500 covers 12 bytes, that is, the dataset plus 3 zero bytes. Resizing to 520
    // lets callers append Photoshop resources at offset 520.
    image.Put(500, Dataset(2, 25, "deep")).Resize(520);
    return image.Get();
}

} // namespace

// ---------------------------------------------------------------------------
// JPEG

TEST(IPTCDataJPEG, NewApp13GoesAfterTheLeadingApp0AndApp1Segments) {
    // The new APP13 has to come after all the leading APP0 and APP1 segments, here one Exif and
    // one XMP APP1. A container that starts empty writes the UTF-8 marker in front of its
    // datasets.
    const Bytes head = Concat({SOI, App0(), ExifApp1(), XMPApp1()});
    const Bytes tail = Concat({DQT(), Scan, EOI});
    TIPTCData data;
    const Bytes saved = SaveInto(WithKeywords(data, {"sea"}), Concat({head, tail}));
    EXPECT_EQ(saved, Concat({head, App13({IPTCBlock(Concat({UTF8Marker, Dataset(2, 25, "sea")}))}),
                             tail}));
    TIPTCData loaded;
    EXPECT_TRUE(LoadFrom(loaded, saved));
    EXPECT_EQ(loaded.GetPropertyStrings("Keywords"), (std::vector<std::string>{"sea"}));
    // Loading does not set the modified flag, even though the file now holds IPTC.
    EXPECT_FALSE(loaded.GetModified());

    // An empty container adds nothing.
    TIPTCData empty;
    EXPECT_EQ(SaveInto(empty, Concat({head, tail})), Concat({head, tail}));
}

// The other resource blocks keep their relative order; only the IPTC block moves to the front.
// GetUTF8Encoded is false because the loaded block has no UTF-8 marker, and the save does not add
// one.
TEST(IPTCDataJPEG, RebuiltApp13PutsTheIPTCFirstAndKeepsTheOtherBlocks) {
    const Bytes thumb = ResBlock(0x040C, {9, 9, 9});
    const Bytes resolution = ResBlock(0x03ED, Bytes(16, 1));
    const Bytes image =
        Concat({SOI, App0(), App13({resolution, IPTCBlock(Dataset(2, 25, "old")), thumb}), DQT(),
                Scan, EOI});
    TIPTCData data;
    ASSERT_TRUE(LoadFrom(data, image));
    EXPECT_EQ(data.GetPropertyStrings("Keywords"), (std::vector<std::string>{"old"}));
    EXPECT_FALSE(data.GetUTF8Encoded());
    const Bytes saved = SaveInto(data, image);
    EXPECT_EQ(saved,
              Concat({SOI, App0(), App13({IPTCBlock(Dataset(2, 25, "old")), resolution, thumb}),
                      DQT(), Scan, EOI}));
}

// The APP13 that does not carry the Adobe prefix is never touched. Only the first Adobe APP13 is
// loaded and gets the new IPTC. A later Adobe APP13 loses its IPTC block but keeps its other
// resource. The added City dataset follows the loaded keyword, with no marker.
TEST(IPTCDataJPEG, LaterAdobeSegmentsLoseTheirIPTCAndOthersStayAsTheyWere) {
    const Bytes foreign = Segment(jmApp13, ToBytes("NotAdobe"));
    const Bytes image =
        Concat({SOI, foreign, App13({IPTCBlock(Dataset(2, 25, "a"))}), DQT(),
                App13({ResBlock(0x03ED, {1, 2}), IPTCBlock(Dataset(2, 25, "b"))}), Scan, EOI});
    TIPTCData data;
    ASSERT_TRUE(LoadFrom(data, image));
    EXPECT_EQ(data.GetPropertyStrings("Keywords"), (std::vector<std::string>{"a"}));
    data.SetPropertyText("City", "Oslo");
    const Bytes iptc = Concat({Dataset(2, 25, "a"), Dataset(2, 90, "Oslo")});
    EXPECT_EQ(SaveInto(data, image), Concat({SOI, foreign, App13({IPTCBlock(iptc)}), DQT(),
                                             App13({ResBlock(0x03ED, {1, 2})}), Scan, EOI}));

    // Emptied: the only IPTC block goes, and its segment with it.
    data.Clear();
    EXPECT_EQ(SaveInto(data, Concat({SOI, App13({IPTCBlock(Dataset(2, 25, "a"))}), Scan, EOI})),
              Concat({SOI, Scan, EOI}));
}

// Fill bytes may stand before a marker. Left in front of what follows a run
// that is removed, they would turn the byte after them into a marker.
TEST(IPTCDataJPEG, FillBytesBeforeARunGoWithIt) {
    // The three 0xFF fill bytes in front of the second APP13 are removed along with it. Otherwise
    // they would end up in front of the 0x3A bytes, and the first of those would read as a marker.
    const Bytes fill = {0xFF, 0xFF, 0xFF};
    const Bytes junk = {0x3A, 0x3A, 0x3A};
    const Bytes image = Concat({SOI, App0(), App13({IPTCBlock(Dataset(2, 25, "a"))}), DQT(), fill,
                                App13({IPTCBlock(Dataset(2, 25, "b"))}), junk});
    TIPTCData data;
    ASSERT_TRUE(LoadFrom(data, image));
    const Bytes saved = SaveInto(data, image);
    EXPECT_EQ(saved, Concat({SOI, App0(), App13({IPTCBlock(Dataset(2, 25, "a"))}), DQT(), junk}));
    TIPTCData reloaded;
    ASSERT_TRUE(LoadFrom(reloaded, saved));
    EXPECT_EQ(reloaded.GetPropertyStrings("Keywords"), (std::vector<std::string>{"a"}));
}

// Photoshop goes on in the next APP13 segment once one is full, so a block may
// start in one segment and end in the next.
TEST(IPTCDataJPEG, ResourcesRunningOverSeveralSegmentsAreReadAndWrittenAsOneRun) {
    // 70000 bytes cannot fit in one segment's payload of at most 65533 bytes, so the run must
    // cross a segment boundary. The i*7 pattern makes bytes split or joined in the wrong place
    // show up.
    Bytes thumbnail(70000);
    for (std::size_t i = 0; i < thumbnail.size(); ++i) {
        thumbnail[i] = static_cast<std::uint8_t>(i * 7);
    }
    const Bytes resolution = ResBlock(0x03ED, Bytes(16, 1));
    const Bytes path = ResBlock(0x07D0, Bytes(40000, 0x55), "Path 1");
    struct TCase {
        const char* Name;
        Bytes Run;  // the resources as the file holds them
        Bytes Kept; // the resources other than the IPTC, in order
    };
    const std::vector<TCase> cases = {
        {"IPTC first, thumbnail across the boundary",
         Concat({IPTCBlock(Dataset(2, 25, "old")), ResBlock(0x040C, thumbnail), resolution}),
         Concat({ResBlock(0x040C, thumbnail), resolution})},
        {"IPTC itself across the boundary",
         Concat(
             {path,
              IPTCBlock(Concat({Dataset(2, 25, "old"), Dataset(2, 120, std::string(40000, 'c'))})),
              resolution}),
         Concat({path, resolution})},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // App13Run splits the resource run over as many consecutive APP13 segments as it needs.
        const Bytes image = Concat({SOI, App0(), App13Run(c.Run), DQT(), Scan, EOI});
        TIPTCData data;
        ASSERT_TRUE(LoadFrom(data, image));
        EXPECT_EQ(data.GetPropertyStrings("Keywords"), (std::vector<std::string>{"old"}));
        data.SetPropertyStrings("Keywords", {"new"});
        const Bytes saved = SaveInto(data, image);
        TIPTCData reloaded;
        ASSERT_TRUE(LoadFrom(reloaded, saved));
        // Saved gives the IIM bytes the container writes, so the expected block follows the
        // container's own layout.
        const Bytes iptc = Saved(reloaded);
        EXPECT_EQ(saved, Concat({SOI, App0(), App13Run(Concat({IPTCBlock(iptc), c.Kept})), DQT(),
                                 Scan, EOI}));
        EXPECT_EQ(reloaded.GetPropertyStrings("Keywords"), (std::vector<std::string>{"new"}));
    }
}

// Writing back the part of a block that loaded would lose the rest of it.
TEST(IPTCDataJPEG, ABlockCutShortIsRefusedAndTheImageKept) {
    // The thumbnail block is cut to 60 bytes, so its header promises more data than the segment
    // holds.
    const Bytes iptc = IPTCBlock(Dataset(2, 25, "old"));
    Bytes cut = ResBlock(0x040C, Bytes(100, 9));
    cut.resize(60);
    const Bytes joined = App13Run(Concat({iptc, ResBlock(0x040C, Bytes(70000, 9))}));
    // A segment is a two-byte marker, a two-byte length and at most 65533 payload bytes. This
    // prefix is therefore the first segment alone, without the one that continues the run.
    const Bytes firstSegmentOnly(joined.begin(), joined.begin() + 4 + 65533);
    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"cut inside one segment", Concat({SOI, App0(), App13({iptc, cut}), DQT(), Scan, EOI})},
        {"the next segment not adjacent",
         Concat({SOI, App0(), firstSegmentOnly, DQT(),
                 Bytes(joined.begin() + 4 + 65533, joined.end()), Scan, EOI})},
        {"the next segment missing", Concat({SOI, App0(), firstSegmentOnly, DQT(), Scan, EOI})},
    };
    // In each case the IPTC still loads, but the save throws and leaves the graphic's bytes
    // exactly as they were.
    for (const auto& [name, image] : cases) {
        SCOPED_TRACE(name);
        TIPTCData data;
        ASSERT_TRUE(LoadFrom(data, image));
        EXPECT_EQ(data.GetPropertyStrings("Keywords"), (std::vector<std::string>{"old"}));
        data.SetPropertyText("City", "Oslo");
        TBytesSource graphic(image);
        EXPECT_EQ(ErrorOf([&] { data.SaveToGraphic(graphic); }),
                  "Photoshop image resource 0x040C is cut short (the file is damaged); saving "
                  "would lose the rest of it");
        EXPECT_EQ(graphic.GetBytes(), image);
    }
}

// 700 keywords of 100 bytes each add up to more than one segment's payload, so the IPTC block
// itself is split over several APP13 segments and still reads back whole.
TEST(IPTCDataJPEG, IPTCLargerThanOneSegmentGoesOnInTheNext) {
    const Bytes head = Concat({SOI, App0()});
    const Bytes tail = Concat({DQT(), Scan, EOI});
    TIPTCData data;
    const std::vector<std::string> keywords(700, std::string(100, 'k'));
    WithKeywords(data, keywords);
    const Bytes saved = SaveInto(data, Concat({head, tail}));
    EXPECT_EQ(saved, Concat({head, App13Run(IPTCBlock(Saved(data))), tail}));
    TIPTCData loaded;
    ASSERT_TRUE(LoadFrom(loaded, saved));
    EXPECT_EQ(loaded.GetPropertyStrings("Keywords"), keywords);
}

// Empty, unreadable or repeated 0x0404 blocks other tools leave all give way
// to the one the container writes.
TEST(IPTCDataJPEG, EveryOldIPTCBlockIsReplacedByTheNewOne) {
    // All three cases must save the same way: one IPTC block at the front of the segment, followed
    // by the other resource, however many old IPTC blocks were there before.
    const Bytes resolution = ResBlock(0x03ED, Bytes(16, 1));
    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"empty", App13({IPTCBlock({}), resolution})},
        {"not IIM", App13({IPTCBlock(ToBytes("not datasets")), resolution})},
        {"empty, then another", App13({IPTCBlock({}), resolution, IPTCBlock(Dataset(2, 5, "x"))})},
    };
    for (const auto& [name, app13] : cases) {
        SCOPED_TRACE(name);
        TIPTCData data;
        const Bytes image = Concat({SOI, App0(), app13, DQT(), Scan, EOI});
        ASSERT_TRUE(LoadFrom(data, image));
        data.SetPropertyText("City", "Oslo");
        data.SetPropertyText("ObjectName", "");
        EXPECT_EQ(
            SaveInto(data, image),
            Concat({SOI, App0(), App13({IPTCBlock(Saved(data)), resolution}), DQT(), Scan, EOI}));
    }
}

// Each fill and clear must leave the file as it was before, also one that an
// earlier version left with an APP13 segment holding the prefix alone.
TEST(IPTCDataJPEG, FillingAndClearingAgainAndAgainLeavesNoSegmentBehind) {
    // The loop runs from two starting points: a file with no APP13, and one whose APP13 holds the
    // prefix and no resources. After each clear the file must return to the first form, so the
    // empty APP13 of the second start disappears too.
    const Bytes tail = Concat({DQT(), Scan, EOI});
    for (const Bytes& start :
         {Concat({SOI, App0(), tail}), Concat({SOI, App0(), App13({}), tail})}) {
        Bytes image = start;
        for (int cycle = 0; cycle < 3; ++cycle) {
            SCOPED_TRACE(cycle);
            TIPTCData data;
            ASSERT_TRUE(LoadFrom(data, image));
            data.SetPropertyText("City", "Oslo");
            image = SaveInto(data, image);
            EXPECT_EQ(
                image,
                Concat({SOI, App0(),
                        App13({IPTCBlock(Concat({UTF8Marker, Dataset(2, 90, "Oslo")}))}), tail}));
            ASSERT_TRUE(LoadFrom(data, image));
            // Emptying City, turning on UTF-8 and then clearing must leave nothing to write, so
            // the APP13 goes, marker and all.
            data.SetPropertyText("City", "");
            data.SetUTF8Encoded(true);
            data.Clear();
            image = SaveInto(data, image);
            EXPECT_EQ(image, Concat({SOI, App0(), tail}));
        }
    }
}

// A digest counts as current when it equals the MD5 of the loaded IPTC. Only a current digest is
// recomputed after the IPTC. A stale one, or a save with no change, leaves it as it was. The IPTC
// block always moves in front of the digest. When the IPTC is removed, the old digest stays
// behind.
TEST(IPTCDataJPEG, IPTCDigestFollowsTheIPTCWhenItWasCurrent) {
    const Bytes oldIPTC = Dataset(2, 90, "Paris");
    const Bytes newIPTC = Dataset(2, 90, "Oslo");
    const Bytes resolution = ResBlock(0x03ED, Bytes(16, 1));
    const Bytes stale = ResBlock(AdobeResIPTCDigest, Bytes(16, 0xAB));
    struct TCase {
        const char* Name;
        Bytes Before;     // the resources of the file
        const char* City; // nullptr: saved as loaded
        Bytes After;
    };
    const std::vector<TCase> cases = {
        {"current digest, IPTC changed", Concat({IPTCBlock(oldIPTC), resolution, Digest(oldIPTC)}),
         "Oslo", Concat({IPTCBlock(newIPTC), resolution, Digest(newIPTC)})},
        {"digest before the IPTC", Concat({Digest(oldIPTC), IPTCBlock(oldIPTC)}), "Oslo",
         Concat({IPTCBlock(newIPTC), Digest(newIPTC)})},
        {"current digest, IPTC as it was", Concat({IPTCBlock(oldIPTC), Digest(oldIPTC)}), nullptr,
         Concat({IPTCBlock(oldIPTC), Digest(oldIPTC)})},
        {"stale digest stays stale", Concat({IPTCBlock(oldIPTC), stale}), "Oslo",
         Concat({IPTCBlock(newIPTC), stale})},
        // A file without IPTC gets UTF-8 text, and the marker with it.
        {"digest of no IPTC, IPTC added", Digest({}), "Oslo",
         Concat({IPTCBlock(Concat({UTF8Marker, newIPTC})), Digest(Concat({UTF8Marker, newIPTC}))})},
        {"IPTC removed", Concat({IPTCBlock(oldIPTC), Digest(oldIPTC)}), "", Digest(oldIPTC)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const Bytes image = Concat({SOI, App0(), App13({c.Before}), DQT(), Scan, EOI});
        TIPTCData data;
        ASSERT_TRUE(LoadFrom(data, image));
        if (c.City != nullptr) {
            data.SetPropertyText("City", c.City);
        }
        EXPECT_EQ(SaveInto(data, image), Concat({SOI, App0(), App13({c.After}), DQT(), Scan, EOI}));
    }
    // The name and signature of the digest resource stay.
    const Bytes named = ResBlock(AdobeResIPTCDigest, Bytes(16, 0), "d", "MeSa");
    Bytes before = named;
    const auto empty = MD5Digest({});
    // Putting the MD5 of no IPTC at the end makes this digest current for a file without IPTC, so
    // it is replaced after City is added.
    std::copy(empty.begin(), empty.end(), before.end() - 16);
    TIPTCData data;
    data.SetPropertyText("City", "Oslo");
    const Bytes saved = SaveInto(data, Concat({SOI, App13({before}), Scan, EOI}));
    const auto digest = MD5Digest(Saved(data));
    Bytes after = named;
    std::copy(digest.begin(), digest.end(), after.end() - 16);
    EXPECT_EQ(saved, Concat({SOI, App13({IPTCBlock(Saved(data)), after}), Scan, EOI}));
}

// With data to write, a byte that is not a marker after the leading segments leaves no place for
// the new APP13. The error gives the offset of the segment in question and the offset and value of
// the byte found, and the graphic is left as it was.
TEST(IPTCDataJPEG, NoPlaceForANewSegmentIsRefusedSayingWhereTheFileGoesWrong) {
    struct TCase {
        const char* Name;
        Bytes Image;
        std::string Message;
    };
    const std::vector<TCase> cases = {
        {"junk after APP0", Concat({SOI, App0(), Bytes{0x04, 0x00}}),
         "JPEG header is not valid: a segment marker (FF) should follow the APP0 segment at "
         "offset 2, but byte 20 is 0x04"},
        {"junk after APP1 behind fill bytes",
         Concat({SOI, App0(), Bytes{0xFF, 0xFF}, ExifApp1(), Bytes{'J', 'u', 'n', 'k'}}),
         "JPEG header is not valid: a segment marker (FF) should follow the APP1 segment at "
         "offset 22, but byte 40 is 0x4A"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TIPTCData data;
        WithKeywords(data, {"lost"});
        TBytesSource graphic(c.Image);
        EXPECT_EQ(ErrorOf<EInvalidJPEGHeader>([&] { data.SaveToGraphic(graphic); }), c.Message);
        EXPECT_EQ(graphic.GetBytes(), c.Image);
        // With nothing to write, the image passes through.
        TIPTCData empty;
        // With nothing to write, the save does not stop at the broken header.
        EXPECT_EQ(SaveInto(empty, c.Image), c.Image);
    }
}

// The load returns true, and City set before it is dropped. UTF-8 stays on, unlike the load of a
// block without the marker earlier in this file.
TEST(IPTCDataJPEG, JPEGWithoutIPTCLoadsEmptyAndKeepsUTF8) {
    TIPTCData data;
    data.SetPropertyText("City", "x");
    EXPECT_TRUE(LoadFrom(data, Concat({SOI, App0(), App13({ResBlock(0x03ED, {1})}), Scan, EOI})));
    EXPECT_TRUE(data.Empty());
    EXPECT_TRUE(data.GetUTF8Encoded());
}

// An unrecognised format makes the load return false and empties the container. Saving raises
// EUnsupportedGraphicFormat and leaves the bytes as they were.
TEST(IPTCDataGraphic, UnknownFormatsLoadAsNothingAndRefuseSaving) {
    const Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 0};
    TIPTCData data;
    data.SetPropertyText("City", "x");
    EXPECT_FALSE(LoadFrom(data, png));
    EXPECT_TRUE(data.Empty());
    TBytesSource graphic(png);
    data.SetPropertyText("City", "x");
    EXPECT_THROW(data.SaveToGraphic(graphic), EUnsupportedGraphicFormat);
    EXPECT_EQ(graphic.GetBytes(), png);
}

TEST(IPTCDataGraphic, FileFormsRewriteTheFileInPlace) {
    const fs::path folder = InteropSupport::ScratchFolder("iptc-data");
    const fs::path path = folder / "file-form.jpg";
    {
        // The inner scope closes the file before the path forms open it again.
        TFileStream file(path.string(), TFileMode::fmCreate);
        file.WriteBuffer(Concat({SOI, App0(), DQT(), Scan, EOI}));
    }
    TIPTCData data;
    data.SetPropertyText("Headline", "Storm");
    data.SaveToGraphic(path.string());
    TIPTCData loaded;
    EXPECT_TRUE(loaded.LoadFromGraphic(path.string()));
    EXPECT_EQ(loaded.GetPropertyText("Headline"), "Storm");
    EXPECT_THROW(loaded.LoadFromGraphic((folder / "missing.jpg").string()), EFOpenError);
}

// ---------------------------------------------------------------------------
// PSD

TEST(IPTCDataPSD, ResourceIsReplacedInFrontOfTheOthers) {
    // As in JPEG, the IPTC block moves in front of the other resources. Clearing removes it, and a
    // PSD without it loads as empty but successfully.
    const Bytes resolution = ResBlock(0x03ED, Bytes(16, 1));
    const Bytes image = PSDFile(Concat({resolution, IPTCBlock(Dataset(2, 25, "old"))}));
    TIPTCData data;
    ASSERT_TRUE(LoadFrom(data, image));
    EXPECT_EQ(data.GetPropertyStrings("Keywords"), (std::vector<std::string>{"old"}));
    data.SetPropertyStrings("Keywords", {"new"});
    const Bytes saved = SaveInto(data, image);
    EXPECT_EQ(saved, PSDFile(Concat({IPTCBlock(Dataset(2, 25, "new")), resolution})));

    data.Clear();
    EXPECT_EQ(SaveInto(data, image), PSDFile(resolution));
    TIPTCData none;
    EXPECT_TRUE(LoadFrom(none, PSDFile(resolution)));
    EXPECT_TRUE(none.Empty());
}

// Only the non-empty IPTC block supplies the loaded City. On save, one IPTC block is left, at the
// front, and the current digest after it is recomputed for Oslo.
TEST(IPTCDataPSD, OldIPTCBlocksGoTheDigestFollowsAndABlockCutShortIsRefused) {
    const Bytes resolution = ResBlock(0x03ED, Bytes(16, 1));
    const Bytes oldIPTC = Dataset(2, 90, "Paris");
    const Bytes image =
        PSDFile(Concat({IPTCBlock({}), resolution, IPTCBlock(oldIPTC), Digest(oldIPTC)}));
    TIPTCData data;
    ASSERT_TRUE(LoadFrom(data, image));
    EXPECT_EQ(data.GetPropertyText("City"), "Paris");
    data.SetPropertyText("City", "Oslo");
    const Bytes newIPTC = Dataset(2, 90, "Oslo");
    EXPECT_EQ(SaveInto(data, image),
              PSDFile(Concat({IPTCBlock(newIPTC), resolution, Digest(newIPTC)})));

    // The resources section ends inside the last block.
    Bytes cut = ResBlock(0x040C, Bytes(100, 9));
    cut.resize(60);
    const Bytes damaged = PSDFile(Concat({IPTCBlock(oldIPTC), cut}));
    TBytesSource graphic(damaged);
    // A resources section that ends inside its last block raises EAdobeResBlockCutShort, and
    // nothing is written.
    EXPECT_THROW(data.SaveToGraphic(graphic), EAdobeResBlockCutShort);
    EXPECT_EQ(graphic.GetBytes(), damaged);
}

// A PSD cut to 20 bytes makes the load itself throw EReadError instead of returning false.
TEST(IPTCDataPSD, DamagedHeaderRaises) {
    Bytes image = PSDFile({});
    image.resize(20);
    TIPTCData data;
    EXPECT_THROW(LoadFrom(data, image), EReadError);
}

// ---------------------------------------------------------------------------
// TIFF

TEST(IPTCDataTIFF, TagOfTheFirstDirectoryIsWrittenAndReadInBothByteOrders) {
    // "Z\xC3\xBCrich" holds non-ASCII UTF-8, so the reloaded container reports UTF8Encoded.
    for (const TEndianness order : {TEndianness::SmallEndian, TEndianness::BigEndian}) {
        const Bytes image = SmallTiff(order);
        TIPTCData data;
        ASSERT_TRUE(LoadFrom(data, image));
        EXPECT_TRUE(data.Empty());
        data.SetPropertyText("City", "Z\xC3\xBCrich");
        const Bytes saved = SaveInto(data, image);
        TIPTCData loaded;
        ASSERT_TRUE(LoadFrom(loaded, saved));
        EXPECT_EQ(loaded.GetPropertyText("City"), "Z\xC3\xBCrich");
        EXPECT_TRUE(loaded.GetUTF8Encoded());

        // Saving again replaces the tag; emptied, it goes.
        loaded.SetPropertyText("City", "");
        TIPTCData reloaded;
        ASSERT_TRUE(LoadFrom(reloaded, SaveInto(loaded, saved)));
        EXPECT_EQ(reloaded.GetPropertyText("City"), "");
        loaded.Clear();
        // After Clear, the IPTC tag must be gone from IFD0; the loop stops after the first
        // directory.
        TMemoryStream parsed(SaveInto(loaded, saved));
        const auto parser = CreateTiffParser(parsed);
        for (const auto& directory : *parser) {
            EXPECT_FALSE(directory->FindTag(TagIDs::ttIPTC));
            break;
        }
    }
}

// Photoshop stores tag 33723 as LONG: the bytes must come out as stored.
TEST(IPTCDataTIFF, LongTypedTagIsReadAsStoredBytes) {
    // The three LONGs at 500 cover the 9-byte dataset plus 3 padding bytes. In both byte orders
    // the datasets must read as they lie in the file, not as swapped integers.
    for (const TEndianness order : {TEndianness::SmallEndian, TEndianness::BigEndian}) {
        const Bytes image =
            SmallTiff(order, {OffsetEntry(TagIDs::ttIPTC, TTiffDataType::tdLong, 3, 500)});
        TIPTCData data;
        ASSERT_TRUE(LoadFrom(data, image));
        EXPECT_EQ(data.GetPropertyStrings("Keywords"), (std::vector<std::string>{"deep"}));
    }
}

// This header's IFD0 offset is 0. Loading succeeds and finds nothing, but saving raises
// EInvalidTiffData rather than adding a directory, and leaves the bytes as they were.
TEST(IPTCDataTIFF, TIFFWithoutADirectoryIsRefusedNotSilentlySkipped) {
    const Bytes image = {'M', 'M', 0, 42, 0, 0, 0, 0, 1, 2, 3, 4};
    TIPTCData data;
    ASSERT_TRUE(LoadFrom(data, image));
    data.SetPropertyText("City", "lost");
    TBytesSource graphic(image);
    EXPECT_THROW(data.SaveToGraphic(graphic), EInvalidTiffData);
    EXPECT_EQ(graphic.GetBytes(), image);
}

// IPTC of another page is that page's own: it is not loaded, and a save that
// gives IFD0 its IPTC leaves it where it is.
TEST(IPTCDataTIFF, TagOnlyInTheSecondDirectoryIsNotLoadedAndKept) {
    // IFD1's IPTC is not loaded, so Keywords stays empty after the save. IFD0 gets its own tag,
    // typed LONG, while IFD1's tag keeps the dataset and its 3 padding bytes.
    for (const TEndianness order : {TEndianness::SmallEndian, TEndianness::BigEndian}) {
        const Bytes image = SmallTiff(order, {},
                                      {ShortEntry(TagIDs::ttImageWidth, 1),
                                       OffsetEntry(TagIDs::ttIPTC, TTiffDataType::tdLong, 3, 500)});
        TIPTCData data;
        EXPECT_TRUE(LoadFrom(data, image));
        EXPECT_TRUE(data.Empty());
        data.SetPropertyText("City", "Oslo");
        TMemoryStream saved(SaveInto(data, image));
        const auto parser = CreateTiffParser(saved);
        std::vector<std::shared_ptr<IFoundTiffDirectory>> chain;
        for (const auto& directory : *parser) {
            chain.push_back(directory);
        }
        ASSERT_EQ(chain.size(), 2u);
        const auto first = chain[0]->FindTag(TagIDs::ttIPTC);
        ASSERT_TRUE(first);
        EXPECT_EQ(first->GetDataType(), TTiffDataType::tdLong);
        const auto second = chain[1]->FindTag(TagIDs::ttIPTC);
        ASSERT_TRUE(second);
        EXPECT_EQ(TiffDataInByteOrder(second->GetData().GetBytes(), TTiffDataType::tdLong, order),
                  Concat({Dataset(2, 25, "deep"), Bytes(3, 0)}));
        TIPTCData loaded;
        saved.SetPosition(0);
        ASSERT_TRUE(loaded.LoadFromGraphic(saved));
        EXPECT_EQ(loaded.GetPropertyText("City"), "Oslo");
        EXPECT_TRUE(loaded.GetPropertyStrings("Keywords").empty());
    }
}

// Photoshop keeps the digest of the IPTC among its resources in IFD0's tag
// 34377. A digest of the IPTC as stored follows a change of it; one that was
// already stale, resources that don't read cleanly and a save without change
// leave the tag as it was.
TEST(IPTCDataTIFF, DigestAmongThePhotoshopResourcesFollowsTheIPTC) {
    // oldStored is the 12 bytes that the tag at 500 covers; a current digest is taken over them,
    // padding included.
    const Bytes oldStored = Concat({Dataset(2, 25, "deep"), Bytes(3, 0)});
    const Bytes resolution = ResBlock(0x03ED, Bytes(16, 1));
    struct Case {
        const char* What;
        Bytes Resources;
        std::uint32_t Count;
        const char* City;
        bool Updated;
    };
    // Count is the byte count of the resources tag. The case two bytes short leaves the last block
    // cut, so the resources don't read cleanly and the tag stays as it was.
    const Bytes current = Concat({resolution, Digest(oldStored)});
    const Case cases[] = {
        {"current digest", current, static_cast<std::uint32_t>(current.size()), "Oslo", true},
        {"current digest, no change", current, static_cast<std::uint32_t>(current.size()), nullptr,
         false},
        {"stale digest", Concat({Digest(ToBytes("older")), resolution}),
         static_cast<std::uint32_t>(current.size()), "Oslo", false},
        {"digest cut short", current, static_cast<std::uint32_t>(current.size() - 2), "Oslo",
         false},
    };
    for (const TEndianness order : {TEndianness::SmallEndian, TEndianness::BigEndian}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.What);
            const Bytes image = Concat(
                {SmallTiff(order, {OffsetEntry(TagIDs::ttIPTC, TTiffDataType::tdLong, 3, 500),
                                   OffsetEntry(TagIDs::ttPhotoshopResources,
                                               TTiffDataType::tdUndefined, c.Count, 520)}),
                 c.Resources});
            TIPTCData data;
            ASSERT_TRUE(LoadFrom(data, image));
            if (c.City != nullptr) {
                data.SetPropertyText("City", c.City);
            }
            TMemoryStream saved(SaveInto(data, image));
            const auto parser = CreateTiffParser(saved);
            // The first directory the parser yields is IFD0.
            const auto ifd0 = *parser->begin();
            const auto iptc = ifd0->FindTag(TagIDs::ttIPTC);
            ASSERT_TRUE(iptc);
            const Bytes newStored =
                TiffDataInByteOrder(iptc->GetData().GetBytes(), iptc->GetDataType(), order);
            const auto resources = ifd0->FindTag(TagIDs::ttPhotoshopResources);
            ASSERT_TRUE(resources);
            const auto bytes = resources->GetData().GetBytes();
            // When updated, the resources keep their other block, and the digest now covers the
            // new IPTC as stored. Otherwise the tag's bytes equal the first Count bytes of the
            // resources written.
            if (c.Updated) {
                EXPECT_NE(newStored, oldStored);
                EXPECT_EQ(Bytes(bytes.begin(), bytes.end()),
                          Concat({resolution, Digest(newStored)}));
            } else {
                EXPECT_EQ(Bytes(bytes.begin(), bytes.end()),
                          Bytes(c.Resources.begin(), c.Resources.begin() + c.Count));
            }
        }
    }
}
