// Reading the EXIF container from JPEG, PSD and TIFF images: which blocks are
// taken, what is recorded of the source, and what is refused.
#include "kestrix/adobe/AdobeErrors.h"
#include "kestrix/exif/ExifData.h"
#include "kestrix/tiff/TiffErrors.h"
#include "support/AdobeBytes.h"
#include "support/ExifBlock.h"
#include "support/IIMBytes.h"
#include "support/JPEGBytes.h"

#include <gtest/gtest.h>

using namespace Kestrix::Exif;
using Kestrix::Exif::Testing::Concat;
using Kestrix::Exif::Testing::Segment;
using Kestrix::Exif::Testing::ToBytes;

namespace {

using Bytes = std::vector<std::uint8_t>;
using Testing::Ascii;
using Testing::TExifBlock;

// A block holding one Make tag, used to tell which of several blocks was taken.
Bytes MakeBlock(const char* make, TEndianness order = TEndianness::SmallEndian) {
    TExifBlock block(order);
    block.Add(TExifBlock::Ifd0, Ascii(0x010F, make));
    return block.Build();
}

const std::string XMPText = "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta "
                            "xmlns:x='adobe:ns:meta/'/><?xpacket end='w'?>";

// The tests read the result as "the format was recognised", whether or not the file held EXIF
// data.
bool LoadBytes(TExifData& data, const Bytes& bytes) {
    TUserMemoryStream stream(bytes.data(), bytes.size());
    return data.LoadFromGraphic(stream);
}

// An APP1 segment (marker 0xE1) holding the Exif signature followed by the block.
Bytes ExifSegment(const Bytes& block) {
    return Segment(0xE1, Concat({ToBytes(ExifHeader), block}));
}

Bytes XMPSegment() {
    return Segment(0xE1, Concat({ToBytes(XMPHeader), ToBytes(XMPText)}));
}

// A quantisation table, scan data and the end-of-image marker, which follow the metadata segments
// in each JPEG here.
const Bytes ImageData = Concat({Testing::DQT(), Testing::ScanData({1, 2, 3}), Testing::EOI});

} // namespace

TEST(ExifDataGraphic, JPEGTakesTheFirstExifAndTheFirstXMPSegment) {
    const Bytes app0 = Testing::App0();
    const Bytes first = ExifSegment(MakeBlock("First"));
    const Bytes xmp = XMPSegment();
    const Bytes jpeg = Concat({Testing::SOI, app0, first, ExifSegment(MakeBlock("Second")), xmp,
                               XMPSegment(), ImageData});
    TExifData data;
    // Set beforehand to show that a load clears the modified flag.
    data.SetModified(true);
    ASSERT_TRUE(LoadBytes(data, jpeg));
    EXPECT_FALSE(data.GetModified());
    EXPECT_EQ(data.GetSection(TExifSectionKind::esGeneral).GetStringValue(0x010F), "First");
    EXPECT_EQ(data.GetMetadataInSource(),
              (TJPEGMetadataKinds{TJPEGMetadataKind::mkExif, TJPEGMetadataKind::mkXMP}));
    // The TIFF header's place in the file: SOI, APP0, the APP1 marker and
    // length, the Exif signature.
    EXPECT_EQ(data.GetOffsetBase(), static_cast<std::int64_t>(2 + app0.size() + 4 + 6));
    const auto& packet = data.GetXMPPacket().GetDataToLazyLoad();
    ASSERT_TRUE(packet);
    // The packet covers the segment without its 2-byte marker and 2-byte length, so the XMP
    // signature is counted in.
    EXPECT_EQ(packet->GetData().GetSize(), static_cast<std::int64_t>(xmp.size() - 4));
}

