/*
 * Checks reading and writing of Photoshop (PSD) files: recognising the header, parsing it and the
 * resource section into a TPSDInfo plus a block parser, writing both back, and rebuilding resource
 * blocks for a PSD file or a JPEG APP13 segment. Files are built with PSDFile from a resource run,
 * a palette, a color mode and a tail, so each test can damage one field at a known offset.
 * ParsePSDResources fills TPSDInfo before any block is enumerated. The rewrite tests compare whole
 * outputs with files built the same way.
 */
#include "kestrix/BaseUtils.h"
#include "support/AdobeBytes.h"
#include "support/ByteSources.h"
#include "support/IIMBytes.h"

#include <gtest/gtest.h>

using namespace Kestrix::Exif;
using namespace Kestrix::Exif::Testing;

namespace {

// Four zero bytes for an empty layer section length, then two zero bytes and twelve bytes of 0x7F.
// The header-damage test treats it as the tail of a file built without an explicit tail, so a cut
// 2 bytes into it lands inside the layer section length.
const Bytes LayersAndImage = Concat({BigEndian32(0), {0, 0}, Bytes(12, 0x7F)});

// Lists the type ID of each block in array order.
std::vector<std::uint16_t> TypeIDs(TAdobeResBlockArray blocks) {
    std::vector<std::uint16_t> result;
    for (const auto& block : blocks) {
        result.push_back(block->GetTypeID());
    }
    return result;
}

// Passes only when ParsePSDResources throws E with exactly this message. A call that returns is
// reported as a failure, and an exception of any other type escapes the catch.
template <typename E> void ExpectParseError(const Bytes& file, const char* message) {
    TUserMemoryStream stream(file);
    TPSDInfo info;
    try {
        ParsePSDResources(stream, info);
        ADD_FAILURE() << "no error";
    } catch (const E& e) {
        EXPECT_STREQ(e.what(), message);
    }
}

// Matches blocks that pass the IPTC test with the type ID check on; the rebuild calls use it as
// their predicate.
bool IsIPTC(IAdobeResBlock& block) {
    return block.IsIPTCBlock(true);
}

} // namespace

// The prefix fixes the signature, the version and the reserved bytes: 11 bytes are too few, and
// setting byte 5 to 2 changes the version. The check restores the position, so it reads 0
// afterwards in every case.
TEST(PSDFile, IsPSDStreamMatchesTheWholePrefixAndKeepsThePosition) {
    const Bytes psd = PSDFile({});
    Bytes version2 = psd;
    version2[5] = 2;
    const std::pair<Bytes, bool> cases[] = {
        {psd, true},
        {Bytes(psd.begin(), psd.begin() + 11), false},
        {version2, false},
        {{}, false},
    };
    for (const auto& [bytes, expected] : cases) {
        TUserMemoryStream stream(bytes);
        EXPECT_EQ(IsPSDStream(stream), expected);
        EXPECT_EQ(stream.GetPosition(), 0);
    }
}

TEST(PSDFile, ParserReadsHeaderSectionsAndResources) {
    const Bytes resources =
        Concat({ResBlock(0x03ED, Bytes(16, 0)), ResBlock(AdobeResIPTC, Dataset(2, 25, "k"))});
    const Bytes palette{1, 2, 3, 4, 5, 6};
    // The two leading bytes show that offsets count from the start of the PSD data. 26 fixed
    // header bytes, the 4-byte palette length and 6 palette bytes put the resource section at 36,
    // not 38.
    const Bytes file = Concat({Bytes{0xAA, 0xBB}, PSDFile(resources, palette, 2)});
    TUserMemoryStream stream(file);
    stream.SetPosition(2); // PSD data need not start the stream
    TPSDInfo info;
    const auto parser = ParsePSDResources(stream, info);
    EXPECT_EQ(info.Header.Channels, 3);
    EXPECT_EQ(info.Header.Height, 5);
    EXPECT_EQ(info.Header.Width, 7);
    EXPECT_EQ(info.Header.Depth, 8);
    EXPECT_EQ(info.Header.ColorMode, TAdobeColorMode::cmIndexed);
    EXPECT_EQ(info.Header.PaletteData, palette);
    // The resource section size includes its own 4-byte length field. With an empty layer section,
    // the layer size is just that field.
    EXPECT_EQ(info.ResourceSectionSize, static_cast<std::int64_t>(resources.size()) + 4);
    EXPECT_EQ(info.LayersSectionSize, 4);
    EXPECT_EQ(info.GetResourceSectionOffset(), 36);
    EXPECT_EQ(info.GetLayersSectionOffset(), 36 + 4 + static_cast<std::int64_t>(resources.size()));

    // Blocks are pulled only after the header checks, and the parser yields the resource run in
    // file order.
    TAdobeResBlockList blocks;
    for (const auto& block : parser) {
        blocks.push_back(block);
    }
    EXPECT_EQ(TypeIDs(blocks), (std::vector<std::uint16_t>{0x03ED, AdobeResIPTC}));
    EXPECT_TRUE(blocks[1]->IsIPTCBlock(true));
}

