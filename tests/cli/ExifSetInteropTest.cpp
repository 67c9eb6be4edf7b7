// `pictavo-cli set` of EXIF and IPTC fields together, against exiftool: on the
// JPEG, PSD and TIFF samples, exiftool reads every value written, the XMP
// properties that mirror them follow, and nothing else changes: every other
// tag, the pixels, and what `exiftool -validate` has to say. The EXIF fields
// beyond text (enumerations by member name, the XP tags in UTF-16, the GPS
// references and date stamp) read back in exiftool as the values they name.
#include "CliTestSupport.h"

#include <nlohmann/json.hpp>
#include <set>

using namespace Pictavo::Cli::Testing;
using namespace InteropSupport;
using nlohmann::json;

namespace {

json ToolValues(const fs::path& file) {
    const json list = json::parse(RunAndCapture(
        "exiftool -j -a -G1 -n -charset exif=cp1252 " + Quoted(file), StdErr::Discard));
    return list.at(0);
}

// Values that tell of the file rather than its metadata, or that every
// rewrite changes (digests, the TIFF image data's new place).
bool IsFileDetail(const std::string& key) {
    static const std::set<std::string> details = {
        "SourceFile",       "File:CurrentIPTCDigest", "Photoshop:IPTCDigest", "IFD0:StripOffsets",
        "IFD0:TileOffsets", "IFD1:ThumbnailOffset",   "XMP-x:XMPToolkit"};
    return key.starts_with("System:") || key.starts_with("ExifTool:") || details.contains(key);
}

// A value as `exiftool -n` shows it: text, or a number's JSON text.
std::string Shown(const json& value) {
    return value.is_string() ? value.get<std::string>() : value.dump();
}

std::string ValidationWarnings(const fs::path& file) {
    return RunAndCapture("exiftool -validate -warning -a -G1 -s " + Quoted(file), StdErr::Discard);
}

} // namespace

TEST(ExifSetInterop, SetWritesExifAndIptcAndChangesNothingElse) {
    if (!ToolInstalled("exiftool") || !ToolInstalled("identify")) {
        GTEST_SKIP() << "needs exiftool and ImageMagick";
    }
    const fs::path folder = FreshScratchFolder("cli-ExifSetInterop");
    for (const char* extension : {"jpg", "psd", "tif"}) {
        SCOPED_TRACE(extension);
        const fs::path file = folder / (std::string("photo.") + extension);
        fs::copy_file(fs::path(PICTAVO_SAMPLES_DIR) / (std::string("sample.") + extension), file,
                      fs::copy_options::overwrite_existing);
        // XMP properties that mirror the fields; LastKeywordXMP stays absent.
        ASSERT_TRUE(RunTool("exiftool -overwrite_original -XMP-dc:Rights=Old -XMP-dc:Creator=Old "
                            "-XMP-dc:Subject=old -XMP-tiff:Artist=Old -XMP-dc:Title=Kept " +
                            Quoted(file)));
        const json before = ToolValues(file);
        const std::string warningsBefore = ValidationWarnings(file);
        const std::string pixels = RunAndCapture("identify -format '%#' " + Quoted(file));

        const TRunResult result =
            RunCli({"set", file.string(), "Copyright=(C) 2026 Jane", "Author=Doe, Jane",
                    "Keywords=sea;pier", "IPTCCity=Paris", "SDAKeywords=sea", "SDAKeywords=pier"});
        ASSERT_EQ(result.Status, 0) << result.Err;

        const json after = ToolValues(file);
        const json expected = {
            {"IFD0:Copyright", "(C) 2026 Jane"}, {"IFD0:Artist", "Doe, Jane"},
            {"IFD0:XPKeywords", "sea;pier"},     {"IPTC:City", "Paris"},
            {"IPTC:Keywords", {"sea", "pier"}},  {"XMP-dc:Rights", "(C) 2026 Jane"},
            {"XMP-dc:Creator", "Doe, Jane"},     {"XMP-tiff:Artist", "Doe, Jane"},
            {"XMP-dc:Subject", {"sea", "pier"}},
        };
        for (const auto& [key, value] : expected.items()) {
            EXPECT_EQ(after.value(key, json()), value) << key;
        }
        // An Artist alone is rewritten; no XPAuthor is made beside it.
        EXPECT_FALSE(after.contains("IFD0:XPAuthor"));
        for (const auto& [key, value] : before.items()) {
            if (!expected.contains(key) && !IsFileDetail(key)) {
                EXPECT_EQ(after.value(key, json()), value) << key;
            }
        }
        for (const auto& [key, value] : after.items()) {
            EXPECT_TRUE(before.contains(key) || expected.contains(key) || IsFileDetail(key))
                << "new: " << key;
        }
        EXPECT_EQ(ValidationWarnings(file), warningsBefore);
        EXPECT_EQ(RunAndCapture("identify -format '%#' " + Quoted(file)), pixels);
    }
}

