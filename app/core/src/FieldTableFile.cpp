/*
 * Writes the field table to a binary image in FileByteOrder and reads one back. The image holds
 * the signature, a double version, a 32-bit column count and one descriptor per column, then rows
 * up to the end of the data, each with one cell per column in descriptor order. Writing always
 * uses the five TableColumns and collects the cells it had to shorten. Reading matches the file's
 * columns to the table's by name and throws EDataIncorrect for impossible values. When the data
 * simply stops, it keeps the rows read so far and reports the image as truncated.
 */
#include "pictavo/core/FieldTableFile.h"

#include "kestrix/base/StreamHelpers.h"
#include "pictavo/core/TableText.h"

#include <array>
#include <cmath>
#include <optional>

namespace Pictavo::Core {

using namespace Kestrix::Exif;

namespace {

constexpr std::string_view VersionSignature = "Ver";
constexpr double FormatVersion = 1.91;
// Versions below this one laid text values out differently.
constexpr double OldestReadableVersion = 1.905;
constexpr TEndianness FileByteOrder = TEndianness::SmallEndian;

constexpr std::uint16_t TextType = 1;
constexpr std::uint16_t BooleanType = 5;
// A boolean cell's payload is one 16-bit word.
constexpr std::int32_t BooleanSize = 2;
// The name-length field counts the trailing NUL, so a column name has at most 254 bytes.
constexpr std::uint16_t MaxNameLengthField = 255;

// The field table has five columns and some seventy rows; far more is no
// table of ours, and reading it would let a small file fill the memory with
// empty rows.
constexpr std::size_t MaxRows = 1 << 16;
constexpr std::int32_t MaxColumns = 1024;

enum class TColumnID { ciName, ciValue, ciDefaultValue, ciOrigValue, ciChecked };

struct TColumnInfo {
    TColumnID ID;
    std::string_view Name;
    std::uint16_t Type;
    std::size_t Width;
};

// Columns are written in this order; reading does not rely on it, since file columns are matched
// by name.
constexpr std::array<TColumnInfo, 5> TableColumns{{
    {TColumnID::ciName, "Name", TextType, NameColumnWidth},
    {TColumnID::ciValue, "Value", TextType, ValueColumnWidth},
    {TColumnID::ciDefaultValue, "DefaultValue", TextType, DefaultValueColumnWidth},
    {TColumnID::ciOrigValue, "OrigValue", TextType, OrigValueColumnWidth},
    {TColumnID::ciChecked, "Checked", BooleanType, BooleanSize},
}};

// ---------------------------------------------------------------------------
// Writing

void WriteDescriptor(TMemoryStream& out, const TColumnInfo& column) {
    // A text column records its width, which on reading is the most bytes a cell of that column
    // keeps.
    const std::int32_t size =
        column.Type == TextType ? static_cast<std::int32_t>(column.Width) : BooleanSize;
    WriteLongInt(out, size, FileByteOrder);
    WriteWord(out, column.Type, FileByteOrder);
    // The length includes the NUL written after the name, so "Name" gives 5.
    WriteWord(out, static_cast<std::uint16_t>(column.Name.size() + 1), FileByteOrder);
    WriteBytes(out, column.Name);
    WriteBytes(out, std::string_view("\0", 1));
}

void WriteFlag(TMemoryStream& out, bool present) {
    const std::uint8_t flag = present ? 1 : 0;
    out.WriteBuffer(&flag, 1);
}

void WriteTextBytes(TMemoryStream& out, const std::string& bytes) {
    WriteFlag(out, true);
    WriteLongInt(out, static_cast<std::int32_t>(bytes.size()), FileByteOrder);
    WriteBytes(out, bytes);
}

// Writes the cell and tells whether it was cut.
bool WriteTextCell(TMemoryStream& out, const TTextCell& cell, std::size_t width) {
    if (!cell) {
        WriteFlag(out, false);
        return false;
    }
    const TEncodedTableText encoded = EncodeTableText(*cell, width);
    WriteTextBytes(out, encoded.Bytes);
    return encoded.Cut;
}

void WriteBooleanCell(TMemoryStream& out, const std::optional<bool>& cell) {
    WriteFlag(out, cell.has_value());
    // An absent mark still writes a zero word, so every boolean cell takes three bytes.
    WriteWord(out, cell.value_or(false) ? 1 : 0, FileByteOrder);
}

void WriteRow(TMemoryStream& out, const TFieldRow& row, std::vector<TCutCell>& cutCells) {
    // Records each shortened cell with its row, column and width for the caller's warnings.
    const auto report = [&](bool cut, std::string_view column, std::size_t width) {
        if (cut) {
            cutCells.push_back({row.Name, std::string(column), width});
        }
    };
    report(WriteTextCell(out, row.Name, NameColumnWidth), "Name", NameColumnWidth);
    // A value the file still holds is cut like its OrigValue, so that the
    // row reads back unchanged rather than as an edit that would shorten the
    // file's text when saved.
    const bool unedited = row.Value && row.Value == row.OrigValue;
    std::optional<TEncodedTableText> shared;
    if (unedited) {
        // Encoded once, at the narrower of the two widths, and the same bytes are written for both
        // Value and OrigValue. A cut here is not reported.
        shared = EncodeTableText(*row.Value, std::min(ValueColumnWidth, OrigValueColumnWidth));
        WriteTextBytes(out, shared->Bytes);
    } else {
        report(WriteTextCell(out, row.Value, ValueColumnWidth), "Value", ValueColumnWidth);
    }
    report(WriteTextCell(out, row.DefaultValue, DefaultValueColumnWidth), "DefaultValue",
           DefaultValueColumnWidth);
    if (shared) {
        WriteTextBytes(out, shared->Bytes);
    } else {
        // A cut OrigValue is not reported either.
        WriteTextCell(out, row.OrigValue, OrigValueColumnWidth);
    }
    WriteBooleanCell(out, row.Checked);
}

// ---------------------------------------------------------------------------
// Reading

struct TFileColumn {
    // Read as signed; a negative width is rejected.
    std::int32_t Width = 0;
    std::uint16_t Type = 0;
    std::string Name;
};

enum class TReadStatus { rsRead, rsEndOfFile };

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) {
            return false;
        }
    }
    return true;
}

