// The EXIF container against exiftool: every tag of IFD0, the Exif, GPS and
// Interoperability directories and IFD1 loads with the type, count and bytes
// exiftool lists (-v3) and the value it reports (-j -n -a -G1 -D), on files
// that exiftool, exiv2 and ImageMagick write (JPEG, PSD, TIFF, both byte
// orders) and on the corpus of real camera files.
#include "ExifInteropRecipes.h"
#include "ExiftoolListing.h"
#include "kestrix/exif/ExifData.h"
#include "kestrix/platform/Text.h"
#include "support/Interop.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>

using namespace Kestrix::Exif;
using namespace Kestrix::Exif::Testing;
using namespace InteropSupport;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

struct TSectionName {
    TExifSectionKind Kind;
    const char* ToolName;
};
const TSectionName Sections[] = {
    {TExifSectionKind::esGeneral, "IFD0"},       {TExifSectionKind::esDetails, "ExifIFD"},
    {TExifSectionKind::esInterop, "InteropIFD"}, {TExifSectionKind::esGPS, "GPS"},
    {TExifSectionKind::esThumbnail, "IFD1"},
};

// The data as the file stores it.
Bytes FileOrder(const TExifTag& tag, TEndianness order) {
    Bytes bytes(tag.GetBytes().begin(), tag.GetBytes().end());
    const bool swap =
        (order == TEndianness::BigEndian) != (std::endian::native == std::endian::big);
    const auto unit = static_cast<std::size_t>(TiffByteOrderUnit(tag.GetDataType()));
    if (swap && unit > 1) {
        for (std::size_t at = 0; at + unit <= bytes.size(); at += unit) {
            std::reverse(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                         bytes.begin() + static_cast<std::ptrdiff_t>(at + unit));
        }
    }
    return bytes;
}

// The IFD0 tags of a TIFF image file that belong to the EXIF model.
bool IsMetadataTagOfTiffFile(const TToolEntry& entry) {
    static const std::set<int> anyType = {0x010E, 0x010F, 0x0110, 0x0112, 0x011A, 0x011B, 0x0128,
                                          0x0131, 0x0132, 0x013B, 0x013E, 0x013F, 0x0211, 0x0213,
                                          0x0214, 0x8298, 0x83BB, 0x8769, 0x8825, 0xC4A5};
    const bool byteOnly =
        entry.ID == 0x4746 || entry.ID == 0xEA1C || (entry.ID >= 0x9C9B && entry.ID <= 0x9C9F);
    return anyType.contains(entry.ID) || (byteOnly && entry.Format == "int8u");
}

// Type, count and bytes of every entry, in ID order.
void ExpectSameEntries(const TExifSection& section, std::vector<TToolEntry> theirs,
                       TEndianness order) {
    std::vector<const TExifTag*> ours;
    for (const TExifTag& tag : section) {
        ours.push_back(&tag);
    }
    std::stable_sort(theirs.begin(), theirs.end(),
                     [](const auto& a, const auto& b) { return a.ID < b.ID; });
    ASSERT_EQ(ours.size(), theirs.size());
    for (std::size_t i = 0; i < ours.size(); ++i) {
        SCOPED_TRACE(Format("tag 0x%04X", theirs[i].ID));
        EXPECT_EQ(ours[i]->GetID(), theirs[i].ID);
        if (!ours[i]->GetWellFormed()) {
            continue;
        }
        EXPECT_EQ(static_cast<int>(ours[i]->GetDataType()), ToolFormatCode(theirs[i].Format));
        EXPECT_EQ(static_cast<std::uint32_t>(ours[i]->GetElementCount()), theirs[i].Count);
        const Bytes bytes = FileOrder(*ours[i], order);
        const std::size_t shown = std::min(bytes.size(), theirs[i].Shown.size());
        EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(shown)),
                  theirs[i].Shown);
    }
}

// Tags whose value exiftool converts even with -n (APEX values, GPS
// coordinates and times, offsets made absolute) or shows in a form of its own
// (version bytes, text with a character-code header): their bytes are
// compared above, their values not.
const std::set<int> ConvertedTags = {
    0x0201, 0x0111, 0x9201, 0x9202, 0x9205, 0x9286, 0x9000, 0xA000, 0x9101, 0xA300, 0xA301, 0xA302,
    0x0002, 0x0004, 0x0007, 0x0014, 0x0016, 0x001B, 0x001C, 0x9C9B, 0x9C9C, 0x9C9D, 0x9C9E, 0x9C9F};

std::string ElementsText(const TExifTag& tag) {
    std::string text;
    for (std::int32_t i = 0; i < tag.GetElementCount(); ++i) {
        text += (i == 0 ? "" : " ") + tag.GetElementAsString(i);
    }
    return text;
}

std::string TrimEnd(std::string text) {
    text.erase(text.find_last_not_of(std::string_view(" \0", 2)) + 1);
    return text;
}

