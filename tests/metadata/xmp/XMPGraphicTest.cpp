// The XMP packet in JPEG, PSD and TIFF files, built byte by byte: which block is read, where the
// new one goes, what stays, and what is refused with the image left as it was.

#include "XMPTestSupport.h"
#include "kestrix/adobe/AdobeResBlock.h"
#include "kestrix/base/LibraryErrors.h"
#include "kestrix/jpeg/JPEGErrors.h"
#include "kestrix/tiff/TiffErrors.h"
#include "kestrix/tiff/TiffParser.h"
#include "kestrix/tiff/TiffTagIDs.h"
#include "kestrix/xmp/XMPErrors.h"
#include "support/AdobeBytes.h"
#include "support/ByteSources.h"
#include "support/Interop.h"
#include "support/JPEGBytes.h"
#include "support/TiffBytes.h"
#include "support/TiffReadBack.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

using namespace Kestrix::Exif;
using namespace Kestrix::Exif::Testing;
using namespace XMPTestSupport;
namespace fs = std::filesystem;

// PacketA and PacketB differ only in the dc:source value, so Source() shows which of two XMP
// blocks a load picked up.
const std::string PacketA = WrapPacket("", "<dc:source>A</dc:source>");
const std::string PacketB = WrapPacket("", "<dc:source>B</dc:source>");
// As phones write it: no "<?xpacket" wrapper.
const std::string Unwrapped = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"" +
                              std::string(RDFNamespaceURI) +
                              "\"><rdf:Description xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                              "dc:source=\"phone\"/></rdf:RDF></x:xmpmeta>";
// The xmpmeta element and the element inside it are never closed, so parsing fails; the
// error-handling test relies on this.
const std::string Broken = "<?xpacket begin=''?><x:xmpmeta><unclosed>";

const Bytes Scan = ScanData({0x12, 0x34, 0xFF, 0x00, 0x56});
// Every expected image ends with this same Tail, so each save must copy the tables, scan data and
// EOI byte for byte after the metadata segments.
const Bytes Tail = Concat({DQT(), Scan, EOI});

// Returns what LoadFromGraphic returns: true for a supported format even when it holds no XMP, and
// false for an unsupported one, as the PNG test shows.
bool LoadFrom(TXMPPacket& packet, const Bytes& image) {
    TMemoryStream stream(image);
    return packet.LoadFromGraphic(stream);
}

// The caller never gets bytes back if SaveToGraphic throws. Tests that expect a throw therefore
// build their own TBytesSource, so they can check afterwards that the image was left as it was.
Bytes SaveInto(TXMPPacket& packet, const Bytes& image) {
    TBytesSource graphic(image);
    packet.SaveToGraphic(graphic);
    return graphic.GetBytes();
}

std::string Source(TXMPPacket& packet) {
    TXMPSchema* dc = packet.FindSchema(TXMPNamespace::xsDublinCore);
    TXMPProperty* source = dc != nullptr ? dc->FindProperty("source") : nullptr;
    return source != nullptr ? source->ReadValue() : "<none>";
}

// The APP1 segment a save is expected to write, built from the text Saved() produces for the
// packet's current model. Call it only after the last change to the packet.
Bytes NewXMPApp1(TXMPPacket& packet) {
    return XMPApp1(Saved(packet));
}

// ---------------------------------------------------------------------------
// JPEG

TEST(XMPGraphicJPEG, FirstXMPSegmentIsReadAndReplacedBehindApp0AndExif) {
    // A second XMP segment. The load must ignore it, and the save must leave it where it is.
    const Bytes later = XMPApp1(PacketB);
    // Exif comes before APP0 here on purpose, so the expected output shows the save moving APP0 to
    // the front.
    const Bytes image = Concat(
        {SOI, ExifApp1(), App0(), Segment(0xE2, ToBytes("ICC")), XMPApp1(PacketA), later, Tail});
    TXMPPacket packet;
    ASSERT_TRUE(LoadFrom(packet, image));
    EXPECT_EQ(Source(packet), "A");

    packet.UpdateProperty(TXMPNamespace::xsDublinCore, "source", "new");
    // After the save, APP0 comes first, then Exif, then the new XMP segment. The old first XMP
    // segment is gone, and the ICC segment and the later XMP segment keep their order behind it.
    EXPECT_EQ(SaveInto(packet, image), Concat({SOI, App0(), ExifApp1(), NewXMPApp1(packet),
                                               Segment(0xE2, ToBytes("ICC")), later, Tail}));
}

