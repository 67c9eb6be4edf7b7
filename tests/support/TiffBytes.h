// TIFF byte structures for tests and fuzz targets, in either byte order, laid
// out by hand: appended piece by piece, or put at chosen offsets.
#pragma once

#include "kestrix/base/ByteOrder.h"
#include "kestrix/platform/Streams.h"
#include "kestrix/tiff/TiffTypes.h"
#include "support/Bytes.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <span>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace Kestrix::Exif::Testing {

// One directory entry. Value is the 32-bit value field; SHORT values are the
// low and high 16 bits for the first and second element, and Raw (when set)
// gives the field's 4 bytes as they stand in the file.
struct TEntry {
    TTiffTagID ID;
    TTiffDataType Type;
    std::uint32_t Count;
    std::uint32_t Value = 0;
    bool HasRaw = false;
    std::array<std::uint8_t, 4> Raw{};
};

inline TEntry LongEntry(TTiffTagID id, std::uint32_t value) {
    return {id, TTiffDataType::tdLong, 1, value};
}
inline TEntry ShortEntry(TTiffTagID id, std::uint16_t value) {
    return {id, TTiffDataType::tdShort, 1, value};
}
// Data of count elements held out of line at `offset`.
inline TEntry OffsetEntry(TTiffTagID id, TTiffDataType type, std::uint32_t count,
                          std::uint32_t offset) {
    return {id, type, count, offset};
}
inline TEntry RawEntry(TTiffTagID id, TTiffDataType type, std::uint32_t count,
                       std::array<std::uint8_t, 4> raw) {
    return {id, type, count, 0, true, raw};
}

class TTiffBytes {
public:
    explicit TTiffBytes(TEndianness endianness = TEndianness::SmallEndian)
        : FEndianness(endianness) {}

    // Appending.

    // "II"/"MM", 42 and the first IFD offset.
    TTiffBytes& Header(std::uint32_t firstOffset = 8) {
        const std::uint8_t mark = FEndianness == TEndianness::BigEndian ? 'M' : 'I';
        return Byte(mark).Byte(mark).Word(42).Long(firstOffset);
    }
    TTiffBytes& Byte(std::uint8_t value) {
        FBytes.push_back(value);
        return *this;
    }
    TTiffBytes& Append(std::initializer_list<std::uint8_t> values) {
        FBytes.insert(FBytes.end(), values);
        return *this;
    }
    TTiffBytes& Append(std::span<const std::uint8_t> values) {
        FBytes.insert(FBytes.end(), values.begin(), values.end());
        return *this;
    }
    TTiffBytes& Text(std::string_view text) {
        FBytes.insert(FBytes.end(), text.begin(), text.end());
        return *this;
    }
    TTiffBytes& Word(std::uint16_t value) { return Word(Size(), value); }
    TTiffBytes& Long(std::uint32_t value) { return Long(Size(), value); }
    // A 12-byte entry whose value field holds `value` as a 32-bit number.
    TTiffBytes& Entry(std::uint16_t id, std::uint16_t type, std::uint32_t count,
                      std::uint32_t value) {
        return Word(id).Word(type).Long(count).Long(value);
    }
    TTiffBytes& Entry(const TEntry& entry) { return EntryAt(Size(), entry); }
    // An entry whose value field holds these bytes, left-justified.
    TTiffBytes& InlineEntry(std::uint16_t id, std::uint16_t type, std::uint32_t count,
                            std::initializer_list<std::uint8_t> value) {
        Word(id).Word(type).Long(count).Append(value);
        return Zeros(4 - value.size());
    }
    TTiffBytes& Zeros(std::size_t count) {
        FBytes.insert(FBytes.end(), count, 0);
        return *this;
    }

    // At chosen offsets; the bytes grow as needed, gaps are zero.

