// Cell text between the field table and a grid's multi-line editor.
#include "pictavo/core/CellText.h"

#include <gtest/gtest.h>

namespace Pictavo::Core::Testing {
namespace {

// ToEditorLines turns each CR, LF or CRLF into one LF; CellDisplayText does the same and also
// drops one trailing line end. For example "\r\r\n" becomes "\n\n" for the editor but "\n" for
// display.
TEST(CellTextTest, TheEditorAndTheGridSeeLFLines) {
    struct TCase {
        const char* Table;
        const char* Editor;
        const char* Display;
    };
    const TCase cases[] = {
        {"", "", ""},
        {"one line", "one line", "one line"},
        {"lake\r\nsunset\r\n", "lake\nsunset\n", "lake\nsunset"},
        {"a\rb\nc\r\n\r\nd", "a\nb\nc\n\nd", "a\nb\nc\n\nd"},
        {"\r\r\n", "\n\n", "\n"},
    };
    for (const TCase& test : cases) {
        EXPECT_EQ(ToEditorLines(test.Table), test.Editor) << test.Table;
        EXPECT_EQ(CellDisplayText(test.Table), test.Display) << test.Table;
    }
}

// FromEditorLines gives nullopt when the editor text is the cell's text shown as LF lines, so the
// cell keeps its own line ends; otherwise the text is stored with CRLF ends, so "a\nb\n" after
// "a\rb" becomes "a\r\nb\r\n".
TEST(CellTextTest, AnEditorLeftAsItWasKeepsTheCellsOwnLineEnds) {
    struct TCase {
        const char* Table;
        const char* Editor;
        std::optional<std::string> Stored;
    };
    const TCase cases[] = {
        {"a\rb", "a\nb", std::nullopt},
        {"lake\r\nsunset\r\n", "lake\nsunset\n", std::nullopt},
        {"", "", std::nullopt},
        {"lake\r\nsunset\r\n", "lake\nsunset\nsky\n", "lake\r\nsunset\r\nsky\r\n"},
        {"a\rb", "a\nb\n", "a\r\nb\r\n"},
        {"", "new", "new"},
        {"old", "", ""},
        // Text pasted with CR line ends is stored as the editor shows it.
        {"", "x\ry", "x\r\ny"},
        {"a\rb", "a\rb", std::nullopt},
    };
    for (const TCase& test : cases) {
        EXPECT_EQ(FromEditorLines(test.Editor, test.Table), test.Stored) << test.Editor;
    }
}

} // namespace
} // namespace Pictavo::Core::Testing
