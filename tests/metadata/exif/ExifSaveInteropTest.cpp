// Saving the EXIF container against exiftool: a file written by exiftool,
// exiv2 or ImageMagick, or a real camera file, is loaded, one tag is changed
// and the file saved. exiftool must then read the change, and every other tag
// it reads (maker-note tags included) with its value as before; it must warn
// of nothing new; the pixels and the XMP must be the same.
#include "ExifInteropRecipes.h"
#include "ExiftoolListing.h"
#include "kestrix/exif/ExifData.h"
#include "kestrix/exif/ExifTagIDs.h"
#include "kestrix/platform/Text.h"
#include "support/Interop.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <set>

using namespace Kestrix::Exif;
using namespace Kestrix::Exif::Testing;
using namespace InteropSupport;
namespace fs = std::filesystem;

namespace {

const std::string NewSoftware = "Pictavo round trip";

// Every value exiftool reads, by group, name and occurrence.
std::map<std::string, std::string> ToolValues(const fs::path& file) {
    const std::string json = RunAndCapture(
        "exiftool -j -n -a -G1 -D -all -validate -warning " + Quoted(file), StdErr::Discard);
    std::map<std::string, std::string> values;
    for (const TToolValue& value : TToolJsonReader(json).Read()) {
        const std::string key = value.Group + ":" + value.Name;
        std::string unique = key;
        for (int n = 2; values.contains(unique); ++n) {
            unique = key + "#" + std::to_string(n);
        }
        values[unique] = value.Value;
    }
    return values;
}

// What may differ after a save: where things are (offsets, sizes of whole
// blocks), what exiftool says of the file itself, and what follows from the
// changed tag. Padding tags are dropped on save by default.
bool MayDiffer(const std::string& key) {
    static const std::set<std::string> groups = {"File", "System", "ExifTool", "Composite"};
    const std::string group = key.substr(0, key.find(':'));
    if (groups.contains(group)) {
        return true;
    }
    static const char* const names[] = {"Offset",   "ExifByteOrder", "GPSInfo", "StripByteCounts",
                                        "Validate", "Warning",       "Padding"};
    return std::ranges::any_of(
        names, [&](const char* name) { return key.find(name) != std::string::npos; });
}

// A maker-note pointer that led outside the file before leads somewhere else
// now: "Bad format (..) for PreviewIFD entry 0" for "Bad PreviewIFD directory".
bool SameDamage(const std::string& warning, const std::set<std::string>& oldWarnings) {
    for (const std::string& old : oldWarnings) {
        const std::string prefix = "[minor] Bad ";
        const std::string suffix = " directory";
        if (old.starts_with(prefix) && old.ends_with(suffix)) {
            const std::string directory =
                old.substr(prefix.size(), old.size() - prefix.size() - suffix.size());
            if (warning.find(" for " + directory + " entry") != std::string::npos) {
                return true;
            }
        }
    }
    return false;
}

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    const auto last = text.find_last_not_of(" \t\r\n");
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

std::string Pixels(const fs::path& file) {
    return RunAndCapture("identify -format '%#' " + Quoted(file) + "[0]", StdErr::Discard);
}

std::string XMPBytes(const fs::path& file) {
    return RunAndCapture("exiftool -b -XMP " + Quoted(file), StdErr::Discard);
}

// Loads `work` (a copy of `original`), changes Software and saves; compares
// with what exiftool read of the original. Gives the number of values compared.
int ExpectRoundTrip(const fs::path& original, const fs::path& work) {
    const auto before = ToolValues(original);
    {
        TExifData data;
        EXPECT_TRUE(data.LoadFromGraphic(work.string()));
        data.GetSection(TExifSectionKind::esGeneral)
            .SetStringValue(TagIDs::ttSoftware, NewSoftware);
        data.SaveToGraphic(work.string());
        // Saving again into the saved file gives the same file.
        const std::string once = RunAndCapture("md5sum < " + Quoted(work));
        data.SaveToGraphic(work.string());
        EXPECT_EQ(RunAndCapture("md5sum < " + Quoted(work)), once) << "saving twice";
    }
    const auto after = ToolValues(work);
    EXPECT_EQ(after.count("IFD0:Software") ? after.at("IFD0:Software") : "", NewSoftware);
    // A JPEG's EXIF image size is taken from its frame header.
    std::set<std::string> measured;
    if (after.contains("File:JFIFVersion") || work.extension() == ".jpg" ||
        work.extension() == ".jpeg") {
        for (const auto& [exif, file] :
             {std::pair{"ExifIFD:ExifImageWidth", "File:ImageWidth"},
              std::pair{"ExifIFD:ExifImageHeight", "File:ImageHeight"}}) {
            if (after.contains(exif)) {
                // A camera's second element ("100 0") is kept as it was.
                const std::string& value = after.at(exif);
                EXPECT_EQ(value.substr(0, value.find(' ')), after.at(file)) << exif;
                measured.insert(exif);
            }
        }
    }
    // A JPEG thumbnail is marked as one (some cameras leave the mark out, or
    // say 1, uncompressed).
    if (after.contains("IFD1:ThumbnailLength") && after.contains("IFD1:Compression")) {
        EXPECT_EQ(after.at("IFD1:Compression"), "6");
        measured.insert("IFD1:Compression");
    }
    // When it changes, its XMP mirror follows: the packet is then written anew.
    bool xmpRewritten = false;
    for (const auto& [exif, xmp] :
         {std::pair{"ExifIFD:ExifImageWidth", "XMP-exif:ExifImageWidth"},
          std::pair{"ExifIFD:ExifImageHeight", "XMP-exif:ExifImageHeight"}}) {
        const bool changed = measured.contains(exif) &&
                             (!before.contains(exif) || before.at(exif) != after.at(exif));
        if (changed && after.contains(xmp)) {
            EXPECT_EQ(after.at(xmp), after.at(exif)) << xmp;
            measured.insert(xmp);
            xmpRewritten = xmpRewritten || !before.contains(xmp) || before.at(xmp) != after.at(xmp);
        }
    }
    int compared = 0;
    for (const auto& [key, value] : before) {
        if (MayDiffer(key) || key == "IFD0:Software" || measured.contains(key)) {
            continue;
        }
        const auto found = after.find(key);
        if (found == after.end()) {
            ADD_FAILURE() << key << " = " << value << " is gone";
            continue;
        }
        if (xmpRewritten && key.starts_with("XMP")) {
            // A packet written anew drops blanks around values.
            EXPECT_EQ(Trimmed(found->second), Trimmed(value)) << key;
        } else {
            EXPECT_EQ(found->second, value) << key;
        }
        ++compared;
    }
    for (const auto& [key, value] : after) {
        if (!MayDiffer(key) && key != "IFD0:Software" && !measured.contains(key) &&
            !before.contains(key)) {
            ADD_FAILURE() << key << " = " << value << " is new";
        }
    }
    std::set<std::string> newWarnings;
    std::ranges::set_difference(ExiftoolWarnings(work), ExiftoolWarnings(original),
                                std::inserter(newWarnings, newWarnings.begin()));
    // A file without EXIF gets a block with the changed tag alone, which
    // lacks what a camera writes.
    const bool hadExif = std::ranges::any_of(
        before, [](const auto& value) { return value.first.starts_with("IFD0:"); });
    const std::set<std::string> oldWarnings = ExiftoolWarnings(original);
    std::erase_if(newWarnings, [&](const std::string& warning) {
        return (!hadExif && warning.starts_with("Missing required")) ||
               SameDamage(warning, oldWarnings);
    });
    EXPECT_TRUE(newWarnings.empty()) << *newWarnings.begin();
    EXPECT_EQ(Pixels(work), Pixels(original));
    if (!xmpRewritten) {
        EXPECT_EQ(XMPBytes(work), XMPBytes(original));
    }
    return compared;
}

} // namespace

