// The EXIF container's text properties against exiftool: files exiftool wrote
// and the corpus of real camera files read as exiftool reads them (ASCII tags
// in Windows-1252); and the XMP properties that mirror them follow the write
// policy when the container saves into a file.
#include "ExiftoolListing.h"
#include "kestrix/exif/ExifData.h"
#include "kestrix/platform/DateTime.h"
#include "kestrix/platform/JPEGImage.h"
#include "kestrix/platform/Streams.h"
#include "support/Interop.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <utility>
#include <vector>

using namespace Kestrix::Exif;
using namespace Kestrix::Exif::Testing;
using namespace InteropSupport;
namespace fs = std::filesystem;

namespace {

// Property, then the exiftool tags it reads (the first one with a value).
struct TToolNames {
    const char* Property;
    std::vector<const char*> Tags;
};

const TToolNames FieldNames[] = {
    {"CameraMake", {"IFD0:Make"}},
    {"CameraModel", {"IFD0:Model"}},
    {"Copyright", {"IFD0:Copyright"}},
    {"ImageDescription", {"IFD0:ImageDescription"}},
    {"Software", {"IFD0:Software"}},
    {"Author", {"IFD0:XPAuthor", "IFD0:Artist"}},
    {"Comments", {"IFD0:XPComment", "ExifIFD:UserComment"}},
    {"Keywords", {"IFD0:XPKeywords"}},
    {"Subject", {"IFD0:XPSubject"}},
    {"Title", {"IFD0:XPTitle"}},
    {"BodySerialNumber", {"ExifIFD:SerialNumber"}},
    {"CameraOwnerName", {"ExifIFD:OwnerName"}},
    {"ImageUniqueID", {"ExifIFD:ImageUniqueID"}},
    {"LensMake", {"ExifIFD:LensMake"}},
    {"LensModel", {"ExifIFD:LensModel"}},
    {"LensSerialNumber", {"ExifIFD:LensSerialNumber"}},
    {"RelatedSoundFile", {"ExifIFD:RelatedSoundFile"}},
    {"SpectralSensitivity", {"ExifIFD:SpectralSensitivity"}},
    {"SubsecTime", {"ExifIFD:SubSecTime"}},
    {"SubsecTimeOriginal", {"ExifIFD:SubSecTimeOriginal"}},
    {"SubsecTimeDigitized", {"ExifIFD:SubSecTimeDigitized"}},
    {"InteropTypeName", {"InteropIFD:InteropIndex"}},
    {"GPSSatellites", {"GPS:GPSSatellites"}},
    {"GPSMapDatum", {"GPS:GPSMapDatum"}},
    {"GPSDateStamp", {"GPS:GPSDateStamp"}},
};

std::map<std::string, std::string> ToolValues(const fs::path& file) {
    std::map<std::string, std::string> values;
    const std::string json = RunAndCapture(
        "exiftool -j -n -a -G1 -D -charset exif=cp1252 " + Quoted(file), StdErr::Discard);
    for (const TToolValue& value : TToolJsonReader(json).Read()) {
        values.emplace(value.Group + ":" + value.Name, value.Value);
    }
    return values;
}

// The number of properties that hold a value; each is what exiftool reads.
int ExpectAsExiftoolReads(TExifData& data, const fs::path& file) {
    const std::map<std::string, std::string> theirs = ToolValues(file);
    int compared = 0;
    for (const TToolNames& names : FieldNames) {
        SCOPED_TRACE(names.Property);
        std::string expected;
        for (const char* tag : names.Tags) {
            if (const auto found = theirs.find(tag);
                found != theirs.end() && !found->second.empty()) {
                expected = found->second;
                break;
            }
        }
        // exiftool keeps the blanks that pad some fixed-size fields, and
        // drops those of others (Make, Model, Copyright); ours never show.
        while (!expected.empty() && expected.back() == ' ') {
            expected.pop_back();
        }
        const std::string ours = data.GetPropertyText(names.Property);
        EXPECT_EQ(ours, expected);
        compared += ours.empty() ? 0 : 1;
    }
    return compared;
}

void WriteGrayJPEG(const fs::path& file) {
    TFileStream(file.string(), TFileMode::fmCreate)
        .WriteBuffer(EncodeJPEG({8, 8, std::vector<std::uint8_t>(8 * 8 * 3, 0x80)}, 90));
}

// exiftool -j -G1 -D -xmp:all, keyed "Group:Name"; lists as their JSON text. The
// toolkit name says who wrote the packet, which is no value of the image.
std::map<std::string, std::string> ToolXMP(const fs::path& file) {
    std::map<std::string, std::string> values;
    const std::string json =
        RunAndCapture("exiftool -j -G1 -D -xmp:all " + Quoted(file), StdErr::Discard);
    for (const TToolValue& value : TToolJsonReader(json).Read()) {
        if (!value.Group.empty() && value.Name != "XMPToolkit") {
            values.emplace(value.Group + ":" + value.Name, value.Value);
        }
    }
    return values;
}

} // namespace

