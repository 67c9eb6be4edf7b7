#include "CliTestSupport.h"
#include "support/ManPages.h"

#include <sstream>

namespace Pictavo::Cli::Testing {
namespace {

using ManPageSupport::Collapsed;

// The page says what the program prints: every line of --version, --help and
// each command's help is on the rendered page, in the order the help has it.
TEST(CliManPageTest, PageSaysWhatEveryHelpPrints) {
    if (!ManPageSupport::GroffInstalled()) {
        GTEST_SKIP() << "groff is not installed";
    }
    std::ostringstream source;
    WriteManPage(source);
    const auto rendered = ManPageSupport::RenderManPage(source.str());
    EXPECT_EQ(rendered.Warnings, "");
    const std::string page = Collapsed(rendered.Text);

    std::vector<std::vector<std::string>> helps{{"--version"}, {"--help"}};
    for (const std::string& command : CommandNames()) {
        helps.push_back({command, "--help"});
    }
    ASSERT_GE(helps.size(), 7u);
    for (const auto& args : helps) {
        const TRunResult help = RunCli(args);
        ASSERT_EQ(help.Status, ExitSuccess);
        std::istringstream lines(help.Out);
        std::size_t from = 0;
        for (std::string line; std::getline(lines, line);) {
            std::string expected = Collapsed(line);
            if (expected.starts_with("Usage: ")) {
                expected.erase(0, 7);
            }
            // Headings ("Options:") are titles on the page.
            if (expected.ends_with(':') && expected.find(' ') == std::string::npos) {
                expected.pop_back();
            }
            if (expected.empty()) {
                continue;
            }
            const std::size_t at = page.find(expected, from);
            ASSERT_NE(at, std::string::npos)
                << "pictavo-cli " << args.front() << ": '" << line << "' is not on the page";
            from = at + expected.size();
        }
    }
}

} // namespace
} // namespace Pictavo::Cli::Testing
