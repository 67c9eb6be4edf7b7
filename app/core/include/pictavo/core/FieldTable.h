// The field table: one image file's chosen properties beside the user's
// defaults. A row holds the value read from the file (OrigValue), the value
// as edited or stamped (Value), the default the user keeps (DefaultValue) and
// whether that default takes part in stamping (Checked). Text is UTF-8 and
// kept whole; only the table file has column widths.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Pictavo::Core {

// A text cell that may hold no value at all; a null cell reads as empty text.
using TTextCell = std::optional<std::string>;

enum class TFieldColumn { fcValue, fcDefaultValue, fcOrigValue };

struct TFieldRow {
    std::string Name;
    TTextCell Value;
    TTextCell DefaultValue;
    TTextCell OrigValue;
    std::optional<bool> Checked;

    const TTextCell& Cell(TFieldColumn column) const;
    TTextCell& Cell(TFieldColumn column);
    std::string Text(TFieldColumn column) const { return Cell(column).value_or(std::string()); }
    // A null mark counts as unchecked.
    bool IsChecked() const { return Checked.value_or(false); }

    bool operator==(const TFieldRow&) const = default;
};

// Which way the single-cell copy goes on the current row.
enum class TCellCopy { ccValueToDefault, ccDefaultToValue };

class TFieldTable {
public:
    const std::vector<TFieldRow>& Rows() const { return FRows; }
    std::size_t RowCount() const { return FRows.size(); }
    bool Empty() const { return FRows.empty(); }
    TFieldRow& Row(std::size_t index) { return FRows.at(index); }
    const TFieldRow& Row(std::size_t index) const { return FRows.at(index); }

    // The first row whose name equals `name` ignoring ASCII case.
    TFieldRow* FindRow(std::string_view name);
    const TFieldRow* FindRow(std::string_view name) const;

    void AppendRow(TFieldRow row);
    void Clear();

    // The current row: none while the table is empty, else a row index.
    std::optional<std::size_t> Current() const;
    void SetCurrent(std::size_t index);
    void First() { FCurrent = 0; }

    // The text a file gave `name`: Value and OrigValue of the row of that name
    // (ignoring case); a new row is appended unchecked with an empty default,
    // so a first stamp writes nothing the user has not chosen.
    void SetRow(std::string_view name, const std::string& text);

    // On every checked property row (never the file rows), target := source,
    // a null cell copied as null. Leaves the cursor on the first row.
    void CopyColumn(TFieldColumn source, TFieldColumn target);
    // One cell on the current row, whatever its mark or name.
    void CopyCurrentCell(TCellCopy direction);
    // Every row's Value := OrigValue. Leaves the cursor on the first row.
    void Undo();
    // Every row, file rows included, gets the negation of the current row's
    // mark (checked when that mark is null). Leaves the cursor on the first row.
    void ToggleChecked();

    bool operator==(const TFieldTable&) const = default;

private:
    std::vector<TFieldRow> FRows;
    std::size_t FCurrent = 0;
};

} // namespace Pictavo::Core
