// Stamping against exiftool and ImageMagick: in the bundled samples and in
// every real camera file of the shared corpus that exiftool can write, exiftool
// must read every stamped value, and every other tag (maker notes included)
// and the decoded pixels must stay as they were. A file the stamp refuses must
// stay byte-identical.
#include "CoreTestSupport.h"
#include "pictavo/core/Batch.h"

#include <map>
#include <set>
#include <sstream>

namespace Pictavo::Core::Testing {
namespace {

using namespace InteropSupport;

struct TStampedField {
    const char* Row;
    const char* Default;
};

// Four IPTC text fields, three keywords (one of them outside Windows-1252) and
// four EXIF text fields, a name with a comma among them. CameraMake is left
// out: exiftool picks a maker note's layout by it, so a new make changes how
// the maker note reads.
const TStampedField Template[] = {
    {"Copyright", "(C) 2026 Pictavo test"},
    {"Author", "Doe, Jane"},
    {"Software", "Pictavo stamp test"},
    {"ImageDescription", "Stamped description"},
    {"IPTCCity", "Paris"},
    {"IPTCHeadline", "Evening at the lake"},
    {"IPTCCredit", "Pictavo test"},
    {"IPTCObjectName", "Stamped title"},
    {"SDAKeywords", "lake\r\nsunset\r\nПраздник\r\n"},
};

bool IsExifRow(std::string_view row) {
    return !row.starts_with("IPTC") && !row.starts_with("SDA");
}

// exiftool's lines for the stamped values.
const std::set<std::string> StampedLines{
    "-IPTC:City=Paris",
    "-IPTC:Headline=Evening at the lake",
    "-IPTC:Credit=Pictavo test",
    "-IPTC:ObjectName=Stamped title",
    "-IPTC:Keywords=lake|sunset|Праздник",
    "-IFD0:Copyright=(C) 2026 Pictavo test",
    "-IFD0:Artist=Doe, Jane",
    "-IFD0:Software=Pictavo stamp test",
    "-IFD0:ImageDescription=Stamped description",
};

// Tags a stamp changes on purpose, or that describe the file rather than its content.
bool IsExpectedToChange(const std::string& line) {
    static const char* const prefixes[] = {
        "-ExifTool:ExifToolVersion=",
        // The count of the warnings below, which are compared one by one.
        "-ExifTool:Validate=",
        "-System:",
        "-File:CurrentIPTCDigest=",
        "-IPTC:City=",
        "-IPTC:Headline=",
        "-IPTC:Credit=",
        "-IPTC:ObjectName=",
        "-IPTC:Keywords=",
        "-IPTC:CodedCharacterSet=",
        // Photoshop's digest of the IPTC is kept current, so it changes with it.
        "-Photoshop:IPTCDigest=",
        "-IFD0:Copyright=",
        "-IFD0:Artist=",
        "-IFD0:XPAuthor=",
        "-IFD0:Software=",
        "-IFD0:ImageDescription=",
        // The XMP mirrors of the EXIF fields, where the file has them.
        "-XMP-dc:Rights=",
        "-XMP-dc:Creator=",
        "-XMP-dc:Description=",
        "-XMP-tiff:Artist=",
        "-XMP-tiff:Software=",
        "-XMP-xmp:CreatorTool=",
        // Where the rewritten EXIF block puts the thumbnail.
        "-IFD1:ThumbnailOffset=",
        // A file without EXIF gains an EXIF block.
        "-File:ExifByteOrder=",
    };
    for (const char* prefix : prefixes) {
        if (line.starts_with(prefix)) {
            return true;
        }
    }
    // A TIFF is rewritten with its image data moved; the pixels are compared
    // on their own.
    return line.find(":StripOffsets=") != std::string::npos ||
           line.find(":TileOffsets=") != std::string::npos;
}

// Lines a stamp may drop: padding tags go on every EXIF save, a warning that
// goes is no new damage, and a packet written anew names no other toolkit.
bool MayGo(const std::string& line) {
    return line.starts_with("-IFD0:Padding=") || line.starts_with("-ExifIFD:Padding=") ||
           line.starts_with("-ExifTool:Warning=") || line.starts_with("-XMP-x:XMPToolkit=");
}

std::string ValueOf(const std::string& line) {
    return line.substr(line.find('=') + 1);
}

std::string NameOf(const std::string& line) {
    return line.substr(0, line.find('='));
}

// The value of `name` in a listing, empty when it has none.
std::string Find(const std::vector<std::string>& lines, const std::string& name) {
    const auto found =
        std::ranges::find_if(lines, [&](const std::string& line) { return NameOf(line) == name; });
    return found == lines.end() ? "" : ValueOf(*found);
}

// An XMP value as a packet written anew keeps it: blanks around it dropped,
// and a struct of blanks alone (exiftool shows its line break as '.') empty.
std::string Settled(const std::string& line) {
    if (!line.starts_with("-XMP-")) {
        return line;
    }
    std::string value = ValueOf(line);
    const auto first = value.find_first_not_of(" \t");
    const auto last = value.find_last_not_of(" \t");
    value = first == std::string::npos ? "" : value.substr(first, last - first + 1);
    if (value.find_first_not_of(". ") == std::string::npos) {
        value.clear();
    }
    return NameOf(line) + "=" + value;
}

// A maker-note pointer that led to damaged data before leads to other damaged
// data now: "Bad format (..) for PreviewIFD entry 0" for "Bad PreviewIFD directory".
bool SameDamage(const std::string& warning, const std::vector<std::string>& before) {
    for (const std::string& old : before) {
        const std::string prefix = "-ExifTool:Warning=[minor] Bad ";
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

// What the EXIF writer changes on purpose beyond the stamped fields.
bool IsWritersChange(const std::string& line, const std::vector<std::string>& after,
                     const std::vector<std::string>& before) {
    const std::string name = NameOf(line);
    const std::string value = ValueOf(line);
    // A JPEG's EXIF image size that differs from its frame header is taken
    // from there (a camera's second element, "100 0", is kept when the first
    // matches), and its XMP mirror follows it.
    const auto first = [](const std::string& size) { return size.substr(0, size.find(' ')); };
    bool sizeChanged = false;
    for (const char* side : {"Width", "Height"}) {
        const std::string exif = std::string("-ExifIFD:ExifImage") + side;
        const std::string old = Find(before, exif);
        if (name == exif) {
            const std::string frame = Find(after, std::string("-File:Image") + side);
            return Find(after, "-File:FileType") == "JPEG" && !old.empty() && first(old) != frame &&
                   first(value) == frame;
        }
        if (name == std::string("-XMP-exif:ExifImage") + side) {
            return value == Find(after, exif) && Find(after, exif) != old;
        }
        sizeChanged = sizeChanged || Find(after, exif) != old;
    }
    // exiftool's sums over other tags: the 35 mm equivalents follow the
    // image size.
    if (name.starts_with("-Composite:")) {
        return sizeChanged;
    }
    // A JPEG thumbnail is marked as one (some cameras leave the mark out, or
    // say 1, uncompressed).
    if (name == "-IFD1:Compression") {
        return value == "6" && !Find(after, "-IFD1:ThumbnailLength").empty();
    }
    // A maker note moved by an earlier writer goes back where the camera put
    // it, so its offset schema is cleared, and exiftool no longer adjusts it.
    if (name == "-ExifIFD:OffsetSchema") {
        return value == "0";
    }
    if (name == "-ExifTool:Warning") {
        return SameDamage(line, before) ||
               // A file without EXIF gains a block with the stamped fields
               // alone, which lacks what a camera writes.
               (value.find("Missing required") != std::string::npos &&
                std::ranges::none_of(before, [](const std::string& old) {
                    return old.starts_with("-IFD0:") || old.starts_with("-ExifIFD:");
                }));
    }
    return false;
}

using TListing = std::map<std::string, std::vector<std::string>>;

// The lines that appear on one side only, but for those expected to change.
std::string Unexpected(const std::vector<std::string>& after,
                       const std::vector<std::string>& before) {
    std::multiset<std::string> gone;
    for (const std::string& line : before) {
        gone.insert(Settled(line));
    }
    std::string added;
    for (const std::string& line : after) {
        if (const auto found = gone.find(Settled(line)); found != gone.end()) {
            gone.erase(found);
        } else if (!IsExpectedToChange(line) && !IsWritersChange(line, after, before)) {
            added += "  added:   " + line + "\n";
        }
    }
    std::string removed;
    for (const std::string& line : gone) {
        if (IsExpectedToChange(line) || MayGo(line)) {
            continue;
        }
        // A value the writer changes on purpose is checked where it is added.
        const std::string name = NameOf(line);
        const bool replaced = std::ranges::any_of(after, [&](const std::string& now) {
            return NameOf(now) == name && IsWritersChange(now, after, before);
        });
        if (!replaced) {
            removed += "  removed: " + line + "\n";
        }
    }
    return added + removed;
}

// exiftool's -args listing of each file, unknown tags and validation warnings
// included, keyed by the file's name.
TListing ExiftoolListing(const std::vector<std::string>& files) {
    std::string command = "exiftool -a -u -U -G1 -args -n -sep '|' -validate -warning -all";
    for (const std::string& file : files) {
        command += " " + Quoted(file);
    }
    TListing listing;
    std::istringstream lines(RunAndCapture(command, StdErr::Discard));
    std::string current = files.size() == 1 ? fs::path(files[0]).filename().string() : "";
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("======== ")) {
            current = fs::path(line.substr(9)).filename().string();
        } else {
            listing[current].push_back(line);
        }
    }
    return listing;
}

// ImageMagick's signature of every frame's pixels.
std::string PixelSignature(const std::string& file) {
    return RunAndCapture("identify -format '%#\\n' " + Quoted(file), StdErr::Discard);
}

TFieldTable TemplateTable(const std::string& anyFile, bool withExif) {
    TFieldTable table;
    LoadFile(table, anyFile);
    for (const TStampedField& field : Template) {
        if (!withExif && IsExifRow(field.Row)) {
            continue;
        }
        TFieldRow* row = table.FindRow(field.Row);
        row->DefaultValue = field.Default;
        row->Checked = true;
    }
    return table;
}

class StampInteropTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        if (!ToolInstalled("exiftool") || !ToolInstalled("identify")) {
            GTEST_SKIP() << "exiftool or ImageMagick is not installed";
        }
    }

