// Saving the EXIF container into JPEG, PSD and TIFF images: what each writer
// replaces, what it keeps, and what it refuses without touching the file.
#include "kestrix/adobe/PSDFile.h"
#include "kestrix/base/LibraryErrors.h"
#include "kestrix/exif/ExifData.h"
#include "kestrix/exif/ExifTagIDs.h"
#include "kestrix/jpeg/JPEGErrors.h"
#include "kestrix/platform/FileSystem.h"
#include "kestrix/tiff/TiffErrors.h"
#include "kestrix/tiff/TiffTagIDs.h"
#include "support/AdobeBytes.h"
#include "support/ByteSources.h"
#include "support/ExifBlock.h"
#include "support/IIMBytes.h"
#include "support/Interop.h"
#include "support/JPEGBytes.h"
#include "support/TiffBytes.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

using namespace Kestrix::Exif;
using Kestrix::Exif::Testing::Concat;
using Kestrix::Exif::Testing::Segment;
using Kestrix::Exif::Testing::ToBytes;

namespace {

using Bytes = std::vector<std::uint8_t>;
using Testing::Ascii;
using Testing::TExifBlock;

// A minimal XMP packet with the xpacket wrapper. It serves as the payload of the JPEG XMP segment
// and of the PSD XMP resource, and the expected outputs compare against it byte for byte.
const std::string XMPText = "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta "
                            "xmlns:x='adobe:ns:meta/'/><?xpacket end='w'?>";

// Builds an EXIF block whose IFD0 holds only the ASCII tag 0x010F with the given text. It is
// little-endian unless an order is given; the PSD test passes big-endian.
Bytes MakeBlock(const char* make, TEndianness order = TEndianness::SmallEndian) {
    TExifBlock block(order);
    block.Add(TExifBlock::Ifd0, Ascii(0x010F, make));
    return block.Build();
}

// Wraps a bare block as an 0xE1 segment whose payload is ExifHeader followed by the block.
// Expected JPEG outputs are built with the same helper as the inputs.
Bytes ExifSegment(const Bytes& block) {
    return Segment(0xE1, Concat({ToBytes(ExifHeader), block}));
}

// Builds the XMP counterpart of ExifSegment: an 0xE1 segment with XMPHeader in front of the packet
// text.
Bytes XMPSegment(const std::string& packet = XMPText) {
    return Segment(0xE1, Concat({ToBytes(XMPHeader), ToBytes(packet)}));
}

// SOF0: precision, height, width, one component.
Bytes FrameHeader(std::uint16_t width, std::uint16_t height) {
    // Height goes before width, as in the SOF field order; JPEGTakesTheImageSizeFromItsFrameHeader
    // passes 4000 x 3000 through here.
    return Segment(
        0xC0,
        Concat({{8}, Testing::BigEndian16(height), Testing::BigEndian16(width), {1, 1, 0x11, 0}}));
}

// Every test JPEG ends with this tail, so expected outputs can put the unchanged image data last
// and compare whole files.
const Bytes ImageData = Concat({Testing::DQT(), Testing::ScanData({1, 2, 3}), Testing::EOI});

// Returns what LoadFromGraphic returns, so callers can ASSERT that the format was recognised
// before they edit.
bool LoadBytes(TExifData& data, const Bytes& bytes) {
    TUserMemoryStream stream(bytes.data(), bytes.size());
    return data.LoadFromGraphic(stream);
}

// Saves into a TBytesSource built from file and returns its bytes afterwards. Tests keep the input
// vector to build expectations and to save a second time.
Bytes SaveInto(TExifData& data, const Bytes& file) {
    Testing::TBytesSource graphic(file);
    data.SaveToGraphic(graphic);
    return graphic.GetBytes();
}

// The dc:format attribute holds valueSize 'a' characters. A size of 65533 pushes the packet past
// one JPEG segment; 10 keeps it small for the TIFF test.
std::string LargePacket(std::size_t valueSize) {
    return "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta "
           "xmlns:x='adobe:ns:meta/'><rdf:RDF "
           "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description "
           "rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/' dc:format='" +
           std::string(valueSize, 'a') + "'/></rdf:RDF></x:xmpmeta><?xpacket end='w'?>";
}

// The bare block that SaveToStream writes from the current container. Tests use it as the exact
// payload they expect the JPEG and PSD writers to embed.
Bytes SaveBlockOf(TExifData& data) {
    TMemoryStream stream;
    data.SaveToStream(stream);
    return Testing::StreamBytes(stream);
}

// Reads ttMake from the general section; the reload checks use it after a save.
std::string Make(TExifData& data) {
    return data.GetSection(TExifSectionKind::esGeneral).GetStringValue(TagIDs::ttMake);
}

} // namespace

