/*
 * Tests the generic metadata block and the user JPEG segment: copying bytes from a stream or a
 * persist source, freezing the data against changes, the Exif, XMP, IPTC and Adobe APP13 content
 * tests with and without their identifier, and loading and saving one segment. MakeSegment pairs a
 * marker byte with a byte source, and each test then reads or checks the block through GetData or
 * one of the Is... tests.
 */
#include "kestrix/BaseUtils.h"
#include "support/ByteSources.h"
#include "support/JPEGBytes.h"

#include <gtest/gtest.h>

using namespace Kestrix::Exif;
using namespace Kestrix::Exif::Testing;

namespace {

// Builds a segment with the given marker whose data comes from the given bytes.
std::shared_ptr<TUserJPEGSegment> MakeSegment(std::uint8_t marker, const Bytes& data) {
    TBytesSource source(data);
    return std::make_shared<TUserJPEGSegment>(marker, &source);
}

// Passes only when the action throws EStreamError with exactly that message; returning normally
// fails the test, and any other exception type escapes the helper.
template <typename Action> void ExpectReadOnly(Action action) {
    try {
        action();
        FAIL() << "a frozen data stream accepted a change";
    } catch (const EStreamError& error) {
        EXPECT_STREQ(error.what(), "Stream is read-only");
    }
}

} // namespace

TEST(MetadataBlock, FrozenDataRefusesEveryChange) {
    TMemoryStream source(Bytes{1, 2, 3, 4});
    // A count of 3 copies only the first three of the source's four bytes.
    TMetadataBlock block(source, 3);
    EXPECT_EQ(StreamBytes(block.GetData()), (Bytes{1, 2, 3}));
    block.GetData().SetDisableChanges(true);
    auto& data = block.GetData();
    // After freezing, writing, resizing, clearing and reloading must each throw, and the contents
    // stay {1, 2, 3}.
    ExpectReadOnly([&] { data.WriteBuffer(Bytes{9}); });
    ExpectReadOnly([&] { data.SetSize(0); });
    ExpectReadOnly([&] { data.Clear(); });
    ExpectReadOnly([&] { data.LoadFromStream(source); });
    EXPECT_EQ(StreamBytes(data), (Bytes{1, 2, 3}));
    data.SetPosition(1); // reading and seeking stay allowed
    EXPECT_EQ(ReadByte(data), 2);
}

TEST(MetadataBlock, CopiesOnlyBytesThatExist) {
    TMemoryStream source(Bytes{1, 2, 3});
    // A count of zero or below gives an empty block, while asking for 4 bytes from a 3-byte stream
    // throws EReadError instead of copying fewer.
    EXPECT_EQ(TMetadataBlock(source, 0).GetData().GetSize(), 0);
    EXPECT_EQ(TMetadataBlock(source, -5).GetData().GetSize(), 0);
    EXPECT_THROW(TMetadataBlock(source, 4), EReadError);
    TBytesSource persist(Bytes{7, 8});
    EXPECT_EQ(StreamBytes(TMetadataBlock(&persist).GetData()), (Bytes{7, 8}));
}