    // The files exiftool can write, found by letting it write a copy of each.
    std::set<std::string> ExiftoolWritable(const std::vector<std::string>& files) {
        const fs::path probe = FFolder / "exiftool-probe";
        fs::create_directories(probe);
        std::string command = "exiftool -q -q -IPTC:City=probe -o " + Quoted(probe.string() + "/");
        for (const std::string& file : files) {
            command += " " + Quoted(file);
        }
        RunTool(command);
        std::set<std::string> writable;
        for (const auto& entry : fs::directory_iterator(probe)) {
            writable.insert(entry.path().filename().string());
        }
        fs::remove_all(probe);
        return writable;
    }

    // Stamps the files and checks each against what exiftool and ImageMagick
    // saw before; returns how many were stamped.
    std::size_t StampAndCompare(const std::vector<std::string>& files, bool withExif) {
        const std::set<std::string> writable = ExiftoolWritable(files);
        const TListing before = ExiftoolListing(files);
        std::map<std::string, std::string> pixels;
        std::map<std::string, Bytes> bytes;
        for (const std::string& file : files) {
            pixels[file] = PixelSignature(file);
            bytes[file] = ReadFileBytes(file);
        }
        TFieldTable table = TemplateTable(Copy("sample.jpg", "template.jpg"), withExif);
        TBatchOptions options;
        options.KeepGoing = true;
        options.Jobs = 2;
        std::vector<TFileResult> results(files.size());
        RunBatch(table, files, options, [&](const TFileResult& result, const TBatchProgress&) {
            results[result.Index] = result;
        });
        std::vector<std::string> stamped;
        for (const TFileResult& result : results) {
            const std::string name = fs::path(result.FileName).filename().string();
            SCOPED_TRACE(name);
            if (result.Status == TFileStatus::fsFailed) {
                EXPECT_EQ(ReadFileBytes(result.FileName), bytes[result.FileName]);
                EXPECT_FALSE(writable.contains(name))
                    << "exiftool writes this file, the stamp refused it: " << result.Error;
                continue;
            }
            EXPECT_EQ(result.Status, TFileStatus::fsStamped);
            EXPECT_EQ(PixelSignature(result.FileName), pixels[result.FileName]);
            if (writable.contains(name)) {
                stamped.push_back(result.FileName);
            }
        }
        const TListing after = ExiftoolListing(stamped);
        for (const std::string& file : stamped) {
            const std::string name = fs::path(file).filename().string();
            SCOPED_TRACE(name);
            const auto& lines = after.at(name);
            for (const std::string& expected : StampedLines) {
                if (!withExif && expected.starts_with("-IFD0:")) {
                    continue;
                }
                EXPECT_NE(std::ranges::find(lines, expected), lines.end()) << expected;
            }
            EXPECT_EQ(Unexpected(lines, before.at(name)), "");
        }
        return stamped.size();
    }
};

TEST_F(StampInteropTest, TheSamplesOfEachFormat) {
    std::vector<std::string> files;
    for (const std::string& sample : SampleNames) {
        files.push_back(Copy(sample));
    }
    EXPECT_EQ(StampAndCompare(files, true), files.size());
}

TEST_F(StampInteropTest, EveryCorpusFileExiftoolCanWrite) {
    const std::vector<TCorpusFile> corpus = CorpusImageFiles();
    if (corpus.empty()) {
        GTEST_SKIP() << "no corpus";
    }
    std::vector<std::string> files;
    for (const TCorpusFile& file : corpus) {
        // Flattened names keep the copies apart.
        std::string name = file.Name;
        std::ranges::replace(name, '/', '_');
        const fs::path copy = FFolder / name;
        fs::copy_file(file.Path, copy);
        files.push_back(copy.string());
    }
    ASSERT_GT(files.size(), 80u);
    const std::size_t stamped = StampAndCompare(files, true);
    EXPECT_GT(stamped, 70u);
}

} // namespace
} // namespace Pictavo::Core::Testing
