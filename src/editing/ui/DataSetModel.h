#pragma once

#include "editing/IDataSetObserver.h"

#include <QAbstractTableModel>

#include <functional>
#include <vector>

class TMemDataSet;

// A dataset's visible records as a table for the grid. Columns are chosen dataset fields. Edits go into the
// dataset's record buffer; leaving the row posts them. Sorting orders the view, not the dataset.
class TDataSetModel : public QAbstractTableModel, public IDataSetObserver
{
    Q_OBJECT

public:
    struct TColumn
    {
        int Field = -1;
        QString Title;
        bool ReadOnly = false;
        bool AlignLeft = false; // drop-down columns show titles, whatever the type of their keys
    };
    // Whether a cell's value is outside its guide; such cells are marked.
    using TMarker = std::function<bool(const TMemDataSet& dataSet, int field, const QVariant& value)>;

    explicit TDataSetModel(QObject* parent = nullptr);
    ~TDataSetModel() override;

    void SetDataSet(TMemDataSet* dataSet, std::vector<TColumn> columns);
    TMemDataSet* DataSet() const { return m_dataSet; }
    void SetReadOnly(bool readOnly);
    bool IsReadOnly() const { return m_readOnly; }
    void SetMarker(TMarker marker) { m_marker = std::move(marker); }
    const TColumn& Column(int column) const { return m_columns[size_t(column)]; }
    int ColumnOfField(int field) const;

    int RecordOfRow(int row) const;
    int RowOfRecord(int record) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // IDataSetObserver
    void BeginReset() override;
    void EndReset() override;
    void BeginInsertRecords(int first, int last) override;
    void EndInsertRecords() override;
    void BeginRemoveRecords(int first, int last) override;
    void EndRemoveRecords() override;
    void RecordsChanged(int first, int last) override;
    void StateChanged() override;

signals:
    void DataSetStateChanged();

private:
    void Detach();
    void DropSortOrder();
    bool ResetInsteadOfRowChange();
    bool EndPendingReset();

    TMemDataSet* m_dataSet = nullptr;
    std::vector<TColumn> m_columns;
    std::vector<int> m_order; // view row -> record while sorted; empty otherwise
    std::vector<int> m_rowOf; // record -> view row while sorted
    bool m_readOnly = false;
    bool m_resetPending = false;
    TMarker m_marker;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