TEST(ExifDataSave, JPEGGetsTheBlockAfterItsAPP0Segments) {
    // The input has no Exif segment, only SOI, APP0 and the image data.
    const Bytes jpeg = Concat({Testing::SOI, Testing::App0(), ImageData});
    TExifData data;
    ASSERT_TRUE(LoadBytes(data, jpeg));
    data.GetSection(TExifSectionKind::esGeneral).SetStringValue(TagIDs::ttMake, "Maker");
    const Bytes saved = SaveInto(data, jpeg);
    const Bytes block{0x49, 0x49, 0x2A, 0x00, 0x08, 0x00, 0x00, 0x00, 0x01, 0x00, 0x0F,
                      0x01, 0x02, 0x00, 0x06, 0x00, 0x00, 0x00, 0x1A, 0x00, 0x00, 0x00,
                      0x00, 0x00, 0x00, 0x00, 0x4D, 0x61, 0x6B, 0x65, 0x72, 0x00};
    // The segment length 0x0028 (40) counts its own two bytes, the six signature bytes and the 32
    // bytes of block. The new segment lands between APP0 and the image data.
    EXPECT_EQ(saved, Concat({Testing::SOI,
                             Testing::App0(),
                             {0xFF, 0xE1, 0x00, 0x28, 'E', 'x', 'i', 'f', 0, 0},
                             block,
                             ImageData}));
}

TEST(ExifDataSave, JPEGReplacesTheFirstExifAndXMPSegmentsOnly) {
    // A second Exif segment later in the file: the writer must leave it in place and unchanged.
    const Bytes second = ExifSegment(MakeBlock("Second"));
    const Bytes comment = Segment(0xFE, ToBytes("note"));
    const Bytes jpeg = Concat({Testing::SOI, Testing::App0(), comment,
                               ExifSegment(MakeBlock("First")), XMPSegment(), second, ImageData});
    TExifData data;
    ASSERT_TRUE(LoadBytes(data, jpeg));
    data.GetSection(TExifSectionKind::esGeneral).SetStringValue(TagIDs::ttMake, "New");
    const Bytes saved = SaveInto(data, jpeg);
    // The rewritten Exif segment and the kept XMP segment move up to sit right after APP0, ahead
    // of the comment. The comment and the second Exif segment keep their relative order.
    EXPECT_EQ(saved, Concat({Testing::SOI, Testing::App0(), ExifSegment(SaveBlockOf(data)),
                             XMPSegment(), comment, second, ImageData}));
    TExifData reloaded;
    ASSERT_TRUE(LoadBytes(reloaded, saved));
    // The reload reads the first Exif segment, so this shows the new block is the one a reader
    // takes.
    EXPECT_EQ(Make(reloaded), "New");
    // Saving again changes nothing.
    EXPECT_EQ(SaveInto(data, saved), saved);
}