std::optional<std::uint8_t> TryReadByte(TStream& in) {
    std::uint8_t value = 0;
    if (!TryReadBuffer(in, &value, 1)) {
        return std::nullopt;
    }
    return value;
}

// Nullopt when the file ends inside the descriptor.
std::optional<TFileColumn> ReadDescriptor(TStream& in) {
    TFileColumn column;
    std::uint16_t nameField = 0;
    // A short read gives nullopt, while an impossible value throws. The caller treats the first as
    // a cut file and the second as a damaged one.
    if (!TryReadLongInt(in, FileByteOrder, column.Width) ||
        !TryReadWord(in, FileByteOrder, column.Type) ||
        !TryReadWord(in, FileByteOrder, nameField)) {
        return std::nullopt;
    }
    if (column.Width < 0 || nameField == 0 || nameField > MaxNameLengthField ||
        (column.Type != TextType && column.Type != BooleanType)) {
        throw EDataIncorrect();
    }
    // The field includes the NUL, so a field of 1 leaves an empty name.
    std::string name(nameField, '\0');
    if (!TryReadBuffer(in, name.data(), name.size())) {
        return std::nullopt;
    }
    if (name.back() != '\0') {
        throw EDataIncorrect();
    }
    name.pop_back();
    column.Name = DecodeTableText(name);
    return column;
}

// One value of a row: a text cell, a boolean cell, or nothing for a column
// the table does not have.
struct TCellValue {
    TTextCell Text;
    std::optional<bool> Boolean;
};

std::optional<TCellValue> ReadTextValue(TStream& in, const TFileColumn& column) {
    const auto flag = TryReadByte(in);
    if (!flag) {
        return std::nullopt;
    }
    if (*flag > 1) {
        throw EDataIncorrect();
    }
    if (*flag == 0) {
        return TCellValue{};
    }
    std::int32_t count = 0;
    if (!TryReadLongInt(in, FileByteOrder, count)) {
        return std::nullopt;
    }
    if (count < 0) {
        throw EDataIncorrect();
    }
    // A count longer than what is left means the file stops inside the cell, not that the data is
    // wrong.
    if (count > in.BytesLeft()) {
        return std::nullopt;
    }
    // A count beyond the column's width keeps the width's worth of bytes.
    const auto kept = static_cast<std::size_t>(std::min(count, column.Width));
    std::string bytes(kept, '\0');
    in.ReadBuffer(bytes.data(), kept);
    // With a width of 10 and a count of 25, 10 bytes were kept, and this skips the other 15.
    in.Seek(count - static_cast<std::int64_t>(kept), TSeekOrigin::soCurrent);
    return TCellValue{DecodeTableText(bytes), std::nullopt};
}

std::optional<TCellValue> ReadBooleanValue(TStream& in) {
    const auto flag = TryReadByte(in);
    std::uint16_t value = 0;
    // The flag and the word are both read before the flag is checked, so every boolean cell
    // consumes three bytes.
    if (!flag || !TryReadWord(in, FileByteOrder, value)) {
        return std::nullopt;
    }
    if (*flag > 1) {
        throw EDataIncorrect();
    }
    TCellValue cell;
    if (*flag == 1) {
        // With flag 0 the mark stays unset, whatever the word holds.
        cell.Boolean = value != 0;
    }
    return cell;
}

// Which file column fills each table column (none when the file lacks it).
using TColumnMap = std::array<std::optional<std::size_t>, TableColumns.size()>;

