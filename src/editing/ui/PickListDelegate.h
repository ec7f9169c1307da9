#pragma once

#include "model/ILookupColumn.h"

#include <QStyledItemDelegate>
#include <QStringList>

// A drop-down column: the editor offers titles and stores the matching key.
class TPickListDelegate : public QStyledItemDelegate, public ILookupColumn
{
    Q_OBJECT

public:
    explicit TPickListDelegate(QObject* parent = nullptr);

    void SetLists(const QStringList& keys, const QStringList& titles);
    // The field-group parameter fills the lists through these.
    void Clear() override;
    void Add(const QString& key, const QString& title) override;
    const QStringList& Keys() const { return m_keys; }
    const QStringList& Titles() const { return m_titles; }
    QString TitleOf(const QString& key) const;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    QString displayText(const QVariant& value, const QLocale& locale) const override;

private:
    QStringList m_keys;
    QStringList m_titles;
};