TEST(PSDFile, DamagedHeadersRaiseTheirErrors) {
    const Bytes good = PSDFile(ResBlock(0x03ED, {1}));
    const auto cut = [&](std::size_t n) {
        return Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
    };
    // A 12-byte prefix plus 14 bytes of fixed fields. With an empty palette, the palette, resource
    // and layer lengths then sit at 26, 30 and 34.
    const auto withLength = [](std::int64_t palette, std::int64_t resources, std::int64_t layers) {
        return Concat({ToBytes(PSDHeaderPrefix), Bytes(14, 0), BigEndian32(palette),
                       BigEndian32(resources), BigEndian32(layers)});
    };
    Bytes wrongPrefix = good;
    wrongPrefix[0] = '9';
    const char* header = "Photoshop (PSD) file header is not valid";
    const char* read = "Stream read error";
    // A wrong or short prefix is a header error. Once the prefix is whole, running out inside the
    // fixed fields is a read error (cuts at 12 and 25). A cut length field, a negative length, or
    // a resource length that leaves no room for the layer length is a header error again. A
    // palette longer than the remaining bytes fails as a read error.
    ExpectParseError<EInvalidPSDHeader>(wrongPrefix, header);
    ExpectParseError<EInvalidPSDHeader>(cut(11), header);
    ExpectParseError<EReadError>(cut(12), read);
    ExpectParseError<EReadError>(cut(25), read);
    ExpectParseError<EInvalidPSDHeader>(cut(28), header); // palette length cut
    ExpectParseError<EInvalidPSDHeader>(withLength(-1, 0, 0), header);
    ExpectParseError<EReadError>(withLength(100, 0, 0), read); // palette past the end
    ExpectParseError<EInvalidPSDHeader>(withLength(0, -4, 0), header);
    ExpectParseError<EInvalidPSDHeader>(withLength(0, 1000, 0), header); // no layers length
    ExpectParseError<EInvalidPSDHeader>(withLength(0, 0, -1), header);
    ExpectParseError<EInvalidPSDHeader>(cut(good.size() - LayersAndImage.size() + 2), header);
}

TEST(PSDFile, BlocksStayInsideTheResourcesSection) {
    // The section length says the second block ends 4 bytes early: it must not
    // take bytes of the layer section.
    const Bytes resources = Concat({ResBlock(0x03ED, {1, 2}), ResBlock(0x040C, Bytes(8, 3))});
    Bytes file = PSDFile(resources);
    // With an empty palette, the resource length follows the 26 fixed bytes and the 4-byte palette
    // length.
    const std::size_t lengthAt = 30;
    // The second block is 4 + 2 + 2 + 4 + 8 = 20 bytes, so the shortened length ends the section
    // after 4 of its 8 data bytes.
    const Bytes shorter = BigEndian32(static_cast<std::int64_t>(resources.size()) - 4);
    std::copy(shorter.begin(), shorter.end(), file.begin() + lengthAt);
    // The layer length is then read from the second block's data (03 03 03 03).
    TUserMemoryStream stream(file);
    TPSDInfo info;
    TAdobeResBlockList blocks;
    for (const auto& block : ParsePSDResources(stream, info)) {
        blocks.push_back(block);
    }
    // Both blocks are still yielded, but the second cannot take 8 data bytes from the 4 left in
    // the section, so it loads without data.
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_TRUE(blocks[0]->GetLoadedCleanly());
    EXPECT_FALSE(blocks[1]->GetLoadedCleanly());
    EXPECT_EQ(blocks[1]->GetData().GetSize(), 0);
}