TEST(ExifDataGraphic, RecognisedFilesWithoutExifLoadEmpty) {
    struct TCase {
        const char* Name;
        Bytes File;
        bool Recognised;
    };
    // JPEG and PSD are recognised formats without EXIF and return true; PNG and empty input are
    // not recognised and return false. In every case the container ends up empty.
    const TCase cases[] = {
        {"JPEG without APP1", Concat({Testing::SOI, Testing::App0(), ImageData}), true},
        {"PSD without resources", Testing::PSDFile({}), true},
        {"PNG", Concat({{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, Bytes(40, 0)}), false},
        {"nothing", {}, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TExifData data;
        // What an earlier load left goes.
        ASSERT_TRUE(LoadBytes(
            data, Concat({Testing::SOI, ExifSegment(MakeBlock("Old")), XMPSegment(), ImageData})));
        EXPECT_EQ(LoadBytes(data, c.File), c.Recognised);
        EXPECT_TRUE(data.Empty());
        EXPECT_TRUE(data.GetXMPPacket().Empty());
        EXPECT_TRUE(data.GetMetadataInSource().Empty());
        EXPECT_FALSE(data.GetModified());
    }
}

TEST(ExifDataGraphic, PSDResourcesGiveExifAndXMP) {
    // 1058 holds the block without the Exif signature; an IPTC block (1028)
    // is not the EXIF container's.
    const Bytes resources = Concat({
        Testing::ResBlock(0x0404, Testing::Dataset(2, 25, "lake")),
        Testing::ResBlock(0x0422, MakeBlock("Kestrel", TEndianness::BigEndian)),
        Testing::ResBlock(0x0424, ToBytes(XMPText)),
        Testing::ResBlock(0x0422, MakeBlock("Second")),
    });
    TExifData data;
    ASSERT_TRUE(LoadBytes(data, Testing::PSDFile(resources)));
    // Of the two 0x0422 resources the first is taken, and its big-endian byte order becomes the
    // container's.
    EXPECT_EQ(data.GetSection(TExifSectionKind::esGeneral).GetStringValue(0x010F), "Kestrel");
    EXPECT_EQ(data.GetEndianness(), TEndianness::BigEndian);
    EXPECT_EQ(data.GetMetadataInSource(),
              (TJPEGMetadataKinds{TJPEGMetadataKind::mkExif, TJPEGMetadataKind::mkXMP}));
    EXPECT_FALSE(data.GetXMPPacket().Empty());
    // The IPTC resource is not taken as embedded IPTC.
    EXPECT_TRUE(data.GetEmbeddedIPTC().Empty());
}

TEST(ExifDataGraphic, TiffFileIsItsOwnExifBlock) {
    TExifBlock block(TEndianness::BigEndian);
    block.Add(TExifBlock::Ifd0, Ascii(0x010F, "Kestrel"))
        .Add(TExifBlock::Ifd0, Testing::Long(0x0111, {8}))
        .Add(TExifBlock::Ifd0, Testing::ByteEntry(0x02BC, 1, ToBytes(XMPText)));
    TExifData data;
    // A TIFF file is read as the block itself, starting at offset 0.
    ASSERT_TRUE(LoadBytes(data, block.Build()));
    const TExifSection& general = data.GetSection(TExifSectionKind::esGeneral);
    EXPECT_EQ(general.GetStringValue(0x010F), "Kestrel");
    // StripOffsets (0x0111) and the XMP tag 0x02BC stay out of IFD0; the XMP bytes go to the
    // packet instead.
    EXPECT_EQ(general.Find(0x0111), nullptr);
    EXPECT_EQ(general.Find(0x02BC), nullptr);
    EXPECT_EQ(data.GetMetadataInSource(),
              (TJPEGMetadataKinds{TJPEGMetadataKind::mkExif, TJPEGMetadataKind::mkXMP}));
    EXPECT_FALSE(data.GetXMPPacket().Empty());
}

TEST(ExifDataGraphic, DamagedHeadersRaiseAndLeaveTheContainerQuiet) {
    struct TCase {
        const char* Name;
        Bytes File;
        bool PSD;
    };
    const TCase cases[] = {
        // A TIFF mark and 42, but no first directory offset.
        {"TIFF", {'I', 'I', 42, 0}, false},
        // The PSD prefix, then too few bytes for the section lengths.
        {"PSD", Concat({ToBytes(PSDHeaderPrefix), Bytes(14, 0), {0xFF, 0xFF, 0xFF, 0xFF}}), true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TExifData data;
        // A JPEG is loaded first, so the checks show that the failing load still clears what was
        // there.
        ASSERT_TRUE(
            LoadBytes(data, Concat({Testing::SOI, ExifSegment(MakeBlock("Old")), ImageData})));
        if (c.PSD) {
            EXPECT_THROW(LoadBytes(data, c.File), EInvalidPSDHeader);
        } else {
            EXPECT_THROW(LoadBytes(data, c.File), EInvalidTiffData);
        }
        EXPECT_TRUE(data.Empty());
        EXPECT_FALSE(data.GetModified());
        // No update begun by the failed load is left open.
        EXPECT_FALSE(data.Updating());
    }
}

TEST(ExifDataGraphic, GraphicObjectsSaveThemselvesFirst) {
    class TGraphic final : public IStreamPersist {
    public:
        explicit TGraphic(Bytes bytes) : FBytes(std::move(bytes)) {}
        void LoadFromStream(TStream&) override {}
        void SaveToStream(TStream& stream) override { stream.WriteBuffer(FBytes); }

    private:
        Bytes FBytes;
    };
    TGraphic graphic(Concat({Testing::SOI, ExifSegment(MakeBlock("Kestrel")), ImageData}));
    TExifData data;
    // The graphic's LoadFromStream is empty, so the Make value can only come from the bytes its
    // SaveToStream writes.
    ASSERT_TRUE(data.LoadFromGraphic(graphic));
    EXPECT_EQ(data.GetSection(TExifSectionKind::esGeneral).GetStringValue(0x010F), "Kestrel");
}