// A damaged file with two Exif pointers in IFD0: the copy the writer did not
// give the new place would point into the middle of the new block.
TEST(ExifDataSave, ATagGivenTwiceThatTheWriterSetsIsWrittenOnce) {
    TExifBlock block;
    block.Add(TExifBlock::Ifd0, Ascii(0x010F, "Maker"));
    // A pointer value of 0 is a placeholder; the writer computes the real offset of the Exif
    // directory.
    block.Add(TExifBlock::Ifd0, Testing::Long(0x8769, {0}));
    block.Add(TExifBlock::Exif, Ascii(0x9003, "2020:01:02 03:04:05"));
    TExifData data;
    ASSERT_TRUE(LoadBytes(data, Concat({Testing::SOI, ExifSegment(block.Build()), ImageData})));
    // Setting ttSoftware makes the container modified, so the save rebuilds IFD0 instead of
    // copying it.
    data.GetSection(TExifSectionKind::esGeneral).SetStringValue(TagIDs::ttSoftware, "new");
    const Bytes saved = SaveBlockOf(data);
    // Little-endian IFD0 at 8: a count, then 12-byte entries led by their ID.
    const int count = saved[8] | saved[9] << 8;
    int pointers = 0;
    for (int i = 0; i < count; ++i) {
        const std::size_t entry = 10 + 12 * static_cast<std::size_t>(i);
        // Counts only the IFD0 entries whose ID is 0x8769; the duplicate must be gone.
        pointers += (saved[entry] | saved[entry + 1] << 8) == 0x8769 ? 1 : 0;
    }
    EXPECT_EQ(pointers, 1);
    TExifData reloaded;
    TMemoryStream stream;
    stream.WriteBuffer(saved);
    stream.SetPosition(0);
    // Loads the saved block directly through LoadFromStream, skipping any graphic wrapper.
    reloaded.LoadFromStream(stream);
    EXPECT_EQ(
        reloaded.GetSection(TExifSectionKind::esDetails).GetStringValue(TagIDs::ttDateTimeOriginal),
        "2020:01:02 03:04:05");
    // Saving the reloaded block reproduces it byte for byte, so the single-pointer layout holds
    // steady across a round trip.
    EXPECT_EQ(SaveBlockOf(reloaded), saved);
}

// EXIF requires a version in every Exif and GPS directory: one that setting
// a field creates gets one; one read from the file is written as its camera
// wrote it.
TEST(ExifDataSave, ADirectoryMadeHereGetsTheVersionEXIFRequiresOfIt) {
    TExifBlock withExif;
    withExif.Add(TExifBlock::Ifd0, Ascii(0x010F, "Maker"));
    withExif.Add(TExifBlock::Exif, Ascii(0x9003, "2020:01:02 03:04:05"));
    struct TCase {
        const char* Name;
        Bytes Block;
        std::function<void(TExifData&)> Edit;
        TExifSectionKind Kind;
        TTiffTagID Version;
        // Expected stays empty for the case where the save must not add a version tag.
        Bytes Expected; // empty: no version
        TTiffDataType Type;
    };
    const TCase cases[] = {
        {"a new Exif directory", MakeBlock("Maker"),
         [](TExifData& data) {
             data.GetSection(TExifSectionKind::esDetails)
                 .SetStringValue(TagIDs::ttDateTimeOriginal, "2021:02:03 04:05:06");
         },
         TExifSectionKind::esDetails, TagIDs::ttExifVersion, ToBytes("0230"),
         TTiffDataType::tdUndefined},
        {"a new GPS directory", MakeBlock("Maker"),
         [](TExifData& data) { data.SetGPSAltitudeRef(1); }, TExifSectionKind::esGPS,
         TagIDs::ttGPSVersionID, Bytes{2, 3, 0, 0}, TTiffDataType::tdByte},
        {"an Exif directory of the file", withExif.Build(),
         [](TExifData& data) {
             data.GetSection(TExifSectionKind::esGeneral).SetStringValue(TagIDs::ttSoftware, "new");
         },
         TExifSectionKind::esDetails, TagIDs::ttExifVersion, Bytes{}, TTiffDataType::tdUndefined},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Name);
        const Bytes jpeg = Concat({Testing::SOI, ExifSegment(test.Block), ImageData});
        TExifData data;
        ASSERT_TRUE(LoadBytes(data, jpeg));
        test.Edit(data);
        TExifData reloaded;
        // The check runs on a fresh container loaded from the saved JPEG, so it sees what the
        // writer put in the file, not the in-memory state.
        ASSERT_TRUE(LoadBytes(reloaded, SaveInto(data, jpeg)));
        const auto* version = reloaded.GetSection(test.Kind).Find(test.Version);
        if (test.Expected.empty()) {
            EXPECT_EQ(version, nullptr);
            continue;
        }
        ASSERT_NE(version, nullptr);
        EXPECT_EQ(version->GetDataType(), test.Type);
        EXPECT_EQ(Bytes(version->GetBytes().begin(), version->GetBytes().end()), test.Expected);
    }
}

TEST(ExifDataSave, AnEmptyContainerTakesTheExifSegmentAway) {
    const Bytes jpeg = Concat({Testing::SOI, Testing::App0(), ExifSegment(MakeBlock("Old")),
                               Segment(0xFE, ToBytes("note")), XMPSegment(), ImageData});
    TExifData data;
    ASSERT_TRUE(LoadBytes(data, jpeg));
    data.GetSection(TExifSectionKind::esGeneral).Clear();
    ASSERT_TRUE(data.Empty());
    EXPECT_EQ(SaveInto(data, jpeg), Concat({Testing::SOI, Testing::App0(), XMPSegment(),
                                            Segment(0xFE, ToBytes("note")), ImageData}));
}

