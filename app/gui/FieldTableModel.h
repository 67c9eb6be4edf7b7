// The field table as the grid sees it: one row per table row in table order,
// the columns RecId, Checked, Name, Value, DefaultValue and OrigValue. Edits
// go straight into the table. Name is read-only: a renamed row would write
// its value into another field, or into none.
#pragma once

#include <QAbstractTableModel>

namespace Pictavo::Core {
class TFieldTable;
}

namespace Pictavo::Gui {

class TFieldTableModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum TColumn {
        RecIdColumn,
        CheckedColumn,
        NameColumn,
        ValueColumn,
        DefaultValueColumn,
        OrigValueColumn,
        ColumnCount
    };

    TFieldTableModel(Core::TFieldTable& table, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Around an operation that may change any row: views show only its end.
    void BeginTableChange() { beginResetModel(); }
    void EndTableChange() { endResetModel(); }
    // While a batch works on the files, nothing is edited.
    void SetReadOnly(bool readOnly) { FReadOnly = readOnly; }

private:
    Core::TFieldTable& FTable;
    bool FReadOnly = false;
};

} // namespace Pictavo::Gui
