// TIFFs written by ImageMagick and libtiff parse into the directories and tags
// that tiffdump lists. Runs when convert, tiffcp and tiffdump are installed.
#include "kestrix/BaseUtils.h"
#include "kestrix/TiffUtils.h"
#include "support/Interop.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

using namespace Kestrix::Exif;
using namespace InteropSupport;
namespace fs = std::filesystem;

namespace {

// One tag line of tiffdump output: tag ID, numeric type, count and, for integer types, the listed
// values.
struct TDumpedTag {
    TTiffTagID ID = 0;
    std::uint16_t Type = 0;
    std::int64_t Count = 0;
    std::vector<std::uint64_t> Values; // integer types only
};

struct TDumpedDirectory {
    std::int64_t Offset = 0;
    std::vector<TDumpedTag> Tags;
};

// Runs tiffdump and writes its output beside the file with ".dump" appended. Each "Directory N:
// offset X" line starts a new entry that gathers the tag lines after it. A non-zero exit gives an
// empty list, which the caller treats as failure.
std::vector<TDumpedDirectory> Dump(const fs::path& file) {
    const fs::path out = file.string() + ".dump";
    if (std::system(("tiffdump -m 1000000 " + Quoted(file) + " > " + Quoted(out)).c_str()) != 0) {
        return {};
    }
    std::ifstream in(out);
    const std::regex directoryLine(R"(^Directory \d+: offset (\d+) )");
    // Captures the tag number in parentheses, the type number after the type name, the count, and
    // the text between the angle brackets. The line must end with '>'.
    const std::regex tagLine(R"(^.* \((\d+)\) \S+ \((\d+)\) (\d+)<(.*)>$)");
    std::vector<TDumpedDirectory> result;
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
        if (std::regex_search(line, m, directoryLine)) {
            result.push_back({std::stoll(m[1]), {}});
        } else if (!result.empty() && std::regex_match(line, m, tagLine)) {
            TDumpedTag tag{static_cast<TTiffTagID>(std::stoul(m[1])),
                           static_cast<std::uint16_t>(std::stoul(m[2])),
                           std::stoll(m[3]),
                           {}};
            // Values are kept only for BYTE, SHORT and LONG. Other types leave Values empty, so
            // the value comparison is skipped for them.
            if (tag.Type == 1 || tag.Type == 3 || tag.Type == 4) {
                std::istringstream values(m[4].str());
                std::uint64_t value = 0;
                while (values >> value) {
                    tag.Values.push_back(value);
                }
            }
            result.back().Tags.push_back(tag);
        }
    }
    return result;
}

// Splits a tag's parsed data into elements of the type's size and widens each to 64 bits. Data is
// read in host order because the parser has already converted it. A trailing partial element is
// dropped by the loop condition.
std::vector<std::uint64_t> IntegerValues(ITiffTag& tag) {
    const auto bytes = tag.GetData().GetBytes();
    const int size = TiffElementSize(tag.GetDataType());
    std::vector<std::uint64_t> values;
    for (std::size_t i = 0; i + static_cast<std::size_t>(size) <= bytes.size(); i += size) {
        // Only the 1, 2 and 4 byte integer types reach here, since other types never have listed
        // values.
        if (size == 1) {
            values.push_back(bytes[i]);
        } else if (size == 2) {
            std::uint16_t value = 0;
            std::memcpy(&value, bytes.data() + i, 2);
            values.push_back(value);
        } else {
            std::uint32_t value = 0;
            std::memcpy(&value, bytes.data() + i, 4);
            values.push_back(value);
        }
    }
    return values;
}

// Walks the parser's directory chain alongside the tiffdump listing and compares directory
// offsets, order, the last-directory flag, and each tag's ID, type, count and integer values.
void ExpectSameAsTiffdump(const fs::path& file) {
    SCOPED_TRACE(file.filename().string());
    const auto dumped = Dump(file);
    ASSERT_FALSE(dumped.empty()) << "tiffdump listed nothing";

    TFileStream stream(file.string(), TFileMode::fmOpenRead);
    auto parser = CreateTiffParser(stream);
    std::size_t index = 0;
    for (const auto& directory : *parser) {
        ASSERT_LT(index, dumped.size());
        const TDumpedDirectory& expected = dumped[index];
        // Files written by these tools must parse with no load errors.
        EXPECT_TRUE(directory->GetLoadErrors().Empty());
        EXPECT_EQ(directory->GetIndex(), static_cast<std::int32_t>(index));
        EXPECT_EQ(directory->GetOffset(), expected.Offset);
        // Only the final listed directory may report itself as the last one.
        EXPECT_EQ(directory->IsLastDirectory(), index + 1 == dumped.size());
        // This assertion keeps tagIndex inside expected.Tags in the loop below.
        ASSERT_EQ(directory->GetCount(), static_cast<std::int32_t>(expected.Tags.size()));
        std::size_t tagIndex = 0;
        for (const auto& tag : *directory) {
            const TDumpedTag& want = expected.Tags[tagIndex++];
            EXPECT_EQ(tag->GetID(), want.ID);
            EXPECT_EQ(static_cast<std::uint16_t>(tag->GetDataType()), want.Type);
            EXPECT_EQ(tag->GetElementCount(), want.Count);
            if (!want.Values.empty()) {
                EXPECT_EQ(IntegerValues(*tag), want.Values) << "tag " << want.ID;
            }
            // Every listed ID must also be reachable through lookup, not just through iteration.
            EXPECT_TRUE(directory->FindTag(want.ID)) << "tag " << want.ID;
        }
        ++index;
    }
    // The parser must not stop before tiffdump's last directory.
    EXPECT_EQ(index, dumped.size());
}

} // namespace

