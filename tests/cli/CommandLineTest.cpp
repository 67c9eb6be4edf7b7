// Help, version, usage errors and refused names: nothing here needs the file
// to be read, and nothing may change it.
#include "CliTestSupport.h"

namespace Pictavo::Cli::Testing {
namespace {

// Help may be asked for at top level, after a command, or even after a file argument. Each form
// must print usage to standard output, leave standard error empty and exit with success.
TEST_F(CliTest, HelpAndVersionGoToStandardOutput) {
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--help"},
                                               {"-h"},
                                               {"help"},
                                               {"get", "--help"},
                                               {"set", FFile, "-h"},
                                               {"dump", "--help"}}) {
        // Traces the command and its first argument; for {"set", FFile, "-h"} that is "set"
        // followed by the file path.
        SCOPED_TRACE(args.front() + (args.size() > 1 ? " " + args[1] : ""));
        const TRunResult result = RunCli(args);
        EXPECT_EQ(result.Status, ExitSuccess);
        EXPECT_NE(result.Out.find("Usage: pictavo-cli"), std::string::npos);
        EXPECT_EQ(result.Err, "");
    }
    // --version only has to start with the program name and a space, so the version text itself is
    // not fixed here.
    const TRunResult version = Run({"--version"});
    EXPECT_EQ(version.Status, ExitSuccess);
    EXPECT_TRUE(version.Out.starts_with("pictavo-cli ")) << version.Out;
}

// List fields are listed only under their SDA names and single-value fields only under their IPTC
// names. The names checked as absent must not appear anywhere in the output.
TEST_F(CliTest, GetHelpListsTheFieldsWithTheirKindsButNotTheFlags) {
    const TRunResult result = Run({"get", "--help"});
    for (const char* line :
         {"  IPTCCity                      text, at most 32 bytes\n",
          "  IPTCCaptionOrAbstract         text, at most 2000 bytes\n",
          "  IPTCDateCreated               date, YYYY-MM-DD\n",
          "  IPTCUrgency                   priority, ipLowest ... ipHighest, or a digit\n",
          "  SDAKeywords                   list of texts, at most 64 bytes each\n",
          "  SDABylines                    list of texts, at most 32 bytes each\n"}) {
        // The whole line is searched, including its two-space indent and newline, so the column
        // padding is checked too.
        EXPECT_NE(result.Out.find(line), std::string::npos) << line;
    }
    for (const char* absent : {"IPTCKeywords", "SDACity", "IPTCEmpty", "IPTCUTF8Encoded"}) {
        EXPECT_EQ(result.Out.find(absent), std::string::npos) << absent;
    }
}

TEST_F(CliTest, UsageErrorsExitWithTwoAndLeaveTheFileAlone) {
    // Bytes are taken once before any case runs and compared once after all of them.
    const Bytes before = Content();
    // Covers missing commands, files or assignments, an unknown command, options a command does
    // not take, a bare name and a missing name, a repeated field, a lone Latin-1 byte and a cut
    // UTF-8 sequence, a stray '+' before '=', a '<=' value naming a file that does not exist, and
    // unknown names.
    const std::vector<std::vector<std::string>> cases{
        {},
        {"frobnicate", FFile},
        {"--json"},
        {"get"},
        {"get", "--verbose", FFile, "IPTCCity"},
        {"set"},
        {"set", FFile},
        {"set", FFile, "IPTCCity"},
        {"set", FFile, "=Paris"},
        {"set", "--json", FFile, "IPTCCity=Paris"},
        {"set", FFile, "IPTCCity=Paris", "IPTCCity=Rome"},
        {"set", FFile, "IPTCCity=Z\xFCrich"},
        {"set", FFile, "IPTCCity=Paris", "SDAKeywords=\xC3"},
        {"dump"},
        {"set", FFile, "IPTCCity+=Paris"},
        {"set", FFile, "SDAKeywords<=" + (FFolder / "missing.txt").string()},
        {"get", FFile, "Citty"},
        {"set", FFile, "IPTCNoSuchField=x"},
    };
    for (const auto& args : cases) {
        std::string trace;
        for (const auto& arg : args) {
            trace += arg + " ";
        }
        SCOPED_TRACE(trace);
        const TRunResult result = RunCli(args);
        // Every usage error exits with ExitUsage, prints nothing to standard output, and tells the
        // user to try --help.
        EXPECT_EQ(result.Status, ExitUsage);
        EXPECT_EQ(result.Out, "");
        EXPECT_TRUE(result.Err.starts_with("pictavo-cli: ")) << result.Err;
        EXPECT_NE(result.Err.find("--help' for more information"), std::string::npos);
    }
    EXPECT_EQ(Content(), before);
}

