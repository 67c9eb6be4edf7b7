// Bytes shown as text.
#pragma once

#include <cstddef>
#include <string>

namespace Kestrix::Exif {

// Invalid UTF-8 decodes to U+FFFD.
std::string UTF8BytesToText(const void* buffer, std::size_t count);
// Two uppercase hexadecimal digits a byte, no separators.
std::string BytesToHex(const void* buffer, std::size_t count);

} // namespace Kestrix::Exif
