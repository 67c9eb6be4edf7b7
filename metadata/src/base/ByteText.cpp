/*
 * Small conversions between raw bytes and text: UTF-8 bytes to sanitised text, bytes to uppercase
 * hex, and a prefix test.
 */
#include "kestrix/base/ByteText.h"

#include "kestrix/platform/Text.h"

#include <cstring>

namespace Kestrix::Exif {

std::string UTF8BytesToText(const void* buffer, std::size_t count) {
    if (count == 0) {
        // A zero count never touches the buffer, so a null buffer is accepted then.
        return {};
    }
    return SanitizeUTF8(std::string_view(static_cast<const char*>(buffer), count));
}

std::string BytesToHex(const void* buffer, std::size_t count) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    std::string result(count * 2, '0');
    for (std::size_t i = 0; i < count; ++i) {
        // High nibble first: byte 0x3A gives "3A".
        result[2 * i] = Digits[bytes[i] >> 4];
        result[2 * i + 1] = Digits[bytes[i] & 0x0F];
    }
    return result;
}

bool BytesStartWith(std::span<const std::uint8_t> bytes, std::string_view signature) {
    // The size test comes first so memcmp never reads past the span.
    return bytes.size() >= signature.size() &&
           std::memcmp(bytes.data(), signature.data(), signature.size()) == 0;
}

} // namespace Kestrix::Exif
