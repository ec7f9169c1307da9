#pragma once

#include <QAbstractListModel>
#include <QSize>
#include <QStringList>

// The lines of a process log for a list view: appended in batches, never changed. Every row answers one size,
// that of the widest line so far, so that a view with uniform item sizes lays out a hundred thousand rows at
// once and still scrolls to the end of the longest line.
class TLogLineModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit TLogLineModel(QObject* parent = nullptr);

    // True when a line longer than any before came: the caller measures LongestLine() again.
    bool Append(QStringList lines);
    const QStringList& Lines() const { return m_lines; }
    // The longest line in characters, the one worth measuring.
    QString LongestLine() const { return m_lines.value(m_longestRow); }
    void SetItemSize(const QSize& size);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QStringList m_lines;
    int m_longestRow = -1;
    qsizetype m_longestLength = -1;
    QSize m_itemSize;
};