TEST(ExifSaveInterop, FilesWrittenByOtherToolsKeepEveryValue) {
    if (!ToolsInstalled()) {
        GTEST_SKIP() << "needs exiftool, exiv2 and ImageMagick";
    }
    const fs::path folder = FreshScratchFolder("exif-save-interop");
    int index = 0;
    for (const TRecipe& recipe : Recipes()) {
        SCOPED_TRACE(recipe.Name);
        const fs::path file = folder / Format("%02d.%s", ++index, recipe.Extension);
        ASSERT_TRUE(RunTool(WithPath(recipe.Make, file))) << WithPath(recipe.Make, file);
        const fs::path work = folder / Format("%02d.saved.%s", index, recipe.Extension);
        fs::copy_file(file, work, fs::copy_options::overwrite_existing);
        EXPECT_GT(ExpectRoundTrip(file, work), 10);
    }
}

TEST(ExifSaveInterop, CorpusFilesKeepEveryValue) {
    const std::vector<TCorpusFile> files = CorpusImageFiles();
    if (files.empty() || !ToolInstalled("exiftool") || !ToolInstalled("identify")) {
        GTEST_SKIP() << "needs the corpus, exiftool and ImageMagick";
    }
    const fs::path folder = FreshScratchFolder("exif-save-corpus");
    int saved = 0;
    int compared = 0;
    int index = 0;
    for (const TCorpusFile& file : files) {
        SCOPED_TRACE(file.Name);
        const std::string extension = file.Path.extension().string();
        const fs::path work = folder / Format("%03d%s", ++index, extension.c_str());
        // Only the files exiftool itself can write to.
        fs::copy_file(file.Path, work, fs::copy_options::overwrite_existing);
        if (!RunTool("exiftool -q -overwrite_original -Software=x " + Quoted(work))) {
            continue;
        }
        fs::copy_file(file.Path, work, fs::copy_options::overwrite_existing);
        ++saved;
        compared += ExpectRoundTrip(file.Path, work);
    }
    EXPECT_GT(saved, 70);
    EXPECT_GT(compared, 5000);
}
