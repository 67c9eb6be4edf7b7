// The IPTC container against independent tools: what it writes into JPEG, PSD
// and TIFF files must read back the same in exiftool and exiv2, validate as
// before and decode to the same pixels; what exiftool writes must read as
// exiftool reports it.
#include "kestrix/BaseUtils.h"
#include "kestrix/IPTC.h"
#include "kestrix/TiffUtils.h"
#include "support/Interop.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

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

// Two warnings come from choices the TIFF writer makes on purpose and are left
// out: tag 33723 is written as UNDEFINED (exiftool expects Photoshop's LONG),
// and the rewriter lays data out without word alignment.
bool IsKnownTiffWarning(const std::string& line) {
    return line.find("Non-standard format (undef) for IFD0 0x83bb") != std::string::npos ||
           line.find("[minor] Odd offset for IFD0 tag") != std::string::npos;
}

std::string Warnings(const fs::path& file) {
    std::string result;
    for (const std::string& line :
         Lines(RunAndCapture("exiftool -validate -warning -a " + Quoted(file)))) {
        if (line.rfind("Warning", 0) == 0 && !IsKnownTiffWarning(line)) {
            result += line + "\n";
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
    data.SaveToGraphic(file.string());

    const std::string json = RunAndCapture("exiftool -j -IPTC:all " + Quoted(file));
    for (const std::string& expected :
         {std::string("\"City\": \"Oslo\""), "\"Headline\": \"" + Headline + "\"",
          std::string("\"Keywords\": [\"sea\",\"sky\",\"sea\"]"),
          std::string("\"By-line\": [\"Ann\",\"Bo\"]"),
          std::string("\"By-lineTitle\": [\"Editor\",\"Photographer\"]"),
          std::string("\"CodedCharacterSet\": \"UTF8\"")}) {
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

INSTANTIATE_TEST_SUITE_P(Formats, IPTCDataInterop, ::testing::Values("jpg", "psd", "tif"));
