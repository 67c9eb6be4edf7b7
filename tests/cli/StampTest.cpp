// pictavo-cli stamp and defaults: the field table's checked defaults stamped
// into files, and the table edited without the desktop program.
#include "CliTestSupport.h"

#include <regex>

namespace Pictavo::Cli::Testing {
namespace {

// Both commands are pointed at a table file in the scratch folder; SetUp only names it, so a test
// creates it through defaults set.
class StampTest : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        FTable = (FFolder / "Pictavo.dat").string();
    }
    TRunResult Defaults(std::vector<std::string> args) const {
        // --table and its path are inserted right after the command name, ahead of the caller's
        // arguments.
        args.insert(args.begin(), {"defaults", "--table", FTable});
        return RunCli(args);
    }
    TRunResult Stamp(std::vector<std::string> args) const {
        args.insert(args.begin(), {"stamp", "--table", FTable});
        return RunCli(args);
    }
    std::string Field(const std::string& file, const std::string& name) const {
        return RunCli({"get", file, name}).Out;
    }
    std::string CopyOfPhoto(const std::string& name) const {
        const fs::path copy = FFolder / name;
        // copy_file with default options fails when the target already exists, so each name can be
        // used once per test.
        fs::copy_file(FFile, copy);
        return copy.string();
    }

    std::string FTable;
};

// The summary ends with the time taken, which varies.
std::string WithoutTiming(const std::string& text) {
    // Removes the timing part, e.g. "Stamped 2 files, 0 unchanged, 0 failed in 0.12 s (16.7
    // files/s)" becomes "Stamped 2 files, 0 unchanged, 0 failed".
    return std::regex_replace(text, std::regex(" in [0-9.]+ s \\([0-9.]+ files/s\\)"), "");
}

TEST_F(StampTest, TheCheckedDefaultsAreStampedIntoEveryFile) {
    ASSERT_EQ(Defaults({"set", "IPTCCity=Paris", "SDAKeywords=lake", "SDAKeywords=sunset"}).Status,
              ExitSuccess);
    // Saved to show that stamping never writes the table.
    const Bytes table = ReadFileBytes(FTable);
    const std::string second = CopyOfPhoto("second.jpg");
    const TRunResult result = Stamp({"-j", "2", FFile, second});
    EXPECT_EQ(result.Status, ExitSuccess) << result.Err;
    EXPECT_EQ(WithoutTiming(result.Out), "Stamped 2 files, 0 unchanged, 0 failed\n");
    EXPECT_EQ(result.Err, "");
    for (const std::string& file : {FFile, second}) {
        EXPECT_EQ(Field(file, "IPTCCity"), "IPTCCity=Paris\n");
        EXPECT_EQ(Field(file, "SDAKeywords"), "SDAKeywords=lake\nSDAKeywords=sunset\n");
        // ObjectName has no default in the table, so it keeps the sample's value.
        EXPECT_EQ(Field(file, "IPTCObjectName"), "IPTCObjectName=Sample image\n");
    }
    // Stamped files have nothing left to change; the table is never written.
    EXPECT_EQ(WithoutTiming(Stamp({FFile}).Out), "Stamped 0 files, 1 unchanged, 0 failed\n");
    EXPECT_EQ(ReadFileBytes(FTable), table);
}

TEST_F(StampTest, ADryRunPrintsEachChangeAndWritesNothing) {
    Defaults({"set", "IPTCCity=Paris", "SDAKeywords=lake", "SDAKeywords=sunset"});
    // This default equals the sample's value, so it is left out of the list of changes.
    Defaults({"set", "IPTCObjectName=Sample image"});
    const Bytes before = Content();
    const TRunResult result = Stamp({"--dry-run", FFile});
    EXPECT_EQ(result.Status, ExitSuccess) << result.Err;
    // Only changed fields are listed, each as old -> new with lists as JSON arrays, and the
    // summary reads "Would stamp".
    EXPECT_EQ(WithoutTiming(result.Out), FFile + "\n"
                                                 "  IPTCCity: \"Zürich\" -> \"Paris\"\n"
                                                 "  SDAKeywords: [\"lake\", \"mountains\"] -> "
                                                 "[\"lake\", \"sunset\"]\n"
                                                 "Would stamp 1 file, 0 unchanged, 0 failed\n");
    EXPECT_EQ(Content(), before);
}