// Color mode 9 has no named value yet survives as its number. The written header covers the 26
// fixed bytes, the 4-byte palette length and the 3 palette bytes: 33 bytes in all.
TEST(PSDFile, HeaderWithUnnamedColorModeIsWrittenBackAsRead) {
    const Bytes file = PSDFile({}, {9, 8, 7}, 9);
    TUserMemoryStream stream(file);
    TPSDInfo info;
    ParsePSDResources(stream, info);
    EXPECT_EQ(static_cast<std::uint16_t>(info.Header.ColorMode), 9);
    TMemoryStream written;
    WritePSDHeader(written, info);
    EXPECT_EQ(StreamBytes(written), Bytes(file.begin(), file.begin() + 33));
}

TEST(PSDFile, ResourceSectionIsLengthThenThePresentBlocks) {
    TBytesSource iptc(Dataset(2, 25, "k"));
    const TAdobeResBlockList blocks{nullptr, CreateAdobeBlock(AdobeResIPTC, &iptc),
                                    CreateAdobeBlock(0x03ED, nullptr)};
    const Bytes body = Concat({ResBlock(AdobeResIPTC, Dataset(2, 25, "k")), ResBlock(0x03ED, {})});
    // The null entry is dropped, and the length field counts only the block bytes that follow it.
    const Bytes expected = Concat({BigEndian32(static_cast<std::int64_t>(body.size())), body});

    TMemoryStream fromArray;
    WritePSDResourceSection(fromArray, blocks);
    EXPECT_EQ(StreamBytes(fromArray), expected);

    TMetadataBlockList list(blocks.begin(), blocks.end());
    // The list overload skips entries that are not resource blocks instead of failing.
    list.push_back(std::make_shared<TUserJPEGSegment>(jmApp13)); // not a resource block
    TMemoryStream fromList;
    WritePSDResourceSection(fromList, &list);
    EXPECT_EQ(StreamBytes(fromList), expected);

    // Unary + turns each captureless lambda into a plain function pointer, so both share one type
    // in the braced list. An empty array and a null list both give just a zero length.
    for (const auto& write :
         {+[](TStream& s) { WritePSDResourceSection(s, TAdobeResBlockArray{}); },
          +[](TStream& s) { WritePSDResourceSection(s, nullptr); }}) {
        TMemoryStream empty;
        write(empty);
        EXPECT_EQ(StreamBytes(empty), (Bytes{0, 0, 0, 0}));
    }
}

// ---------------------------------------------------------------------------

TEST(AdobeResBlockRebuild, NewBlocksComeFirstThenTheKeptOnesInTheirOrder) {
    // Resources in file order: IPTC, 0x040C, Exif, XMP.
    const Bytes resources =
        Concat({ResBlock(AdobeResIPTC, Dataset(2, 25, "old")), ResBlock(0x040C, {1}),
                ResBlock(AdobeResExif, TiffHeader), ResBlock(AdobeResXMP, XMPPacket)});
    const Bytes file = PSDFile(resources);
    TBytesSource exif(TiffHeader), iptc(Dataset(2, 25, "new")), empty({});
    // Drops the old Exif and XMP blocks; the old IPTC and 0x040C blocks are kept.
    const auto replacesExifAndXMP = [](IAdobeResBlock& block) {
        return block.IsExifBlock(true) || block.IsXMPBlock(true);
    };
    struct Case {
        std::vector<TNewAdobeBlock> newBlocks;
        std::vector<std::uint16_t> expected;
    };
    // New blocks come first in the given order, then the kept old ones. In the second case the
    // predicate does not match IPTC, so the new IPTC block is followed by the old one. In the
    // third, a null source and an empty source add nothing, while the old Exif and XMP blocks are
    // still dropped.
    const Case cases[] = {
        {{{AdobeResExif, &exif}}, {AdobeResExif, AdobeResIPTC, 0x040C}},
        {{{AdobeResExif, &exif}, {AdobeResIPTC, &iptc}},
         {AdobeResExif, AdobeResIPTC, AdobeResIPTC, 0x040C}},
        {{{AdobeResExif, nullptr}, {AdobeResXMP, &empty}}, {AdobeResIPTC, 0x040C}},
    };
    for (const auto& c : cases) {
        // Each case gets a new stream and parser, so each rebuild reads the resources from the
        // start.
        TUserMemoryStream stream(file);
        TPSDInfo info;
        const auto parser = ParsePSDResources(stream, info);
        const auto rebuilt =
            RebuildAdobeResBlocks(c.newBlocks, &parser->GetEnumerator(), replacesExifAndXMP);
        EXPECT_EQ(TypeIDs(rebuilt), c.expected);
    }
}

