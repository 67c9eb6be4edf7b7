/*
 * Tests ParseJPEGSegments, GetJPEGImageSize and IsJPEGStream on built byte strings, and the
 * WriteJPEGSegment writers. The parser checks the start of the stream, walks the marker run
 * reading each segment's length, and yields only the markers asked for, each with its offset,
 * total size and data; it stops at the start of the image data unless the end-of-image marker is
 * wanted, in which case it searches the image data for it. Damaged input raises EInvalidJPEGHeader
 * or EReadError with messages naming the segment and offset. The writers emit FF, the marker, a
 * big-endian length counting itself, then the data, and refuse data that a 16-bit length cannot
 * count.
 */
#include "kestrix/BaseUtils.h"
#include "support/ByteSources.h"
#include "support/JPEGBytes.h"

#include <gtest/gtest.h>

using namespace Kestrix::Exif;
using namespace Kestrix::Exif::Testing;

namespace {

// One yielded segment reduced to marker, offset and total size, so a whole scan can be compared
// with a single EXPECT_EQ; the stream operator lets gtest print it on a mismatch.
struct TFound {
    std::uint8_t marker;
    std::int64_t offset;
    std::int64_t totalSize;
    friend bool operator==(const TFound&, const TFound&) = default;
    friend std::ostream& operator<<(std::ostream& out, const TFound& f) {
        return out << "{" << int(f.marker) << " @" << f.offset << " +" << f.totalSize << "}";
    }
};

// Copies the fields out of each segment the parser yields, in the order found.
std::vector<TFound> Scan(TStream& stream, const TJPEGMarkers& markers) {
    std::vector<TFound> result;
    for (const auto& segment : ParseJPEGSegments(stream, markers)) {
        result.push_back({segment->GetMarkerNum(), segment->GetOffset(), segment->GetTotalSize()});
    }
    return result;
}

// Lets a test pass raw bytes; the memory stream lives only for the scan, which the copied fields
// do not need.
std::vector<TFound> Scan(const Bytes& bytes, const TJPEGMarkers& markers) {
    TMemoryStream stream(bytes);
    return Scan(stream, markers);
}

// A small but complete JPEG: SOI APP0 APP1(Exif) DQT SOS <scan> EOI.
Bytes OrdinaryJPEG(const Bytes& scan = Bytes(1000, 0x55)) {
    // Default image data of 1000 bytes of 0x55, which hold no FF and so cannot look like a marker.
    return Concat({SOI, App0(), ExifApp1(), DQT(), ScanData(scan), EOI});
}

} // namespace

// An FF directly before another FF is a fill byte: the segment's offset is that of the FF right
// before E1, here 4, and its size does not count the fill.
TEST(JPEGHeaderParser, FillBytesBeforeAMarkerAreSkipped) {
    const Bytes jpeg = Concat({SOI, {0xFF, 0xFF}, ExifApp1(), EOI});
    const auto found = Scan(jpeg, {jmApp1});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].offset, 4) << "the last FF before the marker";
    EXPECT_EQ(found[0].totalSize, static_cast<std::int64_t>(ExifApp1().size()));
}

// The yielded segments are shared pointers, so they stay usable after the loop. The data of a
// segment starts 4 bytes after its offset, past the marker and length bytes.
TEST(JPEGHeaderParser, YieldsLookedForSegmentsWithTheirData) {
    const Bytes jpeg = OrdinaryJPEG();
    TMemoryStream stream(jpeg);
    auto parser = ParseJPEGSegments(stream, {jmApp0, jmApp1});
    std::vector<std::shared_ptr<IFoundJPEGSegment>> kept;
    for (const auto& segment : *parser) {
        kept.push_back(segment);
    }
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0]->GetMarkerNum(), jmApp0);
    EXPECT_EQ(kept[0]->GetOffset(), 2);
    EXPECT_EQ(kept[1]->GetOffsetOfData(), kept[1]->GetOffset() + 4);
    EXPECT_TRUE(kept[1]->IsExifBlock());
    EXPECT_EQ(StreamBytes(kept[1]->GetData()), Concat({ToBytes(ExifHeader), TiffHeaderMM}));
    EXPECT_FALSE(parser->MoveNext()) << "a finished scan stays finished";
    EXPECT_EQ(parser->GetCurrent(), nullptr);
}