TEST(XMPGraphicJPEG, UnchangedPacketIsWrittenBackByteForByte) {
    // The wrapped form, the unwrapped form and a packet with trailing whitespace. None of them may
    // be regenerated when the model is unchanged.
    for (const std::string& text : {PacketA, Unwrapped, PacketA + "  \n"}) {
        const Bytes image = Concat({SOI, App0(), ExifApp1(), XMPApp1(text), Tail});
        TXMPPacket packet;
        ASSERT_TRUE(LoadFrom(packet, image));
        // Under xwUpdateIfExists, updating a property that is not there is a no-op. The model
        // stays unchanged, so the loaded text must be written back untouched.
        packet.SetUpdatePolicy(TXMPWritePolicy::xwUpdateIfExists);
        packet.UpdateProperty(TXMPNamespace::xsExif, "ExposureTime", "1/60"); // not there
        EXPECT_EQ(SaveInto(packet, image), image) << text;
    }
}

// Phones write packets without the wrapper: one XMP segment before the save, one after.
TEST(XMPGraphicJPEG, PacketWithoutWrapperIsReadAndReplaced) {
    const Bytes image = Concat({SOI, App0(), XMPApp1(Unwrapped), Tail});
    TXMPPacket packet;
    ASSERT_TRUE(LoadFrom(packet, image));
    EXPECT_EQ(Source(packet), "phone");
    // Adding title as an alt array changes the model, so the segment is regenerated rather than
    // echoed.
    packet.UpdateProperty(TXMPNamespace::xsDublinCore, "title", TXMPPropertyKind::xpAltArray, "T");
    EXPECT_EQ(SaveInto(packet, image), Concat({SOI, App0(), NewXMPApp1(packet), Tail}));
    // Regenerating the text keeps the property that came from the phone's attribute form.
    EXPECT_EQ(Source(packet), "phone");
}

TEST(XMPGraphicJPEG, EmptyPacketRemovesTheSegmentOrAddsNone) {
    TXMPPacket empty;
    // An empty packet deletes an existing XMP segment and leaves the rest in place.
    EXPECT_EQ(SaveInto(empty, Concat({SOI, App0(), XMPApp1(PacketA), Tail})),
              Concat({SOI, App0(), Tail}));
    // Without XMP nothing is added; APP0 and the Exif segment still come first.
    EXPECT_EQ(SaveInto(empty, Concat({SOI, ExifApp1(), App0(), Tail})),
              Concat({SOI, App0(), ExifApp1(), Tail}));

    TXMPPacket packet;
    packet.UpdateProperty(TXMPNamespace::xsDublinCore, "source", "new");
    // A non-empty packet saved into an image without XMP adds its segment right after APP0.
    EXPECT_EQ(SaveInto(packet, Concat({SOI, App0(), Tail})),
              Concat({SOI, App0(), NewXMPApp1(packet), Tail}));
}

// Extended XMP is read as the standard packet only, and its segments stay as they are.
TEST(XMPGraphicJPEG, ExtendedXMPSegmentsStayUnchanged) {
    // A 32-character GUID, the length the extension segment layout below expects.
    const std::string guid = "0123456789ABCDEF0123456789ABCDEF";
    const std::string standard = WrapPacket(
        " xmlns:xmpNote='http://ns.adobe.com/xmp/note/' xmpNote:HasExtendedXMP='" + guid + "'",
        "<dc:source>A</dc:source>");
    const std::string extended =
        WrapPacket("", "<dc:description>only in the extension</dc:description>");
    // Extension segment layout: the signature including its NUL (35 bytes, hence the explicit
    // length), the GUID, the full extended length, offset 0, then the extended text.
    const Bytes extension = Segment(
        0xE1, Concat({ToBytes(std::string_view("http://ns.adobe.com/xmp/extension/\0", 35)),
                      ToBytes(guid), BigEndian32(static_cast<std::int64_t>(extended.size())),
                      BigEndian32(0), ToBytes(extended)}));
    const Bytes image = Concat({SOI, App0(), XMPApp1(standard), extension, Tail});
    TXMPPacket packet;
    ASSERT_TRUE(LoadFrom(packet, image));
    EXPECT_EQ(Source(packet), "A");
    // The description exists only in the extension, so its absence shows the extension was not
    // merged. FindSchema is not null here because source was already found.
    EXPECT_EQ(packet.FindSchema(TXMPNamespace::xsDublinCore)->FindProperty("description"), nullptr);
    packet.UpdateProperty(TXMPNamespace::xsDublinCore, "source", "new");
    // The extension segment survives byte for byte after the regenerated standard segment.
    EXPECT_EQ(SaveInto(packet, image), Concat({SOI, App0(), NewXMPApp1(packet), extension, Tail}));
}

