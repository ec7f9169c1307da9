/*
 * Supplies and drives the in-place editors of the guide grid: createEditor builds a widget by
 * control type for editable columns only and installs the delegate as its event filter,
 * setEditorData and setModelData move text between the widget and the model's EditRole, and
 * eventFilter turns Enter, Escape, Up and Down into commit, revert and row moves. Column
 * definitions come from the TGuideEditor, and the current cell is moved through the view given to
 * the constructor, which is also the delegate's Qt parent.
 */
#include "guides/ui/GuideDelegate.h"

#include "guides/GuideEditor.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {
const int MemoHeight = 80;
}

TGuideDelegate::TGuideDelegate(TGuideEditor& editor, QAbstractItemView* view)
    : QStyledItemDelegate(view), m_editor(editor), m_view(view)
{
}

QWidget* TGuideDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    // Without a widget the cell cannot be edited even when the view asks; the model's editable
    // flag rests on the same test.
    if (!m_editor.CanEdit(index.column()))
        return nullptr;
    const TColumnObject* column = m_editor.GridColumn(index.column());
    QWidget* widget = nullptr;
    switch (column->ControlType()) {
    case ctEdit:
        widget = new QLineEdit(parent);
        widget->setObjectName(QStringLiteral("edGuideEdit"));
        break;
    case ctCombobox: {
        auto* combo = new QComboBox(parent);
        combo->setObjectName(QStringLiteral("edGuideCombobox"));
        // Each entry shows the display text and keeps the key as item data, so the stored value is
        // the key. The cast holds because the editor builds a TForentKey for every drop-down
        // definition.
        for (const auto& [key, text] : static_cast<const TForentKey*>(column)->Values())
            combo->addItem(text, key);
        widget = combo;
        break;
    }
    case ctMemo: {
        auto* memo = new QPlainTextEdit(parent);
        memo->setObjectName(QStringLiteral("edGuideMemo"));
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        memo->setFixedHeight(MemoHeight);
        memo->setTabChangesFocus(true);
        widget = memo;
        break;
    }
    default:
        return nullptr;
    }
    // The filter sees keys before the widget does, so the handling in eventFilter takes
    // precedence; the const_cast is needed because createEditor is const.
    widget->installEventFilter(const_cast<TGuideDelegate*>(this));
    return widget;
}

void TGuideDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const QString value = index.data(Qt::EditRole).toString();
    if (auto* edit = qobject_cast<QLineEdit*>(editor))
        edit->setText(value);
    else if (auto* combo = qobject_cast<QComboBox*>(editor))
        combo->setCurrentIndex(combo->findData(value));
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(editor))
        memo->setPlainText(value);
}

void TGuideDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        model->setData(index, edit->text(), Qt::EditRole);
    } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // Nothing chosen: nothing stored.
        if (combo->currentIndex() >= 0)
            model->setData(index, combo->currentData(), Qt::EditRole);
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(editor)) {
        model->setData(index, memo->toPlainText(), Qt::EditRole);
    }
}

void TGuideDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                          const QModelIndex&) const
{
    QRect rect = option.rect;
    // The memo keeps its own height and hangs down over the rows below.
    if (qobject_cast<QPlainTextEdit*>(editor))
        rect.setHeight(MemoHeight);
    editor->setGeometry(rect);
}

void TGuideDelegate::Accept(QWidget* editor)
{
    // commitData makes the view call setModelData; closeEditor with NoHint then removes the widget
    // without moving to another cell.
    emit commitData(editor);
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void TGuideDelegate::MoveRow(int delta)
{
    const QModelIndex current = m_view->currentIndex();
    if (!current.isValid())
        return;
    // sibling yields an invalid index above the first or below the last row, so the move stops at
    // the edges.
    const QModelIndex next = current.sibling(current.row() + delta, current.column());
    if (next.isValid())
        m_view->setCurrentIndex(next);
}

bool TGuideDelegate::eventFilter(QObject* object, QEvent* event)
{
    auto* editor = qobject_cast<QWidget*>(object);
    if (!editor || event->type() != QEvent::KeyPress)
        return QStyledItemDelegate::eventFilter(object, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // A key from the numeric keypad counts as plain, so keypad Enter accepts like Return.
    const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    auto* memo = qobject_cast<QPlainTextEdit*>(editor);
    auto* combo = qobject_cast<QComboBox*>(editor);
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (plain) {
            Accept(editor);
            return true;
        }
        // In the memo Enter with a modifier starts a new line.
        if (memo) {
            memo->insertPlainText(QStringLiteral("\n"));
            return true;
        }
        // False lets a line edit or drop-down handle Enter with a modifier itself.
        return false;
    case Qt::Key_Escape:
        // RevertModelCache discards the edit and leaves the model as it was.
        emit closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        // An open drop-down list keeps Up and Down for choosing an entry, and with a modifier they
        // go to the widget.
        if (!plain || (combo && combo->view()->isVisible()))
            return false;
        {
            const int delta = key->key() == Qt::Key_Up ? -1 : 1;
            // The value is committed before the move, so the model holds the edit before the
            // current row changes.
            Accept(editor);
            MoveRow(delta);
        }
        return true;
    default:
        return QStyledItemDelegate::eventFilter(object, event);
    }
}
