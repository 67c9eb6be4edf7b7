/*
 * Checks the Photoshop image-resource block, the enumerator that walks a run of such blocks, and
 * the JPEG APP13 segment that carries a run. Blocks are built from byte vectors through a
 * TBytesSource, written back with Saved and compared byte for byte with layouts assembled by
 * ResBlock, Concat and BigEndian32. Loads go through a TUserMemoryStream, whose position
 * afterwards shows how far the reader advanced. The enumerator is driven either by MoveNext and
 * GetCurrent or by range-for, and the segment tests reach the same enumerator through
 * GetEnumerator.
 */
#include "kestrix/BaseUtils.h"
#include "support/AdobeBytes.h"
#include "support/ByteSources.h"
#include "support/IIMBytes.h"

#include <gtest/gtest.h>
#include <limits>

using namespace Kestrix::Exif;
using namespace Kestrix::Exif::Testing;

namespace {

// Wraps the data in a TBytesSource that lives only for this call and hands it to the block
// constructor together with the 8BIM signature.
std::shared_ptr<TAdobeBlock> Block(std::uint16_t typeID, const Bytes& data,
                                   std::string_view name = "") {
    TBytesSource source(data);
    return std::make_shared<TAdobeBlock>("8BIM", typeID, name, &source);
}

// Collects the type ID of each yielded block in yield order, so a whole run can be compared with
// one vector.
std::vector<std::uint16_t> TypeIDs(const std::shared_ptr<IAdobeResBlockEnumerator>& blocks) {
    std::vector<std::uint16_t> result;
    for (const auto& block : blocks) {
        result.push_back(block->GetTypeID());
    }
    return result;
}

} // namespace

// Layout checked in each case: a 4-byte signature, a 2-byte big-endian type ID, and the name as a
// length byte plus its bytes, padded to an even count. Then come a 4-byte big-endian data size and
// the data, also padded to an even count. The size field holds the unpadded count, and the pad
// bytes are counted in GetTotalSize.
TEST(AdobeBlock, WritesNameAndDataWithPadBytesAndCountsThemInTotalSize) {
    struct Case {
        std::string_view name;
        Bytes data;
        Bytes expected;
    };
    // Name "ab" takes 3 bytes and gains a pad 0, "a" takes 2 and gains none, and the empty name is
    // a zero length byte plus a pad. Three data bytes gain one pad byte, and no data gains none.
    const Case cases[] = {
        {"ab",
         {9, 8},
         Concat({ToBytes("8BIM"), {0x04, 0x04}, {2, 'a', 'b', 0}, BigEndian32(2), {9, 8}})},
        {"a", {9, 8}, Concat({ToBytes("8BIM"), {0x04, 0x04}, {1, 'a'}, BigEndian32(2), {9, 8}})},
        {"",
         {1, 2, 3},
         Concat({ToBytes("8BIM"), {0x04, 0x04}, {0, 0}, BigEndian32(3), {1, 2, 3, 0}})},
        {"", {}, Concat({ToBytes("8BIM"), {0x04, 0x04}, {0, 0}, BigEndian32(0)})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "name '" << c.name << "', " << c.data.size() << " bytes");
        const auto block = Block(0x0404, c.data, c.name);
        EXPECT_EQ(Saved(*block), c.expected);
        EXPECT_EQ(block->GetTotalSize(), static_cast<std::int64_t>(c.expected.size()));
    }
    // 4 signature + 2 type + 2 empty name + 4 size + 3 data + 1 pad = 16.
    EXPECT_EQ(Block(0x0404, {1, 2, 3})->GetTotalSize(), 16);
}