// A packet of 65504 bytes fills a segment with the 29-byte header; one more byte is refused
// before anything is written.
TEST(XMPGraphicJPEG, PacketLargerThanOneSegmentIsRefused) {
    const Bytes image = Concat({SOI, App0(), XMPApp1(PacketA), Tail});
    const std::string shell = WrapPacket("", "<dc:source></dc:source>");
    // Fills the source element with 'x' so the whole packet text has exactly `size` bytes. shell
    // is the same packet with an empty element, so the filler count is size - shell.size(). size
    // must not be below shell.size().
    const auto packetOfSize = [&](std::size_t size) {
        std::string text =
            WrapPacket("", "<dc:source>" + std::string(size - shell.size(), 'x') + "</dc:source>");
        EXPECT_EQ(text.size(), size);
        return LoadedPacket(text);
    };
    // 2 length bytes + 29 header bytes + 65504 bytes of packet = 65535, the largest value the JPEG
    // segment length field can hold. 65505 would need 65536.
    const auto largest = packetOfSize(65504);
    EXPECT_EQ(SaveInto(*largest, image), Concat({SOI, App0(), NewXMPApp1(*largest), Tail}));

    const auto tooLarge = packetOfSize(65505);
    TBytesSource graphic(image);
    // The size check must happen before writing: the source below is compared with the original
    // image after the throw.
    EXPECT_THROW(tooLarge->SaveToGraphic(graphic), EJPEGSegmentTooLarge);
    EXPECT_EQ(graphic.GetBytes(), image);
}

// ---------------------------------------------------------------------------
// PSD

TEST(XMPGraphicPSD, ResourceIsReadAndTheNewOneGoesFirst) {
    // A non-XMP resource. It must keep its place, now behind the new XMP resource.
    const Bytes resolution = ResBlock(0x03ED, Bytes(16, 1));
    const Bytes iptc = ResBlock(AdobeResIPTC, {0x1C, 0x02, 0x19, 0x00, 0x01, 'a'});
    // Each image carries two XMP resources. Only the first is loaded, so Source must not be "B".
    for (const std::string& text : {PacketA, Unwrapped}) {
        SCOPED_TRACE(text);
        const Bytes image = PSDFile(Concat({resolution, ResBlock(AdobeResXMP, ToBytes(text)), iptc,
                                            ResBlock(AdobeResXMP, ToBytes(PacketB))}));
        TXMPPacket packet;
        ASSERT_TRUE(LoadFrom(packet, image));
        EXPECT_NE(Source(packet), "B");
        packet.UpdateProperty(TXMPNamespace::xsDublinCore, "source", "new");
        // The new XMP resource goes first, both old XMP resources are dropped, and the other
        // resources keep their order.
        EXPECT_EQ(SaveInto(packet, image),
                  PSDFile(Concat({ResBlock(AdobeResXMP, ToBytes(Saved(packet))), resolution, iptc})));
    }
    TXMPPacket empty;
    // An empty packet removes the XMP resource and adds none.
    EXPECT_EQ(
        SaveInto(empty, PSDFile(Concat({resolution, ResBlock(AdobeResXMP, ToBytes(PacketA))}))),
        PSDFile(resolution));
}

// ---------------------------------------------------------------------------
// TIFF

