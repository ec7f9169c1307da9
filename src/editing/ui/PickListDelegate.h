#pragma once

#include <QStyledItemDelegate>
#include <QStringList>

// A drop-down column: the editor offers titles and stores the matching key.
class TPickListDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit TPickListDelegate(QObject* parent = nullptr);

    void SetLists(const QStringList& keys, const QStringList& titles);
    QString TitleOf(const QString& key) const;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    QString displayText(const QVariant& value, const QLocale& locale) const override;

private:
    QStringList m_keys;
    QStringList m_titles;
};