TEST(MetadataBlock, ExifTestNeedsACompleteTiffHeader) {
    // withID is the expected result of IsExifBlock(true) and withoutID that of IsExifBlock(false).
    struct Case {
        const char* name;
        std::uint8_t marker;
        Bytes data;
        bool withID;
        bool withoutID;
    };
    const Bytes prefix = ToBytes(ExifHeader);
    // With the identifier, the segment must be APP1 (0xE1); the APP13 case passes only without it.
    // Either way a complete eight-byte TIFF header is needed, after the optional Exif prefix, with
    // matching byte-order marks and magic 42. The "II with big-endian 42" case passes, so the
    // magic is accepted in either byte order.
    const Case cases[] = {
        {"prefixed MM", 0xE1, Concat({prefix, TiffHeaderMM}), true, true},
        {"bare II", 0xE1, TiffHeaderII, true, true},
        {"II with big-endian 42", 0xE1, {'I', 'I', 0, 0x2A, 0, 0, 0, 8}, true, true},
        {"APP13 holding TIFF", 0xED, Concat({prefix, TiffHeaderMM}), false, true},
        {"seven bytes", 0xE1, {'M', 'M', 0, 0x2A, 0, 0, 0}, false, false},
        {"header cut after prefix", 0xE1, Concat({prefix, {'M', 'M', 0}}), false, false},
        {"wrong magic", 0xE1, {'M', 'M', 0, 0x2B, 0, 0, 0, 8}, false, false},
        {"mixed mark", 0xE1, {'M', 'I', 0, 0x2A, 0, 0, 0, 8}, false, false},
    };
    for (const auto& c : cases) {
        const auto segment = MakeSegment(c.marker, c.data);
        EXPECT_EQ(segment->IsExifBlock(true), c.withID) << c.name;
        EXPECT_EQ(segment->IsExifBlock(false), c.withoutID) << c.name;
    }
}

TEST(MetadataBlock, XMPTestWantsTheJPEGHeaderOrThePacketInstructionFirst) {
    const Bytes prefix = ToBytes(XMPHeader);
    const Bytes packet = ToBytes("<?xpacket begin=''?>");
    // Demanding the identifier requires marker 0xE1; the same packet in an 0xED segment passes
    // only when the identifier is not demanded.
    EXPECT_TRUE(MakeSegment(0xE1, Concat({prefix, packet}))->IsXMPBlock(true));
    EXPECT_TRUE(MakeSegment(0xE1, packet)->IsXMPBlock(true));
    EXPECT_FALSE(MakeSegment(0xED, packet)->IsXMPBlock(true));
    EXPECT_TRUE(MakeSegment(0xED, packet)->IsXMPBlock(false));
    // The header alone says XMP: packets without their wrapper are XMP too.
    EXPECT_TRUE(
        MakeSegment(0xE1, Concat({prefix, ToBytes("<?xml version='1.0'?>")}))->IsXMPBlock());
    EXPECT_TRUE(MakeSegment(0xE1, Concat({prefix, ToBytes("<x:xmpmeta/>")}))->IsXMPBlock());
    EXPECT_TRUE(MakeSegment(0xE1, Concat({prefix, ToBytes("<?xpacket")}))->IsXMPBlock());
    EXPECT_FALSE(MakeSegment(0xED, Concat({prefix, packet}))->IsXMPBlock(true));
    // "<?xpacket  ?>" is 13 bytes long.
    EXPECT_FALSE(MakeSegment(0xE1, ToBytes("<?xpacket  ?>"))->IsXMPBlock()) << "under 20 bytes";
    EXPECT_FALSE(MakeSegment(0xE1, ToBytes("<x:xmpmeta xmlns:x='adobe:ns:meta/'/>"))->IsXMPBlock())
        << "neither header nor wrapper";
    EXPECT_FALSE(MakeSegment(0xE1, ToBytes("http://ns.adobe.com/xmp/extension/\0"))->IsXMPBlock())
        << "extended XMP is not the packet";
}

TEST(MetadataBlock, IPTCTestReadsOneDatasetHeaderAndRewinds) {
    // The second stream below differs from this one only in its second byte (0x0A instead of
    // 0x02), and that alone makes the test fail.
    TMemoryStream iim(Bytes{0x1C, 0x02, 0x05, 0x00, 0x03, 'a', 'b', 'c'});
    TMetadataBlock block(iim, 8);
    // Moving away from the start shows that the IPTC test reads from the beginning and leaves the
    // position at 0, as checked below.
    block.GetData().SetPosition(5);
    EXPECT_FALSE(block.IsIPTCBlock(true)) << "a plain block has no IPTC identifier";
    EXPECT_TRUE(block.IsIPTCBlock(false));
    EXPECT_EQ(block.GetData().GetPosition(), 0);

    TMemoryStream record10(Bytes{0x1C, 0x0A, 0x05, 0x00, 0x03, 'a', 'b', 'c'});
    EXPECT_FALSE(TMetadataBlock(record10, 8).IsIPTCBlock(false));
}