TEST_F(CliTest, UnknownNamesAreUsageErrorsThatSuggestTheClosestNames) {
    const Bytes before = Content();
    struct TCase {
        std::vector<std::string> Args;
        std::string Message;
    };
    // Appended to unknown-name messages only. The list-field and refused-value messages end
    // without it.
    const std::string help = " ('pictavo-cli get --help' lists the fields)";
    // Near misses such as "Citty" get a suggestion, while "Frobnicate" gets none. A lowercase name
    // with an "iptc:" prefix is still matched to its list field.
    const std::vector<TCase> cases{
        {{"set", FFile, "Citty=x"}, "unknown field name 'Citty'; did you mean IPTCCity?" + help},
        // A valid change beside the unknown name is not saved either.
        {{"set", FFile, "IPTCCity=Paris", "SDAKeywordz=x"},
         "unknown field name 'SDAKeywordz'; did you mean SDAKeywords?" + help},
        {{"get", FFile, "IPTCCity", "Headlin"},
         "unknown field name 'Headlin'; did you mean IPTCHeadline?" + help},
        {{"get", FFile, "Frobnicate"}, "unknown field name 'Frobnicate'" + help},
        // The prefix decides the kind: Keywords is a list.
        {{"set", FFile, "IPTCKeywords=x"}, "IPTCKeywords is a list field: its name is SDAKeywords"},
        {{"get", FFile, "iptc:iptcbylines"},
         "iptc:iptcbylines is a list field: its name is SDABylines"},
        // Values an EXIF field refuses.
        {{"set", FFile, "CameraMake=Caf\xC3\xA9"}, "Tag may contain only ASCII string data"},
        {{"set", FFile, "Orientation=sideways"}, "Invalid property element: sideways"},
        {{"set", FFile, "IPTCUrgency=urgent"}, "'urgent' is not a valid value for property Urgency"},
        // A date has no text form here.
        {{"get", "--json", FFile, "DateTime"}, "unknown field name 'DateTime'" + help},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Message);
        const TRunResult result = RunCli(test.Args);
        EXPECT_EQ(result.Status, ExitUsage);
        EXPECT_EQ(result.Out, "");
        // The message is compared whole. The hint names the command from the first argument, e.g.
        // "Try 'pictavo-cli set --help' for more information."
        EXPECT_EQ(result.Err, "pictavo-cli: " + test.Message + "\nTry 'pictavo-cli " +
                                  test.Args.front() + " --help' for more information.\n");
    }
    // Even the case that pairs a valid change with an unknown name leaves the file unchanged.
    EXPECT_EQ(Content(), before);
}

// A file in a format the tool does not read is a failure, not a usage error, for set, get and dump
// alike.
TEST_F(CliTest, FilesInOtherFormatsAreRefusedUntouched) {
    const std::string png = (FFolder / "photo.png").string();
    // Twelve bytes written as photo.png. They are compared again at the end to show nothing was
    // written.
    const Bytes pngBytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 0};
    WriteFileBytes(png, pngBytes);
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"set", png, "IPTCCity=Paris"}, {"get", png, "IPTCCity"}, {"dump", png}}) {
        SCOPED_TRACE(args.front());
        const TRunResult result = RunCli(args);
        EXPECT_EQ(result.Status, ExitFailure);
        EXPECT_EQ(result.Out, "");
        EXPECT_EQ(result.Err, "pictavo-cli: " + png + ": Unsupported graphic format\n");
    }
    EXPECT_EQ(ReadFileBytes(png), pngBytes);
}

// A missing file fails with the system's error text under every command.
TEST_F(CliTest, MissingFileIsAFailure) {
    const std::string missing = (FFolder / "missing.jpg").string();
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"set", missing, "IPTCCity=Paris"}, {"get", missing, "IPTCCity"}, {"dump", missing}}) {
        SCOPED_TRACE(args.front());
        const TRunResult result = RunCli(args);
        EXPECT_EQ(result.Status, ExitFailure);
        EXPECT_EQ(result.Err, "pictavo-cli: " + missing + ": No such file or directory\n");
    }
    // set does not create the missing file.
    EXPECT_FALSE(fs::exists(missing));
}

TEST_F(CliTest, DoubleDashEndsOptions) {
    // "--help" after "--" is a field name, not a request for help.
    const TRunResult result = Run({"get", FFile, "--", "--help"});
    // After "--", "--help" is a field name. It is unknown, so this is a usage error rather than a
    // request for help.
    EXPECT_EQ(result.Status, ExitUsage);
    EXPECT_TRUE(result.Err.starts_with("pictavo-cli: unknown field name '--help'")) << result.Err;
}

} // namespace
} // namespace Pictavo::Cli::Testing
