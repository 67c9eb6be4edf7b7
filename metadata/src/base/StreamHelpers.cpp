/*
 * Reads and writes fixed-size numbers, raw buffers, header signatures and UTF-16 text on a
 * TStream. Numbers pass through a byte array of their own size: bytes are read, put in the wanted
 * order by ConvertHostElements, then copied into the value, and writing runs the same steps in
 * reverse. The Try readers return false on a short read and seek back over whatever was read, so
 * the stream stays where the call began. ReadDouble throws EReadError instead. MatchHeader
 * compares the next bytes with a signature and rewinds on a mismatch, or on a match when asked to.
 */
#include "kestrix/base/StreamHelpers.h"

#include "kestrix/platform/Exceptions.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace Kestrix::Exif {

namespace {

// A short read returns false and leaves value as it was, with the stream moved back by
// TryReadBuffer.
template <typename T> bool TryReadNumber(TStream& stream, TEndianness endianness, T& value) {
    std::array<std::uint8_t, sizeof(T)> bytes{};
    if (!TryReadBuffer(stream, bytes.data(), bytes.size())) {
        return false;
    }
    // Stream numbers are raw bytes in the wanted order.
    ConvertHostElements(bytes, bytes.size(), endianness);
    // memcpy fills any T from the byte array whatever its alignment, with no pointer cast.
    std::memcpy(&value, bytes.data(), sizeof(T));
    return true;
}

template <typename T> void WriteNumber(TStream& stream, T value, TEndianness endianness) {
    std::array<std::uint8_t, sizeof(T)> bytes{};
    std::memcpy(bytes.data(), &value, sizeof(T));
    // Stream numbers are raw bytes in the wanted order.
    ConvertHostElements(bytes, bytes.size(), endianness);
    stream.WriteBuffer(bytes.data(), bytes.size());
}

} // namespace

std::uint8_t ReadByte(TStream& stream) {
    std::uint8_t value = 0;
    stream.ReadBuffer(&value, 1);
    return value;
}

bool TryReadBuffer(TStream& stream, void* buffer, std::size_t count) {
    const std::size_t read = stream.Read(buffer, count);
    if (read == count) {
        return true;
    }
    // Only the bytes actually read are undone: when 2 of 4 wanted bytes arrive, the stream moves
    // back 2 and sits where the call began.
    stream.Seek(-static_cast<std::int64_t>(read), TSeekOrigin::soCurrent);
    return false;
}

bool TryReadWord(TStream& stream, TEndianness endianness, std::uint16_t& value) {
    return TryReadNumber(stream, endianness, value);
}

bool TryReadLongInt(TStream& stream, TEndianness endianness, std::int32_t& value) {
    return TryReadNumber(stream, endianness, value);
}

bool TryReadLongWord(TStream& stream, TEndianness endianness, std::uint32_t& value) {
    return TryReadNumber(stream, endianness, value);
}

double ReadDouble(TStream& stream, TEndianness endianness) {
    double value = 0;
    if (!TryReadNumber(stream, endianness, value)) {
        throw EReadError();
    }
    return value;
}

bool MatchHeader(TStream& stream, std::span<const std::uint8_t> signature, bool restore) {
    std::array<std::uint8_t, 255> buffer{};
    // At most 255 bytes are read. The match also needs the whole signature to have been read, so a
    // longer signature never matches. An empty signature reads nothing and always matches.
    const std::size_t length = std::min<std::size_t>(signature.size(), buffer.size());
    const std::size_t read = stream.Read(buffer.data(), length);
    const bool matched =
        read == signature.size() && std::memcmp(buffer.data(), signature.data(), length) == 0;
    // After a mismatch the stream is back at its starting point. After a match it stays past the
    // signature unless restore is set.
    if (!matched || restore) {
        stream.Seek(-static_cast<std::int64_t>(read), TSeekOrigin::soCurrent);
    }
    return matched;
}

// The text's bytes are compared as they are, with no terminator.
bool MatchHeader(TStream& stream, std::string_view signature, bool restore) {
    return MatchHeader(
        stream,
        std::span(reinterpret_cast<const std::uint8_t*>(signature.data()), signature.size()),
        restore);
}

void WriteWord(TStream& stream, std::uint16_t value, TEndianness endianness) {
    WriteNumber(stream, value, endianness);
}

void WriteLongWord(TStream& stream, std::uint32_t value, TEndianness endianness) {
    WriteNumber(stream, value, endianness);
}

void WriteLongInt(TStream& stream, std::int32_t value, TEndianness endianness) {
    WriteNumber(stream, value, endianness);
}

void WriteDouble(TStream& stream, TEndianness endianness, double value) {
    WriteNumber(stream, value, endianness);
}

// Each UTF-16 unit is split into high and low bytes, and bigEndian puts the high byte first. For
// example, U+00E9 becomes 00 E9 big-endian and E9 00 little-endian. A surrogate pair goes out as
// two units, and no byte-order mark is written.
void WriteUTF16(TStream& stream, std::string_view text, bool bigEndian) {
    const std::u16string units = UTF8ToUTF16(text);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(units.size() * 2);
    for (const char16_t unit : units) {
        const auto high = static_cast<std::uint8_t>(unit >> 8);
        const auto low = static_cast<std::uint8_t>(unit & 0xFF);
        bytes.push_back(bigEndian ? high : low);
        bytes.push_back(bigEndian ? low : high);
    }
    stream.WriteBuffer(bytes.data(), bytes.size());
}

void WriteBytes(TStream& stream, std::string_view bytes) {
    stream.WriteBuffer(bytes.data(), bytes.size());
}

} // namespace Kestrix::Exif