TEST(TiffInterop, ImageMagickAndLibtiffFilesMatchTiffdump) {
    // The test is skipped when any of the three tools is missing.
    for (const char* tool : {"convert", "tiffcp", "tiffdump"}) {
        if (!ToolInstalled(tool)) {
            GTEST_SKIP() << tool << " is not installed";
        }
    }
    const fs::path folder = ScratchFolder("tiff_interop");
    // Builds paths inside the scratch folder. The first file is a 40x30 LZW image with 4 rows per
    // strip, so it has several strips.
    const auto at = [&](const char* name) { return folder / name; };
    // Small images keep the test fast; the strip and tile sizes make several of each.
    ASSERT_TRUE(RunTool("convert -size 40x30 gradient:red-blue -compress lzw "
                        "-define tiff:rows-per-strip=4 " +
                        Quoted(at("strips.tif"))));
    // -B writes a big-endian copy.
    ASSERT_TRUE(
        RunTool("tiffcp -B " + Quoted(at("strips.tif")) + " " + Quoted(at("strips_be.tif"))));
    // A little-endian copy laid out as 16x16 tiles.
    ASSERT_TRUE(RunTool("tiffcp -L -t -w 16 -l 16 " + Quoted(at("strips.tif")) + " " +
                        Quoted(at("tiles.tif"))));
    // A big-endian tiled copy with zip compression.
    ASSERT_TRUE(RunTool("tiffcp -B -t -w 16 -l 16 -c zip " + Quoted(at("strips.tif")) + " " +
                        Quoted(at("tiles_be.tif"))));
    // Three images in one file give a chain of three directories.
    ASSERT_TRUE(RunTool("convert -size 9x7 xc:red xc:lime -size 5x5 xc:blue -compress none " +
                        Quoted(at("pages.tif"))));
    ASSERT_TRUE(RunTool("tiffcp -B " + Quoted(at("pages.tif")) + " " + Quoted(at("pages_be.tif"))));
    for (const char* name : {"strips.tif", "strips_be.tif", "tiles.tif", "tiles_be.tif",
                             "pages.tif", "pages_be.tif"}) {
        ExpectSameAsTiffdump(at(name));
    }
}

// Writing ExposureTime and a GPS latitude makes IFD0 carry both an Exif and a GPS pointer.
TEST(TiffInterop, ExifSubDirectoryOfARealFileIsFollowed) {
    for (const char* tool : {"convert", "exiftool"}) {
        if (!ToolInstalled(tool)) {
            GTEST_SKIP() << tool << " is not installed";
        }
    }
    const fs::path file = ScratchFolder("tiff_interop") / "exif.tif";
    ASSERT_TRUE(RunTool("convert -size 4x4 xc:gray -compress none " + Quoted(file)));
    ASSERT_TRUE(RunTool("exiftool -q -overwrite_original -ExposureTime=1/50 -GPSLatitude=1.5 " +
                        Quoted(file)));
    TFileStream stream(file.string(), TFileMode::fmOpenRead);
    auto parser = CreateTiffParser(stream);
    auto ifd0 = *parser->begin();
    // Follows the Exif pointer found in the first directory.
    auto exif = parser->ParseSubDirectory(*ifd0->FindTag(TagIDs::ttExifOffset));
    ASSERT_TRUE(exif);
    // 0x829A is the Exif ExposureTime tag, a RATIONAL.
    auto exposure = exif->FindTag(0x829A);
    ASSERT_TRUE(exposure);
    TTiffLongWordFraction value;
    // The parsed data is already in host order, so it can be copied straight into the fraction.
    std::memcpy(&value, exposure->GetData().GetMemory(), sizeof(value));
    EXPECT_EQ(value, TTiffLongWordFraction(1, 50));
    // The GPS pointer must lead to a directory as well.
    EXPECT_TRUE(parser->ParseSubDirectory(*ifd0->FindTag(TagIDs::ttGPSOffset)));
}
