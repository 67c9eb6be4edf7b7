#include "kestrix/base/IIMHeader.h"

#include "kestrix/base/StreamHelpers.h"

#include <array>
#include <limits>

namespace Kestrix::Exif {

namespace {

// The standard extended form: the top bit of the length word set, its other
// bits the number of big-endian length bytes that follow (0x8004: four).
// Lengths beyond what a signed 32-bit count holds are refused.
constexpr std::uint16_t ExtendedLengthFlag = 0x8000;
constexpr std::uint16_t MaxExtendedLengthBytes = 4;

bool TryReadStandardExtendedLength(TStream& stream, std::uint16_t lengthWord,
                                   std::int32_t& length) {
    const std::uint16_t count = lengthWord & ~ExtendedLengthFlag;
    std::array<std::uint8_t, MaxExtendedLengthBytes> bytes{};
    if (count == 0 || count > bytes.size() || !TryReadBuffer(stream, bytes.data(), count)) {
        return false;
    }
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        value = (value << 8) | bytes[i];
    }
    if (value > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
        return false;
    }
    length = static_cast<std::int32_t>(value);
    return true;
}

// The data length of an extended length form; false when the form is refused
// or its length bytes are missing. FF FC, FF FE and FF FF (then 4, 2 or 1 length
// bytes) are the forms earlier versions of this library wrote.
bool TryReadExtendedLength(TStream& stream, std::uint16_t lengthWord, std::int32_t& length) {
    switch (lengthWord) {
    case 0xFFFC:
        return TryReadLongInt(stream, TEndianness::BigEndian, length);
    case 0xFFFE: {
        std::uint16_t word = 0;
        if (!TryReadWord(stream, TEndianness::BigEndian, word)) {
            return false;
        }
        length = word;
        return true;
    }
    case 0xFFFF: {
        std::uint8_t byte = 0;
        if (!TryReadBuffer(stream, &byte, 1)) {
            return false;
        }
        length = byte;
        return true;
    }
    default:
        return TryReadStandardExtendedLength(stream, lengthWord, length);
    }
}

} // namespace

bool TryReadIIMHeader(TStream& stream, TIPTCTagInfo& info, bool alwaysResetPosition) {
    const std::int64_t start = stream.GetPosition();
    std::array<std::uint8_t, 5> header{};
    if (!TryReadBuffer(stream, header.data(), header.size())) {
        return false;
    }
    const auto lengthWord = static_cast<std::uint16_t>((header[3] << 8) | header[4]);
    std::int32_t length = lengthWord;
    bool ok = header[0] == IIMTagMarker && header[1] >= 1 && header[1] <= 9;
    if (ok && (lengthWord & ExtendedLengthFlag) != 0) {
        ok = TryReadExtendedLength(stream, lengthWord, length);
    }
    if (ok) {
        info = {header[1], header[2], length};
    }
    if (!ok || alwaysResetPosition) {
        stream.SetPosition(start);
    }
    return ok;
}

bool StartsWithIIMHeader(TStream& stream) {
    TIPTCTagInfo info;
    return TryReadIIMHeader(stream, info, true);
}

} // namespace Kestrix::Exif
