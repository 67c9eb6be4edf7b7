/*
 * Exposes the TFieldTable given at construction as a six-column Qt table model: row number, a
 * tri-state check, the name and three text cells. Reads go straight to the row. Value is red when
 * it differs from OrigValue, and display text passes through CellDisplayText while edit text stays
 * as stored. Only Checked, Value and DefaultValue are writable, and none of them when the model is
 * read-only.
 */
#include "FieldTableModel.h"

#include "pictavo/core/CellText.h"
#include "pictavo/core/FieldTable.h"

#include <QColor>

namespace Pictavo::Gui {

using Core::TFieldColumn;
using Core::TFieldRow;

namespace {

// A changed value is drawn in pure red.
const QColor ChangedValueColor(255, 0, 0);

// Maps the three text columns to row cells and every other column to nullopt.
std::optional<TFieldColumn> TextColumn(int column) {
    switch (column) {
    case TFieldTableModel::ValueColumn:
        return TFieldColumn::fcValue;
    case TFieldTableModel::DefaultValueColumn:
        return TFieldColumn::fcDefaultValue;
    case TFieldTableModel::OrigValueColumn:
        return TFieldColumn::fcOrigValue;
    default:
        return std::nullopt;
    }
}

QString ToQString(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A row without a value shows as partially checked.
Qt::CheckState CheckState(const std::optional<bool>& checked) {
    if (!checked) {
        return Qt::PartiallyChecked;
    }
    return *checked ? Qt::Checked : Qt::Unchecked;
}

} // namespace

TFieldTableModel::TFieldTableModel(Core::TFieldTable& table, QObject* parent)
    : QAbstractTableModel(parent), FTable(table) {}

int TFieldTableModel::rowCount(const QModelIndex& parent) const {
    // A flat table: no index has child rows.
    return parent.isValid() ? 0 : static_cast<int>(FTable.RowCount());
}

int TFieldTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TFieldTableModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) {
        return {};
    }
    const TFieldRow& row = FTable.Row(static_cast<std::size_t>(index.row()));
    const int column = index.column();
    if (column == CheckedColumn) {
        return role == Qt::CheckStateRole ? QVariant(CheckState(row.Checked)) : QVariant();
    }
    // Checked before the role filter below, which would drop the foreground role.
    if (column == ValueColumn && role == Qt::ForegroundRole && row.Value != row.OrigValue) {
        return ChangedValueColor;
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole) {
        return {};
    }
    if (column == RecIdColumn) {
        // The row number is counted from 1 and taken from the row's position, not stored.
        return index.row() + 1;
    }
    if (column == NameColumn) {
        return ToQString(row.Name);
    }
    // Only the three text columns reach this point, so TextColumn always has a value here.
    const std::string text = row.Text(*TextColumn(column));
    return ToQString(role == Qt::DisplayRole ? Core::CellDisplayText(text) : text);
}

bool TFieldTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || FReadOnly) {
        return false;
    }
    TFieldRow& row = FTable.Row(static_cast<std::size_t>(index.row()));
    const int column = index.column();
    if (column == CheckedColumn && role == Qt::CheckStateRole) {
        // A partial check set from the view is stored as false.
        row.Checked = value.value<Qt::CheckState>() == Qt::Checked;
    } else if ((column == ValueColumn || column == DefaultValueColumn) && role == Qt::EditRole) {
        // OrigValue is never written through the model.
        row.Cell(*TextColumn(column)) = value.toString().toStdString();
    } else {
        return false;
    }
    // The Value cell's colour depends on the whole row.
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), ColumnCount - 1));
    return true;
}

Qt::ItemFlags TFieldTableModel::flags(const QModelIndex& index) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) {
        return Qt::NoItemFlags;
    }
    const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (FReadOnly) {
        return flags;
    }
    switch (index.column()) {
    case CheckedColumn:
        return flags | Qt::ItemIsUserCheckable;
    case ValueColumn:
    case DefaultValueColumn:
        return flags | Qt::ItemIsEditable;
    default:
        return flags;
    }
}

QVariant TFieldTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    static const char* const Names[ColumnCount] = {"RecId", "Checked",      "Name",
                                                   "Value", "DefaultValue", "OrigValue"};
    // A section outside the six columns has no name.
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(Names[section]) : QVariant();
}

} // namespace Pictavo::Gui