// 300 bytes do not fit the single length byte, so the name is cut to 255. The saved size must
// still agree with GetTotalSize, and the block must load back cleanly.
TEST(AdobeBlock, CutsNamesLongerThan255BytesConsistentlyWithTotalSize) {
    const auto block = Block(0x03ED, {1}, std::string(300, 'n'));
    const Bytes written = Saved(*block);
    ASSERT_EQ(static_cast<std::int64_t>(written.size()), block->GetTotalSize());
    // Byte 6 follows the signature and the type ID, so it is the name's length byte. Because 1 +
    // 255 is even, no pad follows the name.
    EXPECT_EQ(written[6], 255);
    TUserMemoryStream stream(written);
    TAdobeBlock reread(stream);
    EXPECT_TRUE(reread.GetLoadedCleanly());
    EXPECT_EQ(reread.GetName(), std::string(255, 'n'));
}

// Short signatures are filled to four bytes with a NUL and then spaces, and longer ones keep only
// their first four bytes.
TEST(AdobeBlock, SignatureKeepsFourBytes) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", {"\0   ", 4}}, {"ab", {"ab\0 ", 4}}, {"abc", {"abc\0", 4}},
        {"8BIM", "8BIM"},   {"8BIMxyz", "8BIM"},
    };
    // A default-constructed block starts with the filled empty signature and does not count as
    // cleanly loaded.
    TAdobeBlock block;
    EXPECT_EQ(block.GetSignature(), std::string("\0   ", 4));
    EXPECT_FALSE(block.GetLoadedCleanly());
    for (const auto& [given, kept] : cases) {
        block.SetSignature(given);
        EXPECT_EQ(block.GetSignature(), kept) << given;
    }
}

// A block ends where its padded data ends. The trailing 0xEE stays unread, so the position stops
// one byte short of the end, and saving gives back everything before that byte.
TEST(AdobeBlock, LoadsWhatItSavesAndAcceptsAnySignature) {
    const Bytes bytes = Concat({ResBlock(0x0424, {5, 6, 7}, "ab", "MeSa"), {0xEE}});
    TUserMemoryStream stream(bytes);
    TAdobeBlock block(stream);
    EXPECT_TRUE(block.GetLoadedCleanly());
    EXPECT_EQ(block.GetSignature(), "MeSa");
    EXPECT_EQ(block.GetTypeID(), 0x0424);
    EXPECT_EQ(block.GetName(), "ab");
    EXPECT_EQ(StreamBytes(block.GetData()), (Bytes{5, 6, 7}));
    EXPECT_EQ(stream.GetPosition(), static_cast<std::int64_t>(bytes.size()) - 1);
    EXPECT_EQ(Saved(block), Bytes(bytes.begin(), bytes.end() - 1));
}

TEST(AdobeBlock, BlockCutShortKeepsWhatWasReadAndStopsAfterTheLastWholePart) {
    // 8BIM, 04 04, 02 'a' 'b' 00, size 3, data 1 2 3, pad: 18 bytes.
    const Bytes whole = ResBlock(0x0404, {1, 2, 3}, "ab");
    struct Case {
        std::size_t cut;
        std::int64_t position;
        std::string_view name;
        std::size_t dataSize;
    };
    // Positions mark the last whole part read: 7 follows the name length byte, 9 the name, 10 its
    // pad, 14 the size field and 17 the data. A cut inside the first 7 bytes leaves the stream at
    // 0. The data are taken only when all three bytes are present.
    const Case cases[] = {
        {6, 0, "", 0},     // inside the first 7 bytes: nothing taken
        {8, 7, "", 0},     // inside the name
        {9, 9, "ab", 0},   // pad byte of the name missing
        {12, 10, "ab", 0}, // inside the size
        {16, 14, "ab", 0}, // inside the data: nothing allocated
        {17, 17, "ab", 3}, // pad byte of the data missing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "cut at " << c.cut);
        const Bytes bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(c.cut));
        TUserMemoryStream stream(bytes);
        TAdobeBlock block(stream);
        EXPECT_FALSE(block.GetLoadedCleanly());
        EXPECT_EQ(stream.GetPosition(), c.position);
        EXPECT_EQ(block.GetName(), c.name);
        EXPECT_EQ(block.GetData().GetSize(), static_cast<std::int64_t>(c.dataSize));
        // From 7 bytes on, the signature and the type ID were read in full, so they stay set even
        // though the load failed.
        if (c.cut >= 7) {
            EXPECT_EQ(block.GetSignature(), "8BIM");
            EXPECT_EQ(block.GetTypeID(), 0x0404);
        }
    }
}

