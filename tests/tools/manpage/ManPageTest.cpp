/*
 * Checks the groff rendering of pages from WriteManPage: each test builds a TManPage from a small
 * help text, writes its man source, renders it through the ManPageSupport helper, and inspects the
 * resulting text. Every test is skipped when groff is not installed, and each expects no rendering
 * warnings.
 */
#include "ManPage.h"

#include "support/ManPages.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace {

using namespace Pictavo::ManPage;
using ManPageSupport::Collapsed;

// Hands back the renderer's warnings through the out-parameter so each test can assert they are
// empty next to the rendered text.
std::string Rendered(const TManPage& page, std::string& warnings) {
    std::ostringstream source;
    WriteManPage(page, source);
    const auto rendered = ManPageSupport::RenderManPage(source.str());
    warnings = rendered.Warnings;
    return rendered.Text;
}

// Help lines that roff would take for its own: each must reach the reader as
// it was written.
TEST(ManPageTest, TextThatLooksLikeRoffIsPrintedAsWritten) {
    if (!ManPageSupport::GroffInstalled()) {
        GTEST_SKIP() << "groff is not installed";
    }
    const char* const cases[] = {
        ".SH a line that starts with a dot",         "'quoted' at the start of a line",
        "a backslash \\fB and \\n stay text",        "options -x, --long and a - b",
        "Note: a colon in a sentence is no heading",
    };
    for (const char* const line : cases) {
        SCOPED_TRACE(line);
        // The case line appears twice: once as a plain paragraph after the summary, and once
        // indented by two spaces, which WriteBody puts in a no-fill block.
        const std::string help =
            std::string("Usage: prog X\n\nDoes a thing.\n\n") + line + "\n\n  " + line + "\n";
        std::string warnings;
        const std::string text = Rendered({"prog", "prog 1.0", help, {}}, warnings);
        EXPECT_EQ(warnings, "");
        // Once filled as text, once kept as a table line with its indent.
        std::size_t count = 0;
        // Searching again from at + 1 counts every occurrence, so an extra copy (for example in
        // the NAME line) would fail the count of two.
        for (std::size_t at = text.find(line); at != std::string::npos;
             at = text.find(line, at + 1)) {
            ++count;
        }
        EXPECT_EQ(count, 2u) << text;
    }
}

TEST(ManPageTest, NameLineSummarisesTheFirstParagraph) {
    if (!ManPageSupport::GroffInstalled()) {
        GTEST_SKIP() << "groff is not installed";
    }
    struct TCase {
        const char* Paragraph;
        const char* Name;
    };
    // "Reads and writes\nmetadata." joins into one line, lowers its leading R because the next
    // letter is lower case, and drops the full stop. "JPEG" keeps its capital because 'P' is not
    // lower case; only the final full stop goes.
    const TCase cases[] = {
        {"Reads and writes\nmetadata.", "prog - reads and writes metadata"},
        {"JPEG files, read fast.", "prog - JPEG files, read fast"},
    };
    for (const TCase& test : cases) {
        std::string warnings;
        const std::string text = Rendered(
            {"prog", "prog 1.0", std::string("Usage: prog FILE\n\n") + test.Paragraph + "\n", {}},
            warnings);
        EXPECT_EQ(warnings, "");
        EXPECT_NE(Collapsed(text).find(std::string("NAME ") + test.Name + " SYNOPSIS prog FILE"),
                  std::string::npos)
            << text;
    }
}

// Columns of an option table line up on the page as they do in the help.
TEST(ManPageTest, IndentedLinesKeepTheirColumns) {
    if (!ManPageSupport::GroffInstalled()) {
        GTEST_SKIP() << "groff is not installed";
    }
    const std::string help = "Usage: prog [OPTIONS]\n\nDoes a thing.\n\nOptions:\n"
                             "  -a          first option\n"
                             "  --bb N      second option, whose text goes on\n"
                             "              on a second line\n";
    std::string warnings;
    // The single command makes the page gain a COMMANDS section, which the last check looks for.
    const std::string text = Rendered(
        {"prog", "prog 1.0", help, {{"sub", "Usage: prog sub\n\nA command.\n"}}}, warnings);
    EXPECT_EQ(warnings, "");
    std::istringstream lines(text);
    std::vector<std::string> table;
    for (std::string line; std::getline(lines, line);) {
        if (line.find("first option") != std::string::npos ||
            line.find("second option") != std::string::npos ||
            line.find("on a second line") != std::string::npos) {
            table.push_back(line);
        }
    }
    ASSERT_EQ(table.size(), 3u) << text;
    // In the help, "first", "second" and the continuation "on" all start at column 14, so the
    // three rendered lines must share one column.
    const std::size_t column = table[0].find("first");
    EXPECT_EQ(table[1].find("second"), column);
    EXPECT_EQ(table[2].find("on a second"), column);
    EXPECT_NE(text.find("COMMANDS\n   sub\n"), std::string::npos) << text;
}

} // namespace
