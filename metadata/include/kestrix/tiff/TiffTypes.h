// TIFF structures: the header, the chain of image file directories (IFDs),
// sub-directories reached through pointer tags, and the data of single tags.
//
// Layout (every offset counts from the header's first byte, the base position;
// numbers are in the byte order the header declares):
//   header  0: "II" or "MM"   2: magic 42   4: offset of the first IFD
//   IFD     2-byte entry count, count x 12-byte entries, 4-byte next-IFD offset
//   entry   0: tag ID   2: type code   4: element count
//           8: the value when it fits in 4 bytes (left-justified), else its offset
#pragma once

#include "kestrix/base/ByteOrder.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

namespace Kestrix::Exif {

using TTiffTagID = std::uint16_t;

// The 16-bit type code as stored. Codes 1..13 are valid; a file may hold any
// other value, which makes its entry malformed.
enum class TTiffDataType : std::uint16_t {
    tdByte = 1,       // unsigned 8-bit
    tdAscii = 2,      // 8-bit characters, NUL-terminated
    tdShort = 3,      // unsigned 16-bit
    tdLong = 4,       // unsigned 32-bit
    tdRational = 5,   // unsigned 32-bit numerator, then denominator
    tdSByte = 6,      // signed 8-bit
    tdUndefined = 7,  // opaque byte
    tdSShort = 8,     // signed 16-bit
    tdSLong = 9,      // signed 32-bit
    tdSRational = 10, // signed 32-bit numerator, then denominator
    tdFloat = 11,     // IEEE single
    tdDouble = 12,    // IEEE double
    tdIFD = 13,       // unsigned 32-bit offset of a sub-directory
};

constexpr bool IsValidTiffDataType(TTiffDataType type) {
    const auto code = static_cast<std::uint16_t>(type);
    return code >= 1 && code <= 13;
}

// Bytes per element; 0 for a code outside 1..13.
constexpr int TiffElementSize(TTiffDataType type) {
    constexpr int sizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
    return IsValidTiffDataType(type) ? sizes[static_cast<std::uint16_t>(type)] : 0;
}

// The width of the numbers a type's data is byte-swapped in: each half of a
// rational is a number of its own, so the numerator stays first.
constexpr int TiffByteOrderUnit(TTiffDataType type) {
    const int size = TiffElementSize(type);
    if (size == 1 || size == 2) {
        return size;
    }
    return type == TTiffDataType::tdDouble ? 8 : 4;
}

// A set of type codes over 16 bits (bit n = code n).
class TTiffDataTypes {
public:
    constexpr TTiffDataTypes() = default;
    constexpr TTiffDataTypes(std::initializer_list<TTiffDataType> types) {
        for (const TTiffDataType type : types) {
            Include(type);
        }
    }
    static constexpr TTiffDataTypes All() { return FromBits(0x3FFE); }
    static constexpr TTiffDataTypes FromBits(std::uint16_t bits) {
        TTiffDataTypes result;
        result.FBits = bits;
        return result;
    }

    // Codes above 15 are never members.
    constexpr bool Contains(TTiffDataType type) const {
        const auto code = static_cast<std::uint16_t>(type);
        return code <= 15 && (FBits & (1u << code)) != 0;
    }
    constexpr void Include(TTiffDataType type) {
        const auto code = static_cast<std::uint16_t>(type);
        if (code <= 15) {
            FBits = static_cast<std::uint16_t>(FBits | (1u << code));
        }
    }
    constexpr void Exclude(TTiffDataType type) {
        const auto code = static_cast<std::uint16_t>(type);
        if (code <= 15) {
            FBits = static_cast<std::uint16_t>(FBits & ~(1u << code));
        }
    }
    constexpr bool Empty() const { return FBits == 0; }
    constexpr std::uint16_t GetBits() const { return FBits; }
    friend constexpr bool operator==(TTiffDataTypes, TTiffDataTypes) = default;

private:
    std::uint16_t FBits = 0;
};

// One raw directory entry as read.
struct TTiffTagInfo {
    std::uint32_t HeaderOffset = 0; // the entry's first byte, from the base position
    std::uint32_t DataOffset = 0;   // the data, from the base position; HeaderOffset + 8 inline
    TTiffTagID ID = 0;
    TTiffDataType DataType = TTiffDataType{0};
    std::int32_t ElementCount = 0;

    // A valid type code and ElementCount x element size within 0..2147483647.
    constexpr bool IsWellFormed() const {
        const int elementSize = TiffElementSize(DataType);
        return elementSize != 0 && ElementCount >= 0 &&
               static_cast<std::int64_t>(ElementCount) * elementSize <= INT32_MAX;
    }
    // 0 for a malformed entry.
    constexpr std::int32_t DataSize() const {
        return IsWellFormed() ? ElementCount * TiffElementSize(DataType) : 0;
    }
};

using TTiffTagInfoDynArray = std::vector<TTiffTagInfo>;

// Element `index` of SHORT, LONG, SLONG or IFD data held in host byte order, as
// an unsigned 32-bit number (a SHORT is widened): how offsets, counts and
// pointers are read whichever of the types a file stores them in. Empty when
// the data holds no such element.
std::optional<std::uint32_t> TiffUnsignedElement(TTiffDataType type,
                                                 std::span<const std::uint8_t> hostData,
                                                 std::size_t index = 0);

// Data of the type, held in host byte order, in `endianness`: the bytes as a
// file in that byte order stores them. Each number of the type's byte-order
// unit is turned on its own; a tail shorter than one unit stays as it is.
std::vector<std::uint8_t> TiffDataInByteOrder(std::span<const std::uint8_t> hostData,
                                              TTiffDataType type, TEndianness endianness);

} // namespace Kestrix::Exif
