// Byte strings for test fixtures, built independently of the library's writers.
#pragma once

#include "kestrix/platform/Streams.h"

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace Kestrix::Exif::Testing {

using Bytes = std::vector<std::uint8_t>;

// Copies each character as one byte, with no terminating zero; an empty view gives an empty
// string.
inline Bytes ToBytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// Joins the parts in the order given; empty parts add nothing.
inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes result;
    for (const auto& part : parts) {
        result.insert(result.end(), part.begin(), part.end());
    }
    return result;
}

inline Bytes BigEndian16(std::uint16_t value) {
    return {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

// Takes a 64-bit value so sizes pass without a cast, but keeps only its low 32 bits: 0x100000002
// gives 00 00 00 02, and -1 gives FF FF FF FF.
inline Bytes BigEndian32(std::int64_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

// Copies what the stream's GetBytes reports into a new byte string that the caller owns.
inline Bytes StreamBytes(const TCustomMemoryStream& stream) {
    const auto bytes = stream.GetBytes();
    return {bytes.begin(), bytes.end()};
}

// The bytes an object saves.
inline Bytes Saved(IStreamPersist& object) {
    // A fresh memory stream, so the result holds only what this one SaveToStream call writes.
    TMemoryStream stream;
    object.SaveToStream(stream);
    return StreamBytes(stream);
}

} // namespace Kestrix::Exif::Testing
