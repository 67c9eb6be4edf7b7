// What exiftool's verbose listing (-v3) tells of a maker note: the layout it
// took the maker note for, and each entry of the maker note's directory with
// the first bytes of its data as the file stores them.
#pragma once

#include <cctype>
#include <cstdint>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace Kestrix::Exif::Testing {

struct TToolMakerNoteEntry {
    std::uint16_t ID = 0;
    std::string Format; // exiftool's name of the stored type: int16u, string, ...
    std::uint32_t Count = 0;
    std::uint32_t Size = 0;
    std::vector<std::uint8_t> Shown; // all bytes, or the first ones when exiftool cut the dump
    bool Cut = false;
};

struct TToolMakerNote {
    std::string Name; // "MakerNoteCanon", ...; empty when there is no maker note
    bool HasDirectory = false;
    std::vector<TToolMakerNoteEntry> Entries;
};

// The TIFF type code of exiftool's format name; 0 when unknown.
inline int ToolFormatCode(const std::string& format) {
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

inline TToolMakerNote ParseToolMakerNote(const std::string& verbose) {
    TToolMakerNote result;
    std::vector<std::string> lines;
    std::istringstream in(verbose);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    static const std::regex makerNoteLine(R"(^(.*?)\d+\)\s+(MakerNote\w*) \(SubDirectory\) -->)");
    std::size_t i = 0;
    std::string levelPrefix;
    for (; i < lines.size(); ++i) {
        std::smatch match;
        if (std::regex_search(lines[i], match, makerNoteLine)) {
            levelPrefix = match[1];
            result.Name = match[2];
            break;
        }
    }
    // The maker note's directory follows at the same level, before the next
    // entry of the Exif directory; a binary maker note shows as "BinaryData
    // directory, N bytes", an unreadable one as nothing.
    std::string entryPrefix;
    for (++i; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.compare(0, levelPrefix.size(), levelPrefix) != 0) {
            return result;
        }
        const std::string rest = line.substr(levelPrefix.size());
        if (!rest.empty() && std::isdigit(static_cast<unsigned char>(rest[0]))) {
            return result;
        }
        if (rest.rfind("+ [", 0) == 0) {
            if (rest.find("directory with") == std::string::npos) {
                return result;
            }
            entryPrefix = levelPrefix + "| ";
            result.HasDirectory = true;
            break;
        }
    }
    for (++i; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.compare(0, entryPrefix.size(), entryPrefix) != 0) {
            break;
        }
        const std::string rest = line.substr(entryPrefix.size());
        static const std::regex tagLine(
            R"(^    - Tag 0x([0-9a-f]{4}) \((\d+) bytes, (\w+)(?:\[(\d+)\])?)");
        std::smatch match;
        if (std::regex_search(rest, match, tagLine)) {
            TToolMakerNoteEntry entry;
            entry.ID = static_cast<std::uint16_t>(std::stoul(match[1], nullptr, 16));
            entry.Size = static_cast<std::uint32_t>(std::stoul(match[2]));
            entry.Format = match[3];
            entry.Count = match[4].matched ? static_cast<std::uint32_t>(std::stoul(match[4])) : 0;
            result.Entries.push_back(entry);
            continue;
        }
        // A hex dump line: "        0364: 30 31 33 30       [0130]"
        if (!result.Entries.empty() && rest.rfind("        ", 0) == 0 &&
            rest.find(':') != std::string::npos) {
            const std::string body = rest.substr(8);
            if (body.rfind("[snip", 0) == 0) {
                result.Entries.back().Cut = true;
                continue;
            }
            const std::size_t colon = body.find(':');
            std::istringstream hex(body.substr(colon + 1, 48));
            for (std::string byte; hex >> byte;) {
                if (byte.size() == 2) {
                    result.Entries.back().Shown.push_back(
                        static_cast<std::uint8_t>(std::stoul(byte, nullptr, 16)));
                }
            }
        }
    }
    return result;
}

} // namespace Kestrix::Exif::Testing
