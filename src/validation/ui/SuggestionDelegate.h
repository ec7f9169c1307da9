#pragma once

#include <QStyledItemDelegate>

// Paints the history's offer in the note column of an item without a note: grey and in italics, so that it
// cannot be taken for a note of the report.
class TSuggestionDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};