// Only APP1 is wanted, so the parser stops at the start of the scan data; the furthest byte read
// shows that the 100000 bytes of image data were not read through.
TEST(JPEGHeaderParser, StopsAtTheImageDataWithoutReadingIt) {
    const Bytes jpeg = OrdinaryJPEG(Bytes(100000, 0x55));
    TPlainStream stream(jpeg);
    EXPECT_EQ(Scan(stream, {jmApp1}).size(), 1u);
    const auto sosEnd = static_cast<std::int64_t>(
        Concat({SOI, App0(), ExifApp1(), DQT(), ScanData(Bytes{})}).size());
    EXPECT_EQ(stream.GetFurthestRead(), sosEnd + 1) << "one byte of image data ends the run";
}

// To find EOI the parser searches the image data itself, stepping over FF 00 stuffing and restart
// markers, and stops at the first FF D9, so a later FF D9 in the trailer is not reported.
// GetJPEGImageSize ends at that first EOI and puts the stream back where it was.
TEST(JPEGHeaderParser, FindsTheEndOfImageInMemoryAndOtherStreams) {
    // FF 00 is stuffing, FF D0 a restart marker, FF FF D9 a fill byte before EOI.
    const Bytes scan = Concat({Bytes(70000, 0x11), {0xFF, 0x00, 0x22, 0xFF, 0xD0, 0xFF}});
    const Bytes image = Concat({SOI, App0(), ScanData(scan), EOI});
    const Bytes withTrailer = Concat({image, {0xFF, 0xD9, 'x', 'y'}});
    // The EOI offset is two bytes before the end of the image, since the marker is the last two
    // bytes.
    const auto eoiOffset = static_cast<std::int64_t>(image.size()) - 2;

    TMemoryStream memory(withTrailer);
    EXPECT_EQ(Scan(memory, {jmEOI}), (std::vector<TFound>{{jmEOI, eoiOffset, 2}}));
    TPlainStream plain(withTrailer);
    EXPECT_EQ(Scan(plain, {jmEOI}), (std::vector<TFound>{{jmEOI, eoiOffset, 2}}));

    memory.SetPosition(0);
    EXPECT_EQ(GetJPEGImageSize(memory), static_cast<std::int64_t>(image.size()));
    EXPECT_EQ(memory.GetPosition(), 0);
}

TEST(JPEGHeaderParser, EndOfImageSearchAcrossChunkBoundaries) {
    // Put the FF of FF D9 at the last byte of every possible 64 KiB chunk edge
    // of the plain-stream search, and just before and after it.
    const auto head = Concat({SOI, ScanData(Bytes{})});
    // Each shift moves the EOI by one byte against the chunk edge; exactly one EOI must be found
    // each time.
    for (const std::size_t shift : {65534u, 65535u, 65536u}) {
        const Bytes jpeg = Concat({head, Bytes(shift, 0x33), EOI});
        TPlainStream plain(jpeg);
        const auto found = Scan(plain, {jmEOI});
        ASSERT_EQ(found.size(), 1u) << shift;
        EXPECT_EQ(found[0].offset, static_cast<std::int64_t>(jpeg.size()) - 2) << shift;
    }
}

// Without an EOI nothing is yielded and the image size runs to the end of the stream, trailing FF
// included.
TEST(JPEGHeaderParser, NoEndOfImageMeansTheRestOfTheStream) {
    const Bytes jpeg = Concat({SOI, ScanData({0x10, 0x20, 0xFF})}); // a FF with no follower
    TMemoryStream stream(jpeg);
    EXPECT_TRUE(Scan(stream, {jmEOI}).empty());
    stream.SetPosition(0);
    EXPECT_EQ(GetJPEGImageSize(stream), static_cast<std::int64_t>(jpeg.size()));
}

TEST(JPEGHeaderParser, MinimalJPEG) {
    const Bytes jpeg = Concat({SOI, EOI});
    EXPECT_TRUE(Scan(jpeg, {jmApp1}).empty());
    // The smallest JPEG has its EOI at offset 2 with a total size of 2.
    EXPECT_EQ(Scan(jpeg, {jmEOI}), (std::vector<TFound>{{jmEOI, 2, 2}}));
}

