/*
 * Keeps log lines as one concatenated string plus a list of end offsets, and shows added lines to
 * views only when Show is called. Add appends without notifying any view. Show announces all
 * pending rows in one insertion and reports whether a new longest line arrived since the last
 * call. rowCount and data see only shown rows.
 */
#include "db/ui/LogLineModel.h"

TLogLineModel::TLogLineModel(QObject* parent) : QAbstractListModel(parent) {}

void TLogLineModel::Add(const QString& line)
{
    if (line.size() > m_longestLength) {
        m_longestLength = line.size();
        // Count() is read before the new end is pushed, so it is the new line's row index.
        m_longestRow = Count();
        m_longerHidden = true;
    }
    m_text += line;
    m_ends.push_back(m_text.size());
}

bool TLogLineModel::Show()
{
    const bool longer = m_longerHidden;
    m_longerHidden = false;
    if (!HasHidden())
        return longer;
    beginInsertRows(QModelIndex(), m_shown, Count() - 1);
    m_shown = Count();
    endInsertRows();
    return longer;
}

QString TLogLineModel::Line(int row) const
{
    // Row 0 starts at offset 0; every other row starts at the previous row's end. For example,
    // ends {3, 8} make row 1 the characters 3 to 7.
    const qsizetype begin = row == 0 ? 0 : m_ends[size_t(row) - 1];
    return m_text.mid(begin, m_ends[size_t(row)] - begin);
}

QStringList TLogLineModel::Lines() const
{
    QStringList lines;
    lines.reserve(Count());
    for (int row = 0; row < Count(); ++row)
        lines << Line(row);
    return lines;
}

int TLogLineModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_shown;
}

QVariant TLogLineModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_shown)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return Line(index.row());
    case Qt::SizeHintRole:
        return m_itemSize.isValid() ? QVariant(m_itemSize) : QVariant();
    default:
        return {};
    }
}