TEST_F(StampTest, JsonPrintsOneObjectPerFile) {
    Defaults({"set", "IPTCCity=Paris"});
    const fs::path text = FFolder / "notes.jpg";
    WriteFileBytes(text, {'n', 'o'});
    // --keep-going lets FFile be stamped after the first file fails; with --json each file gets
    // one line on standard output, while the error and the summary go to standard error.
    const TRunResult result = Stamp({"--json", "-j1", "--keep-going", text.string(), FFile});
    EXPECT_EQ(result.Status, ExitFailure);
    EXPECT_EQ(result.Out,
              "{\"path\": \"" + text.string() +
                  "\", \"status\": \"failed\", \"changes\": [], \"error\": \"Unsupported graphic "
                  "format\"}\n"
                  "{\"path\": \"" +
                  FFile +
                  "\", \"status\": \"stamped\", \"changes\": [{\"field\": \"IPTCCity\", \"old\": "
                  "\"Zürich\", \"new\": \"Paris\"}]}\n");
    EXPECT_EQ(WithoutTiming(result.Err), "pictavo-cli: " + text.string() +
                                             ": Unsupported graphic format\n"
                                             "Stamped 1 file, 0 unchanged, 1 failed\n");
}

TEST_F(StampTest, TheFirstFailureStopsTheBatchUnlessToldToGoOn) {
    Defaults({"set", "IPTCCity=Paris"});
    const std::string missing = (FFolder / "missing.jpg").string();
    // Without --keep-going the missing file fails and stops the batch, so FFile is counted as not
    // started.
    const TRunResult stopped = Stamp({"-j", "1", missing, FFile});
    EXPECT_EQ(stopped.Status, ExitFailure);
    EXPECT_EQ(WithoutTiming(stopped.Err),
              "pictavo-cli: " + missing + ": No such file or directory\n");
    EXPECT_EQ(WithoutTiming(stopped.Out),
              "Stamped 0 files, 0 unchanged, 1 failed; stopped at the first failure, 1 not "
              "started (--keep-going goes on)\n");
    // The file not started keeps its old city.
    EXPECT_EQ(Field(FFile, "IPTCCity"), "IPTCCity=Zürich\n");

    const TRunResult kept = Stamp({"-j", "1", "--keep-going", missing, FFile});
    EXPECT_EQ(kept.Status, ExitFailure);
    EXPECT_EQ(Field(FFile, "IPTCCity"), "IPTCCity=Paris\n");
}

TEST_F(StampTest, ATableWithoutCheckedDefaultsStampsNothing) {
    const Bytes before = Content();
    // Both ways of leaving no checked default are tried: unchecking IPTCCity and giving it an
    // empty value.
    for (const std::vector<std::string>& prepare : {std::vector<std::string>{"uncheck", "IPTCCity"},
                                                    std::vector<std::string>{"set", "IPTCCity="}}) {
        Defaults(prepare);
        const TRunResult result = Stamp({FFile});
        EXPECT_EQ(result.Status, ExitFailure);
        EXPECT_EQ(result.Err,
                  "pictavo-cli: No checked field has a default value: nothing to stamp\n");
    }
    // A table path that does not exist also fails, and no image is written.
    const TRunResult missingTable =
        RunCli({"stamp", "--table", (FFolder / "none.dat").string(), FFile});
    EXPECT_EQ(missingTable.Status, ExitFailure);
    EXPECT_EQ(Content(), before);
}

TEST_F(StampTest, CommandLineMistakesAreUsageErrors) {
    // Each case is refused as a usage error: no file, a zero or non-numeric -j, --table with no
    // path, an unknown option, a missing subcommand or argument, an unknown field, a field set
    // twice, checking DTTVDateCreated, show with a name, and --json on set.
    const std::vector<std::vector<std::string>> cases{
        {"stamp"},
        {"stamp", "-j", "0", "a.jpg"},
        {"stamp", "-j", "many", "a.jpg"},
        {"stamp", "a.jpg", "--table"},
        {"stamp", "--force", "a.jpg"},
        {"defaults"},
        {"defaults", "list"},
        {"defaults", "set"},
        {"defaults", "set", "NoSuchField=1"},
        {"defaults", "set", "IPTCCity=a", "IPTCCity=b"},
        {"defaults", "check", "DTTVDateCreated"},
        {"defaults", "show", "IPTCCity"},
        {"defaults", "set", "--json", "IPTCCity=a"},
    };
    for (const auto& args : cases) {
        const TRunResult result = RunCli(args);
        EXPECT_EQ(result.Status, ExitUsage) << args.back() << ": " << result.Err;
    }
    // No usage error may create the table file.
    EXPECT_FALSE(fs::exists(FTable));
}

