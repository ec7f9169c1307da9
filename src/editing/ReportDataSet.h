#pragma once

#include "editing/MemDataSet.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class IReportView;
class TCalcFieldLink;
class TCalcFieldProgram;
class TFieldOfCDS;
class TGuideItem;
class TGuideKey;
class TLookupParam;
class TReport;

// The rows of an open report: the edit table built from the report's description, the read-only summary table,
// the unique row key, the guide items' row counters, the filter parameters and the row commands of the report
// window. The window calls, on every build: BuildDataset, (its filter boxes and grid columns), LoadRows,
// StartFiltering.
class TReportDataSet
{
public:
    // view may be none (no window): nothing is shown then.
    TReportDataSet(TReport* report, IReportView* view);
    ~TReportDataSet();
    TReportDataSet(const TReportDataSet&) = delete;
    TReportDataSet& operator=(const TReportDataSet&) = delete;

    TReport* Report() const { return m_report; }
    // The edit table, "cdsData".
    TMemDataSet& Data() { return m_data; }
    // The summary table, "cdsPivotData": the edit table's columns without the database code.
    TMemDataSet& PivotData() { return m_pivot; }
    // The table the grid shows.
    TMemDataSet& ShownDataSet() { return m_summaryShown ? m_pivot : m_data; }
    bool SummaryShown() const { return m_summaryShown; }

    // While busy the filter lets every row through and ApplyView does nothing. Set from construction until
    // StartFiltering; the window sets it while it resets its filter parameters.
    bool Busy() const { return m_busy; }
    void SetBusy(bool busy) { m_busy = busy; }

    // Lists rebuilt by BuildDataset.
    const std::vector<TLookupParam*>& FilterParams() const { return m_filterParams; }
    // The grid columns: data fields, field-group parameters and calculated fields.
    const std::vector<TFieldOfCDS*>& Fields() const { return m_fields; }
    TFieldOfCDS* DBCode() const { return m_dbCode; }
    // The field-group parameters' column names, joined with ";".
    const QString& GroupParamNames() const { return m_groupParamNames; }

    // "name=value" lines; while not empty they filter the rows instead of the filter parameters. Takes effect
    // at the next ApplyView or Refilter.
    void SetForcedFilter(const QStringList& pairs) { m_forcedFilter = pairs; }
    const QStringList& ForcedFilter() const { return m_forcedFilter; }

    // Rebuilds the lists and both tables, empty, from the report's description; leaves the dataset busy.
    // Raises "Передан неподдерживаемый тип TDataTypeField" for a column of another type.
    void BuildDataset();
    // Loads the report's stored rows, rebuilds the unique-key list and counts the guide items the rows use.
    // Run once per BuildDataset: the counters start from the freshly built lookups.
    void LoadRows();
    // Ends the build: not busy, both tables filtered, ApplyView.
    void StartFiltering();
    // The rows as a UTF-8 data packet, after posting a pending edit; empty when the table is not open.
    QByteArray SaveRowsToPacket();

    // Shows the summary when a filter parameter is "0", else the edit table, each with the current filter;
    // then the filter parameters remember their values as applied.
    void ApplyView();
    // Groups the visible rows of the edit table by the field-group parameters into the summary table.
    void BuildSummary();

    // Row commands of the window.
    void ClearRows();
    void AddRow();
    void DeleteRow();
    void PostRow();

    // The unique key of the active record of the edit table: the key fields' texts joined with "_".
    QString RowKey() const;
    // The key of the dataset's current row; empty is the position of the first key field with an empty text
    // (-1 when none is).
    QString KeyOf(const TMemDataSet& dataSet, int& empty) const;
    // Whether a value of a guide-key column is none of its lookup's keys. Such values are kept but count for no
    // guide item; the grid marks them. Null is not out of the guide.
    bool IsOutOfGuide(const TMemDataSet& dataSet, int field, const QVariant& value) const;
    // Cells with such values met by the last LoadRows.
    int OutOfGuideCount() const { return m_outOfGuideCount; }
    // Rows of the edit table, as they are now, with a value out of its guide in some column; firstRow gets the
    // first of them (table order, -1 for none).
    int CountOutOfGuideRows(int* firstRow = nullptr) const;
    // Rows of the edit table, as they are now, whose unique key an earlier row holds already.
    int CountKeyConflicts() const;

private:
    struct TGuideKeyColumn
    {
        TGuideKey* Key = nullptr;
        int DataField = -1;
        int PivotField = -1;
        QHash<QString, TGuideItem*> Items; // case-folded key → its item; none for an entry without one
    };
    struct TCondition
    {
        int Field;
        QString Text;
        bool Numeric;
        qint64 Number;
    };
    struct TCalcColumn
    {
        std::unique_ptr<TCalcFieldLink> Link;
        std::unique_ptr<TCalcFieldProgram> DataProgram;
        std::unique_ptr<TCalcFieldProgram> PivotProgram;
        int DataField = -1;
        int PivotField = -1;
        bool Integer = false;
    };

    void InstallHandlers();
    void AddColumn(TFieldOfCDS* field, bool inPivot);
    const TGuideKeyColumn* GuideKeyColumn(const TMemDataSet& dataSet, int field) const;
    // The item a value counts for: found reports whether the value is a key of the lookup at all.
    static TGuideItem* ItemOf(const TGuideKeyColumn& column, const QVariant& value, bool& found);
    bool FilterSet() const;
    bool AnyFilterIsAll() const;

    void PrepareFilter(TMemDataSet& dataSet);
    bool FilterRecord(TMemDataSet& dataSet) const;
    void NewRecord(TMemDataSet& dataSet);
    void CalcFields(TMemDataSet& dataSet);
    void BeforeEdit(TMemDataSet& dataSet);
    void AfterCancel(TMemDataSet& dataSet);
    void BeforePost(TMemDataSet& dataSet);
    void AfterPost(TMemDataSet& dataSet);
    void BeforeDelete(TMemDataSet& dataSet);

    TReport* m_report;
    IReportView* m_view;
    TMemDataSet m_data;
    TMemDataSet m_pivot;
    bool m_summaryShown = false;
    bool m_busy = true;

    std::vector<TLookupParam*> m_filterParams;
    std::vector<int> m_paramDataFields;
    std::vector<TFieldOfCDS*> m_fields;
    TFieldOfCDS* m_dbCode = nullptr;
    QString m_groupParamNames;
    QStringList m_forcedFilter;

    std::vector<int> m_keyFields; // the unique key's columns in the edit table
    QStringList m_keyNames;
    std::vector<TGuideKeyColumn> m_guideKeys;
    std::vector<TCalcColumn> m_calcColumns;
    std::vector<TCondition> m_conditions;
    int m_outOfGuideCount = 0;

    // The key an edit took out of the unique-key list, put back when the edit is cancelled.
    bool m_editKeyTaken = false;
    QString m_editKey;
    int m_editRecNo = -1;
    // The key BeforePost checked, for the AfterPost of the same post: the row's key fields cannot change between.
    bool m_postKeyReady = false;
    QString m_postKey;
};
