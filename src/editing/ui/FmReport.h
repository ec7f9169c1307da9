#pragma once

#include "editing/ReportSession.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QMenu;
class QScrollArea;
class QTabWidget;
class QTableWidget;
class QTextEdit;
class QTimer;
class QToolButton;
class TDBGrid;
class TDataSetModel;
class TLookupComboBox;
class TPickListDelegate;
class TReport;

// The window in which the user fills one report: filter boxes, information, additional information and the
// description above the grid of rows. A view over the report's session, which it owns; at most one per report.
class TfmReport : public QWidget, public IReportSessionView
{
    Q_OBJECT

public:
    // Raises when the report is open elsewhere.
    explicit TfmReport(TReport* report, QWidget* parent = nullptr);
    ~TfmReport() override;

    TReport* Report() const { return m_report; }
    TReportSession& Session() { return *m_session; }
    TReportDataSet* DataSet() const { return &m_session->DataSet(); }
    TDBGrid* Grid() const { return m_grid; }
    TDataSetModel* GridModel() const { return m_model; }
    QMenu* ReportMenu() const { return m_menu; }
    bool Busy() const;

    // Builds or rebuilds the whole window from its report; raises on errors.
    void Build();
    // Closes without asking: the package the report belongs to is going away.
    void CloseWithoutQuestions();
    void UpdateActions();
    // The command behind "Валидация": the validation window belongs to a layer above this one, which installs it.
    static void SetValidationCommand(std::function<void(TfmReport&)> command);
    // Opens the validation window for this report with the grid held still, then shows the report's state and
    // the rows again.
    void Validate();

    // IReportSessionView
    void SessionRebuilding() override;
    void SessionBuilt() override;
    void ShowDataSet(TMemDataSet& dataSet, bool summary) override;
    void RefreshReportState() override;
    void FilterBoxChanged(int index) override;

    QAction* actRefresh = nullptr;
    QAction* actResetParams = nullptr;
    QAction* actAddRow = nullptr;
    QAction* actDelRow = nullptr;
    QAction* actPost = nullptr;
    QAction* actClear = nullptr;
    QAction* actValidation = nullptr;
    QAction* actAddFromVenlor = nullptr;
    QAction* actVenlorList = nullptr;
    QAction* actClose = nullptr;
    QAction* actExportCsv = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateActions();
    void CreateLayout();
    void Unbind();
    void ClearFilterPanels();
    void ClearPickLists();
    void CreateFilterPanels();
    void LayoutFilterPanels();
    void FillInformation();
    void BuildAddInfo();
    void SetGridColumns(TMemDataSet& dataSet, bool summary);
    void DeleteRows();
    void AddRow();
    void PostRow();
    void CurrentRowChanged(int row, int previousRow);
    void PasteFromClipboard();
    void UndoChange();
    void ExportCsv();
    void FitCommandColumn();

    TReport* m_report;
    std::unique_ptr<TReportSession> m_session;
    bool m_forceClose = false;
    bool m_unbound = false;

    QTabWidget* m_tabs = nullptr;
    QScrollArea* m_groups = nullptr;
    QWidget* m_groupsContent = nullptr;
    std::vector<QWidget*> m_panels;
    std::vector<TLookupComboBox*> m_boxes;
    QTableWidget* m_info = nullptr;
    QScrollArea* m_addInfoBox = nullptr;
    QWidget* m_addInfoContent = nullptr;
    QTextEdit* m_comment = nullptr;
    QCheckBox* m_refreshLock = nullptr;
    QToolButton* m_refreshButton = nullptr;
    QWidget* m_commands = nullptr;
    TDBGrid* m_grid = nullptr;
    TDataSetModel* m_model = nullptr;
    std::vector<std::pair<int, TPickListDelegate*>> m_delegates; // grid column and its drop-down
    QMenu* m_menu = nullptr;
    QTimer* m_actionTimer = nullptr;
};
