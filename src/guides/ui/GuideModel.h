#pragma once

#include <QAbstractTableModel>

class TGuideEditor;

// The guide editor's grid over its editor: display texts, the check mark in the first column, and edits that
// go straight into the guide.
class TGuideModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    TGuideModel(TGuideEditor& editor, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    TGuideEditor& Editor() const { return m_editor; }
    int AddItem();
    void DeleteItem(int row);

private:
    TGuideEditor& m_editor;
};
