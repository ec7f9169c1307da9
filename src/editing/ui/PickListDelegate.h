#pragma once

#include <QStyledItemDelegate>

class TPickList;

// A drop-down column: the editor offers the pick list's titles and stores the matching key.
class TPickListDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // The pick list belongs to the report session and must outlive the delegate.
    explicit TPickListDelegate(const TPickList* pickList, QObject* parent = nullptr);

    const TPickList& PickList() const { return *m_pickList; }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    QString displayText(const QVariant& value, const QLocale& locale) const override;

private:
    const TPickList* m_pickList;
};
