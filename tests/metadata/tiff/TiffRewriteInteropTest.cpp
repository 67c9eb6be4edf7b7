// TIFFs written by ImageMagick, libtiff and exiftool, and the TIFFs of the shared
// corpus, rewritten with no callback, with the metadata callback and by an IPTC
// save, decode to the same pixels (identify's signature per page) and keep every
// tag tiffdump and exiftool list, apart from the offsets that the rewrite moves
// on purpose. Camera maker notes copied into TIFFs keep every tag exiftool
// decodes in them. Runs when the tools (and the corpus) are there.
#include "kestrix/BaseUtils.h"
#include "kestrix/IPTC.h"
#include "kestrix/TiffUtils.h"
#include "support/ByteSources.h"
#include "support/Interop.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace Kestrix::Exif;
using namespace Kestrix::Exif::Testing;
using namespace InteropSupport;
namespace fs = std::filesystem;

namespace {

struct TDumpedTag {
    std::string Type;
    std::string Count;
    std::string Values;
};
using TDumpedDirectory = std::map<unsigned, TDumpedTag>;

// tiffdump's directories: the main chain, or the one directory at `offset`.
std::vector<TDumpedDirectory> Dump(const fs::path& file, long offset = -1) {
    const std::string options = offset < 0 ? "" : "-o " + std::to_string(offset) + " ";
    std::istringstream in(
        RunAndCapture("tiffdump -m 100000000 " + options + Quoted(file), StdErr::Discard));
    // "Name (id) TYPE (code) count<values>", or "id (0xhex) ..." for tags without a name.
    const std::regex tagLine(
        R"(^(?:\S+ \((\d+)\)|(\d+) \(0x[0-9a-fA-F]+\)) (\S+) \((\d+)\) (\d+)<(.*)>$)");
    std::vector<TDumpedDirectory> result;
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
        if (line.starts_with("Directory ")) {
            result.emplace_back();
        } else if (!result.empty() && std::regex_match(line, m, tagLine)) {
            const std::string id = m[1].matched ? m[1].str() : m[2].str();
            result.back()[std::stoul(id)] = {m[3], m[5], m[6]};
        }
    }
    return result;
}

unsigned long FirstValue(const TDumpedTag& tag) {
    return std::stoul(tag.Values);
}

constexpr unsigned PointerTags[] = {TagIDs::ttExifOffset, TagIDs::ttGPSOffset,
                                    TagIDs::ttInteropOffset};
constexpr unsigned OffsetTags[] = {TagIDs::ttStripOffsets, TagIDs::ttTileOffsets,
                                   TagIDs::ttJPEGInterchangeFormat};
constexpr unsigned ByteCountTags[] = {TagIDs::ttStripByteCounts, TagIDs::ttTileByteCounts,
                                      TagIDs::ttJPEGInterchangeFormatLength};

bool IsOneOf(unsigned id, std::span<const unsigned> ids) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The same tags with the same values, except that image offsets and pointers
// moved, image byte counts may have become LONG, and `addedTag` (0 for none)
// is expected only in the rewritten directory.
void ExpectSameTags(const TDumpedDirectory& before, const TDumpedDirectory& after,
                    unsigned addedTag, const fs::path& input, const fs::path& output);

void ExpectSameSubDirectories(const TDumpedDirectory& before, const TDumpedDirectory& after,
                              const fs::path& input, const fs::path& output) {
    for (const unsigned pointer : PointerTags) {
        if (!before.contains(pointer)) {
            continue;
        }
        SCOPED_TRACE("sub-directory " + std::to_string(pointer));
        ASSERT_TRUE(after.contains(pointer));
        const auto old = Dump(input, static_cast<long>(FirstValue(before.at(pointer))));
        const auto rewritten = Dump(output, static_cast<long>(FirstValue(after.at(pointer))));
        ASSERT_EQ(old.size(), 1u);
        ASSERT_EQ(rewritten.size(), 1u);
        ExpectSameTags(old[0], rewritten[0], 0, input, output);
    }
}

