// Builds EXIF blocks (TIFF structures) tag by tag, laid out independently of
// the library: IFD0 at offset 8, then its data, then the Exif, Interoperability
// and GPS directories and IFD1, each followed by its data. Pointer tags are
// added for every directory that has entries, and for a thumbnail.
#pragma once

#include "kestrix/base/ByteOrder.h"
#include "kestrix/platform/JPEGImage.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

namespace Kestrix::Exif::Testing {

using TBlockBytes = std::vector<std::uint8_t>;

// One entry: its numbers are stored as units (2 bytes for SHORT, 4 for LONG
// and each half of a rational, ...) and written in the block's byte order.
struct TBlockEntry {
    // Count is the TIFF count field in elements, not units: one RATIONAL has count 1 but two
    // units.
    std::uint16_t ID = 0;
    std::uint16_t Type = 0;
    std::uint32_t Count = 0;
    // Bytes each unit takes when written; PutNumber keeps only that many low bytes of it.
    int UnitSize = 1;
    std::vector<std::uint64_t> Units;
    // Raw bytes made once the data's offset from the TIFF header is known
    // (for maker notes whose offsets count from there); `Size` bytes.
    std::function<TBlockBytes(std::uint32_t dataOffset)> MakeBytes;
    // Used only when MakeBytes is set; it stands in for the data size the units would give.
    std::uint32_t Size = 0;

