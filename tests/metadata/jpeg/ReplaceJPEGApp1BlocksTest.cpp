#include "kestrix/BaseUtils.h"
#include "support/ByteSources.h"
#include "support/JPEGBytes.h"

#include <gtest/gtest.h>

using namespace Kestrix::Exif;
using namespace Kestrix::Exif::Testing;

namespace {

Bytes Replace(const Bytes& input, IStreamPersistEx* exif, IStreamPersistEx* xmp) {
    TMemoryStream in(input);
    TMemoryStream out(Bytes(input.size() + 100, 0xEE)); // stale bytes must be cut off
    ReplaceJPEGApp1Blocks(in, out, exif, xmp);
    return StreamBytes(out);
}

const Bytes NewTiff{'I', 'I', 0x2A, 0x00, 8, 0, 0, 0, 0, 0};
const Bytes Rest = Concat({DQT(), ScanData({1, 2, 3}), EOI});

} // namespace

TEST(ReplaceJPEGApp1Blocks, PutsTheNewExifRightAfterApp0) {
    const Bytes input = Concat({SOI, App0(), ExifApp1(), Rest});
    TBytesSource newExif(NewTiff);
    EXPECT_EQ(Replace(input, &newExif, nullptr), Concat({SOI, App0(), ExifApp1(NewTiff), Rest}));

    TBytesSource empty({});
    EXPECT_EQ(Replace(input, &empty, nullptr), Concat({SOI, App0(), Rest})) << "Empty removes";
    EXPECT_EQ(Replace(input, nullptr, nullptr), input) << "no source keeps the old block";
}

TEST(ReplaceJPEGApp1Blocks, MovesApp0FirstAndKeepsOtherApp1InPlace) {
    const Bytes otherApp1 = Segment(0xE1, ToBytes("http://example.com/other\0data"));
    const Bytes secondExif = ExifApp1(TiffHeaderII);
    const Bytes input =
        Concat({SOI, ExifApp1(), {0xFF, 0xFF}, App0(), otherApp1, XMPApp1(), secondExif, Rest});
    TBytesSource newXMP(ToBytes("<?xpacket begin=''?><new/>"));
    EXPECT_EQ(Replace(input, nullptr, &newXMP),
              Concat({SOI, App0(), ExifApp1(),
                      Segment(0xE1, Concat({ToBytes(XMPHeader), newXMP.GetBytes()})), otherApp1,
                      secondExif, Rest}));
}

// Phones write packets without the "<?xpacket" wrapper; the header makes them
// the XMP segment, replaced rather than kept beside the new one.
TEST(ReplaceJPEGApp1Blocks, XMPWithoutPacketWrapperIsReplaced) {
    for (const char* packet : {"<?xml version='1.0'?><x:xmpmeta/>", "<x:xmpmeta/>"}) {
        const Bytes unwrappedXMP = XMPApp1(packet);
        const Bytes input = Concat({SOI, App0(), unwrappedXMP, Rest});
        TBytesSource newXMP(ToBytes("<?xpacket begin=''?><new/>"));
        EXPECT_EQ(Replace(input, nullptr, &newXMP),
                  Concat({SOI, App0(),
                          Segment(0xE1, Concat({ToBytes(XMPHeader), newXMP.GetBytes()})), Rest}))
            << packet;
    }
}

// Fill bytes belong to the marker after them: left behind by a moved APP0 they
// would pair with whatever ends the marker run (here junk) and
// read as a marker of their own, so the output would no longer parse.
TEST(ReplaceJPEGApp1Blocks, DropsTheFillBytesOfADroppedSegment) {
    const Bytes fill{0xFF, 0xFF, 0xFF};
    const Bytes junk{0x09, 0x05, 0x05, 0x09, 0x14};
    const Bytes input = Concat({SOI, ExifApp1(), fill, App0(), junk});
    const Bytes output = Replace(input, nullptr, nullptr);
    EXPECT_EQ(output, Concat({SOI, App0(), ExifApp1(), junk}));
    TMemoryStream written(output);
    EXPECT_NO_THROW(for (const auto& segment
                         : ParseJPEGSegments(written, {jmApp0, jmApp1})) { (void)segment; });

    // A kept segment keeps its fill bytes, and a kept segment's data ending in
    // FF bytes is no fill run of the dropped segment after it.
    const Bytes app2 = Segment(0xE2, {'I', 'C', 'C', 0xFF, 0xFF});
    const Bytes keptInput = Concat({SOI, fill, app2, ExifApp1(), Rest});
    EXPECT_EQ(Replace(keptInput, nullptr, nullptr), Concat({SOI, ExifApp1(), fill, app2, Rest}));
}

TEST(ReplaceJPEGApp1Blocks, WritesASegmentSourceUnchanged) {
    TMemoryStream segmentBytes(ExifApp1(NewTiff));
    TUserJPEGSegment segment;
    segment.LoadFromStream(segmentBytes);
    const Bytes input = Concat({SOI, App0(), ExifApp1(), Rest});
    EXPECT_EQ(Replace(input, &segment, nullptr), Concat({SOI, App0(), ExifApp1(NewTiff), Rest}));
}

TEST(ReplaceJPEGApp1Blocks, StartsAtTheInputPosition) {
    const Bytes jpeg = Concat({SOI, ExifApp1(), Rest});
    TMemoryStream in(Concat({{'j', 'u', 'n', 'k'}, jpeg}));
    in.SetPosition(4);
    TMemoryStream out;
    ReplaceJPEGApp1Blocks(in, out, nullptr, nullptr);
    EXPECT_EQ(StreamBytes(out), jpeg);
}

TEST(ReplaceJPEGApp1Blocks, RefusesBadInputAndOversizedBlocks) {
    TBytesSource source(NewTiff);
    EXPECT_THROW(Replace(Concat({EOI, Rest}), &source, nullptr), EInvalidJPEGHeader);
    TBytesSource huge(Bytes(65534 - 6 + 1, 0));
    EXPECT_THROW(Replace(Concat({SOI, Rest}), &huge, nullptr), EJPEGSegmentTooLarge);
    TBytesSource largest(Bytes(65533 - 6, 0));
    EXPECT_EQ(Replace(Concat({SOI, Rest}), &largest, nullptr).size(),
              SOI.size() + 65537 + Rest.size());
}