TEST(ExifDataSave, JPEGTakesTheImageSizeFromItsFrameHeader) {
    struct TCase {
        const char* Name;
        std::initializer_list<TTiffTagID> Present;
        bool Measured;
    };
    // "width only" still expects both tags to come back measured; "neither" expects the writer to
    // add none.
    for (const TCase& c : {TCase{"both", {0xA002, 0xA003}, true},
                           TCase{"width only", {0xA002}, true}, TCase{"neither", {}, false}}) {
        SCOPED_TRACE(c.Name);
        TExifBlock block;
        block.Add(TExifBlock::Ifd0, Ascii(0x010F, "Maker"));
        block.Add(TExifBlock::Exif, Ascii(0x9003, "2020:01:02 03:04:05"));
        for (const TTiffTagID id : c.Present) {
            // 64 is a placeholder that differs from the frame size, so a passing check shows the
            // value was taken from the frame header.
            block.Add(TExifBlock::Exif, Testing::Short(id, {64}));
        }
        const Bytes jpeg = Concat({Testing::SOI, ExifSegment(block.Build()), Testing::DQT(),
                                   FrameHeader(4000, 3000), Testing::ScanData({1}), Testing::EOI});
        TExifData data;
        ASSERT_TRUE(LoadBytes(data, jpeg));
        const Bytes saved = SaveInto(data, jpeg);
        TExifData reloaded;
        ASSERT_TRUE(LoadBytes(reloaded, saved));
        TExifSection& details = reloaded.GetSection(TExifSectionKind::esDetails);
        if (c.Measured) {
            // 4000 and 3000 come from FrameHeader(4000, 3000) through the width and height fields;
            // the default 0 would show a missing tag.
            EXPECT_EQ(details.GetLongWordValue(0xA002, 0, 0), 4000u);
            EXPECT_EQ(details.GetLongWordValue(0xA003, 0, 0), 3000u);
            // A SHORT that holds the value stays a SHORT.
            EXPECT_EQ(details.Find(0xA002)->GetDataType(), TTiffDataType::tdShort);
        } else {
            EXPECT_EQ(details.Find(0xA002), nullptr);
            EXPECT_EQ(details.Find(0xA003), nullptr);
        }
    }
}

TEST(ExifDataSave, RefusalsLeaveTheFileByteIdentical) {
    // Each case writes the same file path in this folder, replacing the previous case's file.
    const auto folder = InteropSupport::FreshScratchFolder("exif-save-refusals");
    struct TCase {
        const char* Name;
        Bytes File;
        std::function<void(TExifData&)> Edit;
        std::function<void(TExifData&, const std::string&)> Check;
    };
    const Bytes jpeg = Concat(
        {Testing::SOI, Testing::App0(), ExifSegment(MakeBlock("Old")), XMPSegment(), ImageData});
    // The exception argument only supplies its type through decltype. The returned checker expects
    // SaveToGraphic on the path to throw that type.
    const auto raises = [](auto exception) {
        return [](TExifData& data, const std::string& path) {
            EXPECT_THROW(data.SaveToGraphic(path), decltype(exception));
        };
    };
    const TCase cases[] = {
        {"Exif block beyond one segment", jpeg,
         [](TExifData& data) {
             // 65533 characters already fill a JPEG segment's payload limit (65535 minus the two
             // length bytes), so with the signature and IFD framing the block cannot fit one
             // segment.
             data.GetSection(TExifSectionKind::esGeneral)
                 .SetStringValue(TagIDs::ttImageDescription, std::string(65533, 'd'));
         },
         raises(EJPEGSegmentTooLarge())},
        {"XMP packet beyond one segment", jpeg,
         [](TExifData& data) { data.GetXMPPacket().SetRawXML(LargePacket(65533)); },
         raises(EJPEGSegmentTooLarge())},
        {"PNG", Concat({{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, Bytes(40, 0)}),
         [](TExifData&) {}, raises(EUnsupportedGraphicFormat())},
        {"TIFF without a first directory", Bytes{'I', 'I', 42, 0, 0, 0, 0, 0},
         [](TExifData& data) {
             data.GetSection(TExifSectionKind::esGeneral).SetStringValue(TagIDs::ttMake, "M");
         },
         raises(EInvalidTiffData())},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = (folder / "image").string();
        {
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(c.File.data()),
                      static_cast<std::streamsize>(c.File.size()));
        }
        TExifData data;
        // The load result is not checked; each case judges only the save and the file left behind.
        data.LoadFromGraphic(path);
        c.Edit(data);
        c.Check(data, path);
        std::ifstream in(path, std::ios::binary);
        const Bytes after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // After the refusal, the file on disk must equal what was written before the save was
        // tried.
        EXPECT_EQ(after, c.File);
    }
}

