#pragma once

#include "editing/IDataSetObserver.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QTableView;
class QTimer;
class TComparisonModel;
class TReport;
class TReportSession;
class TTallixFile;
class TfmReport;

// The comparison of an open report with the same report of an earlier period: per row key and number column the
// value now, then, the difference and the change in percent, rows only one period has marked, filters as in the
// report window, large changes highlighted, totals, CSV export. A double click shows the row in the report window.
// The earlier package is a copy of its own, read and never saved; the open report is only read. The window follows
// the report window's rows as they change and closes with it.
class TfmComparison : public QWidget, private IDataSetObserver
{
    Q_OBJECT

public:
    // previous: the earlier package, taken over; previousReport: its report of the same identity.
    TfmComparison(TfmReport* reportWindow, std::unique_ptr<TTallixFile> previous, TReport* previousReport);
    ~TfmComparison() override;

    TComparisonModel* Model() const { return m_model; }
    QTableView* Table() const { return m_table; }
    // Shows the comparison row of a table row in the report window: its filter set to the row, the row current.
    void ShowInReport(int row);
    // Asks for a file and writes the table shown there as CSV; false when the user cancelled.
    bool ExportCsv();

    std::vector<QComboBox*> FilterBoxes;
    QDoubleSpinBox* sbThreshold = nullptr;
    QLabel* lSummary = nullptr;
    QAction* actExportCsv = nullptr;
    QAction* actClose = nullptr;
    QAction* actHelp = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Compare();
    void ApplyFilter();
    void UpdateSummary();
    // IDataSetObserver: the report window's rows changed, the comparison follows a moment later.
    void BeginReset() override {}
    void EndReset() override { ScheduleCompare(); }
    void BeginInsertRecords(int, int) override {}
    void EndInsertRecords() override { ScheduleCompare(); }
    void BeginRemoveRecords(int, int) override {}
    void EndRemoveRecords() override { ScheduleCompare(); }
    void RecordsChanged(int, int) override { ScheduleCompare(); }
    void StateChanged() override {}
    void ScheduleCompare();

    QPointer<TfmReport> m_reportWindow;
    TReport* m_report;
    // Declared in this order: the session goes before the package it reads.
    std::unique_ptr<TTallixFile> m_previous;
    TReport* m_previousReport;
    std::unique_ptr<TReportSession> m_previousSession;
    TComparisonModel* m_model = nullptr;
    QTableView* m_table = nullptr;
    QTimer* m_compareTimer = nullptr;
    bool m_observing = false;
};
