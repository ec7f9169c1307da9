/*
 * Exposes an in-memory dataset as a table model. The model registers as the dataset's observer,
 * and the dataset drives it through the Begin/End insert, remove and reset calls, RecordsChanged
 * and StateChanged. Rows map to records through m_order (row to record) and m_rowOf (record to
 * row); both are empty when unsorted, which means identity. Sorting rewrites only these maps,
 * while an insert or remove in a sorted view becomes a full reset that drops the sort. Edits made
 * through setData put the dataset into edit mode on the record behind the row.
 */
#include "editing/ui/DataSetModel.h"

#include "base/Dialogs.h"
#include "base/Language.h"
#include "editing/MemDataSet.h"

#include <QBrush>
#include <QCollator>

#include <algorithm>
#include <numeric>

TDataSetModel::TDataSetModel(QObject* parent) : QAbstractTableModel(parent)
{
}

TDataSetModel::~TDataSetModel()
{
    // Unregistering keeps the dataset from calling back into a destroyed model.
    Detach();
}

void TDataSetModel::Detach()
{
    if (m_dataSet)
        m_dataSet->RemoveObserver(this);
    m_dataSet = nullptr;
}

void TDataSetModel::SetDataSet(TMemDataSet* dataSet, std::vector<TColumn> columns)
{
    beginResetModel();
    Detach();
    m_dataSet = dataSet;
    m_columns = std::move(columns);
    m_order.clear();
    m_rowOf.clear();
    if (m_dataSet)
        m_dataSet->AddObserver(this);
    endResetModel();
    // After a reset, the previous sort is applied again if its column index still exists in the
    // new column list.
    if (m_sortColumn >= 0 && m_sortColumn < int(m_columns.size()))
        sort(m_sortColumn, m_sortOrder);
}

void TDataSetModel::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
}

int TDataSetModel::ColumnOfField(int field) const
{
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].Field == field)
            return int(i);
    return -1;
}

int TDataSetModel::RecordOfRow(int row) const
{
    if (row < 0)
        return -1;
    // For example, with m_order {2, 0, 1}, row 0 is record 2; a row past the map gives -1.
    return m_order.empty() ? row : (size_t(row) < m_order.size() ? m_order[size_t(row)] : -1);
}

int TDataSetModel::RowOfRecord(int record) const
{
    if (record < 0)
        return -1;
    return m_rowOf.empty() ? record : (size_t(record) < m_rowOf.size() ? m_rowOf[size_t(record)] : -1);
}

int TDataSetModel::rowCount(const QModelIndex& parent) const
{
    // An inactive dataset shows no rows.
    return parent.isValid() || !m_dataSet || !m_dataSet->Active() ? 0 : m_dataSet->RecordCount();
}

int TDataSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant TDataSetModel::data(const QModelIndex& index, int role) const
{
    if (!m_dataSet || !index.isValid())
        return QVariant();
    const TColumn& column = m_columns[size_t(index.column())];
    const int record = RecordOfRow(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        const QVariant value = m_dataSet->RecordValue(record, column.Field);
        // The edit role returns the raw typed value for editors, while the display role turns it
        // into text.
        if (role == Qt::EditRole || value.isNull())
            return value;
        return value.toString();
    }
    case Qt::TextAlignmentRole: {
        const TFieldDef& def = m_dataSet->Field(column.Field);
        return def.DataType == dtString || column.AlignLeft ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignRight | Qt::AlignVCenter);
    }
    case Qt::BackgroundRole:
        // The marker callback decides both the red background and the tooltip, using the same
        // test.
        if (m_marker && m_marker(*m_dataSet, column.Field, m_dataSet->RecordValue(record, column.Field)))
            return QBrush(QColor(255, 200, 200));
        return QVariant();
    case Qt::ToolTipRole:
        if (m_marker && m_marker(*m_dataSet, column.Field, m_dataSet->RecordValue(record, column.Field)))
            return Translate("Значения нет в справочнике");
        return QVariant();
    default:
        return QVariant();
    }
}

bool TDataSetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!m_dataSet || !index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const int record = RecordOfRow(index.row());
    const int field = m_columns[size_t(index.column())].Field;
    return Guarded([&] {
        const TDataSetState state = m_dataSet->State();
        // If the dataset is already editing or inserting this very record, the value joins that
        // edit; otherwise the dataset moves to the record and starts an edit first.
        const bool editingThis = (state == dsEdit || state == dsInsert) && m_dataSet->Current() == record;
        if (!editingThis) {
            m_dataSet->MoveTo(record);
            m_dataSet->Edit();
        }
        m_dataSet->SetValue(field, value);
    });
}