void ExpectSameTags(const TDumpedDirectory& before, const TDumpedDirectory& after,
                    unsigned addedTag, const fs::path& input, const fs::path& output) {
    for (const auto& [id, tag] : before) {
        if (id == addedTag) {
            continue;
        }
        SCOPED_TRACE("tag " + std::to_string(id));
        ASSERT_TRUE(after.contains(id));
        const TDumpedTag& now = after.at(id);
        EXPECT_EQ(now.Count, tag.Count);
        if (IsOneOf(id, PointerTags) || IsOneOf(id, OffsetTags)) {
            EXPECT_EQ(now.Type, "LONG");
        } else if (IsOneOf(id, ByteCountTags)) {
            EXPECT_EQ(now.Type, "LONG");
            EXPECT_EQ(now.Values, tag.Values);
        } else {
            EXPECT_EQ(now.Type, tag.Type);
            EXPECT_EQ(now.Values, tag.Values);
        }
    }
    for (const auto& [id, tag] : after) {
        EXPECT_TRUE(before.contains(id) || id == addedTag) << "tag " << id << " appeared";
    }
    ExpectSameSubDirectories(before, after, input, output);
}

// exiftool's view of the metadata (with `options`), without what a rewrite may
// change: file facts, offsets and pointers, and the IPTC the callback adds.
std::set<std::string> MetadataOf(const fs::path& file, const std::string& options = "") {
    std::istringstream in(
        RunAndCapture("exiftool -a -G1 -s -n " + options + Quoted(file), StdErr::Discard));
    const std::regex moved(
        R"(^\[(System|File|ExifTool|IPTC|Composite)\]|\s(StripOffsets|TileOffsets|ExifOffset|GPSInfo|InteropOffset|IPTC-NAA|ThumbnailOffset)\s)");
    std::set<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!std::regex_search(line, moved)) {
            lines.insert(line);
        }
    }
    return lines;
}

void RewriteFile(const fs::path& input, const fs::path& output, ITiffRewriteCallback* callback) {
    TFileStream in(input.string(), TFileMode::fmOpenRead);
    TMemoryStream out;
    RewriteTiffStream(in, out, callback);
    out.SaveToFile(output.string());
}

enum class TSave {
    Plain,    // a rewrite with no callback
    Callback, // a rewrite with the metadata callback and a fixed IPTC block
    IPTC,     // an IPTC save of the file, as the stamping tool makes it
};

// Keywords saved into the file by the IPTC container.
void SaveIPTC(const fs::path& file) {
    TIPTCData data;
    data.LoadFromGraphic(file.string());
    data.SetPropertyStrings("Keywords", {"lake", "sunset"});
    data.SaveToGraphic(file.string());
}

void ExpectSameImageAndTags(const fs::path& input, TSave save) {
    const char* const suffix = save == TSave::Plain      ? "_plain"
                               : save == TSave::Callback ? "_cb"
                                                         : "_iptc";
    SCOPED_TRACE(input.filename().string() + suffix);
    const fs::path output = input.parent_path() / (input.stem().string() + suffix + ".tif");
    // An IPTC record 2 version dataset.
    TBytesSource iptc({0x1C, 0x02, 0x00, 0x00, 0x02, 0x00, 0x04});
    TSimpleTiffRewriteCallbackImpl callback(iptc, TagIDs::ttIPTC);
    if (save == TSave::IPTC) {
        fs::copy_file(input, output, fs::copy_options::overwrite_existing);
        ASSERT_NO_THROW(SaveIPTC(output));
    } else {
        ASSERT_NO_THROW(RewriteFile(input, output, save == TSave::Callback ? &callback : nullptr));
    }

    const std::string signatures =
        RunAndCapture("identify -format '%#\\n' " + Quoted(input), StdErr::Discard);
    ASSERT_FALSE(signatures.empty());
    EXPECT_EQ(RunAndCapture("identify -format '%#\\n' " + Quoted(output), StdErr::Discard),
              signatures);

    const auto before = Dump(input);
    const auto after = Dump(output);
    ASSERT_FALSE(before.empty());
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE("directory " + std::to_string(i));
        const unsigned added = save != TSave::Plain && i == 0 ? TagIDs::ttIPTC : 0;
        ExpectSameTags(before[i], after[i], added, input, output);
        if (added != 0) {
            ASSERT_TRUE(after[i].contains(added));
            // The IPTC container writes a new tag as LONG, as Photoshop does.
            EXPECT_EQ(after[i].at(added).Type, save == TSave::IPTC ? "LONG" : "UNDEFINED");
            if (save == TSave::Callback) {
                EXPECT_EQ(after[i].at(added).Count, "7");
            }
        }
    }
    if (save == TSave::IPTC || input.stem().string().starts_with("exif")) {
        EXPECT_EQ(MetadataOf(output), MetadataOf(input));
    }
}