TEST(ExifDataSave, PSDGetsItsExifResourceFirst) {
    // iptc and other are resources the writer should carry over unchanged after the Exif and XMP
    // resources.
    const Bytes iptc = Testing::ResBlock(0x0404, Testing::Dataset(2, 25, "lake"));
    const Bytes other = Testing::ResBlock(0x040C, Bytes(6, 0x11));
    const Bytes psd = Testing::PSDFile(
        Concat({iptc, other, Testing::ResBlock(0x0422, MakeBlock("Old", TEndianness::BigEndian)),
                Testing::ResBlock(0x0424, ToBytes(XMPText))}));
    TExifData data;
    ASSERT_TRUE(LoadBytes(data, psd));
    data.GetSection(TExifSectionKind::esGeneral).SetStringValue(TagIDs::ttMake, "New");
    // Sets a ttXMP tag in the general section; the check after the save shows the PSD writer drops
    // it from the container.
    data.GetSection(TExifSectionKind::esGeneral).SetByteValue(TagIDs::ttXMP, 0, 1);
    const Bytes saved = SaveInto(data, psd);
    EXPECT_EQ(data.GetSection(TExifSectionKind::esGeneral).Find(TagIDs::ttXMP), nullptr);

    const Bytes block = SaveBlockOf(data);
    // The saved block keeps the big-endian order of the loaded resource, so it starts with 'M'.
    EXPECT_EQ(block[0], 'M');
    // The Exif resource comes first and XMP second, then the other resources in their original
    // order.
    EXPECT_EQ(saved,
              Testing::PSDFile(Concat({Testing::ResBlock(0x0422, block),
                                       Testing::ResBlock(0x0424, ToBytes(XMPText)), iptc, other})));
    TExifData reloaded;
    ASSERT_TRUE(LoadBytes(reloaded, saved));
    EXPECT_EQ(Make(reloaded), "New");
}