Qt::ItemFlags TDataSetModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || !m_dataSet)
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const TColumn& column = m_columns[size_t(index.column())];
    // A cell is editable only when the model, the column and the dataset field all allow it, and
    // the field is not calculated.
    if (!m_readOnly && !column.ReadOnly && !m_dataSet->Field(column.Field).Calculated)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (role == Qt::DisplayRole && section >= 0 && size_t(section) < m_columns.size())
            return m_columns[size_t(section)].Title;
        return QVariant();
    }
    if (role != Qt::DisplayRole || !m_dataSet)
        return QVariant();
    // The vertical header shows 1-based record numbers, which stay with the record after sorting.
    const int record = RecordOfRow(section);
    // The row being edited or inserted is marked as the grid's row indicator does.
    if (record == m_dataSet->Current()) {
        if (m_dataSet->State() == dsInsert)
            return QStringLiteral("* %1").arg(record + 1);
        if (m_dataSet->State() == dsEdit)
            return QStringLiteral("✎ %1").arg(record + 1);
    }
    return record + 1;
}

void TDataSetModel::sort(int column, Qt::SortOrder order)
{
    if (!m_dataSet || column < 0 || size_t(column) >= m_columns.size())
        return;
    m_sortColumn = column;
    m_sortOrder = order;
    const int field = m_columns[size_t(column)].Field;
    const int count = m_dataSet->RecordCount();
    // Persistent indexes are saved by record before sorting and mapped back through the new
    // m_rowOf, so the selection and the current cell follow their records.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<int> beforeRecords;
    for (const QModelIndex& i : before)
        beforeRecords.push_back(RecordOfRow(i.row()));
    std::vector<QVariant> keys(static_cast<size_t>(count));
    for (int r = 0; r < count; ++r)
        keys[size_t(r)] = m_dataSet->RecordValue(r, field);
    QCollator collator;
    collator.setNumericMode(true);
    m_order.resize(size_t(count));
    std::iota(m_order.begin(), m_order.end(), 0);
    const bool numeric = m_dataSet->Field(field).DataType != dtString;
    // Nulls come first in ascending order and last in descending order. Non-string fields compare
    // as 64-bit integers; strings use a numeric collator, so "2" sorts before "10". The stable
    // sort keeps equal keys in dataset order.
    std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) {
        const QVariant& x = keys[size_t(a)];
        const QVariant& y = keys[size_t(b)];
        if (x.isNull() || y.isNull()) // empty cells first, as on the screen
            return order == Qt::AscendingOrder ? (x.isNull() && !y.isNull()) : (!x.isNull() && y.isNull());
        const int c = numeric ? (x.toLongLong() < y.toLongLong() ? -1 : x.toLongLong() > y.toLongLong() ? 1 : 0)
                              : collator.compare(x.toString(), y.toString());
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    // m_rowOf is the inverse of m_order.
    m_rowOf.assign(size_t(count), 0);
    for (int row = 0; row < count; ++row)
        m_rowOf[size_t(m_order[size_t(row)])] = row;
    QModelIndexList after;
    for (qsizetype i = 0; i < before.size(); ++i)
        after << index(RowOfRecord(beforeRecords[size_t(i)]), before[i].column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TDataSetModel::DropSortOrder()
{
    m_order.clear();
    m_rowOf.clear();
}

void TDataSetModel::BeginReset()
{
    beginResetModel();
}

void TDataSetModel::EndReset()
{
    DropSortOrder();
    endResetModel();
    // After a reload the sort map is rebuilt for the new records, so the view stays sorted by the
    // same column.
    if (m_sortColumn >= 0)
        sort(m_sortColumn, m_sortOrder);
}

// Starts a reset that stays open until the matching End call. m_sortColumn is cleared so that no
// later reset sorts again on its own, and the pending flag makes the End call finish the reset
// instead of a row insert or remove.
bool TDataSetModel::ResetInsteadOfRowChange()
{
    // A sorted view cannot place or drop a row by itself: it shows the dataset's order until sorted again.
    if (m_order.empty())
        return false;
    beginResetModel();
    DropSortOrder();
    m_sortColumn = -1;
    m_resetPending = true;
    return true;
}

bool TDataSetModel::EndPendingReset()
{
    if (!m_resetPending)
        return false;
    m_resetPending = false;
    endResetModel();
    return true;
}

void TDataSetModel::BeginInsertRecords(int first, int last)
{
    if (!ResetInsteadOfRowChange())
        beginInsertRows(QModelIndex(), first, last);
}

void TDataSetModel::EndInsertRecords()
{
    if (!EndPendingReset())
        endInsertRows();
}

void TDataSetModel::BeginRemoveRecords(int first, int last)
{
    if (!ResetInsteadOfRowChange())
        beginRemoveRows(QModelIndex(), first, last);
}

void TDataSetModel::EndRemoveRecords()
{
    if (!EndPendingReset())
        endRemoveRows();
}

void TDataSetModel::RecordsChanged(int first, int last)
{
    if (!m_order.empty()) {
        // While sorted, the changed records can sit on any rows, so the whole table is reported;
        // unsorted, first and last are the rows themselves.
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        return;
    }
    emit dataChanged(index(first, 0), index(last, columnCount() - 1));
}

void TDataSetModel::StateChanged()
{
    // Row markers depend on the dataset state, so every vertical header title is refreshed; qMax
    // keeps the range valid when there are no rows.
    emit headerDataChanged(Qt::Vertical, 0, qMax(0, rowCount() - 1));
    emit DataSetStateChanged();
}
