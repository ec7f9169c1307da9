#pragma once

#include <QAbstractTableModel>
#include <QStringList>

#include <memory>
#include <vector>

class TGuideKey;
class TReportComparison;
class TReportSession;

// The comparison of two periods as a table: a mark for rows only one period has, the columns that say what a row
// is about (filter parameters, group parameters, texts), then per number column the value now, the value then,
// the difference and the change in percent; the last row holds the totals of the rows shown. Filters work as the
// report window's do: a parameter set to "0" lets every row through.
class TComparisonModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // A column of the rows' description. Filter and group parameters show the titles of their lookups' entries.
    struct TLead
    {
        QString Name;
        QString Title;
        int FilterIndex = -1; // the filter parameter this column is, -1 for other columns
        bool Lookup = false;  // a filter or group parameter: its titles come from its lookup
    };
    enum TPart
    {
        ptNow,
        ptThen,
        ptDifference,
        ptPercent,
        PartCount,
    };

    TComparisonModel(TReportSession& session, std::vector<TLead> leads, QObject* parent = nullptr);
    ~TComparisonModel() override;

    // Takes a new comparison (the rows changed); keeps the filters and the threshold.
    void SetComparison(std::unique_ptr<TReportComparison> comparison);
    const TReportComparison* Comparison() const { return m_comparison.get(); }
    // One value per filter parameter, in the session's order; "0" or "" for all.
    void SetFilter(const QStringList& values);
    void SetThreshold(double percent);
    double Threshold() const { return m_threshold; }

    // The comparison row behind a table row; -1 for the totals.
    int ComparisonRow(int row) const;
    int ShownRowCount() const { return int(m_shown.size()); }
    int LeadCount() const { return int(m_leads.size()); }
    // The column of a number column's part.
    int ColumnOf(int numberColumn, TPart part) const { return 1 + LeadCount() + numberColumn * PartCount + part; }
    // Whether a cell is marked as a large change.
    bool Highlighted(const QModelIndex& index) const;
    // The table as the CSV export writes it: titles, the rows shown, the totals.
    std::vector<QStringList> CsvRows() const;
    // The text of a cell; the totals row included.
    QString Text(int row, int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void Refilter();
    QString LeadText(int comparisonRow, const TLead& lead) const;
    // The lookup of a lead column in the session's current description: a rebuild of the report window replaces
    // the fields, so none is kept.
    const TGuideKey* LookupOf(const TLead& lead) const;
    QString NumberText(int comparisonRow, int numberColumn, TPart part) const;
    QString TotalText(int numberColumn, TPart part) const;

    TReportSession& m_session;
    std::vector<TLead> m_leads;
    std::unique_ptr<TReportComparison> m_comparison;
    QStringList m_filter;
    double m_threshold = 20;
    std::vector<int> m_shown; // comparison rows that pass the filter
    std::vector<qint64> m_totalNow, m_totalThen;
};
