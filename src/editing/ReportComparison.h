#pragma once

#include <QString>
#include <QVariant>
#include <QStringList>

#include <vector>

class TMemDataSet;
class TReportDataSet;

// The rows of one report in two periods side by side: one row per row key found in either period (the rows of
// now in their order, then the rows only the earlier period has, in theirs), and for every number column the
// value now, the value then, the difference and the change in percent. Keys compare as the report's unique key
// does, letter case ignored. The tables are read, never changed; they must outlive the comparison.
class TReportComparison
{
public:
    struct TColumn
    {
        QString Name;
        QString Title;
        int NowField = -1; // -1: the period's table has no such column
        int ThenField = -1;
    };
    struct TRow
    {
        int NowRow = -1; // table positions; -1 for a row the period does not have
        int ThenRow = -1;
    };
    struct TTotal
    {
        qint64 Now = 0;
        qint64 Then = 0;
    };

    // Joins the rows of now and then on the key fields keyNames. Raises when a key field is missing in either table.
    TReportComparison(const TMemDataSet& now, const TMemDataSet& then, const QStringList& keyNames,
                      std::vector<TColumn> columns);

    // The key fields and the number columns of a report as its dataset builds them: the integer data and
    // calculated fields (filter and group parameters are what the rows are about, not numbers).
    static QStringList KeyNames(const TReportDataSet& dataSet);
    static std::vector<TColumn> NumberColumns(const TReportDataSet& dataSet);

    const TMemDataSet& Now() const { return m_now; }
    const TMemDataSet& Then() const { return m_then; }
    const std::vector<TColumn>& Columns() const { return m_columns; }
    int RowCount() const { return int(m_rows.size()); }
    const TRow& Row(int row) const { return m_rows[size_t(row)]; }
    int OnlyNowCount() const { return m_onlyNow; }
    int OnlyThenCount() const { return m_onlyThen; }

    // A cell of either period; false when the period has no such row, column or value.
    bool NowValue(int row, int column, qint64& value) const;
    bool ThenValue(int row, int column, qint64& value) const;
    // Now minus then, a missing value counting 0.
    qint64 Difference(int row, int column) const;
    // The change against then in percent; false when then is 0 or missing (no percent of nothing).
    static bool Percent(qint64 now, qint64 then, double& percent);
    // "+12,5" with the user's decimal separator, one decimal; "" where there is no percent.
    static QString PercentText(qint64 now, qint64 then);
    // "+5", "-3", "0".
    static QString DifferenceText(qint64 difference);
    // A change at or beyond threshold percent, or a number that appeared from nothing or went to nothing.
    static bool LargeChange(qint64 now, qint64 then, double threshold);
    bool LargeChange(int row, int column, double threshold) const;
    // Per column, the sums of the given comparison rows in each period.
    std::vector<TTotal> Totals(const std::vector<int>& rows) const;

    // The value of a named column of a comparison row, from now or, for a row only then has, from then: what the
    // filters and the leading columns show. Null when neither has it.
    QVariant KeyValue(int row, const QString& field) const;

private:
    static bool Value(const TMemDataSet& table, int tableRow, int field, qint64& value);

    const TMemDataSet& m_now;
    const TMemDataSet& m_then;
    std::vector<TColumn> m_columns;
    std::vector<TRow> m_rows;
    int m_onlyNow = 0;
    int m_onlyThen = 0;
};