// BigEndian32(-1) gives FFFFFFFF, and 0x7FFFFFFF is far more than the 40 bytes that follow. Either
// way the reader stops right after the size field, at 4 + 2 + 2 + 4 = 12, and takes no data.
TEST(AdobeBlock, NegativeOrHugeDataSizeReadsNothing) {
    for (const std::int64_t size : {std::int64_t{-1}, std::int64_t{0x7FFFFFFF}}) {
        const Bytes bytes =
            Concat({ToBytes("8BIM"), {0x04, 0x04, 0, 0}, BigEndian32(size), Bytes(40, 1)});
        TUserMemoryStream stream(bytes);
        TAdobeBlock block(stream);
        EXPECT_FALSE(block.GetLoadedCleanly());
        EXPECT_EQ(block.GetData().GetSize(), 0);
        EXPECT_EQ(stream.GetPosition(), 12);
    }
}

// With checkID true, a block passes only if its type ID is the matching constant. With false, a
// 0x0405 block holding a TIFF header, an IPTC dataset or an XMP packet still passes the test for
// that kind, as the last three checks show.
TEST(AdobeBlock, BlockTestsNeedTheMatchingTypeIDOnlyWithCheckID) {
    struct Case {
        std::uint16_t typeID;
        Bytes data;
        bool exif, iptc, xmp;
    };
    const Case cases[] = {
        {AdobeResExif, TiffHeader, true, false, false},
        {AdobeResIPTC, Dataset(2, 25, "k"), false, true, false},
        {AdobeResXMP, XMPPacket, false, false, true},
        {0x0405, TiffHeader, false, false, false},
        {0x0405, Dataset(2, 25, "k"), false, false, false},
        {0x0405, XMPPacket, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typeID);
        const auto block = Block(c.typeID, c.data);
        EXPECT_EQ(block->IsExifBlock(true), c.exif);
        EXPECT_EQ(block->IsIPTCBlock(true), c.iptc);
        EXPECT_EQ(block->IsXMPBlock(true), c.xmp);
    }
    EXPECT_TRUE(Block(0x0405, TiffHeader)->IsExifBlock(false));
    EXPECT_TRUE(Block(0x0405, Dataset(2, 25, "k"))->IsIPTCBlock(false));
    EXPECT_TRUE(Block(0x0405, XMPPacket)->IsXMPBlock(false));
}

// CreateAdobeBlock supplies the 8BIM signature and an empty name, and a null source gives a block
// with no data.
TEST(AdobeBlock, CreateAdobeBlockMakesAnUnnamed8BIMBlockFromTheSource) {
    TBytesSource source(Dataset(2, 25, "word"));
    const auto block = CreateAdobeBlock(AdobeResIPTC, &source);
    EXPECT_EQ(block->GetSignature(), "8BIM");
    EXPECT_EQ(block->GetName(), "");
    EXPECT_TRUE(block->GetLoadedCleanly());
    EXPECT_EQ(StreamBytes(block->GetData()), Dataset(2, 25, "word"));
    EXPECT_EQ(Saved(*block), ResBlock(AdobeResIPTC, Dataset(2, 25, "word")));
    EXPECT_EQ(CreateAdobeBlock(0x03ED, nullptr)->GetData().GetSize(), 0);
}

// ---------------------------------------------------------------------------

TEST(AdobeResBlockEnumerator, YieldsTheBlocksOfARunInOrder) {
    // Three blocks, the second one named, are read back in order from one contiguous stream.
    const Bytes run = Concat({ResBlock(0x03ED, {1, 2}), ResBlock(0x0404, Dataset(2, 25, "k"), "n"),
                              ResBlock(0x040C, {3})});
    TUserMemoryStream stream(run);
    EXPECT_EQ(TypeIDs(std::make_shared<TAdobeResBlockEnumerator>(stream)),
              (std::vector<std::uint16_t>{0x03ED, 0x0404, 0x040C}));
}

