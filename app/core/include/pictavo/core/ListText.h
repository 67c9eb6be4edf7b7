// A list property shown as one text in the field table: each element
// followed by CR LF.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Pictavo::Core {

// Empty for an empty list; otherwise every element ends with CR LF.
std::string JoinListText(const std::vector<std::string>& elements);

// The reverse of JoinListText for text typed on any system: a line ends at
// CR LF, CR or LF. Lines between two line ends stay even when empty; the text
// after the last line end becomes an element only when it is not empty.
std::vector<std::string> SplitListText(std::string_view text);

} // namespace Pictavo::Core
