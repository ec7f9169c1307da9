#include "db/ui/LogLineModel.h"

TLogLineModel::TLogLineModel(QObject* parent) : QAbstractListModel(parent) {}

bool TLogLineModel::Append(QStringList lines)
{
    if (lines.isEmpty())
        return false;
    const int first = int(m_lines.size());
    bool longer = false;
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].size() > m_longestLength) {
            m_longestLength = lines[i].size();
            m_longestRow = first + i;
            longer = true;
        }
    beginInsertRows(QModelIndex(), first, first + int(lines.size()) - 1);
    if (m_lines.isEmpty())
        m_lines = std::move(lines);
    else
        m_lines.append(lines);
    endInsertRows();
    return longer;
}

void TLogLineModel::SetItemSize(const QSize& size)
{
    // Set right after the rows that brought the longer line: the view lays its items out again for them and
    // samples the new size then.
    m_itemSize = size;
}

int TLogLineModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_lines.size());
}

QVariant TLogLineModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_lines.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return m_lines[index.row()];
    case Qt::SizeHintRole:
        return m_itemSize.isValid() ? QVariant(m_itemSize) : QVariant();
    default:
        return {};
    }
}
