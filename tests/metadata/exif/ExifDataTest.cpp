// The EXIF container: settings, change notification, loading one EXIF block
// into the six sections, the thumbnail, and what the embedded IPTC container
// and XMP packet receive.
#include "kestrix/exif/ExifData.h"

#include "kestrix/tiff/TiffErrors.h"
#include "support/ExifBlock.h"
#include "support/ExifOwner.h"
#include "support/IIMBytes.h"
#include "support/TiffBytes.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace Kestrix::Exif;
using namespace Kestrix::Exif::Testing;

namespace {

using Bytes = std::vector<std::uint8_t>;
const TEndianness LE = TEndianness::SmallEndian;
const TEndianness BE = TEndianness::BigEndian;

void Load(TCustomExifData& data, const Bytes& block, bool fromTiffFile = false) {
    TUserMemoryStream stream(block.data(), block.size());
    data.LoadTiffBlock(stream, fromTiffFile);
}

Bytes WithExifSignature(const Bytes& block) {
    Bytes result = {'E', 'x', 'i', 'f', 0, 0};
    result.insert(result.end(), block.begin(), block.end());
    return result;
}

Bytes SmallJPEG(int width, int height) {
    TRGBImage image{width, height, Bytes(static_cast<std::size_t>(width * height * 3), 0x40)};
    return EncodeJPEG(image, 90);
}

const std::string XMPText = "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta "
                            "xmlns:x='adobe:ns:meta/'/><?xpacket end='w'?>";

// A block with a few tags in every section and a thumbnail.
TExifBlock FullBlock(TEndianness order) {
    TExifBlock block(order);
    block.Add(TExifBlock::Ifd0, Ascii(0x010F, "Kestrel"))
        .Add(TExifBlock::Ifd0, Short(0x0112, {6}))
        .Add(TExifBlock::Exif, Rational(0x829A, {{1, 250}}))
        .Add(TExifBlock::Interop, Ascii(0x0001, "R98"))
        .Add(TExifBlock::Gps, ByteEntry(0x0000, 1, {2, 3, 0, 0}))
        .Add(TExifBlock::Ifd1, Short(0x0103, {6}))
        .Thumbnail(SmallJPEG(16, 8));
    return block;
}

} // namespace

TEST(ExifData, StartsEmptyWithItsDefaults) {
    TExifData data;
    EXPECT_TRUE(data.Empty());
    EXPECT_FALSE(data.GetModified());
    EXPECT_EQ(data.GetXMPWritePolicy(), TXMPWritePolicy::xwUpdateIfExists);
    EXPECT_TRUE(data.GetEnforceASCII());
    EXPECT_TRUE(data.GetEnsureEnumsInRange());
    EXPECT_FALSE(data.GetAlwaysWritePreciseTimes());
    EXPECT_TRUE(data.GetRemovePaddingTagsOnSave());
    EXPECT_EQ(data.GetEndianness(), LE);
    EXPECT_FALSE(data.HasThumbnail());
    EXPECT_FALSE(data.HasMakerNote());
    EXPECT_EQ(data.GetMakerNote().GetClass()->GetClassName(), "TUnrecognizedMakerNote");
    // Only a TExifData has extendable sections.
    TCustomExifData custom;
    EXPECT_FALSE(custom.GetSection(TExifSectionKind::esGeneral).IsExtendable());
    EXPECT_TRUE(data.GetSection(TExifSectionKind::esGeneral).IsExtendable());
}

TEST(ExifData, ChangesInsideABracketFireOnceAtTheOutermostEnd) {
    TExifData data;
    int notifications = 0;
    data.SetOnChange([&](TCustomExifData&) { ++notifications; });
    TExtendableExifSection& general = data.GetSection(TExifSectionKind::esGeneral);
    general.SetStringValue(0x010F, "One");
    EXPECT_GE(notifications, 1);
    int before = notifications;
    data.BeginUpdate();
    data.BeginUpdate();
    general.SetStringValue(0x010F, "Two");
    general.SetStringValue(0x0110, "Three");
    data.EndUpdate();
    EXPECT_EQ(notifications, before);
    EXPECT_TRUE(data.Updating());
    data.EndUpdate();
    EXPECT_EQ(notifications, before + 1);
    // A bracket without a change fires nothing; a new byte order is a change.
    data.BeginUpdate();
    data.EndUpdate();
    EXPECT_EQ(notifications, before + 1);
    data.SetEndianness(BE);
    data.SetEndianness(BE);
    EXPECT_EQ(notifications, before + 2);
    data.SetModified(false);
    EXPECT_FALSE(data.GetModified());
    EXPECT_EQ(notifications, before + 2);
}

