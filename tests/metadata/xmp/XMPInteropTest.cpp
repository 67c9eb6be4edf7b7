// Packets that exiftool and exiv2 write into JPEG, PSD and TIFF files load into the values
// exiftool reports for them; the packets of the camera corpus load, and what we generate from
// them reloads into the same model.

#include "XMPTestSupport.h"
#include "kestrix/adobe/PSDFile.h"
#include "kestrix/jpeg/JPEGScanner.h"
#include "kestrix/platform/Exceptions.h"
#include "kestrix/tiff/TiffParser.h"
#include "kestrix/tiff/TiffTagIDs.h"
#include "support/Interop.h"

#include <gtest/gtest.h>
#include <sstream>

namespace {

using namespace Kestrix::Exif;
using namespace XMPTestSupport;
using InteropSupport::Quoted;
namespace fs = std::filesystem;

// The first XMP block of a JPEG (APP1), PSD (resource 1060) or TIFF (tag 700 of IFD0).
std::shared_ptr<IMetadataBlock> FindXMPBlock(TStream& stream) {
    // For JPEG, only APP1 segments are parsed, and the first one that IsXMPBlock accepts wins.
    if (IsJPEGStream(stream)) {
        for (const auto& segment : ParseJPEGSegments(stream, TJPEGMarkers{jmApp1})) {
            if (segment->IsXMPBlock(true)) {
                return segment;
            }
        }
        return nullptr;
    }
    // The PSD header info is filled by the parse but not used here.
    if (IsPSDStream(stream)) {
        TPSDInfo info;
        for (const auto& block : ParsePSDResources(stream, info)) {
            if (block->IsXMPBlock(true)) {
                return block;
            }
        }
        return nullptr;
    }
    // Any other stream is treated as TIFF. The loop returns inside its first pass, so only IFD0 is
    // searched. A parser with no directories gives nullptr.
    const auto parser = CreateTiffParser(stream);
    for (const auto& directory : *parser) {
        const auto tag = directory->FindTag(TagIDs::ttXMP);
        return tag != nullptr && tag->IsXMPBlock(true) ? tag : nullptr;
    }
    return nullptr;
}

// A value by path: "schemaURI|property/sub/..." (alternative items by their language).
std::string ModelValue(TXMPPacket& packet, const std::string& path) {
    const auto bar = path.find('|');
    TXMPSchema* schema = packet.FindSchema(std::string_view(path).substr(0, bar));
    if (schema == nullptr) {
        return "<no schema>";
    }
    std::stringstream names(path.substr(bar + 1));
    std::string name;
    std::getline(names, name, '/');
    const TXMPProperty* property = schema->FindProperty(name);
    while (property != nullptr && std::getline(names, name, '/')) {
        property = property->FindSubProperty(name);
    }
    return property == nullptr ? "<missing>" : property->ReadValue();
}

// Pairs an exiftool tag name with the model path whose value must equal what exiftool prints.
struct Expectation {
    const char* ExifToolTag; // printed with -n, lists joined with ","
    std::string ModelPath;
};

// Ends with the bar, so DC + "subject" forms a complete path.
const std::string DC = "http://purl.org/dc/elements/1.1/|";

// The order matters: exiftool prints one line per requested tag in this order, and the test reads
// the lines back in the same order.
const Expectation Expectations[] = {
    {"XMP-dc:Subject", DC + "subject"},
    {"XMP-dc:Title", DC + "title"},
    {"XMP-dc:Title-de", DC + "title/de"},
    {"XMP-dc:Creator", DC + "creator"},
    {"XMP-photoshop:City", "http://ns.adobe.com/photoshop/1.0/|City"},
    {"XMP-xmp:Rating", "http://ns.adobe.com/xap/1.0/|Rating"},
    {"XMP-xmpMM:DerivedFromDocumentID", "http://ns.adobe.com/xap/1.0/mm/|DerivedFrom/documentID"},
    {"XMP-exif:FlashFired", "http://ns.adobe.com/exif/1.0/|Flash/Fired"},
};

// Subject gets two items, the second containing ", ". The trailing space lets the quoted file name
// be appended.
const char* const ExifToolWrite =
    "exiftool -q -overwrite_original -XMP-dc:Subject=lake '-XMP-dc:Subject=sun, set' "
    "-XMP-dc:Title=Evening '-XMP-dc:Title-de=Abend am See' '-XMP-dc:Creator=Zoë Ünal' "
    "-XMP-dc:Creator=Bob '-XMP-photoshop:City=Paris & <Zürich>' -XMP-xmp:Rating=3 "
    "'-XMP-xmpMM:DerivedFrom={DocumentID=xmp.did:1,InstanceID=xmp.iid:2}' "
    "-XMP-exif:FlashFired=True ";

// The same values as ExifToolWrite, written by exiv2, so both writers' packets face one set of
// expectations.
const char* const Exiv2Write =
    "exiv2 -M'set Xmp.dc.subject XmpBag lake' -M'set Xmp.dc.subject XmpBag sun, set' "
    "-M'set Xmp.dc.title lang=\"x-default\" Evening' -M'set Xmp.dc.title lang=de Abend am See' "
    "-M'set Xmp.dc.creator XmpSeq Zoë Ünal' -M'set Xmp.dc.creator XmpSeq Bob' "
    "-M'set Xmp.photoshop.City Paris & <Zürich>' -M'set Xmp.xmp.Rating 3' "
    "-M'set Xmp.xmpMM.DerivedFrom/stRef:documentID xmp.did:1' "
    "-M'set Xmp.exif.Flash/exif:Fired True' ";

class XMPInterop : public testing::TestWithParam<std::pair<const char*, const char*>> {};

TEST_P(XMPInterop, LoadedValuesMatchExifTool) {
    // All three tools are needed: convert makes the blank image and the other two write and check
    // it. The test skips if any is missing.
    for (const char* tool : {"exiftool", "exiv2", "convert"}) {
        if (!InteropSupport::ToolInstalled(tool)) {
            GTEST_SKIP() << tool << " missing";
        }
    }
    const auto [writer, extension] = GetParam();
    const fs::path file =
        InteropSupport::ScratchFolder("xmp-interop") / (std::string(writer) + "." + extension);
    // Removes any file left from an earlier run, so convert starts from scratch.
    fs::remove(file);
    ASSERT_TRUE(InteropSupport::RunTool("convert -size 8x8 xc:gray " + Quoted(file)));
    const std::string write = std::string(writer) == "exiftool" ? ExifToolWrite : Exiv2Write;
    ASSERT_TRUE(InteropSupport::RunTool(write + Quoted(file)));

    std::string tags;
    for (const Expectation& e : Expectations) {
        tags += std::string(" -") + e.ExifToolTag;
    }
    // -n prints raw values, -f prints "-" for a missing tag, -s3 prints values only, and -sep ,
    // joins list items with commas. This yields one line per tag.
    const std::string reported = InteropSupport::RunAndCapture(
        "exiftool -n -f -s3 -sep , " + tags + " " + Quoted(file), InteropSupport::StdErr::Discard);
    std::stringstream lines(reported);

    TFileStream stream(file.string(), TFileMode::fmOpenRead);
    const auto block = FindXMPBlock(stream);
    ASSERT_NE(block, nullptr);
    TXMPPacket packet;
    packet.SetDataToLazyLoad(block);
    for (const Expectation& e : Expectations) {
        SCOPED_TRACE(e.ExifToolTag);
        std::string expected;
        std::getline(lines, expected);
        ASSERT_NE(expected, "-") << "exiftool does not see the tag";
        EXPECT_EQ(ModelValue(packet, e.ModelPath), expected);
    }
    // Bag items are joined with "," while the second item keeps its own ", ". This shows the
    // joined form cannot be split back apart.
    EXPECT_EQ(ModelValue(packet, DC + "subject"), "lake,sun, set");
    // Dropping the cached text makes Saved generate text from the model. Reloading that text must
    // give the same listing.
    packet.ResetRawXMLCache();
    EXPECT_EQ(Testing::XMPListing(*LoadedPacket(Saved(packet))), Testing::XMPListing(packet));
}

INSTANTIATE_TEST_SUITE_P(Files, XMPInterop,
                         testing::Values(std::pair{"exiftool", "jpg"}, std::pair{"exiftool", "psd"},
                                         std::pair{"exiftool", "tif"}, std::pair{"exiv2", "jpg"},
                                         std::pair{"exiv2", "psd"}, std::pair{"exiv2", "tif"}),
                         [](const auto& info) {
                             // Names each instance by writer and extension, for example
                             // exiftool_jpg.
                             return std::string(info.param.first) + "_" + info.param.second;
                         });

TEST(XMPCorpus, PacketsLoadAndReloadFromGeneratedText) {
    // Without the corpus directory the test is skipped.
    const fs::path corpus(PICTAVO_CORPUS_DIR);
    if (!fs::is_directory(corpus)) {
        GTEST_SKIP() << "no corpus";
    }
    int packets = 0;
    for (const auto& entry : fs::recursive_directory_iterator(corpus)) {
        // The extension is lowercased so ".JPG" counts. PSD files are not scanned here.
        const std::string ext = LowerCase(entry.path().extension().string());
        if (!entry.is_regular_file() || (ext != ".jpg" && ext != ".tif" && ext != ".tiff")) {
            continue;
        }
        SCOPED_TRACE(entry.path().string());
        TFileStream stream(entry.path().string(), TFileMode::fmOpenRead);
        std::shared_ptr<IMetadataBlock> block;
        // Files whose structure makes FindXMPBlock throw are skipped, not failed.
        try {
            block = FindXMPBlock(stream);
        } catch (const Exception&) {
            continue; // damaged on purpose; not this test's business
        }
        if (block == nullptr) {
            continue;
        }
        ++packets;
        TXMPPacket packet;
        packet.SetDataToLazyLoad(block);
        // Every XMP block found must load at least one schema.
        ASSERT_GT(packet.GetSchemaCount(), 0);
        const std::string listing = Testing::XMPListing(packet);
        packet.ResetRawXMLCache();
        EXPECT_EQ(Testing::XMPListing(*LoadedPacket(Saved(packet))), listing);
    }
    // The corpus must have supplied at least one packet, or the loop tested nothing.
    EXPECT_GT(packets, 0);
}

} // namespace
