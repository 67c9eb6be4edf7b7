/*
 * Customises how the grid's cells are edited and drawn. String cells get a frameless multi-line
 * editor whose text passes through ToEditorLines and FromEditorLines. That editor opens at least
 * four lines tall and is moved up to stay inside the viewport. Row heights are capped at
 * MaxShownLines, and a cell's own foreground colour replaces the highlighted-text colour.
 */
#include "FieldTableDelegate.h"

#include "pictavo/core/CellText.h"

#include <QAbstractItemView>
#include <QPlainTextEdit>
#include <algorithm>

namespace Pictavo::Gui {

namespace {

// The in-cell editor opens at least this many lines high, over the rows below.
constexpr int EditorLines = 4;

} // namespace

TFieldTableDelegate::TFieldTableDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QWidget* TFieldTableDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const {
    // Only string values get the text editor; anything else keeps the default editor.
    if (index.data(Qt::EditRole).userType() != QMetaType::QString) {
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
    auto* editor = new QPlainTextEdit(parent);
    editor->setObjectName(QStringLiteral("CellEditor"));
    // Tab moves the focus on instead of inserting a tab character.
    editor->setTabChangesFocus(true);
    editor->setFrameShape(QFrame::NoFrame);
    return editor;
}

void TFieldTableDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    if (auto* text = qobject_cast<QPlainTextEdit*>(editor)) {
        // The edit text is converted to editor lines, so the editor does not show the stored cell
        // text as it is.
        const std::string table = index.data(Qt::EditRole).toString().toStdString();
        text->setPlainText(QString::fromStdString(Core::ToEditorLines(table)));
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void TFieldTableDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                       const QModelIndex& index) const {
    if (auto* text = qobject_cast<QPlainTextEdit*>(editor)) {
        const std::string table = index.data(Qt::EditRole).toString().toStdString();
        // The conversion also gets the cell's current text; when it returns nothing, the model is
        // left unchanged.
        if (const auto stored = Core::FromEditorLines(text->toPlainText().toStdString(), table)) {
            model->setData(index, QString::fromStdString(*stored), Qt::EditRole);
        }
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

void TFieldTableDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                               const QModelIndex& index) const {
    QRect rect = option.rect;
    if (qobject_cast<QPlainTextEdit*>(editor)) {
        // Four lines plus 8 pixels; with a line spacing of 16 that is 72 pixels.
        const int lines = option.fontMetrics.lineSpacing() * EditorLines + 8;
        rect.setHeight(std::max(rect.height(), lines));
        if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget)) {
            // Opens upwards near the bottom of the grid.
            const QRect visible = view->viewport()->rect();
            if (rect.bottom() > visible.bottom()) {
                // Example: a cell at 300–319 gives an editor at 300–371; with the viewport ending
                // at 349 it is moved to end there, while a cell reaching below the viewport keeps
                // its own bottom.
                rect.moveBottom(std::max(visible.bottom(), option.rect.bottom()));
            }
        }
        editor->setGeometry(rect);
        return;
    }
    QStyledItemDelegate::updateEditorGeometry(editor, option, index);
}

QSize TFieldTableDelegate::sizeHint(const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // With a line spacing of 16, rows are at most 100 pixels high.
    const int most = option.fontMetrics.lineSpacing() * MaxShownLines + 4;
    size.setHeight(std::min(size.height(), most));
    return size;
}

void TFieldTableDelegate::initStyleOption(QStyleOptionViewItem* option,
                                          const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    const QVariant foreground = index.data(Qt::ForegroundRole);
    if (foreground.canConvert<QColor>()) {
        // A selected row then keeps the cell's colour, such as the red of a changed value.
        option->palette.setColor(QPalette::HighlightedText, foreground.value<QColor>());
    }
}

} // namespace Pictavo::Gui