// A one-pixel grey TIFF: IFD0 with its strip and `extra` tags, a packet at 600, and a second
// page (IFD at 300) with a tag of its own.
Bytes SmallTiff(TEndianness endianness, std::vector<TEntry> extra, const std::string& packet,
                std::uint32_t firstIFD = 8) {
    // The baseline tags of the one-pixel image. Extra tags are merged in and the list is sorted,
    // because TIFF directory entries must be in ascending tag order.
    std::vector<TEntry> entries = {ShortEntry(TagIDs::ttImageWidth, 1),
                                   ShortEntry(0x0101, 1),
                                   ShortEntry(0x0102, 8),
                                   ShortEntry(0x0103, 1),
                                   ShortEntry(0x0106, 1),
                                   LongEntry(TagIDs::ttStripOffsets, 400),
                                   LongEntry(0x0116, 1),
                                   LongEntry(TagIDs::ttStripByteCounts, 1)};
    entries.insert(entries.end(), extra.begin(), extra.end());
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.ID < b.ID; });
    TTiffBytes image(endianness);
    // IFD0 at 8 links to the second IFD at 300, and the single strip byte sits at 400. With
    // firstIFD = 0 the header points to no directory, although IFD0 is still written at 8.
    image.Header(firstIFD).Directory(8, entries, 300).Put(400, Bytes{0x80});
    image.Directory(300, {ShortEntry(TagIDs::ttImageWidth, 2), ShortEntry(0x0131, 7)});
    // The file ends right after the packet. With an empty packet it ends at offset 600.
    image.Put(600, packet).Resize(static_cast<std::uint32_t>(600 + packet.size()));
    return image.Get();
}

TEST(XMPGraphicTIFF, TagOfTheFirstDirectoryIsReadAndReplaced) {
    for (const TEndianness order : {TEndianness::SmallEndian, TEndianness::BigEndian}) {
        for (const std::string& text : {PacketA, Unwrapped}) {
            SCOPED_TRACE(text);
            // The tag count equals the packet length, since the data type is one byte per item.
            const auto count = static_cast<std::uint32_t>(text.size());
            const Bytes image = SmallTiff(
                order, {OffsetEntry(TagIDs::ttXMP, TTiffDataType::tdByte, count, 600)}, text);
            TXMPPacket packet;
            ASSERT_TRUE(LoadFrom(packet, image));
            EXPECT_NE(Source(packet), "<none>");
            packet.UpdateProperty(TXMPNamespace::xsDublinCore, "source", "new");

            // The saved bytes are parsed again so the directories can be inspected.
            TParsedOutput saved(SaveInto(packet, image));
            // Both pages must survive the rewrite.
            ASSERT_EQ(saved.Chain().size(), 2u);
            IFoundTiffDirectory& first = *saved.Chain()[0];
            // IFD0 now holds the new packet text and keeps the byte data type.
            EXPECT_EQ(DataOf(first, TagIDs::ttXMP), ToBytes(Saved(packet)));
            EXPECT_EQ(EntryOf(first, TagIDs::ttXMP)->DataType, TTiffDataType::tdByte);
            // The strip byte count is unchanged, so the image data was kept as it was.
            EXPECT_EQ(NumbersOf(first, TagIDs::ttStripByteCounts), std::vector<std::uint32_t>{1});
            EXPECT_EQ(IDsOf(*saved.Chain()[1]), (std::vector<TTiffTagID>{0x0100, 0x0131}));

            TXMPPacket reloaded;
            // Reloading the saved file yields the changed value, so the rewritten offsets are
            // consistent.
            ASSERT_TRUE(LoadFrom(reloaded, Bytes(saved.Raw().begin(), saved.Raw().end())));
            EXPECT_EQ(Source(reloaded), "new");
        }
    }
}

TEST(XMPGraphicTIFF, EmptyPacketDropsTheTagAndNoFirstDirectoryIsRefused) {
    const Bytes image = SmallTiff(TEndianness::SmallEndian,
                                  {OffsetEntry(TagIDs::ttXMP, TTiffDataType::tdUndefined,
                                               static_cast<std::uint32_t>(PacketA.size()), 600)},
                                  PacketA);
    TXMPPacket empty;
    TParsedOutput saved(SaveInto(empty, image));
    // The XMP tag is gone from IFD0, including one stored with the undefined data type.
    EXPECT_FALSE(EntryOf(*saved.Chain()[0], TagIDs::ttXMP));

    // The packet would be lost while the save looked successful.
    const Bytes headless = SmallTiff(TEndianness::SmallEndian, {}, PacketA, 0);
    TXMPPacket packet;
    ASSERT_TRUE(LoadFrom(packet, headless));
    EXPECT_TRUE(packet.Empty());
    packet.UpdateProperty(TXMPNamespace::xsDublinCore, "source", "new");
    TBytesSource graphic(headless);
    // Saving must throw rather than report success with nowhere to put the packet. The bytes stay
    // unchanged.
    EXPECT_THROW(packet.SaveToGraphic(graphic), EInvalidTiffData);
    EXPECT_EQ(graphic.GetBytes(), headless);
}