// Markers such as 01 and D3 carry no length field, so they are 2 bytes long and the next segment
// begins right after them: D3 is at 4, the APP1 at 6.
TEST(JPEGHeaderParser, StandAloneMarkersHaveNoLength) {
    const Bytes jpeg = Concat({SOI, {0xFF, 0x01, 0xFF, 0xD3}, ExifApp1(), EOI});
    const auto found = Scan(jpeg, {jmApp1, 0xD3});
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], (TFound{0xD3, 4, 2}));
    EXPECT_EQ(found[1].offset, 6);
}

// A stream that does not start with SOI is refused with EInvalidJPEGHeader, while one too short to
// hold a marker gives EReadError. IsJPEGStream returns false without leaving the stream position
// moved.
TEST(JPEGHeaderParser, RejectsWhatIsNotAJPEG) {
    TMemoryStream startsWithEOI(Bytes{0xFF, 0xD9, 0xFF, 0xD8});
    try {
        ParseJPEGSegments(startsWithEOI, {jmApp1});
        FAIL();
    } catch (const EInvalidJPEGHeader& error) {
        EXPECT_STREQ(error.what(), "JPEG header is not valid");
    }
    TMemoryStream oneByte(Bytes{0xFF});
    EXPECT_THROW(ParseJPEGSegments(oneByte, {jmApp1}), EReadError);
    startsWithEOI.SetPosition(0);
    EXPECT_THROW(GetJPEGImageSize(startsWithEOI), EInvalidJPEGHeader);
    EXPECT_FALSE(IsJPEGStream(startsWithEOI));
    EXPECT_EQ(startsWithEOI.GetPosition(), 0);
}

// Each case is cut or damaged at a different point. In the skipped-data case, the comment segment
// at 2 has length 3 and so ends at 7, where the DQT segment begins, announces 16 bytes and runs
// out after one. A length below 2 cannot count itself and is refused as an invalid header.
TEST(JPEGHeaderParser, DamagedMarkerRunRaisesReadErrorSayingWhere) {
    const struct {
        Bytes Jpeg;
        const char* Message;
    } cases[] = {
        {SOI, "truncated: the JPEG ends at offset 2, before its image data"},
        {Concat({SOI, {0xFF, 0xE1, 0x00}}), // length cut short
         "truncated: the JPEG ends inside segment APP1 at offset 2"},
        {Concat({SOI, {0xFF, 0xE1, 0x00, 0x10, 1}}), // looked-for data cut short
         "truncated: the JPEG ends inside segment APP1 at offset 2"},
        {Concat({SOI, {0xFF, 0xFE, 0, 3, 0, 0xFF, 0xDB, 0x00, 0x10, 1}}), // skipped data
         "truncated: the JPEG ends inside segment DQT at offset 7"},
        {Concat({SOI, {0xFF, 0xE1, 0x00, 0x01}, ExifApp1()}),
         "JPEG header is not valid: segment APP1 at offset 2 gives its length as 1 (at least 2)"},
        {Concat({SOI, {0xFF, 0xDB, 0x00, 0x00}, ExifApp1()}),
         "JPEG header is not valid: segment DQT at offset 2 gives its length as 0 (at least 2)"},
        {Concat({SOI, {0xFF, 0xFF, 0xFF}}), // fill bytes to the end
         "truncated: the JPEG ends inside a marker at offset 2"},
    };
    for (const auto& [jpeg, message] : cases) {
        try {
            Scan(jpeg, {jmApp1});
            ADD_FAILURE() << message;
        } catch (const EReadError& error) {
            EXPECT_STREQ(error.what(), message);
        }
    }
}

// Given a shared stream, the parser keeps it alive for the run and drops it once MoveNext returns
// false, so the caller's weak pointer then expires.
TEST(JPEGHeaderParser, OwnsAStreamWhenGivenOne) {
    auto stream = std::make_shared<TMemoryStream>(OrdinaryJPEG());
    std::weak_ptr<TMemoryStream> watch = stream;
    auto parser = ParseJPEGSegments(std::move(stream), {jmApp1});
    ASSERT_TRUE(parser->MoveNext());
    EXPECT_FALSE(watch.expired());
    EXPECT_FALSE(parser->MoveNext());
    EXPECT_TRUE(watch.expired()) << "released once the run is over";
}

