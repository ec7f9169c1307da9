#include "editing/ui/PickListDelegate.h"

#include <QComboBox>

TPickListDelegate::TPickListDelegate(QObject* parent) : QStyledItemDelegate(parent)
{
}

void TPickListDelegate::SetLists(const QStringList& keys, const QStringList& titles)
{
    m_keys = keys;
    m_titles = titles;
}

QString TPickListDelegate::TitleOf(const QString& key) const
{
    const int i = int(m_keys.indexOf(key));
    return i >= 0 && i < m_titles.size() ? m_titles.at(i) : key;
}

QWidget* TPickListDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("pickListEditor"));
    box->addItems(m_titles);
    return box;
}

void TPickListDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* box = static_cast<QComboBox*>(editor);
    box->setCurrentIndex(int(m_keys.indexOf(index.data(Qt::EditRole).toString())));
}

void TPickListDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* box = static_cast<QComboBox*>(editor);
    const int i = box->currentIndex();
    if (i >= 0 && i < m_keys.size())
        model->setData(index, m_keys.at(i), Qt::EditRole);
}

QString TPickListDelegate::displayText(const QVariant& value, const QLocale& locale) const
{
    if (value.isNull())
        return QString();
    return TitleOf(QStyledItemDelegate::displayText(value, locale));
}
