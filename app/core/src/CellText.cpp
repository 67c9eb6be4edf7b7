/*
 * Converts cell text between the table's carriage-return line breaks and an editor's
 * newline-separated lines, and treats an edit that changes only the line-break style as no edit.
 */
#include "pictavo/core/CellText.h"

namespace Pictavo::Core {

std::string ToEditorLines(std::string_view tableText) {
    std::string lines;
    lines.reserve(tableText.size());
    for (std::size_t i = 0; i < tableText.size(); ++i) {
        // Anything but '\r' is copied as is. A lone '\r' becomes '\n', and a '\r' just before '\n'
        // is dropped, so "a\rb\r\nc" gives "a\nb\nc".
        if (tableText[i] != '\r') {
            lines += tableText[i];
        } else if (i + 1 == tableText.size() || tableText[i + 1] != '\n') {
            lines += '\n';
        }
    }
    return lines;
}

std::string CellDisplayText(std::string_view tableText) {
    std::string lines = ToEditorLines(tableText);
    if (lines.ends_with('\n')) {
        lines.pop_back();
    }
    return lines;
}

std::optional<std::string> FromEditorLines(std::string_view editorText,
                                           std::string_view tableText) {
    const std::string lines = ToEditorLines(editorText);
    if (lines == ToEditorLines(tableText)) {
        return std::nullopt;
    }
    std::string text;
    text.reserve(lines.size());
    for (const char c : lines) {
        if (c == '\n') {
            // Each '\n' becomes "\r\n", which ToEditorLines reads back as one line break.
            text += '\r';
        }
        text += c;
    }
    return text;
}

} // namespace Pictavo::Core