TEST(JPEGSegment, RecognisesAdobeApp13Prefixes) {
    const Bytes blocks(8, 0);
    // Either Adobe prefix is accepted, but only in an 0xED segment.
    EXPECT_TRUE(MakeSegment(0xED, Concat({ToBytes(AdobeApp13Header), blocks}))->IsAdobeApp13());
    EXPECT_TRUE(
        MakeSegment(0xED, Concat({ToBytes(AdobeApp13LegacyHeader), blocks}))->IsAdobeApp13());
    EXPECT_FALSE(MakeSegment(0xE1, Concat({ToBytes(AdobeApp13Header), blocks}))->IsAdobeApp13());
    // The prefix alone, as a segment emptied by an earlier save holds.
    EXPECT_TRUE(MakeSegment(0xED, ToBytes(AdobeApp13Header))->IsAdobeApp13());
    EXPECT_TRUE(MakeSegment(0xED, ToBytes(AdobeApp13LegacyHeader))->IsAdobeApp13());
    // A prefix cut to its first 13 characters is refused, and so are 24 bytes that hold no prefix,
    // so the whole prefix must be present.
    EXPECT_FALSE(MakeSegment(0xED, ToBytes(AdobeApp13Header.substr(0, 13)))->IsAdobeApp13());
    EXPECT_FALSE(MakeSegment(0xED, Bytes(24, 'P'))->IsAdobeApp13());
}

TEST(JPEGSegment, LoadsFromItsFirstFFAndSavesBack) {
    TUserJPEGSegment segment;
    // The leading 0xFF is skipped. The length 0x0004 counts its own two bytes, so two data bytes
    // are read and the position stops at 7, leaving 0x99 unread. Saving writes a single 0xFF.
    TMemoryStream input(Bytes{0xFF, 0xFF, 0xE1, 0x00, 0x04, 0xAA, 0xBB, 0x99});
    segment.LoadFromStream(input);
    EXPECT_EQ(segment.GetMarkerNum(), 0xE1);
    EXPECT_EQ(StreamBytes(segment.GetData()), (Bytes{0xAA, 0xBB}));
    EXPECT_EQ(input.GetPosition(), 7);
    TMemoryStream output;
    segment.SaveToStream(output);
    EXPECT_EQ(StreamBytes(output), (Bytes{0xFF, 0xE1, 0x00, 0x04, 0xAA, 0xBB}));

    // Marker 0xD0 is treated as stand-alone: no length is read, the data stays empty and only the
    // two marker bytes are consumed.
    TMemoryStream standAlone(Bytes{0xFF, 0xD0, 0x00, 0x04});
    segment.LoadFromStream(standAlone);
    EXPECT_EQ(segment.GetMarkerNum(), 0xD0);
    EXPECT_TRUE(segment.Empty());
    EXPECT_EQ(standAlone.GetPosition(), 2);
}

TEST(JPEGSegment, ShortSegmentLeavesNoData) {
    // Each case must throw EReadError and leave the segment empty, even though it was built with
    // marker 0xE1. In the third case the length 1 is below the two bytes the length field takes.
    const Bytes cases[] = {
        {0xFF, 0xE1, 0x00, 0x06, 0xAA, 0xBB}, // data cut short
        {0xFF, 0xE1, 0x00},                   // length cut short
        {0xFF, 0xE1, 0x00, 0x01, 0xAA},       // length below its own size
        {0xFF, 0xFF},                         // no marker at all
    };
    for (const auto& bytes : cases) {
        TUserJPEGSegment segment(0xE1);
        TMemoryStream input(bytes);
        EXPECT_THROW(segment.LoadFromStream(input), EReadError);
        EXPECT_TRUE(segment.Empty());
    }
}
