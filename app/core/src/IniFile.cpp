/*
 * Reads and edits INI text while keeping each line as it was written, so saving changes only the
 * keys that were written. Parse splits the text into sections of lines; every line keeps its raw
 * text, and key lines also carry a trimmed key and a decoded value. The first section stands for
 * lines before any header: it is never found by name and is written without a header. Read and
 * Write match section and key names without regard to case, and Write rebuilds one raw line,
 * quoting values that would not parse back unchanged. LoadIniFile and SaveIniFile move the text
 * through the user file helpers.
 */
#include "pictavo/core/IniFile.h"

#include "kestrix/platform/Environment.h"
#include "kestrix/platform/Text.h"
#include "pictavo/core/UserFile.h"

#include <algorithm>
#include <stdexcept>

namespace Pictavo::Core {

using Kestrix::Exif::Trim;

namespace {

constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";

// Case-insensitive by comparing both names lowercased.
bool SameName(std::string_view a, std::string_view b) {
    return Kestrix::Exif::LowerCase(a) == Kestrix::Exif::LowerCase(b);
}

bool IsControl(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

// Quotes are needed where a bare value would not read back the same: DecodeValue trims edge
// spaces, a leading quote would be taken as quoting, and control characters such as a newline
// would break the line. An empty value is written bare.
bool NeedsQuotes(std::string_view value) {
    if (value.empty()) {
        return false;
    }
    return value.front() == ' ' || value.back() == ' ' || value.front() == '"' ||
           std::ranges::any_of(value,
                               [](char c) { return IsControl(static_cast<unsigned char>(c)); });
}

// Produces exactly the escapes that Unquote decodes; for example a value holding a tab between a
// and b is written as "a\tb" inside quotes.
std::string Quote(std::string_view value) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string quoted = "\"";
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '\\':
            quoted += "\\\\";
            break;
        case '"':
            quoted += "\\\"";
            break;
        case '\r':
            quoted += "\\r";
            break;
        case '\n':
            quoted += "\\n";
            break;
        case '\t':
            quoted += "\\t";
            break;
        default:
            if (IsControl(byte)) {
                // Other control bytes become \x and two uppercase hex digits, the high nibble
                // first: byte 0x1F gives \x1F.
                quoted += {'\\', 'x', Hex[byte >> 4], Hex[byte & 0x0F]};
            } else {
                quoted += c;
            }
        }
    }
    return quoted + '"';
}

// -1 marks a non-hex character so callers can test both digits before using them.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// The inside of a quoted value; a backslash before anything but a known
// escape stays, so a hand-written "C:\Photos" keeps its backslash.
std::string Unquote(std::string_view inside) {
    std::string value;
    for (std::size_t i = 0; i < inside.size(); ++i) {
        const char c = inside[i];
        // A trailing lone backslash is kept as it is.
        if (c != '\\' || i + 1 == inside.size()) {
            value += c;
            continue;
        }
        const char next = inside[i + 1];
        // The check i + 3 < size makes sure both hex digits exist; "\x4" at the end has no escape
        // match and keeps its backslash.
        if (next == 'x' && i + 3 < inside.size() && HexDigit(inside[i + 2]) >= 0 &&
            HexDigit(inside[i + 3]) >= 0) {
            value += static_cast<char>(HexDigit(inside[i + 2]) * 16 + HexDigit(inside[i + 3]));
            i += 3;
            continue;
        }
        const std::string_view escapes = "\\\"rnt";
        const std::size_t known = escapes.find(next);
        if (known == std::string_view::npos) {
            value += c;
            continue;
        }
        // The two strings are parallel: 'n' at index 3 selects the newline at index 3.
        value += "\\\"\r\n\t"[known];
        ++i;
    }
    return value;
}

// Only a value that both starts and ends with a quote after trimming is unquoted; a lone quote,
// being one character, stays as it is.
std::string DecodeValue(std::string_view text) {
    const std::string trimmed = Trim(text);
    if (trimmed.size() >= 2 && trimmed.front() == '"' && trimmed.back() == '"') {
        return Unquote(std::string_view(trimmed).substr(1, trimmed.size() - 2));
    }
    return trimmed;
}

// Refuses names that would not parse back as the same section or key: edge spaces are trimmed on
// read, '=' would split a key, ']' would end a header early, and a leading '[', ';' or '#' would
// read as a header or comment.
void CheckName(std::string_view name, std::string_view what) {
    const bool bad =
        Trim(name) != name || name.empty() || name.find('=') != std::string_view::npos ||
        name.find(']') != std::string_view::npos || name.front() == '[' || name.front() == ';' ||
        name.front() == '#' ||
        std::ranges::any_of(name, [](char c) { return IsControl(static_cast<unsigned char>(c)); });
    if (bad) {
        throw std::invalid_argument("INI " + std::string(what) +
                                    " name cannot be written: " + std::string(name));
    }
}

} // namespace

