#pragma once

// Manual pages rendered by groff, the formatter man runs, as plain text: the
// oracle for the pages the build writes from the programs' help texts.

#include "support/Interop.h"

#include <fstream>
#include <string>
#include <string_view>

namespace ManPageSupport {

struct TRenderedPage {
    std::string Text;
    // What groff says about the source with every warning on; empty for a
    // clean page.
    std::string Warnings;
};

inline bool GroffInstalled() {
    return InteropSupport::ToolInstalled("groff");
}

// ASCII output without bold or underline, and lines long enough that no
// paragraph wraps or hyphenates. The scratch folder is the running test's own,
// as ctest runs tests side by side.
inline TRenderedPage RenderManPage(const std::string& source) {
    using InteropSupport::Quoted;
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const auto folder = InteropSupport::FreshScratchFolder(
        std::string("manpage-") + test->test_suite_name() + "-" + test->name());
    const auto page = folder / "page.1";
    const auto warnings = folder / "warnings.txt";
    std::ofstream(page, std::ios::binary) << source;
    TRenderedPage rendered;
    rendered.Text = InteropSupport::RunAndCapture("groff -man -Tascii -P-cbou -ww -rLL=1000n " +
                                                  Quoted(page) + " 2>" + Quoted(warnings));
    std::ifstream in(warnings, std::ios::binary);
    rendered.Warnings.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return rendered;
}

// Runs of white space as one space, none at the ends: a help line and the
// same words on the page compare equal however either is indented.
inline std::string Collapsed(std::string_view text) {
    std::string result;
    bool space = false;
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            space = !result.empty();
        } else {
            if (space) {
                result += ' ';
                space = false;
            }
            result += c;
        }
    }
    return result;
}

} // namespace ManPageSupport
