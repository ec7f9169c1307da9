#pragma once

#include "validation/PackageCheck.h"

#include <QWidget>

class QAction;
class QLabel;
class QTableWidget;
class TTallixFile;
class TfmReports;

// The package's verdict: one row per report (rows, state, failures without notes, empty required items, whether
// the upload would refuse it and why) and how many are ready to send. A double click or Enter on a row opens the
// report where something is left: the validation window at its first failure without a note, the report's
// "Доп. инфо." at its first empty item, or the report window. One window per package; it goes with its package.
class TfmPackageCheck : public QWidget
{
    Q_OBJECT

public:
    // Shows the window of the package (the open one again, checked anew) and checks the package.
    static TfmPackageCheck* Execute(TfmReports* main, TTallixFile* package);
    // The open window of the package, or none.
    static TfmPackageCheck* Find(TfmReports* main, const TTallixFile* package);

    TTallixFile* Package() const { return m_package; }
    const TPackageVerdict& Verdict() const { return m_verdict; }
    // Checks the package again (reports open in windows as they are now) and shows the verdict.
    void RunCheck();
    // Opens the report of a row where something is left to do.
    void OpenRow(int row);
    // Asks for a file and writes the table there as CSV.
    void ExportCsv();

    QTableWidget* grVerdict;
    QLabel* lSummary;
    QAction* actRefresh;
    QAction* actExportCsv;
    QAction* actClose;
    QAction* actHelp;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TfmPackageCheck(TfmReports* main, TTallixFile* package);
    void ShowVerdict();

    TfmReports* m_main;
    TTallixFile* m_package;
    TPackageVerdict m_verdict;
};