TEST_F(StampTest, DefaultsAreSetCheckedUncheckedAndShown) {
    // Several SDAKeywords values keep the empty middle element, and IPTCHeadline= gives an empty
    // default.
    ASSERT_EQ(Defaults({"set", "IPTCCity=Paris", "SDAKeywords=a", "SDAKeywords=", "SDAKeywords=b",
                        "IPTCHeadline="})
                  .Status,
              ExitSuccess);
    Defaults({"uncheck", "IPTCHeadline"});
    // A field can be checked with no default value; it shows as IPTCCredit=.
    Defaults({"check", "IPTCCredit"});
    const TRunResult shown = Defaults({"show"});
    EXPECT_EQ(shown.Status, ExitSuccess);
    std::string marked;
    std::istringstream lines(shown.Out);
    for (std::string line; std::getline(lines, line);) {
        // Lines starting "- " are unchecked fields; every other line is a checked one, marked x.
        if (!line.starts_with("- ")) {
            marked += line + "\n";
        }
    }
    EXPECT_EQ(marked, "x IPTCCity=Paris\n"
                      "x IPTCCredit=\n"
                      "x SDAKeywords=a\n"
                      "x SDAKeywords=\n"
                      "x SDAKeywords=b\n");
    EXPECT_NE(shown.Out.find("- IPTCHeadline=\n"), std::string::npos);
    // Unchecked EXIF fields such as CameraMake are listed in the same table.
    EXPECT_NE(shown.Out.find("- CameraMake=\n"), std::string::npos);

    // A lone NAME= clears a list.
    Defaults({"set", "SDAKeywords="});
    const std::string json = Defaults({"show", "--json"}).Out;
    EXPECT_NE(json.find("\"SDAKeywords\": {\"checked\": true, \"default\": []}"),
              std::string::npos);
    EXPECT_NE(json.find("\"IPTCCity\": {\"checked\": true, \"default\": \"Paris\"}"),
              std::string::npos);
}

TEST_F(StampTest, ExifDefaultsAreStampedWithTheIPTCOnes) {
    // Bare Keywords names a field of its own, read back as Keywords, unlike IPTC:Keywords, which
    // maps onto SDAKeywords; the ";" stays inside its value.
    EXPECT_EQ(Defaults({"set", "CameraMake=Pictavo", "Author=Doe, Jane", "Keywords=sea;pier",
                        "IPTCCity=Paris"})
                  .Err,
              "");
    EXPECT_EQ(Stamp({FFile}).Status, ExitSuccess);
    const TRunResult read = RunCli({"get", FFile, "CameraMake", "Author", "Keywords", "IPTCCity"});
    EXPECT_EQ(read.Out,
              "CameraMake=Pictavo\nAuthor=Doe, Jane\nKeywords=sea;pier\nIPTCCity=Paris\n");
}

TEST_F(StampTest, AProgressLineIsKeptOnATerminalAndClearedAtTheEnd) {
    Defaults({"set", "IPTCCity=Paris"});
    std::ostringstream out;
    std::ostringstream err;
    const std::vector<std::string> args{"stamp", "--table", FTable, FFile};
    EXPECT_EQ(RunPictavoCli(args, out, err, true), ExitSuccess);
    // The progress line starts with a carriage return, so each update overwrites the last one.
    EXPECT_TRUE(err.str().starts_with("\r1/1 files, 0 failed, ")) << err.str();
    // ESC [K erases to the end of the line, so the closing \r ESC [K leaves the terminal line
    // empty.
    EXPECT_TRUE(err.str().ends_with(" files/s\x1B[K\r\x1B[K")) << err.str();
}

TEST_F(StampTest, ADefaultTooLongForTheTableFileIsReported) {
    // 2600 bytes exceed the 2500 the table keeps, so the stored default is cut, a warning names
    // the table path, and the exit status is still success.
    const TRunResult result = Defaults({"set", "IPTCCaptionOrAbstract=" + std::string(2600, 'c')});
    EXPECT_EQ(result.Status, ExitSuccess);
    EXPECT_EQ(result.Err, "pictavo-cli: warning: the DefaultValue of IPTCCaptionOrAbstract was cut "
                          "to 2500 bytes in " +
                              FTable + "\n");
}

TEST_F(StampTest, ADamagedTableIsRefusedAndKept) {
    // Three letters followed by zeros is not a table the reader accepts.
    WriteFileBytes(FTable, {'V', 'e', 'r', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    const TRunResult result = Stamp({FFile});
    EXPECT_EQ(result.Status, ExitFailure);
    EXPECT_EQ(result.Err, "pictavo-cli: " + FTable +
                              ": The data is incorrect; a copy of the file was kept as " + FTable +
                              ".bad\n");
    // The damaged table is copied to the same path with ".bad" appended.
    EXPECT_TRUE(fs::exists(FTable + ".bad"));
    // defaults set fails as well rather than overwriting the damaged table.
    EXPECT_EQ(Defaults({"set", "IPTCCity=Paris"}).Status, ExitFailure);
}

} // namespace
} // namespace Pictavo::Cli::Testing