TEST(ExifPropertiesInterop, FileExiftoolWroteReadsAsExiftoolReadsIt) {
    if (!ToolInstalled("exiftool")) {
        GTEST_SKIP() << "needs exiftool";
    }
    const fs::path folder = FreshScratchFolder("ExifPropertiesInterop");
    const fs::path file = folder / "written.jpg";
    WriteGrayJPEG(file);
    // Non-ASCII text: Windows-1252 in ASCII tags, UTF-16 in XP tags and the comment.
    ASSERT_TRUE(
        RunTool("exiftool -overwrite_original -charset exif=cp1252 -Make=Kestrel -Model='K 1' "
                "'-Copyright=\xC2\xA9 Studio' -ImageDescription='Pier at dusk' -Software=Tool "
                "-Artist='Doe, Jane' '-XPAuthor=Se\xC3\xB1or' '-XPComment=Gr\xC3\xBC\xC3\x9F"
                "e' "
                "'-XPKeywords=a;b c' -XPSubject=Sea -XPTitle=Pier -SerialNumber=0042 -OwnerName=Jo "
                "-ImageUniqueID=00112233445566778899aabbccddeeff -LensMake=Lx -LensModel='Lx 50' "
                "-LensSerialNumber=9 -RelatedSoundFile=SND00001.WAV -SpectralSensitivity=ASTM "
                "-SubSecTime=05 -SubSecTimeOriginal=123 -SubSecTimeDigitized=9 -InteropIndex=R98 "
                "-GPSSatellites=7 -GPSMapDatum=WGS-84 -GPSDateStamp=2014:03:05 " +
                Quoted(file)));
    TExifData data;
    ASSERT_TRUE(data.LoadFromGraphic(file.string()));
    EXPECT_EQ(ExpectAsExiftoolReads(data, file), 25);
    EXPECT_EQ(data.GetCopyright(), "\xC2\xA9 Studio");
    EXPECT_EQ(data.GetAuthor(), "Se\xC3\xB1or");

    // A UserComment alone, as exiftool writes it.
    ASSERT_TRUE(RunTool("exiftool -overwrite_original -XPComment= '-UserComment=Gr\xC3\xBC\xC3\x9F"
                        "e' " +
                        Quoted(file)));
    ASSERT_TRUE(data.LoadFromGraphic(file.string()));
    EXPECT_EQ(data.GetComments(), "Gr\xC3\xBC\xC3\x9F"
                                  "e");
}

TEST(ExifPropertiesInterop, XMPMirrorsFollowTheWritePolicy) {
    if (!ToolInstalled("exiftool")) {
        GTEST_SKIP() << "needs exiftool";
    }
    const fs::path folder = FreshScratchFolder("ExifPropertiesInterop-policy");
    // The XMP properties the four text properties written below mirror into,
    // with the values exiftool then reads.
    const std::pair<const char*, const char*> mirrors[] = {
        {"XMP-dc:Rights", "(C) 2026 Jane"},
        {"XMP-dc:Creator", "Doe, Jane"},
        {"XMP-tiff:Artist", "Doe, Jane"},
        {"XMP-dc:Description", "Pier at dusk"},
        {"XMP-dc:Subject", R"(["sea","pier"])"},
        {"XMP-microsoft:LastKeywordXMP", R"(["sea","pier"])"},
    };
    // Packets that hold all of the mirrors, some, or none; each holds a title
    // and a rating that no write touches.
    const std::pair<const char*, const char*> packets[] = {
        {"all mirrors",
         "-XMP-dc:Rights=Old -XMP-dc:Creator=Old -XMP-tiff:Artist=Old -XMP-dc:Description=Old"
         " -XMP-dc:Subject=old -XMP-microsoft:LastKeywordXMP=old"},
        {"some mirrors", "-XMP-dc:Rights=Old -XMP-tiff:Artist=Old -XMP-dc:Subject=old"},
        {"no mirror", ""},
    };
    const TXMPWritePolicy policies[] = {TXMPWritePolicy::xwAlwaysUpdate,
                                        TXMPWritePolicy::xwUpdateIfExists,
                                        TXMPWritePolicy::xwRemove};
    int index = 0;
    for (const auto& [packetName, packetArgs] : packets) {
        for (const TXMPWritePolicy policy : policies) {
            SCOPED_TRACE(Format("%s, policy %d", packetName, static_cast<int>(policy)));
            const fs::path file = folder / (std::to_string(++index) + ".jpg");
            WriteGrayJPEG(file);
            ASSERT_TRUE(
                RunTool("exiftool -overwrite_original -XMP-dc:Title=Kept -XMP-xmp:Rating=3 " +
                        std::string(packetArgs) + " " + Quoted(file)));
            std::map<std::string, std::string> expected = ToolXMP(file);
            for (const auto& [key, value] : mirrors) {
                if (policy == TXMPWritePolicy::xwRemove) {
                    expected.erase(key);
                } else if (policy == TXMPWritePolicy::xwAlwaysUpdate || expected.contains(key)) {
                    expected[key] = value;
                }
            }
            {
                TExifData data;
                ASSERT_TRUE(data.LoadFromGraphic(file.string()));
                data.SetXMPWritePolicy(policy);
                data.SetCopyright("(C) 2026 Jane");
                data.SetAuthor("Doe, Jane");
                data.SetImageDescription("Pier at dusk");
                data.SetKeywords("sea;pier");
                data.SaveToGraphic(file.string());
            }
            EXPECT_EQ(ToolXMP(file), expected);
        }
    }
}