bool ToolsInstalled(std::initializer_list<const char*> tools) {
    return std::ranges::all_of(tools, [](const char* tool) { return ToolInstalled(tool); });
}

} // namespace

TEST(TiffRewriteInterop, RealFilesKeepTheirPixelsAndTags) {
    if (!ToolsInstalled({"convert", "identify", "tiffcp", "tiffdump", "exiftool"})) {
        GTEST_SKIP() << "convert, identify, tiffcp, tiffdump or exiftool is not installed";
    }
    const fs::path folder = ScratchFolder("tiff_rewrite_interop");
    const auto at = [&](const char* name) { return folder / name; };
    const auto make = [](const std::string& command) { ASSERT_TRUE(RunTool(command)) << command; };
    // Small images keep the test fast; strip and tile sizes make several of each.
    make("convert -size 40x30 gradient:red-blue -compress lzw -define tiff:rows-per-strip=4 " +
         Quoted(at("strips.tif")));
    make("tiffcp -B -c none " + Quoted(at("strips.tif")) + " " + Quoted(at("strips_be.tif")));
    make("tiffcp -L -t -w 16 -l 16 " + Quoted(at("strips.tif")) + " " + Quoted(at("tiles.tif")));
    make("tiffcp -B -t -w 16 -l 16 -c zip " + Quoted(at("strips.tif")) + " " +
         Quoted(at("tiles_be.tif")));
    make("convert -size 9x7 xc:red xc:lime -size 5x5 gradient:white-black -compress none " +
         Quoted(at("pages.tif")));
    make("tiffcp -B " + Quoted(at("pages.tif")) + " " + Quoted(at("pages_be.tif")));
    // EXIF, GPS and interoperability sub-directories in both byte orders, on a
    // file with a second page.
    for (const char* name : {"exif.tif", "exif_be.tif"}) {
        fs::copy_file(at(name == std::string("exif.tif") ? "pages.tif" : "pages_be.tif"), at(name),
                      fs::copy_options::overwrite_existing);
        make("exiftool -q -overwrite_original -Make=Kestrix -ExposureTime=1/50 -FNumber=2.8 "
             "-UserComment=hello -InteropIndex=R98 -GPSLatitude=1.5 -GPSLatitudeRef=N " +
             Quoted(at(name)));
    }
    for (const char* name : {"strips.tif", "strips_be.tif", "tiles.tif", "tiles_be.tif",
                             "pages.tif", "pages_be.tif", "exif.tif", "exif_be.tif"}) {
        for (const TSave save : {TSave::Plain, TSave::Callback, TSave::IPTC}) {
            ExpectSameImageAndTags(at(name), save);
        }
    }
    // The EXIF fixtures did get their sub-directories.
    const auto exif = Dump(at("exif_be.tif"));
    ASSERT_FALSE(exif.empty());
    EXPECT_TRUE(exif[0].contains(TagIDs::ttExifOffset));
    EXPECT_TRUE(exif[0].contains(TagIDs::ttGPSOffset));
}

TEST(TiffRewriteInterop, CorpusTiffsKeepTheirPixelsAndTagsAfterAnIPTCSave) {
    const fs::path corpus = CorpusFolder();
    if (corpus.empty()) {
        GTEST_SKIP() << "the shared corpus is absent";
    }
    if (!ToolsInstalled({"identify", "tiffdump", "exiftool"})) {
        GTEST_SKIP() << "identify, tiffdump or exiftool is not installed";
    }
    const fs::path folder = FreshScratchFolder("tiff_rewrite_corpus");
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(corpus / "tiff")) {
        const fs::path copy = folder / ("corpus" + std::to_string(files++) + ".tif");
        SCOPED_TRACE(entry.path().filename().string());
        fs::copy_file(entry.path(), copy);
        fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write);
        ExpectSameImageAndTags(copy, TSave::IPTC);
    }
    EXPECT_GT(files, 0u);
}