void ExpectSameValue(const TExifTag& tag, const TToolValue& value) {
    SCOPED_TRACE(Format("%s:%s (0x%04X) = %s", value.Group.c_str(), value.Name.c_str(), value.ID,
                        value.Value.c_str()));
    if (!tag.GetWellFormed() || ConvertedTags.contains(value.ID)) {
        return;
    }
    switch (tag.GetDataType()) {
    case TTiffDataType::tdAscii: {
        // exiftool ends the text at the first NUL.
        const auto bytes = tag.GetBytes();
        const std::string text(bytes.begin(), std::find(bytes.begin(), bytes.end(), 0));
        EXPECT_EQ(TrimEnd(text), TrimEnd(value.Value));
        break;
    }
    case TTiffDataType::tdByte:
    case TTiffDataType::tdShort:
    case TTiffDataType::tdLong:
    case TTiffDataType::tdSByte:
    case TTiffDataType::tdSShort:
    case TTiffDataType::tdSLong:
        EXPECT_EQ(ElementsText(tag), value.Value);
        break;
    case TTiffDataType::tdRational:
    case TTiffDataType::tdSRational: {
        if (tag.GetElementCount() != 1 || !value.IsNumber) {
            break; // lists, and 0/0 or n/0 ("undef", "inf")
        }
        const TTiffLongWordFraction raw = tag.ReadFraction(0, {});
        const long double quotient =
            tag.GetDataType() == TTiffDataType::tdRational
                ? TTiffLongWordFraction(raw).Quotient()
                : TTiffLongIntFraction(static_cast<std::int32_t>(raw.Numerator),
                                       static_cast<std::int32_t>(raw.Denominator))
                      .Quotient();
        const double expected = std::stod(value.Value);
        EXPECT_NEAR(static_cast<double>(quotient), expected,
                    1e-6 * std::max(1.0, std::abs(expected)));
        break;
    }
    default:
        break;
    }
}

// Compares the whole container with what exiftool reports of the file; gives
// the number of values compared.
int ExpectAsExiftoolReports(TExifData& data, const fs::path& file, bool tiffFile) {
    const auto directories =
        ParseToolDirectories(RunAndCapture("exiftool -v3 " + Quoted(file), StdErr::Discard));
    for (const TSectionName& name : Sections) {
        SCOPED_TRACE(name.ToolName);
        const TExifSection& section = data.GetSection(name.Kind);
        // In a TIFF file the second directory is another page, not read.
        if (tiffFile && name.Kind == TExifSectionKind::esThumbnail && section.GetCount() == 0) {
            continue;
        }
        const TToolDirectory* const tool = FindToolDirectory(directories, name.ToolName);
        if (tool == nullptr) {
            EXPECT_EQ(section.GetCount(), 0);
            continue;
        }
        std::vector<TToolEntry> theirs = tool->Entries;
        if (tiffFile && name.Kind == TExifSectionKind::esGeneral) {
            std::erase_if(theirs, [](const TToolEntry& e) { return !IsMetadataTagOfTiffFile(e); });
        }
        ExpectSameEntries(section, theirs, data.GetEndianness());
    }
    const std::string json =
        RunAndCapture("exiftool -j -n -a -G1 -D " + Quoted(file), StdErr::Discard);
    int compared = 0;
    for (const TToolValue& value : TToolJsonReader(json).Read()) {
        for (const TSectionName& name : Sections) {
            if (value.Group != name.ToolName || value.ID < 0) {
                continue;
            }
            const TExifTag* const tag =
                data.GetSection(name.Kind).Find(static_cast<TTiffTagID>(value.ID));
            if (tag == nullptr) {
                // exiftool makes up some values (ThumbnailImage from two
                // tags), and a TIFF file's image tags are not ours.
                continue;
            }
            ExpectSameValue(*tag, value);
            ++compared;
        }
    }
    return compared;
}

} // namespace

TEST(ExifDataInterop, FilesWrittenByOtherToolsLoadAsExiftoolReads) {
    if (!ToolsInstalled()) {
        GTEST_SKIP() << "needs exiftool, exiv2 and ImageMagick";
    }
    const fs::path folder = ScratchFolder("exifdata-interop");
    int index = 0;
    for (const TRecipe& recipe : Recipes()) {
        SCOPED_TRACE(recipe.Name);
        const fs::path file = folder / Format("%02d.%s", ++index, recipe.Extension);
        fs::remove(file);
        ASSERT_TRUE(RunTool(WithPath(recipe.Make, file))) << WithPath(recipe.Make, file);
        TExifData data;
        ASSERT_TRUE(data.LoadFromGraphic(file.string()));
        EXPECT_FALSE(data.Empty());
        EXPECT_GT(ExpectAsExiftoolReports(data, file, std::string(recipe.Extension) == "tif"), 0);
    }
}

TEST(ExifDataInterop, CorpusLoadsAsExiftoolReads) {
    const std::vector<TCorpusFile> files = CorpusImageFiles();
    if (files.empty() || !ToolInstalled("exiftool")) {
        GTEST_SKIP() << "needs the corpus and exiftool";
    }
    int loaded = 0;
    int compared = 0;
    for (const TCorpusFile& file : files) {
        SCOPED_TRACE(file.Name);
        const std::string extension = file.Path.extension().string();
        TExifData data;
        try {
            ASSERT_TRUE(data.LoadFromGraphic(file.Path.string()));
        } catch (const Exception& error) {
            // Files damaged on purpose may have no valid TIFF header: exiftool
            // must then find no EXIF directory either.
            const auto directories = ParseToolDirectories(
                RunAndCapture("exiftool -v3 " + Quoted(file.Path), StdErr::Discard));
            EXPECT_EQ(FindToolDirectory(directories, "IFD0"), nullptr) << error.what();
            continue;
        }
        ++loaded;
        compared +=
            ExpectAsExiftoolReports(data, file.Path, extension == ".tif" || extension == ".tiff");
    }
    EXPECT_GT(loaded, 80);
    EXPECT_GT(compared, 2000);
}
