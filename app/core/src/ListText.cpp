/*
 * Converts between a list of strings and multi-line text. Joining ends every element with CRLF,
 * and splitting accepts CR, LF or CRLF and makes no element for a final terminator.
 */
#include "pictavo/core/ListText.h"

namespace Pictavo::Core {

std::string JoinListText(const std::vector<std::string>& elements) {
    std::string text;
    for (const std::string& element : elements) {
        text += element;
        text += "\r\n";
    }
    return text;
}

// "a\r\nb\n\nc" gives {"a", "b", "", "c"}, "a\r\n" gives {"a"} and empty text gives no elements.
// {""} joins to "\r\n", which splits back to {""}.
std::vector<std::string> SplitListText(std::string_view text) {
    std::vector<std::string> elements;
    std::size_t start = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c != '\r' && c != '\n') {
            continue;
        }
        elements.emplace_back(text.substr(start, at - start));
        if (c == '\r' && at + 1 < text.size() && text[at + 1] == '\n') {
            ++at;
        }
        start = at + 1;
    }
    if (start < text.size()) {
        elements.emplace_back(text.substr(start));
    }
    return elements;
}

} // namespace Pictavo::Core
