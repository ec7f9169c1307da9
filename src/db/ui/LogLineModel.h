#pragma once

#include <QAbstractListModel>
#include <QSize>
#include <QString>
#include <QStringList>

#include <vector>

// The lines of a process log for a list view. Lines are added as they come and shown in batches; their text
// sits in one buffer, so that a log of a hundred thousand lines costs no allocation per line. Every row
// answers one size, that of the widest line so far, so that a view with uniform item sizes lays out the rows
// at once and still scrolls to the end of the longest line.
class TLogLineModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit TLogLineModel(QObject* parent = nullptr);

    // Kept, but shown to views only by the next Show().
    void Add(const QString& line);
    bool HasHidden() const { return Count() > m_shown; }
    // Shows the lines added since; true when one of them is longer in characters than any before, and the
    // caller measures LongestLine() again.
    bool Show();

    int Count() const { return int(m_ends.size()); }
    QString Line(int row) const;
    // Every line, shown or not.
    QStringList Lines() const;
    QString LongestLine() const { return m_longestRow < 0 ? QString() : Line(m_longestRow); }
    // Taken by the view when it lays out the rows Show() inserted.
    void SetItemSize(const QSize& size) { m_itemSize = size; }

    // The view asks for every row's index each time it lays the rows out: answered without virtual calls.
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override
    {
        return row >= 0 && row < m_shown && column == 0 && !parent.isValid() ? createIndex(row, 0) : QModelIndex();
    }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QString m_text;
    std::vector<qsizetype> m_ends; // where each line's text ends in m_text
    int m_shown = 0;
    int m_longestRow = -1;
    qsizetype m_longestLength = -1;
    bool m_longerHidden = false;
    QSize m_itemSize;
};
