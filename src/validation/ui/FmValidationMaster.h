#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class QAction;
class QLabel;
class QModelIndex;
class QTreeView;
class TReport;
class TfmReport;
class TValidationMaster;
class TValidationTree;

// The validation window: the failed checks of a report's rules as a tree of rules and items, the explanatory
// notes, and whether the report is valid. One in the process, free-standing and not modal; validating another
// report moves it there, after storing the notes of the report it showed.
class TfmValidationMaster : public QWidget
{
    Q_OBJECT

public:
    // Shows the window for report and the report window it is open in (a TfmReport, else an error), and runs
    // the report's rules. Errors of the rules are raised; the window stays with what was found before.
    static TfmValidationMaster* Execute(TReport* report, QWidget* reportWindow);
    // The window while it exists.
    static TfmValidationMaster* Instance();

    TValidationMaster& Master() { return *m_master; }
    TValidationTree& Tree();
    TReport* Report() const;

    QTreeView* vstValid;
    QLabel* lValidationResult;
    QAction* actCheckValidation;
    QAction* actEditComment;
    QAction* actOk;
    QAction* actHelp;
    QAction* actExportCsv;

    // Asks for a file and writes the failures with their notes there as CSV.
    void ExportCsv();
    QAction* actAcceptSuggestion;
    QAction* actAcceptAllSuggestions;

    // Asks the installed history for a note of an earlier period for every failure without one; returns how many
    // were offered. A history that cannot be read offers nothing: validation goes on without it.
    int OfferSuggestions();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TfmValidationMaster();
    ~TfmValidationMaster() override;

    void CheckValidation();
    void ShowResult(bool valid);
    void EditComment();
    void HeaderClicked(int section);
    void KeepOneLevel();
    void FetchVisible();
    void ContextMenu(const QPoint& position);
    void UpdateActions();
    void ShowHelp();
    void AcceptSuggestions();
    void AcceptAllSuggestions();

    std::unique_ptr<TValidationMaster> m_master;
    QPointer<TfmReport> m_reportWindow;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    bool m_reportGone = false;
    bool m_keepingLevel = false;
};
