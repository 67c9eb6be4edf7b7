// Byte order: the two orders files use, the host's, and swapping between them.
// This is the one place numbers change their byte order.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

namespace Kestrix::Exif {

enum class TEndianness : std::uint8_t { SmallEndian = 0, BigEndian = 1 };

// The byte order of the machine the library runs on.
inline constexpr TEndianness HostEndianness =
    std::endian::native == std::endian::big ? TEndianness::BigEndian : TEndianness::SmallEndian;

constexpr std::uint16_t SwapWord(std::uint16_t value) {
    return static_cast<std::uint16_t>((value >> 8) | (value << 8));
}
constexpr std::uint32_t SwapLongWord(std::uint32_t value) {
    return (value >> 24) | ((value >> 8) & 0x0000FF00u) | ((value << 8) & 0x00FF0000u) |
           (value << 24);
}
constexpr std::int32_t SwapLongInt(std::int32_t value) {
    return static_cast<std::int32_t>(SwapLongWord(static_cast<std::uint32_t>(value)));
}
double SwapDouble(double value);

// Reverses the bytes of every `unitSize`-byte number in `bytes`; a tail shorter
// than one number stays as it is.
void SwapElements(std::span<std::uint8_t> bytes, std::size_t unitSize);

// Turns numbers of `unitSize` bytes between the host's byte order and
// `endianness`, in place; the same swap serves either direction.
void ConvertHostElements(std::span<std::uint8_t> bytes, std::size_t unitSize,
                         TEndianness endianness);

} // namespace Kestrix::Exif
