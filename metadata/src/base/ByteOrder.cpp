/*
 * Byte-order helpers: reverse the bytes of a double, reverse each fixed-size unit in a buffer, and
 * do that only when the wanted order differs from the host's.
 */
#include "kestrix/base/ByteOrder.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace Kestrix::Exif {

double SwapDouble(double value) {
    std::array<std::uint8_t, sizeof(double)> bytes{};
    std::memcpy(bytes.data(), &value, sizeof(double));
    std::reverse(bytes.begin(), bytes.end());
    std::memcpy(&value, bytes.data(), sizeof(double));
    return value;
}

void SwapElements(std::span<std::uint8_t> bytes, std::size_t unitSize) {
    // Units of 0 or 1 bytes need no swapping, and a unit of 0 would keep the loop from advancing.
    if (unitSize < 2) {
        return;
    }
    // A trailing partial unit is left as it is: 7 bytes with unit 2 swap three pairs and keep the
    // last byte.
    for (std::size_t at = 0; at + unitSize <= bytes.size(); at += unitSize) {
        std::reverse(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                     bytes.begin() + static_cast<std::ptrdiff_t>(at + unitSize));
    }
}

void ConvertHostElements(std::span<std::uint8_t> bytes, std::size_t unitSize,
                         TEndianness endianness) {
    if (endianness != HostEndianness) {
        SwapElements(bytes, unitSize);
    }
}

} // namespace Kestrix::Exif