    // For example, Short with three values gives 3 × 2 = 6 bytes, more than 4, so Build places it
    // after the directory.
    std::uint32_t DataSize() const {
        return MakeBytes ? Size : static_cast<std::uint32_t>(Units.size() * UnitSize);
    }
};

// The count includes the terminating zero: "abc" gives count 4 and four one-byte units, which fit
// in the entry itself.
inline TBlockEntry Ascii(std::uint16_t id, std::string_view text) {
    TBlockEntry entry{id, 2, static_cast<std::uint32_t>(text.size() + 1), 1, {}, {}, 0};
    for (const char c : text) {
        entry.Units.push_back(static_cast<std::uint8_t>(c));
    }
    entry.Units.push_back(0);
    return entry;
}

// The count is passed separately because the number of units per element depends on the type.
inline TBlockEntry Numbers(std::uint16_t id, std::uint16_t type, int unitSize,
                           std::vector<std::uint64_t> units, std::uint32_t count) {
    return {id, type, count, unitSize, std::move(units), {}, 0};
}

// Each byte becomes one unit, so the count equals the byte count.
inline TBlockEntry ByteEntry(std::uint16_t id, std::uint16_t type, TBlockBytes bytes) {
    const auto count = static_cast<std::uint32_t>(bytes.size());
    return {id, type, count, 1, std::vector<std::uint64_t>(bytes.begin(), bytes.end()), {}, 0};
}

inline TBlockEntry Short(std::uint16_t id, std::initializer_list<std::uint16_t> values) {
    return Numbers(id, 3, 2, {values.begin(), values.end()},
                   static_cast<std::uint32_t>(values.size()));
}

inline TBlockEntry Long(std::uint16_t id, std::initializer_list<std::uint32_t> values) {
    return Numbers(id, 4, 4, {values.begin(), values.end()},
                   static_cast<std::uint32_t>(values.size()));
}

// RATIONAL (type 5) or SRATIONAL (type 10) from numerator, denominator pairs.
inline TBlockEntry Rational(std::uint16_t id,
                            std::initializer_list<std::pair<std::int64_t, std::int64_t>> values,
                            std::uint16_t type = 5) {
    // Each numerator and denominator is cast to 32 bits, so a negative SRATIONAL part keeps its
    // two's-complement form; {1,3},{-1,2} gives count 2, four units and 16 bytes.
    std::vector<std::uint64_t> units;
    for (const auto& [numerator, denominator] : values) {
        units.push_back(static_cast<std::uint32_t>(numerator));
        units.push_back(static_cast<std::uint32_t>(denominator));
    }
    return Numbers(id, type, 4, units, static_cast<std::uint32_t>(values.size()));
}

// UNDEFINED data made once its offset is known.
inline TBlockEntry Deferred(std::uint16_t id, std::uint32_t size,
                            std::function<TBlockBytes(std::uint32_t dataOffset)> makeBytes) {
    // No units: DataSize returns `size`, and the count field is `size` bytes of UNDEFINED.
    return {id, 7, size, 1, {}, std::move(makeBytes), size};
}

// Writes the low `size` bytes of `value`, most significant first for big-endian: 0x0102 in two
// bytes gives 01 02, or 02 01 little-endian.
inline void PutNumber(TBlockBytes& out, std::uint64_t value, int size, TEndianness endianness) {
    for (int i = 0; i < size; ++i) {
        const int shift = endianness == TEndianness::BigEndian ? 8 * (size - 1 - i) : 8 * i;
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

class TExifBlock {
public:
    // The order here is also the order in which Build lays the directories out; DirectoryCount
    // sizes the arrays.
    enum TDirectory { Ifd0, Exif, Interop, Gps, Ifd1, DirectoryCount };

    explicit TExifBlock(TEndianness endianness = TEndianness::SmallEndian)
        : FEndianness(endianness) {}

    // Nothing checks for duplicates: two entries with one ID are both written, in the order they
    // were added.
    TExifBlock& Add(TDirectory directory, TBlockEntry entry) {
        FEntries[directory].push_back(std::move(entry));
        return *this;
    }
    // Empty bytes mean no thumbnail, so no 0x0201/0x0202 entries are added.
    TExifBlock& Thumbnail(TBlockBytes jpeg) {
        FThumbnail = std::move(jpeg);
        return *this;
    }

    TBlockBytes Build() const {
        // Build works on a copy, so the pointer entries it adds never pile up across calls.
        auto entries = FEntries;
        const bool hasThumbnail = !FThumbnail.empty();
        // Pointer placeholders; their values are set once the layout is known.
        const auto addPointer = [&](TDirectory in, std::uint16_t id, bool present) {
            if (present) {
                entries[in].push_back(Long(id, {0}));
            }
        };
        addPointer(Exif, 0xA005, !entries[Interop].empty());
        // The Exif pointer is added when only Interop has entries too, since Interop is reached
        // through the Exif directory; Exif is then written holding just its 0xA005 entry.
        addPointer(Ifd0, 0x8769, !entries[Exif].empty() || !entries[Interop].empty());
        addPointer(Ifd0, 0x8825, !entries[Gps].empty());
        addPointer(Ifd1, 0x0201, hasThumbnail);
        if (hasThumbnail) {
            entries[Ifd1].push_back(Long(0x0202, {static_cast<std::uint32_t>(FThumbnail.size())}));
        }
        // Sorted by ID as TIFF directories expect; the stable sort keeps duplicate IDs in the
        // order they were added.
        for (auto& list : entries) {
            std::stable_sort(list.begin(), list.end(),
                             [](const auto& a, const auto& b) { return a.ID < b.ID; });
        }
        // Layout: each written directory, then its data.
        std::uint32_t starts[DirectoryCount] = {};
        // Counting starts at 8, just past the TIFF header.
        std::uint32_t at = 8;
        for (int d = 0; d < DirectoryCount; ++d) {
            // IFD0 is always laid out, even with no entries; any other directory only when it has
            // some.
            if (d != Ifd0 && entries[d].empty()) {
                continue;
            }
            starts[d] = at;
            // Two bytes for the entry count, 12 per entry and 4 for the next link: IFD0 at 8 with
            // two entries, one of 6 data bytes, takes 30 + 6 bytes, so the next directory starts
            // at 44.
            at += 2 + 12 * static_cast<std::uint32_t>(entries[d].size()) + 4;
            for (const auto& entry : entries[d]) {
                // Values of four bytes or fewer sit in the entry's value field and take no space
                // after it; nothing pads data to an even offset.
                if (entry.DataSize() > 4) {
                    at += entry.DataSize();
                }
            }
            // The thumbnail follows IFD1's own data, so its offset is known only once that data is
            // sized.
            if (d == Ifd1) {
                at += static_cast<std::uint32_t>(FThumbnail.size());
            }
        }
        // Replaces the units with the one value in every entry of that ID in the directory.
        const auto setPointer = [&](TDirectory in, std::uint16_t id, std::uint32_t value) {
            for (auto& entry : entries[in]) {
                if (entry.ID == id) {
                    entry.Units = {value};
                }
            }
        };
        // Directories that are not written keep a start of 0, but their pointers were never added,
        // so nothing takes that 0.
        setPointer(Exif, 0xA005, starts[Interop]);
        setPointer(Ifd0, 0x8769, starts[Exif]);
        setPointer(Ifd0, 0x8825, starts[Gps]);

        TBlockBytes out;
        const char mark = FEndianness == TEndianness::BigEndian ? 'M' : 'I';
        out.push_back(static_cast<std::uint8_t>(mark));
        out.push_back(static_cast<std::uint8_t>(mark));
        PutNumber(out, 42, 2, FEndianness);
        PutNumber(out, 8, 4, FEndianness);
        for (int d = 0; d < DirectoryCount; ++d) {
            if (d != Ifd0 && entries[d].empty()) {
                continue;
            }
            auto& list = entries[d];
            const std::uint32_t directorySize =
                2 + 12 * static_cast<std::uint32_t>(list.size()) + 4;
            // The first data byte after this directory; out-of-line values follow one another from
            // here.
            std::uint32_t dataAt = starts[d] + directorySize;
            std::vector<std::uint32_t> dataOffsets;
            for (const auto& entry : list) {
                // An offset is noted for every entry, but only the out-of-line ones use it.
                dataOffsets.push_back(dataAt);
                if (entry.DataSize() > 4) {
                    dataAt += entry.DataSize();
                }
            }
            // Set before the entries are written, and 0x0201 is an inline LONG, so the thumbnail
            // offset reaches the output.
            if (d == Ifd1) {
                setPointer(Ifd1, 0x0201, dataAt);
            }
            PutNumber(out, list.size(), 2, FEndianness);
            TBlockBytes data;
            for (std::size_t i = 0; i < list.size(); ++i) {
                const auto& entry = list[i];
                PutNumber(out, entry.ID, 2, FEndianness);
                PutNumber(out, entry.Type, 2, FEndianness);
                PutNumber(out, entry.Count, 4, FEndianness);
                const bool inline_ = entry.DataSize() <= 4;
                // An inline entry gets the position of its own value field: count 2, entry i at 12
                // × i, field 8 into the entry; entry 1 of IFD0 at 8 gives 8 + 2 + 12 + 8 = 30.
                TBlockBytes value =
                    ValueBytes(entry, inline_ ? starts[d] + 2 + 12 * i + 8 : dataOffsets[i]);
                if (inline_) {
                    // Short values are padded with zeros after them, so a single SHORT fills the
                    // first two bytes of the field.
                    value.resize(4, 0);
                    out.insert(out.end(), value.begin(), value.end());
                } else {
                    PutNumber(out, dataOffsets[i], 4, FEndianness);
                    data.insert(data.end(), value.begin(), value.end());
                }
            }
            // Only IFD0 links on, and only when a thumbnail exists; every other directory ends its
            // chain with 0.
            const bool linkToIfd1 = d == Ifd0 && hasThumbnail;
            PutNumber(out, linkToIfd1 ? starts[Ifd1] : 0, 4, FEndianness);
            // The data follows in entry order, matching the offsets written into the entries.
            out.insert(out.end(), data.begin(), data.end());
            if (d == Ifd1) {
                out.insert(out.end(), FThumbnail.begin(), FThumbnail.end());
            }
        }
        return out;
    }

private:
    // Deferred bytes are made with the offset Build passes in; otherwise each unit is written in
    // UnitSize bytes in the block's order.
    TBlockBytes ValueBytes(const TBlockEntry& entry, std::uint32_t dataOffset) const {
        if (entry.MakeBytes) {
            return entry.MakeBytes(dataOffset);
        }
        TBlockBytes bytes;
        for (const std::uint64_t unit : entry.Units) {
            PutNumber(bytes, unit, entry.UnitSize, FEndianness);
        }
        return bytes;
    }

    TEndianness FEndianness;
    std::array<std::vector<TBlockEntry>, DirectoryCount> FEntries;
    TBlockBytes FThumbnail;
};

// A maker-note directory: entries at `directoryAt` (from the maker note's start)
// and their data right behind, with stored offsets = position in the maker note
// + `offsetBias` (the maker note's own offset for offsets counted from the TIFF
// header, 0 for offsets from its start, minus the header position for offsets
// from an embedded TIFF header).
inline TBlockBytes MakerNoteDirectory(TBlockBytes header, const std::vector<TBlockEntry>& entries,
                                      TEndianness endianness, std::int64_t offsetBias) {
    TBlockBytes out = std::move(header);
    // The directory starts right behind the header, so its position in the maker note is the
    // header's length.
    const auto directoryAt = static_cast<std::uint32_t>(out.size());
    const std::uint32_t directorySize = 2 + 12 * static_cast<std::uint32_t>(entries.size()) + 4;
    std::uint32_t dataAt = directoryAt + directorySize;
    PutNumber(out, entries.size(), 2, endianness);
    TBlockBytes data;
    for (const auto& entry : entries) {
        PutNumber(out, entry.ID, 2, endianness);
        PutNumber(out, entry.Type, 2, endianness);
        PutNumber(out, entry.Count, 4, endianness);
        TBlockBytes value;
        // Only Units are written here; MakeBytes is never called, so a Deferred entry gives zero
        // bytes and a zero-filled value field.
        for (const std::uint64_t unit : entry.Units) {
            PutNumber(value, unit, entry.UnitSize, endianness);
        }
        if (value.size() <= 4) {
            value.resize(4, 0);
            out.insert(out.end(), value.begin(), value.end());
        } else {
            // Header of 8 bytes and two entries: directory of 2 + 24 + 4 = 30 bytes, first data at
            // 38; with a bias of 100 the stored offset is 138.
            PutNumber(out, static_cast<std::uint64_t>(dataAt + offsetBias), 4, endianness);
            data.insert(data.end(), value.begin(), value.end());
            dataAt += static_cast<std::uint32_t>(value.size());
        }
    }
    // The maker-note directory never links to another.
    PutNumber(out, 0, 4, endianness);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// A small real JPEG (16 x 8 pixels) whose first segment after SOI is an Exif
// APP1 segment holding `block`.
inline TBlockBytes JPEGWithExif(const TBlockBytes& block) {
    // A flat grey 16 × 8 RGB image, three bytes per pixel, each 0x80.
    TRGBImage image{16, 8, TBlockBytes(16 * 8 * 3, 0x80)};
    const TBlockBytes jpeg = EncodeJPEG(image, 90);
    // The length field counts itself (2) and "Exif\0\0" (6) as well as the block, so the block
    // must stay within 65535 − 8 bytes to fit the 16-bit field.
    const auto length = static_cast<std::uint16_t>(block.size() + 6 + 2);
    TBlockBytes out = {0xFF,
                       0xD8,
                       0xFF,
                       0xE1,
                       static_cast<std::uint8_t>(length >> 8),
                       static_cast<std::uint8_t>(length),
                       'E',
                       'x',
                       'i',
                       'f',
                       0,
                       0};
    out.reserve(out.size() + block.size() + jpeg.size());
    out.insert(out.end(), block.begin(), block.end());
    // The encoder's own SOI, its first two bytes, is skipped so that the APP1 segment sits right
    // after the one SOI written above.
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

} // namespace Kestrix::Exif::Testing
