// The field-table file: the in-memory table's binary save format, version
// 1.91. All integers are little-endian.
//
//   "Ver", the version as an IEEE 754 double (8F C2 F5 28 5C 8F FE 3F = 1.91),
//   the column count (int32), one descriptor per column:
//     width (int32: characters for text, the value's byte size otherwise),
//     type (uint16: 1 = 8-bit text, 5 = boolean),
//     name length + 1 (uint16, at most 256), the name and one zero byte;
//   then the rows to the end of the file, one value per column:
//     text:    flag (1 = a value follows, 0 = null), int32 count, the bytes;
//     boolean: flag, then always two bytes (01 00 true, 00 00 false).
// The record number is not stored; rows are numbered again when read.
#pragma once

#include "kestrix/platform/Exceptions.h"
#include "pictavo/core/FieldTable.h"
#include "pictavo/core/Messages.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Pictavo::Core {

// A table file whose structure cannot be read. The table is left unchanged.
class EDataIncorrect : public Kestrix::Exif::Exception {
public:
    EDataIncorrect() : Exception(Messages::SDataIncorrect) {}
    explicit EDataIncorrect(std::string message) : Exception(std::move(message)) {}
};

// The widths of the text columns in the file, in bytes.
inline constexpr std::size_t NameColumnWidth = 200;
inline constexpr std::size_t ValueColumnWidth = 2000;
inline constexpr std::size_t DefaultValueColumnWidth = 2500;
inline constexpr std::size_t OrigValueColumnWidth = 2500;

// A cell whose text lost its end because the file's column is narrower.
struct TCutCell {
    std::string RowName;
    std::string ColumnName;
    std::size_t Width = 0;
};

struct TFieldTableImage {
    std::vector<std::uint8_t> Bytes;
    // Defaults, and values edited away from what the file held, that were cut.
    // A value equal to its OrigValue is cut the same as OrigValue, so the row
    // still reads as unchanged.
    std::vector<TCutCell> CutCells;
};

TFieldTableImage WriteFieldTable(const TFieldTable& table);

struct TFieldTableRead {
    TFieldTable Table;
    // The file ended inside a descriptor (no rows then) or inside a row (the
    // rows before it are kept).
    bool Truncated = false;
};

// Raises EDataIncorrect for anything but the ends of a cut file: a bad width,
// count, name length, type or flag, an older layout, or a table too large.
TFieldTableRead ReadFieldTable(std::span<const std::uint8_t> bytes);

} // namespace Pictavo::Core
