// Bag and seq values given as one text.
#pragma once

#include <string_view>
#include <vector>

namespace Kestrix::Exif {

// One item per part between separators (any character of `separators`; none
// keeps the text whole). Parts are not trimmed, an empty part between two
// separators counts, and nothing follows a final separator.
std::vector<std::string_view> SplitXMPListText(std::string_view text, std::string_view separators);

} // namespace Kestrix::Exif