TEST(AdobeResBlockEnumerator, ReadsAMinimalBlockThatEndsTheRunAndIgnoresShortTails) {
    // A 12-byte block (no name, no data) exactly at the end is a whole block;
    // fewer than 12 trailing bytes cannot be one.
    const Bytes minimal = ResBlock(0x0BB7, {});
    ASSERT_EQ(minimal.size(), 12u);
    const Bytes wholeBytes = Concat({ResBlock(0x03ED, {1, 2}), minimal});
    TUserMemoryStream whole(wholeBytes);
    EXPECT_EQ(TypeIDs(std::make_shared<TAdobeResBlockEnumerator>(whole)),
              (std::vector<std::uint16_t>{0x03ED, 0x0BB7}));
    // Eleven zero bytes after the first block are one short of the smallest block, so the
    // enumerator stops without yielding anything from them.
    const Bytes tailBytes = Concat({ResBlock(0x03ED, {1, 2}), Bytes(11, 0)});
    TUserMemoryStream tail(tailBytes);
    EXPECT_EQ(TypeIDs(std::make_shared<TAdobeResBlockEnumerator>(tail)),
              (std::vector<std::uint16_t>{0x03ED}));
}

TEST(AdobeResBlockEnumerator, BlockClaimingMoreDataThanRemainsIsTheLastOne) {
    // Byte 11 is the low byte of this block's size field. Even counting the 14-byte block after
    // it, only 20 bytes remain, so the block loads without data and the run ends there; the 0x040C
    // block is never yielded.
    Bytes broken = ResBlock(0x0404, Bytes(6, 1));
    broken[11] = 100; // size 100, only 6 bytes follow
    const Bytes run = Concat({ResBlock(0x03ED, {1, 2}), broken, ResBlock(0x040C, {3})});
    TUserMemoryStream stream(run);
    TAdobeResBlockEnumerator blocks(stream);
    ASSERT_TRUE(blocks.MoveNext());
    EXPECT_TRUE(blocks.GetCurrent()->GetLoadedCleanly());
    ASSERT_TRUE(blocks.MoveNext());
    EXPECT_EQ(blocks.GetCurrent()->GetTypeID(), 0x0404);
    EXPECT_FALSE(blocks.GetCurrent()->GetLoadedCleanly());
    EXPECT_EQ(blocks.GetCurrent()->GetData().GetSize(), 0);
    // Once the run has ended, GetCurrent is null and further MoveNext calls keep returning false.
    EXPECT_FALSE(blocks.MoveNext());
    EXPECT_EQ(blocks.GetCurrent(), nullptr);
    EXPECT_FALSE(blocks.MoveNext());
}

// An enumerator given a shared stream holds it while blocks remain and releases it once MoveNext
// returns false; the weak pointer observes this.
TEST(AdobeResBlockEnumerator, ReleasesAnOwnedStreamWhenTheRunEnds) {
    auto stream = std::make_shared<TMemoryStream>(ResBlock(0x03ED, {1}));
    const std::weak_ptr<TStream> watch = stream;
    TAdobeResBlockEnumerator blocks(std::move(stream));
    EXPECT_TRUE(blocks.MoveNext());
    EXPECT_FALSE(watch.expired());
    EXPECT_FALSE(blocks.MoveNext());
    EXPECT_TRUE(watch.expired());
}

// ---------------------------------------------------------------------------

TEST(AdobeApp13Segment, SegmentWithOneIPTCBlockYieldsExactlyThatBlock) {
    // Both the current and the legacy APP13 prefix are recognised in front of the resource run.
    for (const std::string_view prefix : {AdobeApp13Header, AdobeApp13LegacyHeader}) {
        SCOPED_TRACE(prefix.size());
        TBytesSource data(Concat({ToBytes(prefix), ResBlock(AdobeResIPTC, Dataset(2, 25, "key"))}));
        auto segment = std::make_shared<TUserJPEGSegment>(jmApp13, &data);
        EXPECT_EQ(TypeIDs(segment->GetEnumerator()), (std::vector<std::uint16_t>{AdobeResIPTC}));
        EXPECT_TRUE(segment->IsIPTCBlock(true));
    }
}

