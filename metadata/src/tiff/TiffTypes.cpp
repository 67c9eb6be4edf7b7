/*
 * Reads unsigned elements out of host-order tag data and makes copies of such data in a chosen
 * byte order.
 */
#include "kestrix/tiff/TiffTypes.h"

#include <cstring>

namespace Kestrix::Exif {

std::optional<std::uint32_t>
TiffUnsignedElement(TTiffDataType type, std::span<const std::uint8_t> hostData, std::size_t index) {
    // 2-byte types are widened from 16 bits and every other type is read in 32-bit units; an index
    // past the buffer gives nullopt instead of a read.
    if (TiffElementSize(type) == 2) {
        if (index >= hostData.size() / 2) {
            return std::nullopt;
        }
        std::uint16_t value = 0;
        std::memcpy(&value, hostData.data() + 2 * index, sizeof(value));
        return value;
    }
    if (index >= hostData.size() / 4) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    std::memcpy(&value, hostData.data() + 4 * index, sizeof(value));
    return value;
}

std::vector<std::uint8_t> TiffDataInByteOrder(std::span<const std::uint8_t> hostData,
                                              TTiffDataType type, TEndianness endianness) {
    std::vector<std::uint8_t> bytes(hostData.begin(), hostData.end());
    // Converts the copy in units of the type's byte-order size, leaving the caller's data
    // unchanged.
    ConvertHostElements(bytes, static_cast<std::size_t>(TiffByteOrderUnit(type)), endianness);
    return bytes;
}

} // namespace Kestrix::Exif
