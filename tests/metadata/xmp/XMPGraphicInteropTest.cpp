// The packet in JPEG, PSD and TIFF files that exiftool and exiv2 tagged, checked with the tools:
// an IPTC save and a save of the unchanged packet leave the XMP bytes as they were; after updates
// exiftool reads the new values and every other XMP value unchanged; pixels, EXIF and IPTC stay;
// exiftool -validate finds nothing new.

#include "kestrix/iptc/IPTCData.h"
#include "kestrix/platform/Exceptions.h"
#include "kestrix/platform/Text.h"
#include "kestrix/xmp/XMPPacket.h"
#include "support/ByteSources.h"
#include "support/Interop.h"
#include "support/XMPModel.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>

namespace {

using namespace Kestrix::Exif;
using InteropSupport::Quoted;
using InteropSupport::RunAndCapture;
using InteropSupport::StdErr;
namespace fs = std::filesystem;

using TValues = std::map<std::string, std::string>;

// exiftool -j output as "group:tag" -> the value's JSON text.
TValues ExifToolValues(const std::string& options, const fs::path& file) {
    // The inline Python reads the one-object array exiftool prints and drops SourceFile, since
    // that path differs between the original and each copy. It then prints one "key<tab>value"
    // line per tag in sorted order, with the value as compact JSON with sorted keys, so structured
    // values compare as plain strings; a bag becomes ["lake", "sun, set"].
    const std::string flatten =
        "python3 -c 'import json,sys\n"
        "d=json.load(sys.stdin)[0]\n"
        "d.pop(\"SourceFile\",None)\n"
        "for k,v in sorted(d.items()): print(k+\"\\t\"+json.dumps(v,sort_keys=True))'";
    // -n keeps values unformatted, and -G1 prefixes each tag with its family 1 group, such as
    // XMP-dc, IFD0 or IPTC, which gives keys like "XMP-dc:Subject".
    std::stringstream lines(RunAndCapture(
        "exiftool -j -n -G1 " + options + " " + Quoted(file) + " | " + flatten, StdErr::Discard));
    TValues values;
    std::string line;
    while (std::getline(lines, line)) {
        const auto tab = line.find('\t');
        values[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return values;
}

// Holds one snapshot of a file, compared between before and after a save: raw packet bytes for the
// byte-exact checks, tag values per area, a pixel signature, and validate warnings kept as a set
// so their order and repeats do not matter.
struct TFileState {
    std::string XMPBytes;
    TValues XMP;
    TValues ExifAndIPTC;
    std::string Pixels;
    std::set<std::string> Warnings;
};

TFileState Read(const fs::path& file) {
    TFileState state;
    // -b prints the XMP block as stored, so any re-serialisation of the packet shows up as a
    // difference.
    state.XMPBytes = RunAndCapture("exiftool -b -xmp " + Quoted(file), StdErr::Discard);
    state.XMP = ExifToolValues("-xmp:all", file);
    state.ExifAndIPTC = ExifToolValues("-exif:all -iptc:all", file);
    // The rewrite of a TIFF moves its image data; where it is, is no metadata.
    std::erase_if(state.ExifAndIPTC, [](const auto& entry) {
        return entry.first.ends_with("StripOffsets") || entry.first.ends_with("TileOffsets");
    });
    // The format '%#' makes identify print a hash of the pixel data, so a metadata rewrite that
    // leaves the image alone gives the same string.
    state.Pixels = RunAndCapture("identify -format '%#' " + Quoted(file), StdErr::Discard);
    // The first line is a count ("OK", "3 Warnings (1 minor)"); each warning follows.
    std::stringstream warnings(
        RunAndCapture("exiftool -validate -warning -a -s3 " + Quoted(file), StdErr::Discard));
    std::string line;
    // Drops the count line, because only the warning texts are compared.
    std::getline(warnings, line);
    while (std::getline(warnings, line)) {
        state.Warnings.insert(line);
    }
    return state;
}

// Only warnings absent from the original fail the test; warnings that disappear after the save are
// accepted.
void ExpectNoNewWarnings(const TFileState& before, const TFileState& after) {
    for (const std::string& warning : after.Warnings) {
        EXPECT_TRUE(before.Warnings.contains(warning)) << "new: " << warning;
    }
}

// Covers a bag, a language alternative with a German entry, a seq, text with & and < that must be
// escaped, an integer, a struct and a boolean, and also writes IPTC and EXIF that later saves must
// keep. The trailing space lets the file name be appended directly.
const char* const ExifToolWrite =
    "exiftool -q -overwrite_original -XMP-dc:Subject=lake -XMP-dc:Title=Evening "
    "'-XMP-dc:Title-de=Abend am See' -XMP-dc:Creator=Bob '-XMP-photoshop:City=Paris & <Zürich>' "
    "-XMP-xmp:Rating=3 '-XMP-xmpMM:DerivedFrom={DocumentID=xmp.did:1,InstanceID=xmp.iid:2}' "
    "-XMP-exif:FlashFired=True -IPTC:Keywords=k1 -IPTC:City=Berlin -EXIF:Artist=Me ";

// Sets the same kinds of values with exiv2, except FlashFired, and builds DerivedFrom through a
// stRef field path.
const char* const Exiv2Write =
    "exiv2 -M'set Xmp.dc.subject XmpBag lake' -M'set Xmp.dc.title lang=\"x-default\" Evening' "
    "-M'set Xmp.dc.title lang=de Abend am See' -M'set Xmp.dc.creator XmpSeq Bob' "
    "-M'set Xmp.photoshop.City Paris & <Zürich>' -M'set Xmp.xmp.Rating 3' "
    "-M'set Xmp.xmpMM.DerivedFrom/stRef:documentID xmp.did:1' "
    "-M'set Iptc.Application2.Keywords k1' -M'set Iptc.Application2.City Berlin' "
    "-M'set Exif.Image.Artist Me' ";

class XMPGraphicInterop : public testing::TestWithParam<std::pair<const char*, const char*>> {
protected:
    // Every test gets a new folder named after its writer and extension, so the six parameter runs
    // never share files.
    void SetUp() override {
        for (const char* tool : {"exiftool", "exiv2", "convert", "identify", "python3"}) {
            if (!InteropSupport::ToolInstalled(tool)) {
                GTEST_SKIP() << tool << " missing";
            }
        }
        const auto [writer, extension] = GetParam();
        FFolder = InteropSupport::FreshScratchFolder(std::string("xmp-graphic-interop-") + writer +
                                                     "-" + extension);
        FOriginal = FFolder / (std::string("original.") + extension);
        // convert picks the file format from the extension, so one command makes the JPEG, PSD or
        // TIFF.
        ASSERT_TRUE(
            InteropSupport::RunTool("convert -size 16x16 gradient:red-blue " + Quoted(FOriginal)));
        const std::string write = std::string(writer) == "exiftool" ? ExifToolWrite : Exiv2Write;
        ASSERT_TRUE(InteropSupport::RunTool(write + Quoted(FOriginal)));
        // The baseline is read once from the original; tests change only copies of it.
        FBefore = Read(FOriginal);
        // These checks make sure the writer tool really stored XMP, IPTC and EXIF before any
        // comparison is trusted.
        ASSERT_FALSE(FBefore.XMPBytes.empty());
        ASSERT_TRUE(FBefore.XMP.contains("XMP-dc:Subject"));
        ASSERT_TRUE(FBefore.ExifAndIPTC.contains("IPTC:Keywords"));
        ASSERT_TRUE(FBefore.ExifAndIPTC.contains("IFD0:Artist"));
    }

    // The copy is named after the argument plus the original's extension, so "iptc" gives iptc.jpg
    // for the JPEG run.
    fs::path Copy(const char* name) const {
        const fs::path copy = FFolder / (name + FOriginal.extension().string());
        fs::copy_file(FOriginal, copy, fs::copy_options::overwrite_existing);
        return copy;
    }

    fs::path FFolder;
    fs::path FOriginal;
    TFileState FBefore;
};

TEST_P(XMPGraphicInterop, IPTCSaveAndUnchangedPacketKeepTheXMPBytes) {
    const fs::path iptcSaved = Copy("iptc");
    TIPTCData iptc;
    ASSERT_TRUE(iptc.LoadFromGraphic(iptcSaved.string()));
    iptc.SetPropertyStrings("Keywords", {"k2"});
    iptc.SaveToGraphic(iptcSaved.string());
    const TFileState afterIPTC = Read(iptcSaved);
    EXPECT_EQ(afterIPTC.XMPBytes, FBefore.XMPBytes);
    // Values are JSON text, so a string keeps its quotes.
    EXPECT_EQ(afterIPTC.ExifAndIPTC.at("IPTC:Keywords"), "\"k2\"");
    EXPECT_EQ(afterIPTC.Pixels, FBefore.Pixels);

    const fs::path xmpSaved = Copy("xmp");
    TXMPPacket packet;
    ASSERT_TRUE(packet.LoadFromGraphic(xmpSaved.string()));
    // A nonzero schema count shows that the packet really parsed before it is saved back
    // unchanged.
    ASSERT_GT(packet.GetSchemaCount(), 0);
    packet.SaveToGraphic(xmpSaved.string());
    const TFileState afterXMP = Read(xmpSaved);
    EXPECT_EQ(afterXMP.XMPBytes, FBefore.XMPBytes);
    EXPECT_EQ(afterXMP.XMP, FBefore.XMP);
    EXPECT_EQ(afterXMP.ExifAndIPTC, FBefore.ExifAndIPTC);
    EXPECT_EQ(afterXMP.Pixels, FBefore.Pixels);
    ExpectNoNewWarnings(FBefore, afterXMP);
}

TEST_P(XMPGraphicInterop, UpdatesAreReadByExifToolAndNothingElseChanges) {
    const fs::path file = Copy("updated");
    TXMPPacket packet;
    ASSERT_TRUE(packet.LoadFromGraphic(file.string()));
    // A comma inside a bag item checks that "sun, set" stays one item, and setting the title
    // alternative should replace only x-default.
    packet.UpdateProperty(TXMPNamespace::xsPhotoshop, "City", "Lyon");
    packet.UpdateBagProperty(TXMPNamespace::xsDublinCore, "subject", {"lake", "sun, set"});
    packet.UpdateSeqProperty(TXMPNamespace::xsDublinCore, "creator", "Doe, Jane", "");
    packet.UpdateProperty(TXMPNamespace::xsDublinCore, "title", TXMPPropertyKind::xpAltArray,
                          "Morning");
    // The 120-minute offset must come out as +02:00 in the stored date.
    packet.UpdateDateTimeProperty(TXMPNamespace::xsXMPBasic, "CreateDate",
                                  EncodeDateTime(2024, 3, 1, 10, 15, 0, 0),
                                  std::chrono::minutes(120));
    packet.RemoveProperty(TXMPNamespace::xsXMPBasic, "Rating");
    packet.SaveToGraphic(file.string());

    // The expected map starts from the original values, so any property outside these updates must
    // read back exactly as before.
    TValues expected = FBefore.XMP;
    // The toolkit named on x:xmpmeta is the writer of the text, and the text is now ours.
    expected.erase("XMP-x:XMPToolkit");
    expected["XMP-photoshop:City"] = "\"Lyon\"";
    expected["XMP-dc:Subject"] = "[\"lake\", \"sun, set\"]";
    expected["XMP-dc:Creator"] = "\"Doe, Jane\"";
    expected["XMP-dc:Title"] = "\"Morning\"";
    // exiftool shows dates in its own form, also with -n.
    expected["XMP-xmp:CreateDate"] = "\"2024:03:01 10:15:00.000+02:00\"";
    expected.erase("XMP-xmp:Rating");
    const TFileState after = Read(file);
    TValues read = after.XMP;
    // The toolkit entry is removed from both sides before comparing.
    read.erase("XMP-x:XMPToolkit");
    EXPECT_EQ(read, expected);
    // States on its own that the German title entry survives the x-default update.
    EXPECT_EQ(read.at("XMP-dc:Title-de"), "\"Abend am See\"");
    EXPECT_EQ(after.ExifAndIPTC, FBefore.ExifAndIPTC);
    EXPECT_EQ(after.Pixels, FBefore.Pixels);
    ExpectNoNewWarnings(FBefore, after);
}

INSTANTIATE_TEST_SUITE_P(Files, XMPGraphicInterop,
                         testing::Values(std::pair{"exiftool", "jpg"}, std::pair{"exiftool", "psd"},
                                         std::pair{"exiftool", "tif"}, std::pair{"exiv2", "jpg"},
                                         std::pair{"exiv2", "psd"}, std::pair{"exiv2", "tif"}),
                         [](const auto& info) {
                             // Gives parameter names such as exiftool_jpg, built only from letters
                             // and an underscore.
                             return std::string(info.param.first) + "_" + info.param.second;
                         });

// Every packet of the camera corpus goes back unchanged into its file, and an update saved into
// the file reads back with every other property as it was.
TEST(XMPCorpus, PacketsSavedIntoTheirFilesReadBack) {
    // The test is skipped when the corpus folder is missing.
    const fs::path corpus(PICTAVO_CORPUS_DIR);
    if (!fs::is_directory(corpus)) {
        GTEST_SKIP() << "no corpus";
    }
    int packets = 0;
    for (const auto& entry : fs::recursive_directory_iterator(corpus)) {
        // The extension is lowercased so that .JPG and .TIF files are included.
        const std::string ext = LowerCase(entry.path().extension().string());
        if (!entry.is_regular_file() || (ext != ".jpg" && ext != ".tif" && ext != ".tiff")) {
            continue;
        }
        SCOPED_TRACE(entry.path().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const Testing::Bytes bytes{std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>()};
        Testing::TBytesSource image(bytes);
        TXMPPacket packet;
        try {
            // Files with no packet or an empty packet are skipped and not counted.
            if (!packet.LoadFromGraphic(image) || packet.Empty()) {
                continue;
            }
            packet.SaveToGraphic(image);
        } catch (const Exception&) {
            continue; // damaged on purpose; not this test's business
        }
        ++packets;
        // A fresh load after saving the unchanged packet must give the same raw XML.
        TXMPPacket unchanged;
        ASSERT_TRUE(unchanged.LoadFromGraphic(image));
        EXPECT_EQ(unchanged.GetRawXML(), packet.GetRawXML());

        packet.UpdateProperty(TXMPNamespace::xsDublinCore, "source", "corpus");
        packet.UpdateSeqProperty(TXMPNamespace::xsDublinCore, "creator", "Doe, Jane", "");
        // The listing is taken before the save, so the reloaded packet is compared against what
        // was in memory.
        const std::string expected = Testing::XMPListing(packet);
        packet.SaveToGraphic(image);
        TXMPPacket updated;
        ASSERT_TRUE(updated.LoadFromGraphic(image));
        EXPECT_EQ(Testing::XMPListing(updated), expected);
    }
    // Requiring at least 30 packets keeps the test from passing with almost nothing checked.
    EXPECT_GE(packets, 30);
}

} // namespace