// The parser keeps its own position, so moving the stream back to 0 between calls does not make it
// yield the Exif APP1 again; the next segment is the XMP one.
TEST(JPEGHeaderParser, ResumesWhereItStoppedAfterTheCallerMovedTheStream) {
    const Bytes jpeg = Concat({SOI, App0(), ExifApp1(), XMPApp1(), EOI});
    TMemoryStream stream(jpeg);
    auto parser = ParseJPEGSegments(stream, {jmApp1});
    ASSERT_TRUE(parser->MoveNext());
    stream.SetPosition(0);
    ASSERT_TRUE(parser->MoveNext());
    EXPECT_TRUE(parser->GetCurrent()->IsXMPBlock());
}

// ---------------------------------------------------------------------------

TEST(JPEGSegmentWriters, WriteLengthAndData) {
    TMemoryStream out;
    // WriteJPEGStart writes just the FF D8 start marker.
    WriteJPEGStart(out);
    // The length counts its own two bytes: 3 data bytes give 0 5.
    WriteJPEGSegment(out, 0xE1, Bytes{1, 2, 3});
    TMemoryStream empty;
    // An empty stream gives a segment with length 2 and no data.
    WriteJPEGSegment(out, 0xE2, empty);
    TMemoryStream data(Bytes{9, 8, 7, 6});
    data.SetPosition(3);
    // With count 0 the whole stream is written from its start, whatever its position: 9 8 7 6 with
    // length 6.
    WriteJPEGSegment(out, 0xE3, data); // count 0: the whole stream
    data.SetPosition(1);
    // With a count the bytes are taken from the current position, which moves on by that count:
    // from 1 to 3.
    WriteJPEGSegment(out, 0xE4, data, 2); // 2 bytes from the position
    EXPECT_EQ(data.GetPosition(), 3);
    TPlainStream plain(Bytes{5, 6, 7});
    plain.SetPosition(1);
    // A plain stream works the same way, writing 6 and 7.
    WriteJPEGSegment(out, 0xE5, plain, 2);
    EXPECT_EQ(StreamBytes(out), (Bytes{0xFF, 0xD8, 0xFF, 0xE1, 0, 5,    1,    2, 3, 0xFF, 0xE2,
                                       0,    2,    0xFF, 0xE3, 0, 6,    9,    8, 7, 6,    0xFF,
                                       0xE4, 0,    4,    8,    7, 0xFF, 0xE5, 0, 4, 6,    7}));
}

// 65533 bytes are the most one segment can hold: the length is 65535 (FF FF), and the output is 2
// marker bytes, 2 length bytes and the data, 65537 in all. One byte more is refused by every
// overload before anything is written.
TEST(JPEGSegmentWriters, RefuseDataThatDoesNotFitOneSegment) {
    TMemoryStream out;
    WriteJPEGSegment(out, 0xE1, Bytes(65533, 0));
    EXPECT_EQ(out.GetSize(), 65537);
    EXPECT_EQ(StreamBytes(out)[2], 0xFF);
    EXPECT_EQ(StreamBytes(out)[3], 0xFF);

    TMemoryStream tooLarge(Bytes(65534, 0));
    TMemoryStream refused;
    EXPECT_THROW(WriteJPEGSegment(refused, 0xE1, tooLarge.GetBytes()), EJPEGSegmentTooLarge);
    EXPECT_THROW(WriteJPEGSegment(refused, 0xE1, tooLarge), EJPEGSegmentTooLarge);
    TPlainStream plain(Bytes(70000, 0));
    EXPECT_THROW(WriteJPEGSegment(refused, 0xE1, plain, 65534), EJPEGSegmentTooLarge);
    EXPECT_EQ(refused.GetSize(), 0) << "nothing written before the refusal";

    TMemoryStream shortData(Bytes{1, 2});
    // A count larger than the data that is left throws EReadError, and nothing is written.
    EXPECT_THROW(WriteJPEGSegment(refused, 0xE1, shortData, 3), EReadError);
    EXPECT_EQ(refused.GetSize(), 0);
}
