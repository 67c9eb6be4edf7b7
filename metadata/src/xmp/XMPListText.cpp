/*
 * Splits at any separator character, keeping empty middle parts and views into `text`: "a;;b;"
 * with ";" gives "a", "" and "b".
 */
#include "XMPListText.h"

namespace Kestrix::Exif {

std::vector<std::string_view> SplitXMPListText(std::string_view text, std::string_view separators) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (separators.find(text[i]) != std::string_view::npos) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    if (start < text.size()) {
        parts.push_back(text.substr(start));
    }
    return parts;
}

} // namespace Kestrix::Exif
