#pragma once

#include "editing/IReportView.h"
#include "editing/PickList.h"
#include "editing/ReportDataSet.h"
#include "model/ListLookupBox.h"
#include "model/ReportSessionLink.h"

#include <QDate>
#include <QObject>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

class TAddInfo;
class TFieldOfCDS;
class TLookupGrid;
class TReport;

// What a report session tells the window that shows it.
class IReportSessionView
{
public:
    virtual ~IReportSessionView() = default;
    // A build is about to replace the filter boxes, pick lists and columns: let go of them.
    virtual void SessionRebuilding() = 0;
    // The build is done: filter boxes, pick lists, additional information and texts are new. The grid follows
    // with ShowDataSet.
    virtual void SessionBuilt() = 0;
    // The grid shows dataSet; a summary is read-only.
    virtual void ShowDataSet(TMemDataSet& dataSet, bool summary) = 0;
    // The report's state (valid or not) may have changed.
    virtual void RefreshReportState() = 0;
    // The filter box of the parameter at index changed its entries, selection or colour.
    virtual void FilterBoxChanged(int index) = 0;
};

// What the person list behind a cell is asked for: "name=value" SQL parameters, "title=value" lines shown to
// the user (one per parameter, same order) and the list kind.
struct TPersonListRequest
{
    QStringList Params;
    QStringList Display;
    QString Kind;
};

// One additional information item as the session edits it.
struct TAddInfoInput
{
    TAddInfo* Item = nullptr;
    int Position = 0;    // among all items of the report
    bool HasEdit = false; // a "text" item; a "label" item only shows its title
    QString ControlName;
    QString Text;
};

// An open report: its rows in the report dataset (cdsData and the summary), the forced filter, the filter
// parameters' values, the additional information input and the automatic-refresh switch. The report window is a
// view over it; saving, validation, import and upload reach the rows through it, and all of them work without a
// window. One session per report at a time.
class TReportSession : public IReportView, public IReportSessionLink
{
public:
    // Raises when the report is open in another session.
    explicit TReportSession(TReport* report);
    ~TReportSession() override;
    TReportSession(const TReportSession&) = delete;
    TReportSession& operator=(const TReportSession&) = delete;

    void SetView(IReportSessionView* view) { m_view = view; }
    TReport* Report() const { return m_report; }
    TReportDataSet& DataSet() { return m_dataSet; }
    // The edit table, "cdsData".
    TMemDataSet& Data() { return m_dataSet.Data(); }
    bool Built() const { return m_built; }
    bool Busy() const { return m_dataSet.Busy(); }

    // Builds or rebuilds everything from the report: saves the current rows into it first, then loads its
    // description and rows again. Raises on errors.
    void Build();

    // Filter parameters and their boxes, in the same order.
    const std::vector<TLookupParam*>& FilterParams() const { return m_dataSet.FilterParams(); }
    TListLookupBox& FilterBox(int index) { return *m_boxes.at(size_t(index)); }
    int FilterIndex(const QString& name) const;
    // The user chose entry in the box of the parameter at index: the box turns yellow until applied, or the
    // view follows at once with automatic refresh.
    void ChooseFilterEntry(int index, int entry);
    // The same by key; raises when the parameter or key is unknown.
    void ChooseFilterKey(const QString& name, const QString& key);
    bool RefreshLock() const { return m_refreshLock; }
    // Switching it on applies the filter at once.
    void SetRefreshLock(bool on);
    // Applies the filter values: the edit table or the summary, the boxes back to the window colour.
    void Refresh();
    // Every filter parameter back to its default entry.
    void ResetParams();
    // "name=value" lines filtering the rows instead of the filter parameters while not empty; takes effect at the
    // next Refresh.
    void SetForcedFilter(const QStringList& pairs) { m_dataSet.SetForcedFilter(pairs); }
    const QStringList& ForcedFilter() const { return m_dataSet.ForcedFilter(); }

    // The drop-down list of a field-group parameter's column; none for other columns.
    const TPickList* PickList(const TFieldOfCDS* field) const;