// Each table column takes the first file column with its name, ignoring ASCII case. A later
// duplicate and any column the table lacks are still read but then dropped. A matching name with
// the other type throws.
TColumnMap MatchColumns(const std::vector<TFileColumn>& fileColumns) {
    TColumnMap map;
    for (std::size_t t = 0; t < TableColumns.size(); ++t) {
        for (std::size_t f = 0; f < fileColumns.size(); ++f) {
            if (SameNameIgnoringCase(fileColumns[f].Name, TableColumns[t].Name)) {
                if (fileColumns[f].Type != TableColumns[t].Type) {
                    throw EDataIncorrect();
                }
                map[t] = f;
                break;
            }
        }
    }
    return map;
}

void Assign(TFieldRow& row, TColumnID id, TCellValue&& value) {
    switch (id) {
    case TColumnID::ciName:
        // A Name cell with no value gives an empty name.
        row.Name = value.Text.value_or(std::string());
        break;
    case TColumnID::ciValue:
        row.Value = std::move(value.Text);
        break;
    case TColumnID::ciDefaultValue:
        row.DefaultValue = std::move(value.Text);
        break;
    case TColumnID::ciOrigValue:
        row.OrigValue = std::move(value.Text);
        break;
    case TColumnID::ciChecked:
        row.Checked = value.Boolean;
        break;
    }
}

// Nullopt when the file ends inside the row.
std::optional<TFieldRow> ReadRow(TStream& in, const std::vector<TFileColumn>& fileColumns,
                                 const TColumnMap& map) {
    std::vector<TCellValue> values;
    values.reserve(fileColumns.size());
    // Every file column is read, used or not, so the stream stays at the start of the next cell.
    for (const TFileColumn& column : fileColumns) {
        auto value = column.Type == TextType ? ReadTextValue(in, column) : ReadBooleanValue(in);
        if (!value) {
            return std::nullopt;
        }
        values.push_back(std::move(*value));
    }
    TFieldRow row;
    for (std::size_t t = 0; t < TableColumns.size(); ++t) {
        if (map[t]) {
            // The table's column names all differ, so no file column is mapped twice and each
            // value is moved from at most once.
            Assign(row, TableColumns[t].ID, std::move(values[*map[t]]));
        }
    }
    return row;
}

} // namespace

// Rows are written in table order after the header. Cut cells are returned alongside the bytes
// rather than treated as an error.
TFieldTableImage WriteFieldTable(const TFieldTable& table) {
    TMemoryStream out;
    TFieldTableImage image;
    WriteBytes(out, VersionSignature);
    WriteDouble(out, FileByteOrder, FormatVersion);
    WriteLongInt(out, static_cast<std::int32_t>(TableColumns.size()), FileByteOrder);
    for (const TColumnInfo& column : TableColumns) {
        WriteDescriptor(out, column);
    }
    for (const TFieldRow& row : table.Rows()) {
        WriteRow(out, row, image.CutCells);
    }
    image.Bytes = out.TakeBytes();
    return image;
}

TFieldTableRead ReadFieldTable(std::span<const std::uint8_t> bytes) {
    TFieldTableRead result;
    TUserMemoryStream in(bytes);
    if (bytes.size() < VersionSignature.size()) {
        // Empty input gives an empty table with no warning; one or two bytes count as a cut file.
        result.Truncated = !bytes.empty();
        return result;
    }
    // Files without the signature use older layouts, which are not read.
    if (!MatchHeader(in, VersionSignature, false)) {
        throw EDataIncorrect();
    }
    if (in.BytesLeft() < static_cast<std::int64_t>(sizeof(double))) {
        result.Truncated = true;
        return result;
    }
    const double version = ReadDouble(in, FileByteOrder);
    // A NaN version would pass the comparison, because NaN compares false with everything, so
    // isfinite rejects it along with the infinities.
    if (!std::isfinite(version) || version < OldestReadableVersion) {
        throw EDataIncorrect();
    }
    std::int32_t count = 0;
    if (!TryReadLongInt(in, FileByteOrder, count)) {
        result.Truncated = true;
        return result;
    }
    if (count < 0 || count > MaxColumns) {
        throw EDataIncorrect();
    }
    std::vector<TFileColumn> fileColumns;
    for (std::int32_t i = 0; i < count; ++i) {
        auto column = ReadDescriptor(in);
        if (!column) {
            result.Truncated = true;
            return result;
        }
        fileColumns.push_back(std::move(*column));
    }
    // With no columns a row reads no bytes, so the row loop below would never advance; an empty
    // table is returned instead.
    if (fileColumns.empty()) {
        return result;
    }
    const TColumnMap map = MatchColumns(fileColumns);
    while (in.BytesLeft() > 0) {
        auto row = ReadRow(in, fileColumns, map);
        if (!row) {
            // Rows read before the cut are kept.
            result.Truncated = true;
            break;
        }
        if (result.Table.RowCount() == MaxRows) {
            throw EDataIncorrect();
        }
        result.Table.AppendRow(std::move(*row));
    }
    result.Table.First();
    return result;
}

} // namespace Pictavo::Core