TEST(ExifSetInterop, TypedFieldsReadBackInExiftoolAsTheValuesTheyName) {
    if (!ToolInstalled("exiftool")) {
        GTEST_SKIP() << "needs exiftool";
    }
    // The argument of `set`, then the tag exiftool reads and what it shows.
    const struct {
        const char* Argument;
        const char* Key;
        const char* Shown;
    } fields[] = {
        {"Orientation=toRightTop", "IFD0:Orientation", "6"},
        {"UserRating=urFourStars", "IFD0:Rating", "4"},
        {"FileSource=fsDigitalCamera", "ExifIFD:FileSource", "3"},
        {"SceneType=esDirectlyPhotographed", "ExifIFD:SceneType", "1"},
        {"GPSStatus=stMeasurementVoid", "GPS:GPSStatus", "V"},
        {"GPSMeasureMode=mm3D", "GPS:GPSMeasureMode", "3"},
        {"GPSSpeedRef=srKnots", "GPS:GPSSpeedRef", "N"},
        {"GPSTrackRef=drMagneticNorth", "GPS:GPSTrackRef", "M"},
        {"GPSDestDistanceRef=dsMiles", "GPS:GPSDestDistanceRef", "M"},
        {"GPSDateStamp=2014:03:05", "GPS:GPSDateStamp", "2014:03:05"},
        {"GPSMapDatum=WGS-84", "GPS:GPSMapDatum", "WGS-84"},
        {"SubsecTimeOriginal=042", "ExifIFD:SubSecTimeOriginal", "042"},
        {"LensModel=EF 50mm f/1.8", "ExifIFD:LensModel", "EF 50mm f/1.8"},
        {"Title=Pier at dusk", "IFD0:XPTitle", "Pier at dusk"},
        {"Comments=Gr\xC3\xBC\xC3\x9F"
         "e",
         "IFD0:XPComment",
         "Gr\xC3\xBC\xC3\x9F"
         "e"},
    };
    const fs::path folder = FreshScratchFolder("cli-ExifSetInterop-typed");
    for (const char* extension : {"jpg", "psd", "tif"}) {
        SCOPED_TRACE(extension);
        const fs::path file = folder / (std::string("photo.") + extension);
        fs::copy_file(fs::path(PICTAVO_SAMPLES_DIR) / (std::string("sample.") + extension), file,
                      fs::copy_options::overwrite_existing);
        // exiftool warns of some values whoever writes them (Rating is no
        // standard EXIF tag): those it gives when it writes them itself into
        // a copy of the sample may show, nothing else.
        const fs::path twin = folder / (std::string("exiftool.") + extension);
        fs::copy_file(file, twin, fs::copy_options::overwrite_existing);
        std::string command = "exiftool -q -n -overwrite_original";
        for (const auto& field : fields) {
            command += std::string(" '-") + field.Key + "=" + field.Shown + "'";
        }
        ASSERT_TRUE(RunTool(command + " " + Quoted(twin))) << command;
        std::set<std::string> allowed = ExiftoolWarnings(file);
        allowed.merge(ExiftoolWarnings(twin));
        std::vector<std::string> args = {"set", file.string()};
        for (const auto& field : fields) {
            args.emplace_back(field.Argument);
        }
        const TRunResult result = RunCli(args);
        ASSERT_EQ(result.Status, 0) << result.Err;

        const json after = ToolValues(file);
        for (const auto& field : fields) {
            ASSERT_TRUE(after.contains(field.Key)) << field.Key;
            EXPECT_EQ(Shown(after.at(field.Key)), field.Shown) << field.Key;
        }
        for (const std::string& warning : ExiftoolWarnings(file)) {
            EXPECT_TRUE(allowed.contains(warning)) << warning;
        }
    }
}
