// The IPTC container against independent tools: what it writes into JPEG, PSD
// and TIFF files must read back the same in exiftool and exiv2, validate as
// before and decode to the same pixels; what exiftool writes must read as
// exiftool reports it; and on real camera files a set keeps every other IPTC
// dataset and Photoshop resource.
#include "kestrix/BaseUtils.h"
#include "kestrix/IPTC.h"
#include "kestrix/TiffUtils.h"
#include "support/Interop.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>
#include <string_view>

using namespace Kestrix::Exif;
using namespace InteropSupport;
namespace fs = std::filesystem;

namespace {

bool ToolsInstalled() {
    return ToolInstalled("exiftool") && ToolInstalled("exiv2") && ToolInstalled("convert") &&
           ToolInstalled("identify");
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The values exiv2 lists for one key, in order.
std::vector<std::string> Exiv2Values(const std::string& listing, const std::string& key) {
    std::vector<std::string> values;
    for (const std::string& line : Lines(listing)) {
        if (line.rfind(key + " ", 0) != 0) {
            continue;
        }
        // key, type, size, then the value after two blanks
        std::istringstream fields(line);
        std::string name, type;
        std::size_t size = 0;
        fields >> name >> type >> size;
        values.push_back(size == 0 ? std::string() : line.substr(line.size() - size));
    }
    return values;
}

std::string Warnings(const fs::path& file) {
    std::string result;
    for (const std::string& line :
         Lines(RunAndCapture("exiftool -validate -warning -a " + Quoted(file)))) {
        if (line.rfind("Warning", 0) == 0) {
            result += line + "\n";
        }
    }
    return result;
}

// exiftool's view of each file of a folder, by file name: its IPTC datasets, its
// Photoshop resources (binary ones in base64, unknown ones included) and its
// validation warnings, one "Group:Tag": value line each, sorted.
using TToolView = std::map<std::string, std::multiset<std::string>>;

TToolView ExiftoolView(const fs::path& folder) {
    TToolView view;
    std::multiset<std::string>* current = nullptr;
    for (std::string line : Lines(RunAndCapture(
             "exiftool -q -j -a -G1 -b -u -validate -warning -IPTC:all -Photoshop:all "
             "-Photoshop:PhotoshopThumbnail " +
             Quoted(folder)))) {
        if (line.ends_with(",")) {
            line.pop_back();
        }
        const std::string source = "  \"SourceFile\": \"";
        if (line.rfind(source, 0) == 0) {
            const std::string path = line.substr(source.size(), line.size() - source.size() - 1);
            current = &view[fs::path(path).filename().string()];
        } else if (current != nullptr && line.rfind("  \"", 0) == 0 &&
                   line.find("\"ExifTool:Validate\"") == std::string::npos) {
            current->insert(line.substr(2));
        }
    }
    return view;
}

// exiv2's IPTC listing of each file of a folder, by file name: key, type, size
// and value, blanks squeezed.
TToolView Exiv2View(const fs::path& folder) {
    TToolView view;
    for (const auto& entry : fs::directory_iterator(folder)) {
        auto& lines = view[entry.path().filename().string()];
        for (const std::string& line :
             Lines(RunAndCapture("exiv2 -q -pi " + Quoted(entry.path()), StdErr::Discard))) {
            std::istringstream words(line);
            std::string squeezed;
            for (std::string word; words >> word;) {
                squeezed += (squeezed.empty() ? "" : " ") + word;
            }
            lines.insert(squeezed);
        }
    }
    return view;
}

// The lines of `lines` that do not start with one of `prefixes`.
std::multiset<std::string> Without(const std::multiset<std::string>& lines,
                                   std::initializer_list<std::string_view> prefixes) {
    std::multiset<std::string> result;
    for (const std::string& line : lines) {
        if (std::none_of(prefixes.begin(), prefixes.end(),
                         [&](std::string_view prefix) { return line.starts_with(prefix); })) {
            result.insert(line);
        }
    }
    return result;
}

std::multiset<std::string> Starting(const std::multiset<std::string>& lines,
                                    std::string_view prefix) {
    std::multiset<std::string> result;
    for (const std::string& line : lines) {
        if (line.starts_with(prefix)) {
            result.insert(line);
        }
    }
    return result;
}

// The EXIF and XMP values; the strip offsets of a TIFF move with the rewrite.
std::string OtherMetadata(const fs::path& file) {
    std::string result;
    for (const std::string& line :
         Lines(RunAndCapture("exiftool -j -G -EXIF:all -XMP:all " + Quoted(file)))) {
        if (line.find("StripOffsets") == std::string::npos) {
            result += line + "\n";
        }
    }
    return result;
}

// The bytes of the segments other than APP13 of a JPEG: Exif, XMP and image.
std::string JPEGSegmentsOtherThanApp13(const fs::path& file) {
    TMemoryStream stream;
    stream.LoadFromFile(file.string());
    TJPEGMarkers markers = TJPEGMarkers::All();
    markers.Exclude(jmApp13);
    std::string result;
    for (const auto& segment : ParseJPEGSegments(stream, markers)) {
        const auto bytes = segment->GetData().GetBytes();
        result += std::to_string(segment->GetMarkerNum()) + ":" +
                  std::string(bytes.begin(), bytes.end()) + "\n";
    }
    return result;
}

std::string Pixels(const fs::path& file) {
    return RunAndCapture("identify -format '%#' " + Quoted(file) + "[0]");
}

const std::string Headline = "Z\xC3\xBCrich \xE2\x80\x93 caf\xC3\xA9";

} // namespace

class IPTCDataInterop : public ::testing::TestWithParam<std::string> {};

TEST_P(IPTCDataInterop, WrittenValuesReadBackInOtherTools) {
    if (!ToolsInstalled()) {
        GTEST_SKIP() << "needs exiftool, exiv2 and ImageMagick";
    }
    const fs::path file = ScratchFolder("iptc-interop") / ("written." + GetParam());
    fs::remove(file);
    RunAndCapture("convert -size 48x32 gradient:orange-navy " + Quoted(file));
    RunAndCapture("exiftool -q -overwrite_original -Make=Kestrel -XMP-dc:Title=Harbour "
                  "-IPTC:CodedCharacterSet=UTF8 -IPTC:CopyrightNotice=Old -IPTC:Keywords=old " +
                  Quoted(file));
    // Photoshop's digest of the IPTC, which must stay current. exiftool takes
    // the digest of the IPTC it found, so it is made once the IPTC is there.
    RunAndCapture("exiftool -q -overwrite_original -IPTCDigest=new " + Quoted(file));
    const std::string warningsBefore = Warnings(file);
    const std::string otherBefore = OtherMetadata(file);
    const std::string pixelsBefore = Pixels(file);
    ASSERT_FALSE(pixelsBefore.empty());
    const bool isJPEG = GetParam() == "jpg";
    const std::string segmentsBefore = isJPEG ? JPEGSegmentsOtherThanApp13(file) : "";

    TIPTCData data;
    ASSERT_TRUE(data.LoadFromGraphic(file.string()));
    ASSERT_EQ(data.GetPropertyStrings("Keywords"), std::vector<std::string>{"old"});
    data.SetPropertyText("City", "Oslo");
    data.SetPropertyText("Headline", Headline);
    data.SetPropertyStrings("Keywords", {"sea", "sky", "sea"});
    data.SetPropertyStrings("Bylines", {"Ann", "Bo"});
    data.SetPropertyStrings("BylineTitles", {"Editor", "Photographer"});
    data.SetPropertyText("CopyrightNotice", "");
    data.SetPropertyText("DateTimeCreated", "1800-01-01T10:00:00");
    data.SaveToGraphic(file.string());

    const std::string json = RunAndCapture("exiftool -j -IPTC:all " + Quoted(file));
    for (const std::string& expected :
         {std::string("\"City\": \"Oslo\""), "\"Headline\": \"" + Headline + "\"",
          std::string("\"Keywords\": [\"sea\",\"sky\",\"sea\"]"),
          std::string("\"By-line\": [\"Ann\",\"Bo\"]"),
          std::string("\"By-lineTitle\": [\"Editor\",\"Photographer\"]"),
          std::string("\"CodedCharacterSet\": \"UTF8\""),
          std::string("\"DateCreated\": \"1800:01:01\""),
          std::string("\"TimeCreated\": \"10:00:00")}) {
        EXPECT_NE(json.find(expected), std::string::npos) << expected << " in\n" << json;
    }
    EXPECT_EQ(json.find("CopyrightNotice"), std::string::npos) << json;

    const std::string listing = RunAndCapture("exiv2 -pi " + Quoted(file));
    EXPECT_EQ(Exiv2Values(listing, "Iptc.Application2.City"), std::vector<std::string>{"Oslo"});
    EXPECT_EQ(Exiv2Values(listing, "Iptc.Application2.Headline"),
              std::vector<std::string>{Headline});
    EXPECT_EQ(Exiv2Values(listing, "Iptc.Application2.Keywords"),
              (std::vector<std::string>{"sea", "sky", "sea"}));
    EXPECT_EQ(Exiv2Values(listing, "Iptc.Application2.Byline"),
              (std::vector<std::string>{"Ann", "Bo"}));
    EXPECT_EQ(Exiv2Values(listing, "Iptc.Application2.BylineTitle"),
              (std::vector<std::string>{"Editor", "Photographer"}));
    EXPECT_TRUE(Exiv2Values(listing, "Iptc.Application2.Copyright").empty()) << listing;

    EXPECT_EQ(Warnings(file), warningsBefore);
    EXPECT_EQ(OtherMetadata(file), otherBefore);
    EXPECT_EQ(Pixels(file), pixelsBefore);
    if (isJPEG) {
        EXPECT_EQ(JPEGSegmentsOtherThanApp13(file), segmentsBefore);
    }

    // And the container reads its own file back.
    TIPTCData reloaded;
    ASSERT_TRUE(reloaded.LoadFromGraphic(file.string()));
    EXPECT_EQ(reloaded.GetPropertyText("Headline"), Headline);
    EXPECT_EQ(reloaded.GetPropertyStrings("Bylines"), (std::vector<std::string>{"Ann", "Bo"}));
    EXPECT_EQ(reloaded.GetPropertyText("DateTimeCreated"), "1800-01-01T10:00:00");
}

TEST_P(IPTCDataInterop, ValuesWrittenByExiftoolReadAsExiftoolReportsThem) {
    if (!ToolsInstalled()) {
        GTEST_SKIP() << "needs exiftool, exiv2 and ImageMagick";
    }
    struct TCase {
        const char* Name;
        const char* Options; // how exiftool is told to encode
        bool ExpectUTF8;
    };
    // Without a coded character set exiftool stores Latin-1; with it, UTF-8.
    for (const TCase& c :
         {TCase{"latin1", "", false}, TCase{"utf8", "-IPTC:CodedCharacterSet=UTF8", true}}) {
        const fs::path file = ScratchFolder("iptc-interop") /
                              (std::string("by-exiftool-") + c.Name + "." + GetParam());
        fs::remove(file);
        RunAndCapture("convert -size 16x16 xc:gray " + Quoted(file));
        RunAndCapture("exiftool -q -overwrite_original " + std::string(c.Options) +
                      " '-IPTC:City=Z\xC3\xBCrich' '-IPTC:Keywords=caf\xC3\xA9' -IPTC:Keywords=sea "
                      "'-IPTC:By-line=Ann' " +
                      Quoted(file));
        const std::string city = RunAndCapture("exiftool -s3 -IPTC:City " + Quoted(file));
        ASSERT_EQ(city, "Z\xC3\xBCrich\n") << c.Name;

        TIPTCData data;
        ASSERT_TRUE(data.LoadFromGraphic(file.string()));
        EXPECT_EQ(data.GetUTF8Encoded(), c.ExpectUTF8) << c.Name;
        EXPECT_EQ(data.GetPropertyText("City") + "\n", city) << c.Name;
        EXPECT_EQ(data.GetPropertyStrings("Keywords"),
                  (std::vector<std::string>{"caf\xC3\xA9", "sea"}))
            << c.Name;
        EXPECT_EQ(data.GetPropertyText("PSCreator"), "Ann") << c.Name;
    }
}

// A dataset over 32767 bytes, which exiftool writes with the extended length
// 80 04, and the datasets after it survive a set, and what the container writes
// for it reads in both tools.
TEST_P(IPTCDataInterop, LongDatasetsAndTheOnesAfterThemSurviveASet) {
    if (!ToolsInstalled()) {
        GTEST_SKIP() << "needs exiftool, exiv2 and ImageMagick";
    }
    const fs::path folder = FreshScratchFolder("iptc-interop-long-" + GetParam());
    const fs::path file = folder / ("long." + GetParam());
    const std::string caption(40000, 'c');
    RunAndCapture("convert -size 16x16 xc:gray " + Quoted(file));
    RunAndCapture("exiftool -q -m -overwrite_original -IPTC:Caption-Abstract=" + caption +
                  " -IPTC:Writer-Editor=Ed -IPTC:Keywords=k -IPTC:LanguageIdentifier=en " +
                  Quoted(file));
    const TToolView exiftoolBefore = ExiftoolView(folder);
    const TToolView exiv2Before = Exiv2View(folder);
    ASSERT_EQ(Starting(exiv2Before.at(file.filename()), "Iptc.Application2.Caption").size(), 1U);

    TIPTCData data;
    ASSERT_TRUE(data.LoadFromGraphic(file.string()));
    EXPECT_EQ(data.GetPropertyText("CaptionOrAbstract"), caption);
    EXPECT_EQ(data.GetPropertyStrings("WritersOrEditors"), std::vector<std::string>{"Ed"});
    EXPECT_EQ(data.GetPropertyText("LanguageIdentifier"), "en");
    data.SetPropertyText("City", "Oslo");
    data.SaveToGraphic(file.string());

    const auto exiftoolAfter = ExiftoolView(folder).at(file.filename());
    EXPECT_EQ(Without(exiftoolAfter, {"\"IPTC:City\""}), exiftoolBefore.at(file.filename()));
    EXPECT_EQ(Starting(exiftoolAfter, "\"IPTC:City\""),
              std::multiset<std::string>{"\"IPTC:City\": \"Oslo\""});
    const auto exiv2After = Exiv2View(folder).at(file.filename());
    EXPECT_EQ(Without(exiv2After, {"Iptc.Application2.City "}), exiv2Before.at(file.filename()));
    EXPECT_EQ(Starting(exiv2After, "Iptc.Application2.City "),
              std::multiset<std::string>{"Iptc.Application2.City String 4 Oslo"});
}

INSTANTIATE_TEST_SUITE_P(Formats, IPTCDataInterop, ::testing::Values("jpg", "psd", "tif"));

// Photoshop continues its resources in the next APP13 segment once one is full;
// exiftool does the same. A big thumbnail therefore crosses segment boundaries.
TEST(IPTCDataInteropJPEG, ResourcesOverSeveralSegmentsAndTheDigestSurviveASet) {
    if (!ToolsInstalled()) {
        GTEST_SKIP() << "needs exiftool, exiv2 and ImageMagick";
    }
    const fs::path folder = FreshScratchFolder("iptc-interop-segments");
    const fs::path thumbnail = ScratchFolder("iptc-interop-thumbnail") / "thumbnail.jpg";
    const fs::path file = folder / "segments.jpg";
    RunAndCapture("convert -size 220x220 plasma:fractal -quality 100 " + Quoted(thumbnail));
    ASSERT_GT(fs::file_size(thumbnail), 65533U);
    RunAndCapture("convert -size 48x32 gradient:orange-navy " + Quoted(file));
    // IPTCDigest=new: the digest of the IPTC as written, as Photoshop keeps it.
    RunAndCapture("exiftool -q -overwrite_original '-PhotoshopThumbnail<=" + thumbnail.string() +
                  "' -IPTC:Keywords=one -IPTC:City=Paris -Photoshop:IPTCDigest=new " +
                  Quoted(file));
    const TToolView before = ExiftoolView(folder);
    ASSERT_EQ(Starting(before.at(file.filename()), "\"Photoshop:PhotoshopThumbnail\"").size(), 1U);
    const std::string exiv2Before = RunAndCapture("exiv2 -pi " + Quoted(file));

    TIPTCData data;
    ASSERT_TRUE(data.LoadFromGraphic(file.string()));
    EXPECT_EQ(data.GetPropertyText("City"), "Paris");
    data.SetPropertyText("City", "Oslo");
    data.SaveToGraphic(file.string());

    const auto after = ExiftoolView(folder).at(file.filename());
    // Everything but the city and the digest as it was; no new warning, so the
    // digest is current.
    EXPECT_EQ(Without(after, {"\"IPTC:City\"", "\"Photoshop:IPTCDigest\""}),
              Without(before.at(file.filename()), {"\"IPTC:City\"", "\"Photoshop:IPTCDigest\""}));
    EXPECT_EQ(Starting(after, "\"IPTC:City\""),
              std::multiset<std::string>{"\"IPTC:City\": \"Oslo\""});
    EXPECT_EQ(RunAndCapture("exiftool -s3 -IPTCDigest -CurrentIPTCDigest " + Quoted(file)), [&] {
        const std::string digest = RunAndCapture("exiftool -s3 -CurrentIPTCDigest " + Quoted(file));
        return digest + digest;
    }());
    const std::string exiv2After = RunAndCapture("exiv2 -pi " + Quoted(file));
    EXPECT_EQ(Exiv2Values(exiv2After, "Iptc.Application2.City"), std::vector<std::string>{"Oslo"});
    EXPECT_EQ(Exiv2Values(exiv2After, "Iptc.Application2.Keywords"),
              Exiv2Values(exiv2Before, "Iptc.Application2.Keywords"));
}

// A file without the UTF-8 marker, given text Latin-1 cannot hold.
TEST(IPTCDataInteropJPEG, LegacyFileGivenCharactersItsCodePageLacksTurnsUTF8) {
    if (!ToolsInstalled()) {
        GTEST_SKIP() << "needs exiftool, exiv2 and ImageMagick";
    }
    const fs::path file = FreshScratchFolder("iptc-interop-legacy") / "legacy.jpg";
    RunAndCapture("convert -size 16x16 xc:gray " + Quoted(file));
    RunAndCapture("exiftool -q -overwrite_original '-IPTC:City=Z\xC3\xBCrich' " + Quoted(file));
    const std::string polish = "\xC5\x81\xC3\xB3"
                               "d\xC5\xBA";
    const std::string japanese = "\xE6\x9D\xB1\xE4\xBA\xAC";
    TIPTCData data;
    ASSERT_TRUE(data.LoadFromGraphic(file.string()));
    ASSERT_FALSE(data.GetUTF8Encoded());
    data.SetPropertyText("Headline", polish);
    data.SetPropertyStrings("Keywords", {japanese});
    data.SaveToGraphic(file.string());
    EXPECT_EQ(RunAndCapture("exiftool -s3 -IPTC:City -IPTC:Headline -IPTC:Keywords "
                            "-IPTC:CodedCharacterSet " +
                            Quoted(file)),
              "Z\xC3\xBCrich\n" + polish + "\n" + japanese + "\nUTF8\n");
    const std::string listing = RunAndCapture("exiv2 -pi " + Quoted(file));
    EXPECT_EQ(Exiv2Values(listing, "Iptc.Application2.Headline"), std::vector<std::string>{polish});
    EXPECT_EQ(Exiv2Values(listing, "Iptc.Application2.City"),
              std::vector<std::string>{"Z\xC3\xBCrich"});
}

// Real camera and Photoshop files: after a set, both tools read every other IPTC
// dataset and every Photoshop resource as before, and exiftool finds nothing
// new to warn about.
TEST(IPTCDataInteropCorpus, ASetKeepsEveryOtherDatasetAndResource) {
    const fs::path corpus(PICTAVO_CORPUS_DIR);
    if (!fs::is_directory(corpus)) {
        GTEST_SKIP() << "no corpus at " << corpus;
    }
    if (!ToolsInstalled()) {
        GTEST_SKIP() << "needs exiftool, exiv2 and ImageMagick";
    }
    const fs::path folder = FreshScratchFolder("iptc-interop-corpus");
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(corpus)) {
        const std::string extension = entry.path().extension().string();
        if (entry.is_regular_file() &&
            (extension == ".jpg" || extension == ".jpeg" || extension == ".tiff")) {
            fs::copy_file(entry.path(), folder / entry.path().filename());
            ++files;
        }
    }
    ASSERT_GT(files, 0);
    const TToolView exiftoolBefore = ExiftoolView(folder);
    const TToolView exiv2Before = Exiv2View(folder);