// A TIFF made by ImageMagick gets a camera's maker note (and the rest of its
// metadata) copied in by exiftool from a JPEG of the corpus; the preview image
// goes in too where the camera kept one. After an IPTC save, exiftool decodes
// every maker-note tag (unknown ones too) to the same value, and the pixels are
// the same.
TEST(TiffRewriteInterop, CameraMakerNotesKeepEveryTagAfterAnIPTCSave) {
    const fs::path corpus = CorpusFolder();
    if (corpus.empty()) {
        GTEST_SKIP() << "the shared corpus is absent";
    }
    if (!ToolsInstalled({"convert", "identify", "tiffcp", "exiftool"})) {
        GTEST_SKIP() << "convert, identify, tiffcp or exiftool is not installed";
    }
    struct Camera {
        const char* Name;
        const char* Source;
        const char* MakerNoteGroup; // exiftool's group for the maker note's tags
        bool WithPreview;
    };
    const Camera cameras[] = {
        {"nikon_d70s", "jpg/tests/87_OSError.jpg", "PreviewIFD", true},
        {"nikon_p6000", "jpg/gps/DSCN0010.jpg", "Nikon", false},
        {"olympus_c960", "jpg/exif-org/olympus-c960.jpg", "Olympus", false},
        {"canon_s40", "jpg/Canon_PowerShot_S40.jpg", "Canon", false},
        {"casio_exm2", "jpg/tests/36-memory_error.jpg", "Casio", true},
        {"panasonic_fz30", "jpg/Panasonic_DMC-FZ30.jpg", "Panasonic", false},
        {"minolta_z3", "jpg/Konica_Minolta_DiMAGE_Z3.jpg", "Minolta", false},
        {"fujifilm_e500", "jpg/Fujifilm_FinePix_E500.jpg", "FujiFilm", false},
    };
    const fs::path folder = FreshScratchFolder("tiff_rewrite_makernotes");
    const fs::path little = folder / "base.tif";
    const fs::path big = folder / "base_be.tif";
    ASSERT_TRUE(RunTool("convert -size 24x16 gradient:red-blue -compress none " + Quoted(little)));
    ASSERT_TRUE(RunTool("tiffcp -B " + Quoted(little) + " " + Quoted(big)));
    bool bigEndian = false;
    for (const Camera& camera : cameras) {
        SCOPED_TRACE(camera.Name);
        const fs::path source = corpus / camera.Source;
        const fs::path file = folder / (std::string(camera.Name) + ".tif");
        fs::copy_file(bigEndian ? big : little, file);
        bigEndian = !bigEndian;
        ASSERT_TRUE(RunTool("exiftool -q -q -overwrite_original -TagsFromFile " + Quoted(source) +
                            " -all:all " + Quoted(file)));
        if (camera.WithPreview) {
            const fs::path preview = folder / (std::string(camera.Name) + "_preview.jpg");
            ASSERT_TRUE(
                RunTool("exiftool -b -PreviewImage " + Quoted(source) + " > " + Quoted(preview)));
            ASSERT_TRUE(RunTool("exiftool -q -overwrite_original '-PreviewImage<=" +
                                preview.string() + "' " + Quoted(file)));
        }
        const std::set<std::string> before = MetadataOf(file, "-u ");
        const std::string group = std::string("[") + camera.MakerNoteGroup + "]";
        ASSERT_TRUE(std::ranges::any_of(
            before, [&](const std::string& line) { return line.starts_with(group); }))
            << "no " << group << " tags in the fixture";
        const std::string pixels =
            RunAndCapture("identify -format '%#' " + Quoted(file), StdErr::Discard);

        ASSERT_NO_THROW(SaveIPTC(file));
        EXPECT_EQ(MetadataOf(file, "-u "), before);
        EXPECT_EQ(RunAndCapture("identify -format '%#' " + Quoted(file), StdErr::Discard), pixels);
    }
}
