#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

class TMemDataSet;

// Sums of a column over the rows of the edit table that a forced filter ("name=value" lines) lets through, as
// the report dataset's filter selects them: a null never matches, an integer column matches a value that reads
// as the same number, a text column the same text. The rows are grouped once per set of filtered columns, so
// that many checks over subsets cost about one pass over the table instead of one pass each.
class TSubsetSums
{
public:
    struct TResult
    {
        qint64 Sum = 0;
        int LastRow = -1; // the last matching row in table order; -1 when none matches
    };

    explicit TSubsetSums(const TMemDataSet& data) : m_data(data) {}
    // pairs must not be empty.
    TResult Sum(const QStringList& pairs, int field);

    // A cell's value as an integer of a sum: null counts 0; a text must read as a whole number.
    static qint64 IntegerOf(const QVariant& value);

private:
    struct TIndex
    {
        std::vector<int> Fields;
        QHash<QString, std::vector<int>> Rows; // the filtered columns' values → the rows holding them
    };

    TIndex& IndexOf(const std::vector<int>& fields);
    // The text under which a value is grouped; false for a value that matches nothing (null).
    bool RowKeyPart(int row, int field, QString& key) const;

    const TMemDataSet& m_data;
    QHash<QString, TIndex> m_indexes;
};
