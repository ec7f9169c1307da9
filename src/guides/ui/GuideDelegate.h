#pragma once

#include <QStyledItemDelegate>

class QAbstractItemView;
class TGuideEditor;

// The in-place editors of the guide editor, chosen by the column's control type: a line edit, a drop-down list
// of the key list's texts (storing keys) or an 80-pixel memo. Enter accepts, Escape cancels, Up and Down
// accept and move to the row above or below.
class TGuideDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    TGuideDelegate(TGuideEditor& editor, QAbstractItemView* view);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    void Accept(QWidget* editor);
    void MoveRow(int delta);

    TGuideEditor& m_editor;
    QAbstractItemView* m_view;
};