// Lines end at '\n' with one trailing '\r' removed, so CRLF and LF files both parse; Text always
// writes LF.
TIniFile TIniFile::Parse(std::string_view text) {
    if (text.starts_with(Utf8Bom)) {
        text.remove_prefix(Utf8Bom.size());
    }
    TIniFile ini;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline is taken whole.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        const std::string trimmed = Trim(line);
        // A header needs '[' first and some ']'; the name is the trimmed text up to the last ']',
        // so "[ Tags ] ;x" names section "Tags". Header lines keep no raw text, because Text
        // rebuilds them from the name.
        if (trimmed.starts_with('[') && trimmed.find(']') != std::string::npos) {
            ini.FSections.push_back(
                {Trim(std::string_view(trimmed).substr(1, trimmed.rfind(']') - 1)), {}});
            continue;
        }
        const std::size_t equals = line.find('=');
        // Every other line, whether blank, a comment or text without '=', is kept raw with an
        // empty key.
        TLine parsed{{}, {}, std::string(line)};
        // Comment lines that contain '=' are not taken as keys.
        if (equals != std::string_view::npos && !trimmed.starts_with(';') &&
            !trimmed.starts_with('#')) {
            parsed.Key = Trim(line.substr(0, equals));
            parsed.Value = DecodeValue(line.substr(equals + 1));
        }
        // Relies on the leading unnamed section existing before any header is seen.
        ini.FSections.back().Lines.push_back(std::move(parsed));
    }
    return ini;
}

// Every line, the last included, ends with '\n', and headers are rebuilt as "[Name]".
std::string TIniFile::Text() const {
    std::string text;
    for (const TSection& section : FSections) {
        if (&section != &FSections.front()) {
            text += "[" + section.Name + "]\n";
        }
        for (const TLine& line : section.Lines) {
            text += line.Raw + '\n';
        }
    }
    return text;
}

// The search starts after the leading section, so that section is never matched; with duplicate
// sections the first one wins. The template serves both const and non-const callers.
template <typename Self> auto* TIniFile::FindSection(Self& self, std::string_view name) {
    const auto found =
        std::find_if(std::next(self.FSections.begin()), self.FSections.end(),
                     [name](const TSection& section) { return SameName(section.Name, name); });
    return found == self.FSections.end() ? nullptr : &*found;
}

// Returns the first matching key in the first matching section; keys in later sections of the same
// name are never read.
std::optional<std::string> TIniFile::Read(std::string_view section, std::string_view key) const {
    if (const TSection* found = FindSection(*this, section)) {
        for (const TLine& line : found->Lines) {
            if (!line.Key.empty() && SameName(line.Key, key)) {
                return line.Value;
            }
        }
    }
    return std::nullopt;
}

// Both names are checked before anything changes, so a refused name leaves the file as it was.
void TIniFile::Write(std::string_view section, std::string_view key, const std::string& value) {
    CheckName(section, "section");
    CheckName(key, "key");
    TSection* target = FindSection(*this, section);
    if (!target) {
        std::vector<TLine>& last = FSections.back().Lines;
        // A blank line is added before a new section unless the previous content already ends with
        // one.
        if (!last.empty() && !Trim(last.back().Raw).empty()) {
            last.push_back({});
        }
        target = &FSections.emplace_back(TSection{std::string(section), {}});
    }
    // The raw line is rebuilt, so the key's original case and any spacing around '=' are replaced;
    // Value keeps the unencoded text.
    TLine line{std::string(key), value,
               std::string(key) + "=" + (NeedsQuotes(value) ? Quote(value) : value)};
    const auto existing = std::ranges::find_if(target->Lines, [key](const TLine& candidate) {
        return !candidate.Key.empty() && SameName(candidate.Key, key);
    });
    if (existing != target->Lines.end()) {
        *existing = std::move(line);
        return;
    }
    // After the section's last key, so blank lines that part sections stay last.
    const auto lastKey =
        std::ranges::find_if(target->Lines.rbegin(), target->Lines.rend(),
                             [](const TLine& candidate) { return !Trim(candidate.Raw).empty(); });
    // With lines "a=1", "b=2", "", "" the reverse search stops at "b=2", and base() points just
    // after it, so the new line goes in before the blanks. In a section with no non-blank lines it
    // goes first.
    target->Lines.insert(lastKey.base(), std::move(line));
}

// Case-insensitive; any other text, including "1", "0" and empty, yields no value.
std::optional<bool> ParseIniBool(std::string_view value) {
    const std::string upper = Kestrix::Exif::UpperCase(value);
    if (upper == "TRUE" || upper == "YES" || upper == "Y") {
        return true;
    }
    if (upper == "FALSE" || upper == "NO" || upper == "N") {
        return false;
    }
    return std::nullopt;
}

// A missing file gives a default TIniFile, the same as empty text. Bytes are taken as chars with
// no conversion.
TIniFile LoadIniFile(const std::string& path) {
    if (!Kestrix::Exif::FileExists(path)) {
        return {};
    }
    const std::vector<std::uint8_t> bytes = ReadUserFile(path);
    return TIniFile::Parse(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// The whole file is replaced with the output of Text.
void SaveIniFile(const TIniFile& ini, const std::string& path) {
    const std::string text = ini.Text();
    ReplaceUserFile(path,
                    std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

} // namespace Pictavo::Core