// ---------------------------------------------------------------------------
// Every format

TEST(XMPGraphic, OtherFormatsAreRefusedAndLeftAlone) {
    // The explicit length of 16 keeps the embedded zero bytes, which a plain C string would cut
    // off.
    const Bytes png = ToBytes(std::string_view("\x89PNG\r\n\x1A\n\0\0\0\0IEND", 16));
    const auto packet = LoadedPacket(PacketA);
    // A failed load still clears the packet that was loaded before.
    EXPECT_FALSE(LoadFrom(*packet, png));
    EXPECT_TRUE(packet->Empty());
    packet->UpdateProperty(TXMPNamespace::xsDublinCore, "source", "new");
    TBytesSource graphic(png);
    EXPECT_THROW(packet->SaveToGraphic(graphic), EUnsupportedGraphicFormat);
    EXPECT_EQ(graphic.GetBytes(), png);
}

TEST(XMPGraphic, ImageWithoutXMPClearsThePacket) {
    // A JPEG, a PSD and a TIFF without XMP. Loading each one succeeds and empties a previously
    // filled packet.
    for (const Bytes& image : {Concat({SOI, App0(), Tail}), PSDFile(ResBlock(0x03ED, Bytes(16, 1))),
                               SmallTiff(TEndianness::BigEndian, {}, "")}) {
        const auto packet = LoadedPacket(PacketA);
        EXPECT_TRUE(LoadFrom(*packet, image));
        EXPECT_TRUE(packet->Empty());
    }
}

// A packet that does not parse is reported; with a handler the load goes on, and the packet
// is written back as it was until the model is changed.
TEST(XMPGraphic, BrokenPacketIsReportedAndKeptUntilChanged) {
    const Bytes image = Concat({SOI, App0(), XMPApp1(Broken), Tail});
    TXMPPacket raising;
    // Without a handler, a parse failure throws out of the load.
    EXPECT_THROW(LoadFrom(raising, image), EInvalidXMPPacket);

    TXMPPacket packet;
    int reported = 0;
    // With a handler, the load returns true and the raw text is kept, so the packet is not empty.
    packet.SetOnLoadError([&](TXMPPacket&, TStream&) { ++reported; });
    ASSERT_TRUE(LoadFrom(packet, image));
    EXPECT_EQ(reported, 1);
    EXPECT_FALSE(packet.Empty());
    // Writing back the unchanged packet copies the original text without parsing it again, so the
    // handler is not called a second time.
    EXPECT_EQ(SaveInto(packet, image), image);
    EXPECT_EQ(reported, 1);

    packet.UpdateProperty(TXMPNamespace::xsDublinCore, "source", "new");
    // The first change discards the broken text, and the save writes only what the model now
    // holds.
    EXPECT_EQ(SaveInto(packet, image), Concat({SOI, App0(), NewXMPApp1(packet), Tail}));
    EXPECT_EQ(Source(packet), "new");
}

TEST(XMPGraphic, FileFormsReadAndRewriteTheFile) {
    const fs::path file = InteropSupport::FreshScratchFolder("xmp-graphic-file") / "image.jpg";
    const Bytes image = Concat({SOI, App0(), XMPApp1(PacketA), Tail});
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(image.data()),
                  static_cast<std::streamsize>(image.size()));
    }
    const auto fileBytes = [&] {
        std::ifstream in(file, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    TXMPPacket packet;
    ASSERT_TRUE(packet.LoadFromJPEG(file.string()));
    EXPECT_EQ(Source(packet), "A");
    // 70000 bytes cannot fit into one APP1 segment. The file-based save throws and leaves the file
    // as it was.
    packet.UpdateProperty(TXMPNamespace::xsDublinCore, "source", std::string(70000, 'x'));
    EXPECT_THROW(packet.SaveToGraphic(file.string()), EJPEGSegmentTooLarge);
    EXPECT_EQ(fileBytes(), image);

    packet.UpdateProperty(TXMPNamespace::xsDublinCore, "source", "new");
    packet.SaveToGraphic(file.string());
    EXPECT_EQ(fileBytes(), Concat({SOI, App0(), NewXMPApp1(packet), Tail}));
    TXMPPacket reloaded;
    // The generic file load detects the format from the content, just as the stream form does.
    ASSERT_TRUE(reloaded.LoadFromGraphic(file.string()));
    EXPECT_EQ(Source(reloaded), "new");
}

} // namespace
