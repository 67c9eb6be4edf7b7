// Drawing and editing of the grid's cells: text cells are edited in a
// multi-line editor in the cell, and a cell's own text colour is kept on the
// selected row, so a changed value stays red there too.
#pragma once

#include <QStyledItemDelegate>

namespace Pictavo::Gui {

class TFieldTableDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    // Rows grow to show this many lines of a cell at most.
    static constexpr int MaxShownLines = 6;

    explicit TFieldTableDelegate(QObject* parent);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

} // namespace Pictavo::Gui
