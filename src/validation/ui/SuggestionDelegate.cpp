/*
 * Replaces the empty text of a note cell with the offer from SuggestionRole and paints it in
 * italics with the palette's disabled colours, for selected rows too. Cells that have a note,
 * other columns and items without an offer keep the default look.
 */
#include "validation/ui/SuggestionDelegate.h"

#include "validation/ValidationTree.h"

void TSuggestionDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.column() != TValidationTree::colNote || !option->text.isEmpty())
        return;
    const QString offer = index.data(TValidationTree::SuggestionRole).toString();
    if (offer.isEmpty())
        return;
    option->text = offer;
    option->font.setItalic(true);
    const QColor grey = option->palette.color(QPalette::Disabled, QPalette::Text);
    option->palette.setColor(QPalette::Text, grey);
    option->palette.setColor(QPalette::HighlightedText,
                             option->palette.color(QPalette::Disabled, QPalette::HighlightedText));
}
