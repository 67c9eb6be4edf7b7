// get and set as photographers and scripts use them: several files and
// folders, names as people type them, and set leaving alone what it need not
// change.
#include "CliTestSupport.h"

#include <chrono>
#include <nlohmann/json.hpp>

namespace Pictavo::Cli::Testing {
namespace {

// The sample as "photo.jpg", and "shots/" holding it as a.jpg, deeper/c.jpg
// and a text file.
class CliManyTest : public CliTest {
protected:
    // The tree is built after the base SetUp, giving folder cases one top-level image, one nested
    // image and one file that is no image.
    void SetUp() override {
        CliTest::SetUp();
        fs::create_directories(FFolder / "shots" / "deeper");
        fs::copy_file(SamplePath, FFolder / "shots" / "a.jpg");
        fs::copy_file(SamplePath, FFolder / "shots" / "deeper" / "c.jpg");
        std::ofstream(FFolder / "shots" / "notes.txt") << "not an image\n";
    }
    // Builds the same string the program receives, so "======== " headers and JSON "file" values
    // compare exactly.
    std::string Path(const std::string& name) const { return (FFolder / name).string(); }
    // An hour ago, so that a write now shows.
    fs::file_time_type SetOldTime() const {
        const auto old = fs::last_write_time(FFile) - std::chrono::hours(1);
        fs::last_write_time(FFile, old);
        // The time actually set is returned so callers compare against it exactly rather than
        // against a recomputed one.
        return old;
    }
};

// The get lines expected for the sample, in NAME=value form with one line per list element; a test
// checks each of them appears when get is given no names.
constexpr const char* SampleIPTC = "IPTCModelVersion=4\n"
                                   "IPTCRecordVersion=4\n"
                                   "IPTCObjectName=Sample image\n"
                                   "IPTCCity=Zürich\n"
                                   "IPTCCopyrightNotice=© 2026 Jane Doe\n"
                                   "IPTCPSDocumentTitle=Sample image\n"
                                   "IPTCPSCopyrightNotice=© 2026 Jane Doe\n"
                                   "IPTCPSCreator=Jane Doe\n"
                                   "SDAKeywords=lake\n"
                                   "SDAKeywords=mountains\n"
                                   "SDABylines=Jane Doe\n";

TEST_F(CliManyTest, GetReadsSeveralFilesAndFolders) {
    const std::string a = Path("shots/a.jpg");
    const std::string c = Path("shots/deeper/c.jpg");
    // Names and paths may mix in any order: the second case puts the folder after the name, and
    // the third uses -r with the short name City, reaching deeper/c.jpg while notes.txt is
    // skipped.
    const struct {
        std::vector<std::string> Args;
        std::vector<std::string> Files;
    } cases[] = {
        {{"get", FFile, a, "IPTCCity"}, {FFile, a}},
        {{"get", FFile, "IPTCCity", Path("shots")}, {FFile, a}},
        {{"get", "-r", Path("shots"), "City"}, {a, c}},
    };
    for (const auto& [args, files] : cases) {
        std::string expected;
        for (const std::string& file : files) {
            // All copies hold the same city, so each file adds its header and one line.
            expected += "======== " + file + "\nIPTCCity=Zürich\n";
        }
        const TRunResult result = RunCli(args);
        EXPECT_EQ(result.Status, ExitSuccess) << result.Err;
        EXPECT_EQ(result.Out, expected);
    }
}

TEST_F(CliManyTest, GetJsonIsOneArrayWithFileKeysAndEachFailureOneLine) {
    const std::string missing = Path("missing.jpg");
    const TRunResult result =
        Run({"get", "--json", FFile, missing, Path("shots"), "City", "IPTC:Keywords"});
    EXPECT_EQ(result.Status, ExitFailure);
    EXPECT_EQ(result.Err, "pictavo-cli: " + missing + ": No such file or directory\n");
    // Compared as parsed JSON, so key order and spacing do not matter here; the layout is pinned
    // by the following check.
    const nlohmann::json expected = nlohmann::json::parse(R"([
        {"file": ")" + FFile + R"(", "IPTCCity": "Zürich", "SDAKeywords": ["lake", "mountains"]},
        {"file": ")" + Path("shots/a.jpg") +
                                                          R"(", "IPTCCity": "Zürich",
         "SDAKeywords": ["lake", "mountains"]}])");
    EXPECT_EQ(nlohmann::json::parse(result.Out), expected);
    // The layout is fixed separately: a two-space indent, and "file" as the first key of the first
    // object.
    EXPECT_TRUE(result.Out.starts_with("[\n  {\n    \"file\": ")) << result.Out;
}

TEST_F(CliManyTest, NamesMatchInAnyCaseWithGroupsAndExiftoolNames) {
    // Typed names cover case folding, the bare suffix after IPTC, an "IPTC:" group prefix, and
    // exiftool-style names that map onto a differently named field, such as Keywords onto
    // SDAKeywords and By-line onto SDABylines.
    const struct {
        const char* Typed;
        const char* Field;
    } cases[] = {
        {"iptccity", "IPTCCity"},
        {"CITY", "IPTCCity"},
        {"IPTC:City", "IPTCCity"},
        {"iptc:IPTCCity", "IPTCCity"},
        {"IPTC:Keywords", "SDAKeywords"},
        {"CountryName", "IPTCCountryName"},
        {"sdakeywords", "SDAKeywords"},
        {"By-line", "SDABylines"},
        {"Caption-Abstract", "IPTCCaptionOrAbstract"},
        {"CopyrightNotice", "IPTCCopyrightNotice"},
        {"ObjectName", "IPTCObjectName"},
    };
    for (const auto& [typed, field] : cases) {
        const TRunResult get = Run({"get", FFile, typed});
        EXPECT_EQ(get.Status, ExitSuccess) << get.Err;
        // starts_with is enough because get prints NAME= even for an empty text field, and a list
        // field may print several lines.
        EXPECT_TRUE(get.Out.starts_with(std::string(field) + "=")) << typed << ": " << get.Out;
    }
    // The same matching works in set, including += on a list: fjord is appended after the two
    // keywords already there.
    ASSERT_EQ(Run({"set", FFile, "city=Oslo", "iptc:keywords+=fjord"}).Status, ExitSuccess);
    EXPECT_EQ(Run({"get", FFile, "IPTC:City", "IPTC:Keywords"}).Out,
              "IPTCCity=Oslo\nSDAKeywords=lake\nSDAKeywords=mountains\nSDAKeywords=fjord\n");
}

TEST_F(CliManyTest, GetWithoutNamesPrintsEveryFieldThatHoldsAValue) {
    const TRunResult result = Run({"get", FFile});
    EXPECT_EQ(result.Status, ExitSuccess) << result.Err;
    // Every IPTC value of the sample, and no line without a value.
    std::istringstream lines(SampleIPTC);
    for (std::string line; std::getline(lines, line);) {
        // Each sample line must be present, in any order.
        EXPECT_NE(result.Out.find(line + "\n"), std::string::npos) << line;
    }
    // No "=\n" anywhere: without names, get leaves out empty fields, unlike get with named fields,
    // which prints NAME= for them.
    EXPECT_EQ(result.Out.find("=\n"), std::string::npos) << result.Out;
}

TEST_F(CliManyTest, SetWithTheValuesTheFileHoldsLeavesItUntouched) {
    // The time is moved back before the bytes are read, so any rewrite would show in both checks.
    const auto old = SetOldTime();
    const Bytes before = Content();
    // Every assignment matches what is stored: City already holds Zürich, the list is already lake
    // and mountains, += of a keyword already held adds nothing, and the headline is already empty.
    const TRunResult result = Run({"set", FFile, "City=Zürich", "SDAKeywords=lake",
                                   "SDAKeywords=mountains", "SDAKeywords+=lake", "IPTCHeadline="});
    EXPECT_EQ(result.Status, ExitSuccess) << result.Err;
    // "unchanged" means no write at all, so both the bytes and the modification time stay.
    EXPECT_EQ(result.Out, FFile + ": unchanged\n");
    EXPECT_EQ(Content(), before);
    EXPECT_EQ(fs::last_write_time(FFile), old);
}

TEST_F(CliManyTest, KeepTimeKeepsTheModificationTimeOfAChangedFile) {
    auto old = SetOldTime();
    // -P still writes the change but puts the earlier modification time back.
    ASSERT_EQ(Run({"set", "-P", FFile, "City=Oslo"}).Status, ExitSuccess);
    EXPECT_EQ(fs::last_write_time(FFile), old);
    EXPECT_EQ(Run({"get", FFile, "City"}).Out, "IPTCCity=Oslo\n");
    old = SetOldTime();
    // The same kind of write without -P moves the time, which shows the first result comes from
    // -P.
    ASSERT_EQ(Run({"set", FFile, "City=Rome"}).Status, ExitSuccess);
    EXPECT_NE(fs::last_write_time(FFile), old);
}

TEST_F(CliManyTest, AddRemoveAndReadValuesFromFiles) {
    const std::string caption = Path("caption.txt");
    // Binary mode keeps each "\n" as one byte, so the stored caption matches the file exactly.
    std::ofstream(caption, std::ios::binary) << "Evening at the lake.\nSecond line, \"quoted\".\n";
    const struct {
        std::vector<std::string> Assignments;
        const char* Json;
    } cases[] = {
        {{"SDAKeywords+=sunset", "SDAKeywords+=lake", "SDAKeywords-=mountains"},
         R"({"SDAKeywords": ["lake", "sunset"], "IPTCCity": "Zürich"})"},
        {{"SDAKeywords-=absent", "IPTCCity-=Elsewhere"},
         R"({"SDAKeywords": ["lake", "mountains"], "IPTCCity": "Zürich"})"},
        {{"IPTCCity-=Zürich", "SDAKeywords=one", "SDAKeywords+=two"},
         R"({"SDAKeywords": ["one", "two"], "IPTCCity": ""})"},
    };
    for (const auto& [assignments, json] : cases) {
        // overwrite_existing is needed because FFile already exists; without it copy_file would
        // fail.
        fs::copy_file(SamplePath, FFile, fs::copy_options::overwrite_existing);
        std::vector<std::string> args{"set", "-q", FFile};
        args.insert(args.end(), assignments.begin(), assignments.end());
        const TRunResult set = RunCli(args);
        EXPECT_EQ(set.Status, ExitSuccess) << set.Err;
        // -q suppresses the per-file report line.
        EXPECT_EQ(set.Out, "") << "-q";
        EXPECT_EQ(nlohmann::json::parse(Run({"get", "--json", FFile, "SDAKeywords", "City"}).Out),
                  nlohmann::json::parse(json))
            << assignments.front();
    }
    // <= takes the value from the named file's bytes, final line break included.
    ASSERT_EQ(Run({"set", FFile, "Caption-Abstract<=" + caption}).Out,
              FFile + ": IPTCCaptionOrAbstract\n");
    // The escaped newlines and quotes show that nothing was trimmed or altered.
    EXPECT_EQ(Run({"get", "--json", FFile, "Caption-Abstract"}).Out,
              "{\n  \"IPTCCaptionOrAbstract\": \"Evening at the lake.\\nSecond line, "
              "\\\"quoted\\\".\\n\"\n}\n");
}

TEST_F(CliManyTest, ClearIPTCRemovesTheBlockBeforeTheAssignments) {
    const TRunResult cleared = Run({"set", "--clear-iptc", FFile});
    EXPECT_EQ(cleared.Status, ExitSuccess) << cleared.Err;
    EXPECT_EQ(cleared.Out, FFile + ": IPTC removed\n");
    // The sample's EXIF stays.
    const std::string exif = "CameraMake=Pictavo\nCameraModel=Sample Camera\nAuthor=Jane Doe\n";
    // Only the EXIF fields still have values, so no IPTC field is left in the file.
    EXPECT_EQ(Run({"get", FFile}).Out, exif);
    EXPECT_EQ(Run({"dump", FFile}).Out.find("IPTC datasets"), std::string::npos);
    // A second clear finds no block and writes nothing.
    EXPECT_EQ(Run({"set", "--clear-iptc", FFile}).Out, FFile + ": unchanged\n");

    fs::copy_file(SamplePath, FFile, fs::copy_options::overwrite_existing);
    // --clear-iptc runs before the assignments whatever its position, so the block is removed and
    // a new one holds only IPTCCity.
    ASSERT_EQ(Run({"set", FFile, "--clear-iptc", "City=Oslo"}).Out,
              FFile + ": IPTC removed, IPTCCity\n");
    EXPECT_EQ(Run({"get", FFile}).Out, exif + "IPTCCity=Oslo\n");
}

TEST_F(CliManyTest, SetWritesEveryFileAndFolderAndReportsEachOnItsLine) {
    const std::string a = Path("shots/a.jpg");
    const std::string text = Path("shots/notes.txt");
    // The assignment sits between paths: every other argument is a file or folder, and the
    // assignment applies to all of them.
    const TRunResult result = Run({"set", FFile, "City=Oslo", Path("shots"), text});
    EXPECT_EQ(result.Status, ExitFailure);
    // Written files are reported one per line in order; without -r, deeper/c.jpg is not reached.
    EXPECT_EQ(result.Out, FFile + ": IPTCCity\n" + a + ": IPTCCity\n");
    EXPECT_EQ(result.Err, "pictavo-cli: " + text + ": Unsupported graphic format\n");
    // c.jpg, outside the non-recursive folder walk, keeps the sample's city.
    EXPECT_EQ(Run({"get", FFile, a, Path("shots/deeper/c.jpg"), "City"}).Out,
              "======== " + FFile + "\nIPTCCity=Oslo\n======== " + a +
                  "\nIPTCCity=Oslo\n======== " + Path("shots/deeper/c.jpg") +
                  "\nIPTCCity=Zürich\n");
}

} // namespace
} // namespace Pictavo::Cli::Testing