TEST(ExifPropertiesInterop, CorpusFieldsReadAsExiftoolReadsThem) {
    const std::vector<TCorpusFile> corpus = CorpusImageFiles();
    if (corpus.empty() || !ToolInstalled("exiftool")) {
        GTEST_SKIP() << "needs the corpus and exiftool";
    }
    int files = 0;
    int compared = 0;
    for (const TCorpusFile& file : corpus) {
        SCOPED_TRACE(file.Name);
        TExifData data;
        try {
            if (!data.LoadFromGraphic(file.Path.string())) {
                continue;
            }
        } catch (const Exception&) {
            continue; // damaged on purpose; the container's own tests cover it
        }
        ++files;
        compared += ExpectAsExiftoolReads(data, file.Path);
    }
    EXPECT_GT(files, 80);
    EXPECT_GT(compared, 200);
}

// Dates, fractions and coded numbers have no text form by name; written here
// and saved, exiftool reads the values that were set.
TEST(ExifPropertiesInterop, TypedValuesWrittenHereReadBackInExiftoolAsWritten) {
    if (!ToolInstalled("exiftool")) {
        GTEST_SKIP() << "needs exiftool";
    }
    const fs::path file = FreshScratchFolder("ExifTypedPropertiesInterop") / "typed.jpg";
    WriteGrayJPEG(file);
    {
        TExifData data;
        ASSERT_TRUE(data.LoadFromGraphic(file.string()));
        data.SetDateTimeOriginal(EncodeDateTime(2021, 6, 7, 8, 9, 10, 0));
        data.SetExposureTime({1, 250});
        data.SetFNumber({28, 10});
        data.SetFocalLength({50, 1});
        data.SetExposureBiasValue({-1, 3});
        data.SetExposureProgram(3);
        data.SetMeteringMode(5);
        data.SetGPSAltitude({1234, 10});
        data.SetGPSAltitudeRef(1);
        data.SaveToGraphic(file.string());
    }
    const std::map<std::string, std::string> theirs = ToolValues(file);
    const auto value = [&](const std::string& tag) {
        const auto found = theirs.find(tag);
        return found == theirs.end() ? std::string("(none)") : found->second;
    };
    EXPECT_EQ(value("ExifIFD:DateTimeOriginal"), "2021:06:07 08:09:10");
    const std::pair<const char*, double> numbers[] = {
        {"ExifIFD:ExposureTime", 0.004}, {"ExifIFD:FNumber", 2.8},
        {"ExifIFD:FocalLength", 50},     {"ExifIFD:ExposureCompensation", -1.0 / 3},
        {"ExifIFD:ExposureProgram", 3},  {"ExifIFD:MeteringMode", 5},
        {"GPS:GPSAltitude", 123.4},      {"GPS:GPSAltitudeRef", 1},
    };
    for (const auto& [tag, expected] : numbers) {
        SCOPED_TRACE(tag);
        const std::string text = value(tag);
        ASSERT_NE(text, "(none)");
        EXPECT_NEAR(std::stod(text), expected, 1e-9);
    }
}
