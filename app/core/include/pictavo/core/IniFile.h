// Settings text in the INI form, read and written by the program itself so
// that every value keeps the form it was given:
//
//   [Section]
//   Key=Value
//
// Section and key names match ignoring ASCII case; the first of two equal
// keys wins. A value is the rest of its line, blanks at both ends dropped,
// written as it stands unless a line cannot hold it so (a line end or another
// control character, a blank at either end, a double quote first): then it is
// written between double quotes with the escapes \\ \" \r \n \t and \xHH.
// Lines the reader does not take as a section or a key (comments, blank
// lines) are written back as they were.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Pictavo::Core {

class TIniFile {
public:
    // Never fails: a line it does not understand is kept as it is.
    static TIniFile Parse(std::string_view text);
    std::string Text() const;

    std::optional<std::string> Read(std::string_view section, std::string_view key) const;
    // Replaces the key's value, or adds the key at the end of its section,
    // or the section at the end of the file. Raises std::invalid_argument
    // for a name a line cannot hold.
    void Write(std::string_view section, std::string_view key, const std::string& value);

private:
    struct TLine {
        std::string Key; // empty for a line kept as it is
        std::string Value;
        std::string Raw;
    };
    struct TSection {
        std::string Name; // empty for the lines before the first section
        std::vector<TLine> Lines;
    };
    template <typename Self> static auto* FindSection(Self& self, std::string_view name);

    // The first holds the lines before any section and has no header.
    std::vector<TSection> FSections{TSection{}};
};

// "TRUE", "YES", "Y" and "FALSE", "NO", "N", in any case; nullopt otherwise.
std::optional<bool> ParseIniBool(std::string_view value);

// A missing file reads as an empty one; one that cannot be read raises
// EFOpenError or EReadError.
TIniFile LoadIniFile(const std::string& path);
// Replaces the file in one step (see ReplaceUserFile).
void SaveIniFile(const TIniFile& ini, const std::string& path);

} // namespace Pictavo::Core
