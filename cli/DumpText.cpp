/*
 * Small text helpers shared by the dump listings: indentation, quoted and clipped UTF-8 text with
 * escapes, clipped hex, a printable-ASCII test, and a block's byte view. ShortText sanitizes its
 * input first, then copies whole UTF-8 sequences so that a clipped result never ends
 * mid-character.
 */
#include "Dump.h"
#include "kestrix/platform/Text.h"

#include <algorithm>

namespace Pictavo::Cli {

using namespace Kestrix::Exif;

std::string Indent(int indent) {
    // A negative indent is clamped to zero spaces.
    return std::string(static_cast<std::size_t>(std::max(indent, 0)), ' ');
}

std::string ShortText(std::string_view utf8, std::size_t maxChars) {
    // Sanitizing first lets the sequence walk below trust the lead and continuation bytes.
    const std::string valid = SanitizeUTF8(utf8);
    std::string result = "\"";
    std::size_t chars = 0;
    std::size_t i = 0;
    // maxChars counts characters, not bytes: an escape or a multi-byte sequence counts once. With
    // maxChars 3, "a\nbc" gives "a\\nb" in quotes, followed by "...".
    for (; i < valid.size() && chars < maxChars; ++chars) {
        const auto byte = static_cast<unsigned char>(valid[i]);
        if (byte == '\n') {
            result += "\\n";
        } else if (byte == '\r') {
            result += "\\r";
        } else if (byte == '\t') {
            result += "\\t";
        } else if (byte == '"' || byte == '\\') {
            result += '\\';
            result += static_cast<char>(byte);
        } else if (byte < 0x20 || byte == 0x7F) {
            result += Format("\\x%02X", static_cast<unsigned>(byte));
        }
        // The escaped bytes are all single bytes, so they skip the sequence copy and advance by
        // one.
        if (byte < 0x20 || byte == 0x7F || byte == '"' || byte == '\\') {
            ++i;
            continue;
        }
        // One whole UTF-8 sequence: the lead byte and its continuation bytes.
        std::size_t end = i + 1;
        // Continuation bytes have the top two bits 10.
        while (end < valid.size() && (static_cast<unsigned char>(valid[end]) & 0xC0) == 0x80) {
            ++end;
        }
        result.append(valid, i, end - i);
        i = end;
    }
    result += '"';
    // The ellipsis goes outside the closing quote, and only when input remains unshown.
    if (i < valid.size()) {
        result += "...";
    }
    return result;
}

// Uppercase byte pairs separated by spaces, e.g. 01 02 03 with maxBytes 2 gives "01 02 ..."; empty
// input gives an empty string.
std::string ShortHex(std::span<const std::uint8_t> bytes, std::size_t maxBytes) {
    std::string result;
    const std::size_t shown = std::min(bytes.size(), maxBytes);
    for (std::size_t i = 0; i < shown; ++i) {
        result += Format(i == 0 ? "%02X" : " %02X", static_cast<unsigned>(bytes[i]));
    }
    if (shown < bytes.size()) {
        result += " ...";
    }
    return result;
}

bool IsPrintableASCII(std::span<const std::uint8_t> bytes) {
    // All_of is true for an empty span, so callers that want text must check for emptiness
    // themselves, as BytesValue does.
    return std::ranges::all_of(bytes, [](std::uint8_t b) { return b >= 0x20 && b < 0x7F; });
}

std::span<const std::uint8_t> BlockBytes(IMetadataBlock& block) {
    return block.GetData().GetBytes();
}

} // namespace Pictavo::Cli
