// What exiftool reports of a file, read back for comparison: the directories
// of its verbose listing (-v3), with each entry's stored type, count and the
// first bytes of its data as the file stores them; the layout it took the
// maker note for; and the values of its JSON output (-j -n -a -G1 -D).
#pragma once

#include <cctype>
#include <cstdint>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace Kestrix::Exif::Testing {

// One "- Tag" line of a directory in the verbose listing, plus the bytes dumped under it.
struct TToolEntry {
    std::uint16_t ID = 0;
    std::string Format; // exiftool's name of the stored type: int16u, string, ...
    // Taken from the "[N]" after the format name; 0 when the line shows none.
    std::uint32_t Count = 0;
    // The "(N bytes" figure of the tag line.
    std::uint32_t Size = 0;
    std::vector<std::uint8_t> Shown; // all bytes, or the first ones when exiftool cut the dump
};

struct TToolDirectory {
    std::string Name; // IFD0, ExifIFD, GPS, InteropIFD, IFD1, MakerNotes, ...
    std::vector<TToolEntry> Entries;
};

struct TToolMakerNote {
    std::string Name; // "MakerNoteCanon", ...; empty when there is no maker note
    // True only when a directory header named "MakerNotes" was parsed; Entries is then copied from
    // that directory.
    bool HasDirectory = false;
    std::vector<TToolEntry> Entries;
};

// The TIFF type code of exiftool's format name; 0 when unknown.
inline int ToolFormatCode(const std::string& format) {
    // A name's index is its TIFF type code, for example "int16u" is 3. Index 0 holds an empty
    // string, and the loop starts at 1, so an empty format returns 0 instead of matching it.
    static const char* const names[] = {
        "",      "int8u",  "string", "int16u",      "int32u", "rational64u", "int8s",
        "undef", "int16s", "int32s", "rational64s", "float",  "double",      "ifd"};
    for (int code = 1; code <= 13; ++code) {
        if (format == names[code]) {
            return code;
        }
    }
    return 0;
}

// Lines are split on '\n' only, and a last line without a newline is still kept.
inline std::vector<std::string> ToolLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The entries listed right under the directory header at lines[at]; deeper
// lines (sub-directories, decoded binary data) are skipped.
inline std::vector<TToolEntry> ToolEntriesAt(const std::vector<std::string>& lines, std::size_t at,
                                             const std::string& entryPrefix) {
    // Matches, for example, "    - Tag 0x9000 (4 bytes, undef[4])" as ID 0x9000, Size 4, Format
    // "undef" and Count 4. The hex digits must be lower case.
    static const std::regex tagLine(
        R"(^    - Tag 0x([0-9a-f]{4}) \((\d+) bytes, (\w+)(?:\[(\d+)\])?)");
    std::vector<TToolEntry> entries;
    for (std::size_t i = at + 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        // The directory ends at the first line that does not start with its prefix.
        if (line.compare(0, entryPrefix.size(), entryPrefix) != 0) {
            break;
        }
        const std::string rest = line.substr(entryPrefix.size());
        std::smatch match;
        if (std::regex_search(rest, match, tagLine)) {
            TToolEntry entry;
            entry.ID = static_cast<std::uint16_t>(std::stoul(match[1], nullptr, 16));
            entry.Size = static_cast<std::uint32_t>(std::stoul(match[2]));
            entry.Format = match[3];
            entry.Count = match[4].matched ? static_cast<std::uint32_t>(std::stoul(match[4])) : 0;
            entries.push_back(entry);
            continue;
        }
        // A hex dump line: "        0364: 30 31 33 30       [0130]"
        if (entries.empty() || rest.rfind("        ", 0) != 0) {
            continue;
        }
        const std::string body = rest.substr(8);
        const std::size_t colon = body.find(':');
        // A "[snip" line marks a cut dump, so Shown keeps only the bytes exiftool printed.
        if (colon == std::string::npos || body.rfind("[snip", 0) == 0) {
            continue;
        }
        // 48 characters after the colon cover sixteen "xx " groups. The two-hex-digit check then
        // drops tokens such as the bracketed text on a short line.
        std::istringstream hex(body.substr(colon + 1, 48));
        for (std::string byte; hex >> byte;) {
            if (byte.size() == 2 && std::isxdigit(static_cast<unsigned char>(byte[0])) &&
                std::isxdigit(static_cast<unsigned char>(byte[1]))) {
                entries.back().Shown.push_back(
                    static_cast<std::uint8_t>(std::stoul(byte, nullptr, 16)));
            }
        }
    }
    return entries;
}