    TTiffBytes& Put(std::uint32_t offset, const Bytes& bytes) {
        if (FBytes.size() < offset + bytes.size()) {
            FBytes.resize(offset + bytes.size());
        }
        std::copy(bytes.begin(), bytes.end(), FBytes.begin() + offset);
        return *this;
    }
    TTiffBytes& Put(std::uint32_t offset, std::string_view text) {
        return Put(offset, ToBytes(text));
    }
    TTiffBytes& Word(std::uint32_t offset, std::uint16_t value) {
        const auto high = static_cast<std::uint8_t>(value >> 8);
        const auto low = static_cast<std::uint8_t>(value);
        return FEndianness == TEndianness::BigEndian ? Put(offset, {high, low})
                                                     : Put(offset, {low, high});
    }
    TTiffBytes& Long(std::uint32_t offset, std::uint32_t value) {
        const auto high = static_cast<std::uint16_t>(value >> 16);
        const auto low = static_cast<std::uint16_t>(value);
        return FEndianness == TEndianness::BigEndian ? Word(offset, high).Word(offset + 2, low)
                                                     : Word(offset, low).Word(offset + 2, high);
    }
    // The entry count, the entries and the next-IFD offset at `offset`.
    TTiffBytes& Directory(std::uint32_t offset, const std::vector<TEntry>& entries,
                          std::uint32_t next = 0) {
        Word(offset, static_cast<std::uint16_t>(entries.size()));
        std::uint32_t at = offset + 2;
        for (const TEntry& entry : entries) {
            EntryAt(at, entry);
            at += 12;
        }
        return Long(at, next);
    }
    TTiffBytes& Resize(std::uint32_t size) {
        FBytes.resize(size);
        return *this;
    }

    std::uint32_t Size() const { return static_cast<std::uint32_t>(FBytes.size()); }
    const Bytes& Get() const { return FBytes; }

private:
    TTiffBytes& EntryAt(std::uint32_t at, const TEntry& entry) {
        Word(at, entry.ID).Word(at + 2, static_cast<std::uint16_t>(entry.Type));
        Long(at + 4, entry.Count);
        if (entry.HasRaw) {
            return Put(at + 8, Bytes(entry.Raw.begin(), entry.Raw.end()));
        }
        if (TiffElementSize(entry.Type) == 2) {
            return Word(at + 8, static_cast<std::uint16_t>(entry.Value))
                .Word(at + 10, static_cast<std::uint16_t>(entry.Value >> 16));
        }
        return Long(at + 8, entry.Value);
    }

    TEndianness FEndianness;
    Bytes FBytes;
};

// A memory stream holding the bytes, positioned at 0.
inline std::unique_ptr<TMemoryStream> StreamOf(const TTiffBytes& bytes) {
    return std::make_unique<TMemoryStream>(bytes.Get());
}

// The directories of the main chain, counted by walking the bytes directly
// rather than through the parser, so that a check of the parser's walk does not
// rest on that walk. Each offset is an unsigned 32-bit number; the walk ends at
// a next offset of 0, at one whose entry count lies outside the bytes, and at
// one seen before. Meant for sound structures such as a rewrite's output; zero
// when the bytes start with no TIFF byte-order mark.
inline std::size_t CountChainDirectories(std::span<const std::uint8_t> tiff) {
    if (tiff.size() < 8 || tiff[0] != tiff[1] || (tiff[0] != 'I' && tiff[0] != 'M')) {
        return 0;
    }
    const bool big = tiff[0] == 'M';
    const auto word = [&](std::uint64_t at) -> std::uint32_t {
        return big ? (tiff[at] << 8) | tiff[at + 1] : tiff[at] | (tiff[at + 1] << 8);
    };
    const auto longWord = [&](std::uint64_t at) -> std::uint32_t {
        return big ? (word(at) << 16) | word(at + 2) : word(at) | (word(at + 2) << 16);
    };
    std::uint64_t offset = longWord(4);
    std::size_t count = 0;
    std::unordered_set<std::uint64_t> seen;
    while (offset != 0) {
        ++count;
        seen.insert(offset);
        if (offset + 2 > tiff.size()) {
            break;
        }
        const std::uint64_t nextAt = offset + 2 + 12 * std::uint64_t{word(offset)};
        if (nextAt + 4 > tiff.size()) {
            break;
        }
        offset = longWord(nextAt);
        if (seen.contains(offset) || offset + 2 > tiff.size()) {
            break;
        }
    }
    return count;
}

} // namespace Kestrix::Exif::Testing