TEST(ExifData, LoadingFillsTheSixSectionsQuietly) {
    for (const TEndianness order : {LE, BE}) {
        SCOPED_TRACE(order == LE ? "II" : "MM");
        TExifData data;
        data.SetModified(true);
        int notifications = 0;
        data.SetOnChange([&](TCustomExifData&) { ++notifications; });
        Load(data, FullBlock(order).Build());
        EXPECT_EQ(notifications, 0);
        EXPECT_FALSE(data.GetModified());
        EXPECT_EQ(data.GetEndianness(), order);
        EXPECT_EQ(data.GetSection(TExifSectionKind::esGeneral).GetStringValue(0x010F), "Kestrel");
        EXPECT_EQ(data.GetSection(TExifSectionKind::esDetails).GetFractionValue(0x829A, 0),
                  TTiffLongWordFraction(1, 250));
        EXPECT_EQ(data.GetSection(TExifSectionKind::esInterop).GetStringValue(0x0001), "R98");
        EXPECT_EQ(data.GetSection(TExifSectionKind::esGPS).GetByteValue(0x0000, 1, 0, 0, 255), 3);
        EXPECT_EQ(data.GetSection(TExifSectionKind::esThumbnail).GetWordValue(0x0103, 0, 0, 0, 9),
                  6);
        // The pointer tags stay as ordinary tags.
        EXPECT_NE(data.GetSection(TExifSectionKind::esGeneral).Find(0x8769), nullptr);
        EXPECT_NE(data.GetSection(TExifSectionKind::esDetails).Find(0xA005), nullptr);
        ASSERT_TRUE(data.HasThumbnail());
        EXPECT_EQ(data.GetThumbnailOrNull()->GetWidth(), 16);
        EXPECT_EQ(data.GetThumbnailOrNull()->GetHeight(), 8);
        std::vector<int> kinds;
        for (TExifSection& section : data) {
            kinds.push_back(static_cast<int>(section.GetKind()));
        }
        EXPECT_EQ(kinds, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    }
}

TEST(ExifData, ExifSignatureMakesItAnExifBlock) {
    const Bytes bare = FullBlock(LE).Build();
    TExifData plain;
    Load(plain, bare);
    // Given as a TIFF file, the signature still makes it an EXIF block: all of
    // IFD0 and the thumbnail directory are read.
    for (const bool fromTiffFile : {false, true}) {
        TExifData signed_;
        Load(signed_, WithExifSignature(bare), fromTiffFile);
        for (const TExifSectionKind kind :
             {TExifSectionKind::esGeneral, TExifSectionKind::esDetails,
              TExifSectionKind::esThumbnail}) {
            EXPECT_EQ(Testing::IDsOf(signed_.GetSection(kind)),
                      Testing::IDsOf(plain.GetSection(kind)));
        }
        EXPECT_TRUE(signed_.HasThumbnail());
    }
}

// A TIFF image file's IFD0 describes the image too, and its second directory
// is another page unless it has the shape of a thumbnail directory.
TEST(ExifData, TiffFileKeepsOnlyTheMetadataOfIFD0) {
    Testing::TTiffBytes tiff(LE);
    // IFD0 at 8: StripOffsets, Make (inline "Ab"), Rating as SHORT, XPTitle as
    // BYTE; next IFD at 62.
    tiff.Header(8).Word(4);
    tiff.Entry(0x010F, 2, 3, 0x00006241);
    tiff.Entry(0x0111, 4, 1, 200);
    tiff.Entry(0x4746, 3, 1, 5);
    tiff.InlineEntry(0x9C9B, 1, 4, {'A', 0, 0, 0});
    tiff.Long(62);
    ASSERT_EQ(tiff.Size(), 62u);
    // IFD1 at 62: a page with its own strips; next IFD at 80.
    tiff.Word(1).Entry(0x0111, 4, 1, 300).Long(80);
    // IFD2 at 80: one tag; the chain ends.
    tiff.Word(1).Entry(0x0100, 3, 1, 9).Long(0);
    tiff.Zeros(300);
    for (const bool fromTiffFile : {true, false}) {
        SCOPED_TRACE(fromTiffFile ? "TIFF file" : "EXIF block");
        TExifData data;
        Load(data, tiff.Get(), fromTiffFile);
        const TExifSection& general = data.GetSection(TExifSectionKind::esGeneral);
        EXPECT_EQ(general.Find(0x0111) == nullptr, fromTiffFile);
        EXPECT_EQ(general.Find(0x4746) == nullptr, fromTiffFile);
        EXPECT_NE(general.Find(0x010F), nullptr);
        EXPECT_NE(general.Find(0x9C9B), nullptr);
        // The page is read as the thumbnail directory only in an EXIF block,
        // and the third directory never.
        const TExifSection& thumbnail = data.GetSection(TExifSectionKind::esThumbnail);
        EXPECT_EQ(thumbnail.GetCount(), fromTiffFile ? 0 : 1);
        EXPECT_EQ(thumbnail.Find(0x0100), nullptr);
        EXPECT_FALSE(data.HasThumbnail());
    }
}

TEST(ExifData, UnusableSubDirectoryPointersLeaveTheirSectionEmpty) {
    struct TCase {
        const char* Name;
        TBlockEntry Pointer;
    };
    // A usable Exif directory sits at offset 38 in every case below.
    const TCase cases[] = {
        {"SHORT pointer", Short(0x8769, {38})},
        {"into the header", Long(0x8769, {4})},
        {"past the end", Long(0x8769, {5000})},
        {"two values", Long(0x8769, {38, 38})},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Testing::TTiffBytes bytes(LE);
        const bool twoValues = c.Pointer.Count == 2;
        bytes.Header(8).Word(1);
        bytes.Word(0x8769).Word(c.Pointer.Type).Long(c.Pointer.Count);
        bytes.Long(twoValues ? 60 : static_cast<std::uint32_t>(c.Pointer.Units[0]));
        bytes.Long(0).Zeros(38 - 26);
        // Exif directory at 38: one SHORT entry.
        bytes.Word(1).Entry(0x9000, 3, 1, 1).Long(0).Long(38).Long(38);
        TExifData data;
        Load(data, bytes.Get());
        EXPECT_EQ(data.GetSection(TExifSectionKind::esDetails).GetCount(), 0);
        EXPECT_NE(data.GetSection(TExifSectionKind::esGeneral).Find(0x8769), nullptr);
    }
}

TEST(ExifData, BadTiffHeaderRaisesAndLeavesTheContainerQuiet) {
    TExifData data;
    const Bytes bad = {'I', 'I', 43, 0, 8, 0, 0, 0};
    EXPECT_THROW(Load(data, bad), EInvalidTiffData);
    EXPECT_FALSE(data.Updating());
    EXPECT_FALSE(data.GetModified());
    EXPECT_TRUE(data.Empty());
}

TEST(ExifData, EmptinessCountsTagsAndTheThumbnailOnly) {
    TExifData data;
    Load(data, FullBlock(LE).Build());
    EXPECT_FALSE(data.Empty());
    for (const TExifSectionKind kind :
         {TExifSectionKind::esGeneral, TExifSectionKind::esDetails, TExifSectionKind::esInterop,
          TExifSectionKind::esGPS, TExifSectionKind::esThumbnail}) {
        data.GetSection(kind).Clear();
    }
    // Only the thumbnail is left.
    EXPECT_TRUE(data.HasThumbnail());
    EXPECT_FALSE(data.Empty());
    data.Clear();
    EXPECT_TRUE(data.Empty());
    EXPECT_FALSE(data.HasThumbnail());

    // XMP and embedded IPTC alone leave it empty.
    TExifBlock withCarriers(LE);
    withCarriers.Add(TExifBlock::Ifd0, ByteEntry(0x83BB, 7, Testing::Dataset(2, 25, "lake")))
        .Add(TExifBlock::Ifd0, ByteEntry(0x02BC, 1, Bytes(XMPText.begin(), XMPText.end())));
    TExifData carriers;
    Load(carriers, withCarriers.Build());
    carriers.GetSection(TExifSectionKind::esGeneral).Clear();
    EXPECT_FALSE(carriers.GetXMPPacket().Empty());
    EXPECT_FALSE(carriers.GetEmbeddedIPTC().Empty());
    EXPECT_TRUE(carriers.Empty());
}

TEST(ExifData, ClearKeepsTheSettings) {
    TExifData data;
    data.SetEnforceASCII(false);
    data.SetAlwaysWritePreciseTimes(true);
    Load(data, FullBlock(BE).Build());
    data.Clear(false);
    EXPECT_TRUE(data.Empty());
    EXPECT_FALSE(data.GetEnforceASCII());
    EXPECT_TRUE(data.GetAlwaysWritePreciseTimes());
    EXPECT_EQ(data.GetEndianness(), BE);
}

// The embedded containers get copies of the blocks, so they outlive the
// stream and the tags; IPTC stored as LONG in a big-endian block arrives in
// its file order.
TEST(ExifData, EmbeddedIPTCAndXMPAreCopies) {
    const Bytes iim = Testing::Dataset(2, 25, "lake");
    for (const TEndianness order : {LE, BE}) {
        SCOPED_TRACE(order == LE ? "II" : "MM");
        TExifBlock block(order);
        // 8 bytes of IIM as two LONG values, as Photoshop stores the tag.
        Bytes padded = iim;
        padded.resize(12, 0);
        std::vector<std::uint64_t> longs;
        for (std::size_t at = 0; at < padded.size(); at += 4) {
            longs.push_back(static_cast<std::uint64_t>(padded[at]) << 24 |
                            static_cast<std::uint64_t>(padded[at + 1]) << 16 |
                            static_cast<std::uint64_t>(padded[at + 2]) << 8 | padded[at + 3]);
        }
        if (order == LE) {
            // A little-endian file holds the bytes of each LONG reversed.
            for (auto& value : longs) {
                value = SwapLongWord(static_cast<std::uint32_t>(value));
            }
        }
        block.Add(TExifBlock::Ifd0, Numbers(0x83BB, 4, 4, longs, 3));
        block.Add(TExifBlock::Ifd0, ByteEntry(0x02BC, 7, Bytes(XMPText.begin(), XMPText.end())));
        TExifData data;
        {
            const Bytes bytes = block.Build();
            Load(data, bytes);
        }
        data.GetSection(TExifSectionKind::esGeneral).Clear();
        std::vector<std::string> keywords;
        data.GetEmbeddedIPTC().GetKeywords(keywords);
        EXPECT_EQ(keywords, std::vector<std::string>{"lake"});
        const auto& xmp = data.GetXMPPacket().GetDataToLazyLoad();
        ASSERT_TRUE(xmp);
        const auto xmpBytes = xmp->GetData().GetBytes();
        EXPECT_EQ(std::string(xmpBytes.begin(), xmpBytes.end()), XMPText);
    }
}

// What one block handed to the embedded containers does not survive the
// loading of the next.
TEST(ExifData, ALoadDropsWhatTheLastBlockHandedOver) {
    TExifBlock carriers(LE);
    carriers.Add(TExifBlock::Ifd0, ByteEntry(0x83BB, 7, Testing::Dataset(2, 25, "lake")))
        .Add(TExifBlock::Ifd0, ByteEntry(0x02BC, 1, Bytes(XMPText.begin(), XMPText.end())));
    TExifBlock plain(LE);
    plain.Add(TExifBlock::Ifd0, Ascii(0x010F, "Kestrel"));
    TExifData data;
    const Bytes firstBytes = carriers.Build();
    const Bytes second = plain.Build();
    TUserMemoryStream first(firstBytes);
    data.LoadFromStream(first);
    ASSERT_FALSE(data.GetEmbeddedIPTC().Empty());
    ASSERT_FALSE(data.GetXMPPacket().Empty());
    TUserMemoryStream stream(second);
    data.LoadFromStream(stream);
    EXPECT_TRUE(data.GetEmbeddedIPTC().Empty());
    EXPECT_TRUE(data.GetXMPPacket().Empty());
}

// XMP from elsewhere (a JPEG's XMP segment) is not replaced by IFD0's tag 700,
// and stays across a LoadFromStream.
TEST(ExifData, IFD0XMPIsTakenOnlyByAnEmptyPacket) {
    auto other = std::make_shared<TMetadataBlock>();
    other->GetData().WriteBuffer(XMPText.data(), XMPText.size());
    TExifBlock carriers(LE);
    carriers.Add(TExifBlock::Ifd0, ByteEntry(0x02BC, 1, Bytes(XMPText.begin(), XMPText.end())));
    TExifData data;
    data.GetXMPPacket().SetDataToLazyLoad(other);
    const Bytes bytes = carriers.Build();
    TUserMemoryStream stream(bytes);
    data.LoadFromStream(stream);
    EXPECT_EQ(data.GetXMPPacket().GetDataToLazyLoad(), other);
}

TEST(ExifData, ThumbnailKeepsItsBytesUpToItsLength) {
    const Bytes jpeg = SmallJPEG(24, 16);
    struct TCase {
        const char* Name;
        Bytes Stored;
        bool HasHeader;
    };
    Bytes damaged = jpeg;
    std::fill(damaged.begin() + 2, damaged.end() - 2, 0x55);
    const TCase cases[] = {
        {"JPEG", jpeg, true},
        // The codec reads no header; the bytes are kept all the same.
        {"damaged", damaged, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TExifBlock block(LE);
        block.Add(TExifBlock::Ifd0, Ascii(0x010F, "Kestrel"));
        block.Add(TExifBlock::Ifd1, Short(0x0100, {24})).Add(TExifBlock::Ifd1, Short(0x0101, {16}));
        // Bytes after the thumbnail that look like more JPEG data: the length
        // tag, not the next EOI, ends the thumbnail.
        Bytes stored = c.Stored;
        stored.resize(stored.size() - 2); // no EOI of its own
        block.Thumbnail(stored);
        Bytes bytes = block.Build();
        const Bytes trailer = {0x11, 0x22, 0xFF, 0xD9};
        bytes.insert(bytes.end(), trailer.begin(), trailer.end());
        TExifData data;
        Load(data, bytes);
        ASSERT_TRUE(data.HasThumbnail());
        const TJPEGImage& thumbnail = *data.GetThumbnailOrNull();
        EXPECT_EQ(Bytes(thumbnail.GetBytes().begin(), thumbnail.GetBytes().end()), stored);
        EXPECT_EQ(thumbnail.HasValidHeader(), c.HasHeader);
        EXPECT_FALSE(data.GetModified());
    }
}

TEST(ExifData, NewThumbnailPixelsUpdateTheSizeTags) {
    TExifBlock block(LE);
    block.Add(TExifBlock::Ifd1, Long(0x0100, {16})).Thumbnail(SmallJPEG(16, 8));
    TExifData data;
    Load(data, block.Build());
    int notifications = 0;
    data.SetOnChange([&](TCustomExifData&) { ++notifications; });
    TRGBImage pixels{40, 30, Bytes(40 * 30 * 3, 0x90)};
    data.GetThumbnail().SetPixels(pixels);
    EXPECT_TRUE(data.GetModified());
    EXPECT_GE(notifications, 1);
    const TExifSection& thumbnail = data.GetSection(TExifSectionKind::esThumbnail);
    EXPECT_EQ(thumbnail.GetWordValue(0x0100, 0, 0, 0, 0xFFFF), 40);
    EXPECT_EQ(thumbnail.GetWordValue(0x0101, 0, 0, 0, 0xFFFF), 30);
    EXPECT_EQ(thumbnail.Find(0x0100)->GetDataType(), TTiffDataType::tdShort);
}

TEST(ExifData, AssigningAThumbnailCopiesItOrDropsIt) {
    TJPEGImage image;
    image.LoadFromBytes(SmallJPEG(40, 30));
    const TJPEGImage empty;
    struct TCase {
        const char* Name;
        const TJPEGImage* Assigned;
        bool HasThumbnail;
    };
    const TCase cases[] = {
        {"image", &image, true},
        {"empty image", &empty, false},
        {"none", nullptr, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TExifBlock block(LE);
        block.Add(TExifBlock::Ifd1, Short(0x0100, {16}))
            .Add(TExifBlock::Ifd1, Short(0x0101, {8}))
            .Thumbnail(SmallJPEG(16, 8));
        TExifData data;
        Load(data, block.Build());
        ASSERT_TRUE(data.HasThumbnail());
        data.SetThumbnail(c.Assigned);
        EXPECT_TRUE(data.GetModified());
        EXPECT_EQ(data.HasThumbnail(), c.HasThumbnail);
        if (c.HasThumbnail) {
            // A copy: the caller's image stays the caller's.
            EXPECT_NE(data.GetThumbnailOrNull(), c.Assigned);
            EXPECT_TRUE(
                std::ranges::equal(data.GetThumbnailOrNull()->GetBytes(), image.GetBytes()));
            const TExifSection& thumbnail = data.GetSection(TExifSectionKind::esThumbnail);
            EXPECT_EQ(thumbnail.GetWordValue(0x0100, 0, 0, 0, 0xFFFF), 40);
            EXPECT_EQ(thumbnail.GetWordValue(0x0101, 0, 0, 0, 0xFFFF), 30);
        } else {
            EXPECT_EQ(data.GetThumbnailOrNull(), nullptr);
        }
    }
}