// Every "+ [NAME directory with N entries]" of the listing, in order.
inline std::vector<TToolDirectory> ParseToolDirectories(const std::string& verbose) {
    // Group 1 is the text before "+ [", which is the header's indentation. Its entries are the
    // lines that start with that text plus "| ". For a top-level header, that prefix is "| ".
    static const std::regex header(R"(^(.*)\+ \[(\w+) directory with \d+ entries\])");
    const std::vector<std::string> lines = ToolLines(verbose);
    std::vector<TToolDirectory> directories;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::smatch match;
        if (std::regex_search(lines[i], match, header)) {
            // Every header matches, including nested ones, so a sub-directory is listed as its own
            // element in listing order.
            directories.push_back({match[2], ToolEntriesAt(lines, i, match[1].str() + "| ")});
        }
    }
    return directories;
}

// Returns the first directory with that name. The pointer points into the vector and stays valid
// only while the vector is unchanged.
inline const TToolDirectory* FindToolDirectory(const std::vector<TToolDirectory>& directories,
                                               const std::string& name) {
    for (const auto& directory : directories) {
        if (directory.Name == name) {
            return &directory;
        }
    }
    return nullptr;
}

inline TToolMakerNote ParseToolMakerNote(const std::string& verbose) {
    TToolMakerNote result;
    // The name is taken from the first SubDirectory line whose tag name begins with "MakerNote",
    // anywhere in the text.
    static const std::regex makerNoteLine(R"(\d+\)\s+(MakerNote\w*) \(SubDirectory\) -->)");
    std::smatch match;
    if (std::regex_search(verbose, match, makerNoteLine)) {
        result.Name = match[1];
    }
    const auto directories = ParseToolDirectories(verbose);
    if (const TToolDirectory* const makerNote = FindToolDirectory(directories, "MakerNotes")) {
        result.HasDirectory = true;
        result.Entries = makerNote->Entries;
    }
    return result;
}

// ---------------------------------------------------------------------------
// exiftool -j -n -a -G1 -D: "Group:Name": {"id": 271, "val": ...}. Values are
// kept as text: a number as exiftool printed it, a string unescaped.

struct TToolValue {
    std::string Group;
    std::string Name;
    // Set only from an "id" field that is numeric.
    int ID = -1; // -1 for tags without a numeric ID
    std::string Value;
    bool IsNumber = false;
};

// Scans the output of exiftool -j: one top-level array whose first object maps "Group:Name" keys
// to {"id", "val"} objects. It keeps a reference to the text, which must outlive the reader. FPos
// is the only cursor shared by all methods.
class TToolJsonReader {
public:
    explicit TToolJsonReader(const std::string& text) : FText(text) {}

