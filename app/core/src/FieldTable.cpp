/*
 * Holds the field table's rows, each with a name, three optional text cells and an optional check
 * mark, plus a current-row index. Rows are found by name ignoring ASCII case. The whole-table
 * actions copy, restore or re-mark cells and then return to the first row through First.
 */
#include "pictavo/core/FieldTable.h"

#include "pictavo/core/FieldNames.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace Pictavo::Core {

namespace {

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

} // namespace

const TTextCell& TFieldRow::Cell(TFieldColumn column) const {
    switch (column) {
    case TFieldColumn::fcValue:
        return Value;
    case TFieldColumn::fcDefaultValue:
        return DefaultValue;
    case TFieldColumn::fcOrigValue:
        return OrigValue;
    }
    // Reached only for a value outside the named columns.
    throw std::invalid_argument("unknown field-table column");
}

TTextCell& TFieldRow::Cell(TFieldColumn column) {
    // The mutable overload reuses the const switch, so the column mapping lives in one place.
    return const_cast<TTextCell&>(std::as_const(*this).Cell(column));
}

TFieldRow* TFieldTable::FindRow(std::string_view name) {
    return const_cast<TFieldRow*>(std::as_const(*this).FindRow(name));
}

const TFieldRow* TFieldTable::FindRow(std::string_view name) const {
    const auto found = std::ranges::find_if(
        FRows, [name](const TFieldRow& row) { return SameTextIgnoringCase(row.Name, name); });
    // The first row whose name matches wins; later rows with the same name are never returned.
    return found == FRows.end() ? nullptr : &*found;
}

void TFieldTable::AppendRow(TFieldRow row) {
    FRows.push_back(std::move(row));
}

void TFieldTable::Clear() {
    FRows.clear();
    FCurrent = 0;
}

std::optional<std::size_t> TFieldTable::Current() const {
    if (FRows.empty()) {
        return std::nullopt;
    }
    // The stored index is clamped when read, so with 3 rows a stored index of 7 reports row 2.
    return std::min(FCurrent, FRows.size() - 1);
}

void TFieldTable::SetCurrent(std::size_t index) {
    if (index >= FRows.size()) {
        throw std::out_of_range("field-table row index out of range");
    }
    FCurrent = index;
}

void TFieldTable::SetRow(std::string_view name, const std::string& text) {
    if (TFieldRow* row = FindRow(name)) {
        row->Value = text;
        // Setting both cells makes the new text the one that Undo restores.
        row->OrigValue = text;
        return;
    }
    FRows.push_back({std::string(name), text, std::string(), text, false});
}

void TFieldTable::CopyColumn(TFieldColumn source, TFieldColumn target) {
    for (TFieldRow& row : FRows) {
        // Only checked rows change, and file rows never do.
        if (row.IsChecked() && !IsFileRowName(row.Name)) {
            row.Cell(target) = row.Cell(source);
        }
    }
    First();
}

void TFieldTable::CopyCurrentCell(TCellCopy direction) {
    const auto current = Current();
    if (!current) {
        return;
    }
    TFieldRow& row = FRows[*current];
    if (direction == TCellCopy::ccValueToDefault) {
        row.DefaultValue = row.Value;
    } else {
        row.Value = row.DefaultValue;
    }
}

void TFieldTable::Undo() {
    for (TFieldRow& row : FRows) {
        row.Value = row.OrigValue;
    }
    First();
}

void TFieldTable::ToggleChecked() {
    const auto current = Current();
    if (!current) {
        return;
    }
    const std::optional<bool> mark = FRows[*current].Checked;
    // The current row's mark is flipped and applied to every row. An unset mark counts as
    // unchecked, so in that case all rows become checked.
    const bool checked = mark ? !*mark : true;
    for (TFieldRow& row : FRows) {
        row.Checked = checked;
    }
    First();
}

} // namespace Pictavo::Core