TEST(ExifDataSave, TiffFileGetsTheContainerInItsFirstDirectoryOnly) {
    // Page 1: 4 x 1 grey pixels and the metadata; page 2: another image with a
    // Make tag of its own.
    Testing::TTiffBytes tiff;
    // IFD0 sits at 8 and links to IFD1 at 100. The Make strings sit at 180 and 190, and the pixels
    // at 200: four bytes for page 1 and two at 204 for page 2.
    tiff.Header(8)
        .Directory(8,
                   {Testing::LongEntry(0x0100, 4), Testing::LongEntry(0x0101, 1),
                    Testing::ShortEntry(0x0103, 1), Testing::LongEntry(0x0111, 200),
                    Testing::LongEntry(0x0117, 4),
                    Testing::OffsetEntry(0x010F, TTiffDataType::tdAscii, 6, 180)},
                   100)
        .Put(180, std::string_view("Maker\0", 6))
        .Directory(100, {Testing::LongEntry(0x0100, 2), Testing::LongEntry(0x0101, 1),
                         Testing::LongEntry(0x0111, 204), Testing::LongEntry(0x0117, 2),
                         Testing::OffsetEntry(0x010F, TTiffDataType::tdAscii, 6, 190)})
        .Put(190, std::string_view("Other\0", 6))
        .Put(200, Bytes{10, 20, 30, 40, 50, 60});
    TExifData data;
    ASSERT_TRUE(LoadBytes(data, tiff.Get()));
    data.GetSection(TExifSectionKind::esGeneral).SetStringValue(TagIDs::ttMake, "Edited");
    // The edits fill the details, Interop and GPS sections as well, so the writer has to create
    // each subdirectory in IFD0.
    data.GetSection(TExifSectionKind::esDetails).SetStringValue(0x9003, "2020:01:02 03:04:05");
    data.GetSection(TExifSectionKind::esInterop).SetStringValue(0x0001, "R98");
    data.GetSection(TExifSectionKind::esGPS).SetByteValue(0x0000, 0, 2);
    data.GetXMPPacket().SetRawXML(LargePacket(10));
    const Bytes saved = SaveInto(data, tiff.Get());
    // A second save over the saved file gives the same bytes, so rewriting does not move or grow
    // anything further.
    EXPECT_EQ(SaveInto(data, saved), saved);

    TExifData reloaded;
    ASSERT_TRUE(LoadBytes(reloaded, saved));
    EXPECT_EQ(Make(reloaded), "Edited");
    EXPECT_EQ(reloaded.GetSection(TExifSectionKind::esDetails).GetStringValue(0x9003),
              "2020:01:02 03:04:05");
    EXPECT_EQ(reloaded.GetSection(TExifSectionKind::esInterop).GetStringValue(0x0001), "R98");
    EXPECT_EQ(reloaded.GetSection(TExifSectionKind::esGPS).GetCount(), 1);
    EXPECT_FALSE(reloaded.GetXMPPacket().Empty());
    // The pages and their pixels as they were: the second keeps its own Make.
    TUserMemoryStream stream(saved.data(), saved.size());
    const auto parser = CreateTiffParser(stream);
    std::vector<std::string> makes;
    std::vector<Bytes> pixels;
    // Walks every directory in the chain, so a stray metadata write into page 2 would show up in
    // makes.
    for (const auto& directory : *parser) {
        const auto make = directory->FindTag(TagIDs::ttMake);
        ASSERT_TRUE(make);
        makes.emplace_back(make->GetData().GetBytes().begin(), make->GetData().GetBytes().end());
        const auto strip = directory->FindTag(0x0111);
        const auto count = directory->FindTag(0x0117);
        ASSERT_TRUE(strip && count);
        std::uint32_t at = 0;
        std::uint32_t size = 0;
        // Reads the strip offset and byte count through the saved file's own tags, because the
        // writer may have moved the strips.
        std::memcpy(&at, strip->GetData().GetBytes().data(), 4);
        std::memcpy(&size, count->GetData().GetBytes().data(), 4);
        pixels.emplace_back(saved.begin() + at, saved.begin() + at + size);
    }
    EXPECT_EQ(makes,
              (std::vector<std::string>{std::string("Edited\0", 7), std::string("Other\0", 6)}));
    EXPECT_EQ(pixels, (std::vector<Bytes>{{10, 20, 30, 40}, {50, 60}}));
}

TEST(ExifDataSave, TiffXMPTheContainerCannotTakeStays) {
    // Tag 700 without the "<?xpacket" wrapper is not taken as the packet.
    const std::string xmp = "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>";
    Testing::TTiffBytes tiff;
    tiff.Header(8)
        .Directory(8, {Testing::LongEntry(0x0100, 1), Testing::LongEntry(0x0101, 1),
                       Testing::LongEntry(0x0111, 100), Testing::LongEntry(0x0117, 1),
                       Testing::OffsetEntry(0x02BC, TTiffDataType::tdByte,
                                            static_cast<std::uint32_t>(xmp.size()), 120)})
        .Put(100, Bytes{7})
        .Put(120, xmp);
    TExifData data;
    ASSERT_TRUE(LoadBytes(data, tiff.Get()));
    // Confirms the unwrapped tag 700 was not loaded, so the container has no packet to write back.
    ASSERT_TRUE(data.GetXMPPacket().Empty());
    data.GetSection(TExifSectionKind::esGeneral).SetStringValue(TagIDs::ttMake, "Edited");
    const Bytes saved = SaveInto(data, tiff.Get());
    TUserMemoryStream stream(saved.data(), saved.size());
    const auto parser = CreateTiffParser(stream);
    const auto first = *parser->begin();
    const auto tag = first->FindTag(0x02BC);
    ASSERT_TRUE(tag);
    // The save leaves the tag's bytes unchanged in the first directory, since the container never
    // replaced them.
    EXPECT_EQ(std::string(tag->GetData().GetBytes().begin(), tag->GetData().GetBytes().end()), xmp);
}
