// A field-table cell in a grid: how its lines are shown, and the text an
// in-cell editor, which knows only LF line ends, gives back. The table holds
// line ends as they came (CR LF from a list, anything from a file), so an
// edit that changed nothing must not change them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Pictavo::Core {

// Every CR LF and lone CR as LF.
std::string ToEditorLines(std::string_view tableText);
// The editor's lines without the empty line after a last line end (a list's
// text ends with one).
std::string CellDisplayText(std::string_view tableText);
// The text to store for what the editor holds: its lines joined with CR LF,
// the form list text has; nullopt when the editor holds the lines it was
// given, so the cell keeps its own text.
std::optional<std::string> FromEditorLines(std::string_view editorText, std::string_view tableText);

} // namespace Pictavo::Core
