#include "pictavo/core/TableText.h"

#include "kestrix/platform/Text.h"

namespace Pictavo::Core {

using namespace Kestrix::Exif;

namespace {

bool ReadsAsUTF8(std::string_view bytes) {
    return !IsASCII(bytes) && IsValidUTF8(bytes);
}

// The longest prefix of valid UTF-8 text that fits into `width` bytes.
std::string_view CutUTF8(std::string_view text, std::size_t width) {
    if (text.size() <= width) {
        return text;
    }
    std::size_t end = width;
    // Step back over continuation bytes (10xxxxxx) to a character's start.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return text.substr(0, end);
}

} // namespace

TEncodedTableText EncodeTableText(std::string_view utf8, std::size_t width) {
    std::string text = IsValidUTF8(utf8) ? std::string(utf8) : SanitizeUTF8(utf8);
    bool cut = false;
    std::string ansi = UTF8ToAnsi(text);
    if (AnsiToUTF8(ansi) == text) {
        if (ansi.size() > width) {
            ansi.resize(width);
            cut = true;
        }
        if (!ReadsAsUTF8(ansi)) {
            return {std::move(ansi), cut};
        }
        // These bytes would come back as other characters: store the text as
        // UTF-8 instead, which reads back unchanged.
        text = AnsiToUTF8(ansi);
    }
    const std::string_view kept = CutUTF8(text, width);
    cut = cut || kept.size() < text.size();
    return {std::string(kept), cut};
}

std::string DecodeTableText(std::string_view bytes) {
    return ReadsAsUTF8(bytes) ? std::string(bytes) : AnsiToUTF8(bytes);
}

} // namespace Pictavo::Core