    // Input that does not start with "[{" yields no values. Only keys whose value is an object are
    // kept. Other values, such as a plain string, are read to advance the cursor and then dropped.
    // Only the first object of the array is read.
    std::vector<TToolValue> Read() {
        std::vector<TToolValue> values;
        Skip();
        if (!Take('[')) {
            return values;
        }
        Skip();
        if (!Take('{')) {
            return values;
        }
        while (true) {
            Skip();
            if (Take('}')) {
                break;
            }
            const std::string key = String();
            Skip();
            Take(':');
            Skip();
            TToolValue value;
            const std::size_t colon = key.find(':');
            // The key is split at its first colon: "IFD0:Make" gives group "IFD0" and name "Make".
            // A key without a colon has an empty group.
            value.Group = colon == std::string::npos ? "" : key.substr(0, colon);
            value.Name = colon == std::string::npos ? key : key.substr(colon + 1);
            if (Peek() == '{') {
                ReadEntryObject(value);
                values.push_back(value);
            } else {
                Value(value.Value, value.IsNumber);
            }
            Skip();
            // The comma is optional, so the last member, which has none, needs no special case.
            Take(',');
        }
        return values;
    }

private:
    // Reads one tag object. Fields other than "id" and "val" are read and discarded, and an "id"
    // that is not a number is ignored.
    void ReadEntryObject(TToolValue& value) {
        Take('{');
        while (true) {
            Skip();
            if (Take('}')) {
                return;
            }
            const std::string field = String();
            Skip();
            Take(':');
            Skip();
            std::string text;
            bool isNumber = false;
            Value(text, isNumber);
            if (field == "id" && isNumber) {
                value.ID = std::stoi(text);
            } else if (field == "val") {
                value.Value = text;
                value.IsNumber = isNumber;
            }
            Skip();
            Take(',');
        }
    }

    void Value(std::string& text, bool& isNumber) {
        isNumber = false;
        if (Peek() == '"') {
            text = String();
        } else if (Peek() == '[' || Peek() == '{') {
            // Lists and structures are kept as their raw text.
            const std::size_t start = FPos;
            int depth = 0;
            // Depth counts brackets outside strings, and quoted strings are skipped with String so
            // brackets inside them are not counted. The do-while counts the opening bracket first.
            // For "[1,[2]]", depth goes 1, 2, 1, 0 and the scan stops after the last ']'.
            do {
                const char c = FText[FPos];
                if (c == '"') {
                    String();
                    continue;
                }
                depth += (c == '[' || c == '{') ? 1 : (c == ']' || c == '}') ? -1 : 0;
                ++FPos;
            } while (depth > 0 && FPos < FText.size());
            text = FText.substr(start, FPos - start);
        } else {
            // A bare token runs up to a comma, a closing bracket or whitespace. Any token other
            // than true, false or null is marked as a number.
            const std::size_t start = FPos;
            while (FPos < FText.size() && FText[FPos] != ',' && FText[FPos] != '}' &&
                   FText[FPos] != ']' && !std::isspace(static_cast<unsigned char>(FText[FPos]))) {
                ++FPos;
            }
            text = FText.substr(start, FPos - start);
            isNumber = text != "true" && text != "false" && text != "null";
        }
    }

    // Reads from the opening quote to the next unescaped quote. Escapes not named below, such as
    // \" and \\, yield the escaped character itself.
    std::string String() {
        std::string out;
        Take('"');
        while (FPos < FText.size() && FText[FPos] != '"') {
            char c = FText[FPos++];
            if (c != '\\') {
                out += c;
                continue;
            }
            c = FText[FPos++];
            switch (c) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'u': {
                const unsigned code = std::stoul(FText.substr(FPos, 4), nullptr, 16);
                FPos += 4;
                AppendUTF8(out, code);
                break;
            }
            default:
                out += c;
            }
        }
        Take('"');
        return out;
    }

    // Encodes in one byte below 0x80, two bytes below 0x800, and three bytes otherwise.
    static void AppendUTF8(std::string& out, unsigned code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    // At the end of the text, Peek returns '\0', so every Take and comparison after that fails
    // instead of reading past the end.
    char Peek() const { return FPos < FText.size() ? FText[FPos] : '\0'; }
    bool Take(char c) {
        if (Peek() == c) {
            ++FPos;
            return true;
        }
        return false;
    }
    void Skip() {
        while (FPos < FText.size() && std::isspace(static_cast<unsigned char>(FText[FPos]))) {
            ++FPos;
        }
    }

    const std::string& FText;
    std::size_t FPos = 0;
};

} // namespace Kestrix::Exif::Testing