    for (const auto& entry : fs::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().filename().string());
        TIPTCData data;
        ASSERT_TRUE(data.LoadFromGraphic(entry.path().string()));
        data.SetPropertyText("City", "Oslo");
        EXPECT_NO_THROW(data.SaveToGraphic(entry.path().string()));
    }

    const TToolView exiftoolAfter = ExiftoolView(folder);
    const TToolView exiv2After = Exiv2View(folder);
    ASSERT_EQ(exiftoolAfter.size(), static_cast<std::size_t>(files));
    for (const auto& [name, before] : exiftoolBefore) {
        SCOPED_TRACE(name);
        const auto& after = exiftoolAfter.at(name);
        // What a set may change: the city, the marker of UTF-8 text in a file
        // that had no IPTC, and the digest of the IPTC. Warnings may only go.
        const auto kept = {
            std::string_view("\"IPTC:City\""), std::string_view("\"IPTC:CodedCharacterSet\""),
            std::string_view("\"Photoshop:IPTCDigest\""), std::string_view("\"ExifTool:Warning\"")};
        EXPECT_EQ(Without(after, kept), Without(before, kept));
        EXPECT_EQ(Starting(after, "\"IPTC:City\""),
                  std::multiset<std::string>{"\"IPTC:City\": \"Oslo\""});
        const auto warningsAfter = Starting(after, "\"ExifTool:Warning\"");
        const auto warningsBefore = Starting(before, "\"ExifTool:Warning\"");
        EXPECT_TRUE(std::includes(warningsBefore.begin(), warningsBefore.end(),
                                  warningsAfter.begin(), warningsAfter.end()))
            << ::testing::PrintToString(warningsAfter);

        const auto& exiv2Kept = exiv2After.at(name);
        EXPECT_EQ(Without(exiv2Kept, {"Iptc.Application2.City ", "Iptc.Envelope.CharacterSet "}),
                  Without(exiv2Before.at(name),
                          {"Iptc.Application2.City ", "Iptc.Envelope.CharacterSet "}));
        EXPECT_EQ(Starting(exiv2Kept, "Iptc.Application2.City "),
                  std::multiset<std::string>{"Iptc.Application2.City String 4 Oslo"});
    }
}