TEST(AdobeResBlockRebuild, RewritePSDResourcesReplacesTheSectionAndCopiesTheRest) {
    // The tail holds a 6-byte layer section plus further bytes that the rewrite must copy
    // unchanged.
    const Bytes rest = Concat({BigEndian32(6), Bytes(6, 0x11), {0, 0}, Bytes(9, 0x7F)});
    const Bytes file = Concat(
        {Bytes{0xEE},
         PSDFile(Concat({ResBlock(0x03ED, {1, 2}), ResBlock(AdobeResIPTC, Dataset(2, 25, "old"))}),
                 {4, 5}, 2, rest)});
    TBytesSource iptc(Dataset(2, 25, "new"));
    const TNewAdobeBlock newBlocks[] = {{AdobeResIPTC, &iptc}};
    TUserMemoryStream input(file);
    input.SetPosition(1);
    TMemoryStream output;
    // Reading starts at byte 1, so the leading 0xEE is not copied. The old IPTC block matches
    // IsIPTC and gives way to the new one, which is placed in front of 0x03ED. The header,
    // palette, color mode and tail stay as they were.
    RewritePSDResources(input, output, newBlocks, IsIPTC);

    const Bytes section =
        Concat({ResBlock(AdobeResIPTC, Dataset(2, 25, "new")), ResBlock(0x03ED, {1, 2})});
    const Bytes expected = PSDFile(section, {4, 5}, 2, rest);
    EXPECT_EQ(StreamBytes(output), expected);

    // With nothing new and nothing replaced, a well-formed file is unchanged.
    input.SetPosition(1);
    TMemoryStream same;
    RewritePSDResources(input, same, {}, {});
    EXPECT_EQ(StreamBytes(same), Bytes(file.begin() + 1, file.end()));
}

TEST(AdobeResBlockRebuild, App13SegmentKeepsTheOtherBlocksBehindTheNewOnes) {
    TBytesSource iptc(Dataset(2, 25, "new")), empty({});
    const Bytes oldBlocks =
        Concat({ResBlock(0x03ED, Bytes(16, 0)), ResBlock(AdobeResIPTC, Dataset(2, 25, "old")),
                ResBlock(0x040C, {1, 2, 3})});
    // Old segments with either prefix are rebuilt with the current AdobeApp13Header.
    for (const std::string_view prefix : {AdobeApp13Header, AdobeApp13LegacyHeader}) {
        TBytesSource data(Concat({ToBytes(prefix), oldBlocks}));
        const auto old = std::make_shared<TUserJPEGSegment>(jmApp13, &data);
        const TNewAdobeBlock newBlocks[] = {{AdobeResIPTC, &iptc}};
        // The new IPTC block comes first, the old IPTC block is dropped, and 0x03ED and 0x040C
        // keep their order behind it.
        const auto rebuilt = RebuildAdobeApp13Segment(old.get(), newBlocks, IsIPTC);
        EXPECT_EQ(StreamBytes(rebuilt->GetData()),
                  Concat({ToBytes(AdobeApp13Header), ResBlock(AdobeResIPTC, Dataset(2, 25, "new")),
                          ResBlock(0x03ED, Bytes(16, 0)), ResBlock(0x040C, {1, 2, 3})}));
    }

    // Nothing to add and the old segment held only IPTC: the prefix alone remains.
    TBytesSource onlyIPTC(
        Concat({ToBytes(AdobeApp13Header), ResBlock(AdobeResIPTC, Dataset(2, 25, "old"))}));
    TUserJPEGSegment old(jmApp13, &onlyIPTC);
    // An empty source adds no block, and the old IPTC block is removed, so no blocks remain.
    const TNewAdobeBlock emptyBlock[] = {{AdobeResIPTC, &empty}};
    EXPECT_EQ(StreamBytes(RebuildAdobeApp13Segment(&old, emptyBlock, IsIPTC)->GetData()),
              ToBytes(AdobeApp13Header));

    // No old segment: a new one with just the new block.
    const TNewAdobeBlock newBlock[] = {{AdobeResIPTC, &iptc}};
    EXPECT_EQ(StreamBytes(RebuildAdobeApp13Segment(nullptr, newBlock, IsIPTC)->GetData()),
              Concat({ToBytes(AdobeApp13Header), ResBlock(AdobeResIPTC, Dataset(2, 25, "new"))}));
}
