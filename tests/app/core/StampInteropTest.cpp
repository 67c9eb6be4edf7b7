// Stamping against exiftool and ImageMagick: in the bundled samples and in
// every real camera file of the shared corpus that exiftool can write, exiftool
// must read every stamped value, and every other tag (maker notes included)
// and the decoded pixels must stay as they were. A file the stamp refuses must
// stay byte-identical.
#include "CoreTestSupport.h"
#include "kestrix/platform/Text.h"
#include "pictavo/core/Batch.h"

#include <map>
#include <set>
#include <sstream>

namespace Pictavo::Core::Testing {
namespace {

using namespace InteropSupport;

const fs::path CorpusFolder = fs::path(PICTAVO_SOURCE_DIR) / ".." / "shared" / "corpus";

struct TStampedField {
    const char* Row;
    const char* Default;
};

// Four IPTC text fields, three keywords (one of them outside Windows-1252) and
// two EXIF fields, a name with a comma among them.
const TStampedField Template[] = {
    {"Copyright", "(C) 2026 Pictavo test"},
    {"Author", "Doe, Jane"},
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
};

// Tags a stamp changes on purpose, or that describe the file rather than its content.
bool IsExpectedToChange(const std::string& line) {
    static const char* const prefixes[] = {
        "-ExifTool:ExifToolVersion=",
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
        // The XMP mirrors of the two EXIF fields, where the file has them.
        "-XMP-dc:Rights=",
        "-XMP-dc:Creator=",
        "-XMP-tiff:Artist=",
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

using TListing = std::map<std::string, std::vector<std::string>>;

// The lines that appear on one side only, but for those expected to change.
std::string Unexpected(const std::vector<std::string>& after,
                       const std::vector<std::string>& before) {
    std::multiset<std::string> gone(before.begin(), before.end());
    std::string added;
    for (const std::string& line : after) {
        if (const auto found = gone.find(line); found != gone.end()) {
            gone.erase(found);
        } else if (!IsExpectedToChange(line)) {
            added += "  added:   " + line + "\n";
        }
    }
    std::string removed;
    for (const std::string& line : gone) {
        if (!IsExpectedToChange(line)) {
            removed += "  removed: " + line + "\n";
        }
    }
    return added + removed;
}

// exiftool's -args listing of each file, keyed by the file's name.
TListing ExiftoolListing(const std::vector<std::string>& files) {
    std::string command = "exiftool -a -G1 -args -n -sep '|'";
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
    if (!fs::is_directory(CorpusFolder)) {
        GTEST_SKIP() << "no corpus at " << CorpusFolder;
    }
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(CorpusFolder)) {
        const std::string extension = Kestrix::Exif::LowerCase(entry.path().extension().string());
        if (entry.is_regular_file() && extension != ".md" && extension != ".tsv") {
            // Flattened names keep the copies apart.
            std::string name = fs::relative(entry.path(), CorpusFolder).string();
            std::ranges::replace(name, '/', '_');
            const fs::path copy = FFolder / name;
            fs::copy_file(entry.path(), copy);
            files.push_back(copy.string());
        }
    }
    ASSERT_GT(files.size(), 80u);
    // The IPTC rows: the EXIF writer rewrites a camera's EXIF block, which its
    // own tests check against exiftool.
    const std::size_t stamped = StampAndCompare(files, false);
    EXPECT_GT(stamped, 70u);
}

} // namespace
} // namespace Pictavo::Core::Testing
