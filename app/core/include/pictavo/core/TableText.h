// Text in the field-table file. The file's layout stores 8-bit text in
// Windows-1252; text that code page cannot hold is stored as UTF-8, and a
// reader tells the two apart: bytes that are valid UTF-8 and not plain ASCII
// are UTF-8, anything else is Windows-1252.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Pictavo::Core {

struct TEncodedTableText {
    std::string Bytes;
    // True when the text did not fit into the column and lost its end.
    bool Cut = false;
};

// At most `width` bytes, cut at a character boundary. Windows-1252 is used
// when it holds every character and its bytes cannot be mistaken for UTF-8.
TEncodedTableText EncodeTableText(std::string_view utf8, std::size_t width);
std::string DecodeTableText(std::string_view bytes);

} // namespace Pictavo::Core