    const std::vector<TAddInfoInput>& AddInfoInputs() const { return m_addInfo; }
    // The user typed into an additional information item: the report is modified.
    void SetAddInfoText(int input, const QString& text);
    // Stores the input into the report's items; raises while a required item is empty.
    void CommitAddInfo();

    // Row commands.
    void AddRow();
    // Deletes the records (numbers of the edit table) after asking; false when the user said no.
    bool DeleteRecords(std::vector<int> records);
    void PostRow();
    void ClearRows();

    // Spreadsheet work on the grid.
    // The report field behind a column of the edit table or the summary; none for other columns.
    TFieldOfCDS* FieldOf(const TMemDataSet& dataSet, int field) const;
    // Whether the user types into the column: not calculated, not read-only.
    bool Editable(const TMemDataSet& dataSet, int field);
    // A value as the grid shows it: a drop-down column's title, a number as text, "" for none.
    QString DisplayText(const TMemDataSet& dataSet, int field, const QVariant& value) const;
    // Pastes tab-separated lines (a block copied from a spreadsheet or the grid) into the edit table: line i goes
    // into records[i], or into a new row past the end of records; its cells go into fields in order, where
    // read-only and calculated columns (and -1) are passed over. Every row is posted through the checks of a typed
    // row. A row that fails stays in edit, and the error names it and the lines after it, which are not pasted.
    // Returns the number of rows posted.
    int PasteRows(const std::vector<int>& records, const std::vector<int>& fields, const QString& text);
    // Takes back the last change of the row being edited; the field changed back, -1 when there was none.
    int UndoChange();
    // Asks for a file and writes the records of the shown table (in that order) there as CSV: the titles of the
    // fields as the header, the values as the grid shows them. False when the user cancelled.
    bool ExportCsv(const std::vector<int>& fields, const std::vector<int>& records);
    void WriteCsv(const QString& fileName, const std::vector<int>& fields, const std::vector<int>& records);

    // The person-list request of the edit table's current row and the column of field columnField: the filter and
    // group parameters' values (with their guide titles and item texts) and the column's repeater values, the
    // level "kind" giving the list kind. Raises "Не найден справочник" for a parameter without a guide.
    TPersonListRequest PersonListRequest(const QString& columnField);

    // Closing: asks about unsaved changes; false keeps the session open.
    bool ConfirmClose();
    // Stores the automatic-refresh switch, ends the report's change-hub entries and lets go of the report, which
    // another session may open at once. keepChanges: a report still modified saves its rows into the document
    // first (not when its package is being closed).
    void Close(bool keepChanges);

    // Texts of the report's information sheet for a day: caption and value per row.
    static std::vector<std::pair<QString, QString>> InformationRows(const TReport* report, const QDate& today);
    static QString DeadlineText(const TReport* report, const QDate& today);
    static QString ReportStateText(const TReport* report);

    // IReportSessionLink
    QByteArray SaveRowsToPacket() override;
    void Rebuild() override;
    void RequestRebuild() override;
    void ReportDestroyed() override;
    // IReportView
    void ShowDataSet(TMemDataSet& dataSet, bool summary) override;
    void RefreshReportState() override;
    void RebuildWindow() override;

private:
    void CheckReport() const;
    void Unbind();
    void BuildAddInfo();
    void BoxChanged(int index, bool selectionChanged);
    void RefreshPickLists();
    void PasteCell(int field, const QString& text);

    TReport* m_report;
    TReportDataSet m_dataSet;
    IReportSessionView* m_view = nullptr;
    bool m_built = false;
    bool m_refreshLock = false;
    bool m_rebuildQueued = false;
    std::vector<std::unique_ptr<TListLookupBox>> m_boxes;
    std::vector<std::pair<TLookupGrid*, std::unique_ptr<TPickList>>> m_pickLists;
    std::vector<TAddInfoInput> m_addInfo;
    // Timers of queued rebuilds run in its context and die with it.
    QObject m_context;
};
