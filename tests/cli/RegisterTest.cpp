// pictavo-cli register: the same registration as the desktop program's
// dialog, in scratch XDG folders.
#include "CliTestSupport.h"

#include <cstdlib>
#include <optional>

namespace Pictavo::Cli::Testing {
namespace {

// Points the XDG folders into the test's scratch folder while it runs.
class RegisterTest : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
            const char* value = std::getenv(name);
            // Each variable's prior value is saved, or nullopt when unset, so TearDown restores
            // exactly that state.
            FSaved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        // The 1 makes setenv replace any value already present.
        setenv("XDG_DATA_HOME", (FFolder / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (FFolder / "config").c_str(), 1);
        FProgram = (FFolder / "bin/pictavo").string();
        fs::create_directories(FFolder / "bin");
        // --program must name a file that exists, and a one-line script meets that check.
        std::ofstream(FProgram) << "#!/bin/sh\n";
    }
    void TearDown() override {
        for (const auto& [name, value] : FSaved) {
            // Variables that were unset are unset again rather than set to an empty string.
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
        }
        // The base TearDown runs only after the environment is restored.
        CliTest::TearDown();
    }
    std::string Text(const fs::path& path) const {
        const Bytes bytes = ReadFileBytes(path);
        return {bytes.begin(), bytes.end()};
    }
    // These paths follow from the XDG variables set in SetUp.
    fs::path Entry() const { return FFolder / "data/applications/pictavo.desktop"; }
    fs::path MimeApps() const { return FFolder / "config/mimeapps.list"; }

    std::vector<std::pair<std::string, std::optional<std::string>>> FSaved;
    std::string FProgram;
};

TEST_F(RegisterTest, RegistersAndGivesBackTheTypes) {
    // Extensions are accepted in any case and with or without the dot, so JPG and .psd both count.
    TRunResult result = Run({"register", "--program", FProgram, "JPG", ".psd"});
    ASSERT_EQ(result.Status, ExitSuccess) << result.Err;
    EXPECT_EQ(result.Err, "");
    // The desktop entry runs the named program followed by %F.
    EXPECT_NE(Text(Entry()).find("\nExec=" + FProgram + " %F\n"), std::string::npos);
    EXPECT_EQ(Text(MimeApps()), "[Default Applications]\nimage/jpeg=pictavo.desktop;\n"
                                "image/vnd.adobe.photoshop=pictavo.desktop;\n");

    // --remove needs no --program; it deletes the entry and leaves mimeapps.list with only its
    // section header.
    result = Run({"register", "--remove", "jpeg", "psd"});
    ASSERT_EQ(result.Status, ExitSuccess) << result.Err;
    EXPECT_FALSE(fs::exists(Entry()));
    EXPECT_EQ(Text(MimeApps()), "[Default Applications]\n");
}

TEST_F(RegisterTest, RefusalsWriteNothing) {
    struct TCase {
        std::vector<std::string> Args;
        int Status;
        std::string Err;
    };
    const std::vector<TCase> cases{
        {{"register", "--program", FProgram, ".jpg", "png"},
         ExitFailure,
         "pictavo-cli: \"png\" is not an image type Pictavo reads: .jpg, .jpeg, .tif, .tiff or "
         ".psd\n"},
        {{"register"}, ExitUsage, "pictavo-cli: register: missing EXTENSION\n"},
        {{"register", "--program", (FFolder / "none").string(), "jpg"},
         ExitUsage,
         "pictavo-cli: register: no desktop program at '" + (FFolder / "none").string() +
             "'; name it with --program\n"},
        {{"register", "--remove", "--program", FProgram, "jpg"},
         ExitUsage,
         "pictavo-cli: register: --program goes without --remove\n"},
    };
    for (const TCase& c : cases) {
        const TRunResult result = RunCli(c.Args);
        EXPECT_EQ(result.Status, c.Status) << c.Args.back();
        // Only the text before any "Try " hint is compared.
        EXPECT_EQ(result.Err.substr(0, result.Err.find("Try ")), c.Err);
        // No refusal may create either XDG folder.
        EXPECT_FALSE(fs::exists(FFolder / "data"));
        EXPECT_FALSE(fs::exists(FFolder / "config"));
    }
}

TEST_F(RegisterTest, HelpWarnsThatOpeningStamps) {
    const TRunResult result = Run({"register", "--help"});
    EXPECT_EQ(result.Status, ExitSuccess);
    EXPECT_NE(result.Out.find("STAMPS it"), std::string::npos);
    // The top-level help lists register with its usage form.
    EXPECT_NE(Run({"--help"}).Out.find("register [--remove] EXTENSION..."), std::string::npos);
}

} // namespace
} // namespace Pictavo::Cli::Testing
