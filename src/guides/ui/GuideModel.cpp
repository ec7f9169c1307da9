/*
 * Adapts a TGuideEditor to Qt's table model: row and column counts come straight from the editor,
 * and cells read display text, stored values or the check state from it. Writes go to the editor
 * and are followed by dataChanged, and row additions and deletions are wrapped in the insert or
 * reset notifications the view needs to stay consistent with the editor.
 */
#include "guides/ui/GuideModel.h"

#include "guides/GuideEditor.h"

TGuideModel::TGuideModel(TGuideEditor& editor, QObject* parent) : QAbstractTableModel(parent), m_editor(editor)
{
}

int TGuideModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: any valid parent has no children.
    return parent.isValid() ? 0 : m_editor.RowCount();
}

int TGuideModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_editor.GridColumnCount();
}

QVariant TGuideModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return m_editor.DisplayText(index.row(), index.column());
    case Qt::EditRole:
        return m_editor.Value(index.row(), index.column());
    case Qt::CheckStateRole:
        // The check mark always sits in the first grid column, whatever place the check definition
        // has among the definitions.
        if (index.column() == 0 && m_editor.HasCheckColumn())
            return m_editor.Checked(index.row()) ? Qt::Checked : Qt::Unchecked;
        return {};
    default:
        return {};
    }
}

bool TGuideModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid())
        return false;
    if (role == Qt::CheckStateRole && index.column() == 0 && m_editor.HasCheckColumn()) {
        // Any state other than Qt::Checked, a partial check included, stores unchecked.
        m_editor.SetChecked(index.row(), value.toInt() == Qt::Checked);
        emit dataChanged(index, index, {Qt::CheckStateRole});
        return true;
    }
    // A value for a column the editor will not edit, such as a global or static one, is refused.
    if (role == Qt::EditRole && m_editor.CanEdit(index.column())) {
        m_editor.SetValue(index.row(), index.column(), value.toString());
        emit dataChanged(index, index);
        return true;
    }
    return false;
}

QVariant TGuideModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal display titles come from the definitions; everything else falls back to the
    // base class.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columnCount())
        return m_editor.GridColumn(section)->Title();
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TGuideModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags result = QAbstractTableModel::flags(index);
    if (!index.isValid())
        return result;
    if (m_editor.CanEdit(index.column()))
        result |= Qt::ItemIsEditable;
    if (index.column() == 0 && m_editor.HasCheckColumn())
        result |= Qt::ItemIsUserCheckable;
    return result;
}

int TGuideModel::AddItem()
{
    // The index is taken before the item is added, since the editor appends it as the last row.
    const int row = m_editor.RowCount();
    beginInsertRows(QModelIndex(), row, row);
    m_editor.AddItem();
    endInsertRows();
    return row;
}

void TGuideModel::DeleteItem(int row)
{
    // The item leaves the guide first: a refusal keeps the row.
    beginResetModel();
    try {
        m_editor.DeleteItem(row);
    } catch (...) {
        // endResetModel must pair with beginResetModel even when the editor raises, or the view
        // would be left mid-reset; the error then goes on to the caller.
        endResetModel();
        throw;
    }
    endResetModel();
}
