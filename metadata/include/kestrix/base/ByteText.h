// Bytes shown as text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace Kestrix::Exif {

// Invalid UTF-8 decodes to U+FFFD.
std::string UTF8BytesToText(const void* buffer, std::size_t count);
// Two uppercase hexadecimal digits a byte, no separators.
std::string BytesToHex(const void* buffer, std::size_t count);
// Whether the block begins with the signature's bytes (NULs included).
bool BytesStartWith(std::span<const std::uint8_t> bytes, std::string_view signature);

} // namespace Kestrix::Exif