// The enumerator exists even when the segment is not an Adobe APP13 one, but it yields nothing,
// and IsIPTCBlock fails both with and without the type check.
TEST(AdobeApp13Segment, OtherSegmentsYieldNoBlocksAndAreNoIPTCBlocks) {
    const Bytes blocks = ResBlock(AdobeResIPTC, Dataset(2, 25, "key"));
    struct Case {
        std::uint8_t marker;
        Bytes data;
    };
    const Case cases[] = {
        {jmApp1, Concat({ToBytes(AdobeApp13Header), blocks})}, // right data, wrong marker
        {jmApp13, Concat({ToBytes("Photoshop 2.0"), {0}, blocks})},
        {jmApp13, blocks}, // no prefix
    };
    for (const auto& c : cases) {
        TBytesSource data(c.data);
        TUserJPEGSegment segment(c.marker, &data);
        const auto enumerator = segment.GetEnumerator();
        ASSERT_NE(enumerator, nullptr);
        EXPECT_FALSE(enumerator->MoveNext());
        EXPECT_FALSE(segment.IsIPTCBlock(true));
        EXPECT_FALSE(segment.IsIPTCBlock(false));
    }
}

// Dropping the last outside reference to the segment must not end the enumeration; the enumerator
// still yields both blocks.
TEST(AdobeApp13Segment, EnumeratorKeepsASharedSegmentAlive) {
    TBytesSource data(
        Concat({ToBytes(AdobeApp13Header), ResBlock(0x03ED, {1}), ResBlock(0x040C, {2})}));
    auto segment = std::make_shared<TUserJPEGSegment>(jmApp13, &data);
    const auto blocks = segment->GetEnumerator();
    segment.reset();
    EXPECT_EQ(TypeIDs(blocks), (std::vector<std::uint16_t>{0x03ED, 0x040C}));
}

// The null entry is skipped, the APP13 prefix comes first, and the new segment's data stream is
// left at position 0.
TEST(AdobeApp13Segment, CreateAdobeApp13SegmentWritesPrefixThenBlocks) {
    const TAdobeResBlockList blocks{Block(0x0404, Dataset(2, 25, "k")), nullptr,
                                    Block(0x03ED, {1})};
    const Bytes expected = Concat(
        {ToBytes(AdobeApp13Header), ResBlock(0x0404, Dataset(2, 25, "k")), ResBlock(0x03ED, {1})});
    const auto fromArray = CreateAdobeApp13Segment(blocks);
    EXPECT_EQ(fromArray->GetMarkerNum(), jmApp13);
    EXPECT_EQ(StreamBytes(fromArray->GetData()), expected);
    EXPECT_EQ(fromArray->GetData().GetPosition(), 0);

    // The list overload gives the same bytes, and a null list gives the prefix alone.
    const TMetadataBlockList list(blocks.begin(), blocks.end());
    EXPECT_EQ(StreamBytes(CreateAdobeApp13Segment(&list)->GetData()), expected);
    EXPECT_EQ(StreamBytes(CreateAdobeApp13Segment(nullptr)->GetData()), ToBytes(AdobeApp13Header));

    // Unlike WritePSDResourceSection, this overload throws EIntfCastError when the list holds an
    // entry that is not a resource block.
    const TMetadataBlockList withSegment{Block(0x0404, {}), std::make_shared<TUserJPEGSegment>()};
    try {
        CreateAdobeApp13Segment(&withSegment);
        ADD_FAILURE() << "a segment in the list was accepted as a resource block";
    } catch (const EIntfCastError& e) {
        EXPECT_STREQ(e.what(), "Interface not supported");
    }
}
