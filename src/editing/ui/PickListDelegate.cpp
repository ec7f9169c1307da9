/*
 * Edits a cell through a combo box of the pick list's titles while the model holds keys. Titles
 * and Keys are matched by position, and displayText turns a stored key back into its title.
 */
#include "editing/ui/PickListDelegate.h"

#include "editing/PickList.h"

#include <QComboBox>

TPickListDelegate::TPickListDelegate(const TPickList* pickList, QObject* parent)
    : QStyledItemDelegate(parent), m_pickList(pickList)
{
}

QWidget* TPickListDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("pickListEditor"));
    box->addItems(m_pickList->Titles);
    return box;
}

void TPickListDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* box = static_cast<QComboBox*>(editor);
    // A key that is not in Keys gives -1, which leaves the editor with no selection.
    box->setCurrentIndex(int(m_pickList->Keys.indexOf(index.data(Qt::EditRole).toString())));
}

void TPickListDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* box = static_cast<QComboBox*>(editor);
    const int i = box->currentIndex();
    // With no selection nothing is written, so the cell keeps its key.
    if (i >= 0 && i < m_pickList->Keys.size())
        model->setData(index, m_pickList->Keys.at(i), Qt::EditRole);
}

QString TPickListDelegate::displayText(const QVariant& value, const QLocale& locale) const
{
    if (value.isNull())
        return QString();
    return m_pickList->TitleOf(QStyledItemDelegate::displayText(value, locale));
}
