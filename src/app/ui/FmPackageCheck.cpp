/*
 * Checks one package report by report in its own top-level window, and from any row jumps to what
 * is left to do in that report. Execute reuses or creates the window under the main reports
 * window, then RunCheck calls CheckPackage and stores the result in m_verdict. CheckPackage gets a
 * callback that supplies the live session of any report open in a window. ShowVerdict fills the
 * grid from VerdictTable(m_verdict), whose first row is the header and whose row r+1 belongs to
 * m_verdict.Reports[r]; OpenRow relies on that alignment. A double click, or Enter through the
 * event filter, leads to OpenRow, and ExportCsv writes the same table to a file.
 */
#include "app/ui/FmPackageCheck.h"

#include "app/ui/FmReports.h"
#include "base/Dialogs.h"
#include "base/Format.h"
#include "base/Language.h"
#include "base/TabularText.h"
#include "base/ui/FmHelp.h"
#include "base/ui/ImageList.h"
#include "base/ui/TranslateWindow.h"
#include "editing/ui/DBGrid.h"
#include "editing/ui/DataSetModel.h"
#include "editing/ui/FmReport.h"
#include "model/AddInfo.h"
#include "model/TallixFile.h"
#include "validation/ValidationTree.h"
#include "validation/ui/FmValidationMaster.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {
// Positions of the columns in the rows VerdictTable returns. ShowVerdict uses them for alignment,
// tooltips and width caps, so a different column order in that table would put these settings on
// the wrong cells.
enum TColumn
{
    colReport = 0,
    colRows = 1,
    colOutOfGuide = 2,
    colState = 3,
    colWithoutNote = 4,
    colEmpty = 5,
    colRefused = 6,
    colRemarks = 7,
};

// The first failure without a note becomes the validation window's current item.
void ShowFirstOpenFailure(TfmValidationMaster& validation)
{
    // Groups and then items are walked in order, so the first item without a note in the first
    // group that has one wins. When every item has a note, nothing is selected and the focus stays
    // where it was.
    TValidationTree& tree = validation.Tree();
    for (int group = 0; group < tree.GroupCount(); ++group)
        for (int item = 0; item < tree.ItemCount(group); ++item) {
            if (tree.Item(group, item).HasNote())
                continue;
            // Group rows are the tree model's top level, so the group's index is its row number in
            // column 0.
            const QModelIndex parent = tree.index(group, 0);
            // Items reach the view in batches: fetch up to this one.
            while (tree.rowCount(parent) <= item && tree.canFetchMore(parent))
                tree.fetchMore(parent);
            // The group is opened so that the chosen item shows under it before it becomes
            // current.
            validation.vstValid->expand(parent);
            const QModelIndex index = tree.index(item, 0, parent);
            validation.vstValid->setCurrentIndex(index);
            validation.vstValid->scrollTo(index);
            validation.vstValid->setFocus();
            return;
        }
}

// The report window on "Доп. инфо." with the focus in its first empty required item.
void ShowFirstEmptyItem(TfmReport& window)
{
    // The tab widget and the page are looked up by object name. If either is missing, the tab
    // stays as it is and only the focus step below runs.
    if (auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("pcInfo")))
        if (QWidget* page = window.findChild<QWidget*>(QStringLiteral("sbAddInfo")))
            tabs->setCurrentWidget(page);
    // Picks the first input that has an edit, is required and holds only whitespace. The search
    // ends there even when no editor with that name is found, so later empty items are not tried.
    for (const TAddInfoInput& input : window.Session().AddInfoInputs())
        if (input.HasEdit && input.Item->Required && input.Text.trimmed().isEmpty()) {
            if (QWidget* edit = window.findChild<QWidget*>(input.ControlName))
                edit->setFocus();
            return;
        }
}

// The grid's current row on the first row with a value out of its guide, when the grid shows it.
void ShowFirstOutOfGuideRow(TfmReport& window)
{
    // CountOutOfGuideRows passes back the first such row through firstRow. With no such row, or
    // while the grid shows the summary instead of rows, nothing moves.
    TReportDataSet& dataSet = *window.DataSet();
    int firstRow = -1;
    if (dataSet.CountOutOfGuideRows(&firstRow) == 0 || dataSet.SummaryShown())
        return;
    TMemDataSet& data = dataSet.Data();
    // firstRow is a row number of the data, while the grid model is indexed by record, so the
    // search is for the record holding that row. For example, if firstRow is 12 and record 3 holds
    // it, the grid goes to model row 3.
    for (int record = 0; record < data.RecordCount(); ++record)
        if (data.RowOfRecord(record) == firstRow) {
            const QModelIndex index = window.GridModel()->index(record, 0);
            window.Grid()->setCurrentIndex(index);
            window.Grid()->scrollTo(index);
            return;
        }
}
} // namespace

// Only direct children of the main window are searched, which is where the constructor puts every
// check window. Matching is by package pointer, so each open package has at most one such window.
TfmPackageCheck* TfmPackageCheck::Find(TfmReports* main, const TTallixFile* package)
{
    for (TfmPackageCheck* window : main->findChildren<TfmPackageCheck*>(QString(), Qt::FindDirectChildrenOnly))
        if (window->m_package == package)
            return window;
    return nullptr;
}

// Without a package (no current package in the main window) nothing opens. Each call checks again,
// so calling it for a window that is already open refreshes its verdict.
TfmPackageCheck* TfmPackageCheck::Execute(TfmReports* main, TTallixFile* package)
{
    if (!package)
        return nullptr;
    TfmPackageCheck* window = Find(main, package);
    if (!window)
        window = new TfmPackageCheck(main, package);
    window->showNormal();
    window->raise();
    window->activateWindow();
    window->RunCheck();
    return window;
}

// The window is a child of the main window with the Qt::Window flag, so it floats on its own yet
// Find can see it. WA_DeleteOnClose frees it when it is closed.
TfmPackageCheck::TfmPackageCheck(TfmReports* main, TTallixFile* package)
    : QWidget(main, Qt::Window), grVerdict(new QTableWidget), lSummary(new QLabel),
      actRefresh(new QAction(MainImage(2), SourceText("Обновить"), this)),
      actExportCsv(new QAction(SourceText("Экспорт в CSV"), this)),
      actClose(new QAction(MainImage(23), SourceText("Закрыть"), this)), actHelp(new QAction(this)), m_main(main),
      m_package(package)
{
    setObjectName(QStringLiteral("fmPackageCheck"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(SourceText("Состояние пакета"));
    SetHelpPage(this, QStringLiteral("packagecheck.html"));
    actRefresh->setObjectName(QStringLiteral("actRefresh"));
    actRefresh->setShortcut(QKeySequence(Qt::Key_F5));
    actRefresh->setShortcutContext(Qt::WindowShortcut);
    actExportCsv->setObjectName(QStringLiteral("actExportCsv"));
    actClose->setObjectName(QStringLiteral("actClose"));
    actClose->setShortcut(QKeySequence(Qt::Key_Escape));
    actClose->setShortcutContext(Qt::WindowShortcut);
    actHelp->setObjectName(QStringLiteral("actHelp"));
    actHelp->setShortcut(QKeySequence(Qt::Key_F1));
    actHelp->setShortcutContext(Qt::WindowShortcut);
    // Only refresh, close and help are added to the window itself, so their shortcuts work from
    // any widget in it. Export has no shortcut and is reached through its button.
    addActions({actRefresh, actClose, actHelp});

    auto* caption = new QLabel;
    caption->setObjectName(QStringLiteral("lPackage"));
    caption->setText(QFileInfo(package->FileName()).fileName());
    // The file name and the computed grid and summary texts are left out of TranslateWindow so
    // that translation does not replace them.
    ExcludeFromTranslation(caption);
    grVerdict->setObjectName(QStringLiteral("grVerdict"));
    grVerdict->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grVerdict->setSelectionBehavior(QAbstractItemView::SelectRows);
    grVerdict->setSelectionMode(QAbstractItemView::SingleSelection);
    grVerdict->setWordWrap(true);
    grVerdict->verticalHeader()->setVisible(false);
    grVerdict->horizontalHeader()->setStretchLastSection(true);
    grVerdict->horizontalHeader()->setDefaultAlignment(Qt::Alignment(Qt::AlignCenter | Qt::TextWordWrap));
    // The header height holds two lines of title text plus 8 pixels, to fit titles wrapped onto
    // two lines.
    grVerdict->horizontalHeader()->setFixedHeight(grVerdict->fontMetrics().height() * 2 + 8);
    // Enter on the grid goes through eventFilter, which opens the current row.
    grVerdict->installEventFilter(this);
    ExcludeFromTranslation(grVerdict);
    lSummary->setObjectName(QStringLiteral("lSummary"));
    QFont bold = lSummary->font();
    bold.setBold(true);
    lSummary->setFont(bold);
    ExcludeFromTranslation(lSummary);

    // Each button only triggers its action, so a click and a shortcut reach the same handler. The
    // button copies the action's icon and text once, when it is made.
    auto button = [](QAction* action, const char* name) {
        auto* b = new QPushButton(action->icon(), action->text());
        b->setObjectName(QString::fromLatin1(name));
        QObject::connect(b, &QPushButton::clicked, action, &QAction::trigger);
        return b;
    };
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lSummary, 1);
    bottom->addWidget(button(actRefresh, "btnRefresh"));
    bottom->addWidget(button(actExportCsv, "btnExportCsv"));
    bottom->addWidget(button(actClose, "btnClose"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(caption);
    layout->addWidget(grVerdict, 1);
    layout->addLayout(bottom);

    connect(actRefresh, &QAction::triggered, this, [this] { Guarded([this] { RunCheck(); }); });
    connect(actExportCsv, &QAction::triggered, this, [this] { Guarded([this] { ExportCsv(); }); });
    connect(actClose, &QAction::triggered, this, &QWidget::close);
    connect(actHelp, &QAction::triggered, this,
            [this] { Guarded([this] { ShowHelpPage(QStringLiteral("packagecheck.html"), this); }); });
    // cellDoubleClicked also passes the column; only the row is used, so any cell of a row opens
    // that row's report.
    connect(grVerdict, &QTableWidget::cellDoubleClicked, this,
            [this](int row) { Guarded([this, row] { OpenRow(row); }); });

    // Runs after every widget and action exists, so all their source texts are seen.
    TranslateWindow(this);
    resize(1250, 420);
}

void TfmPackageCheck::RunCheck()
{
    // The range 0..1 is only a start: the callback resets the maximum to the total it is given.
    // The dialog shows up only if the check takes longer than 500 ms.
    QProgressDialog progress(Translate("Проверка пакета..."), Translate("Отмена"), 0, 1, this);
    progress.setObjectName(QStringLiteral("pdPackageCheck"));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(500);
    // The wait cursor is restored on both paths; the catch restores it before rethrowing, so a
    // failed check does not leave the cursor behind.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // Reports open in windows are checked as the user has them now, through their own sessions.
        m_verdict = CheckPackage(
            *m_package,
            [this](TReport* report) -> TReportSession* {
                // A report with no open window yields nullptr.
                TfmReport* window = m_main->ReportWindowOf(report);
                return window ? &window->Session() : nullptr;
            },
            [&progress](int done, int total) {
                progress.setMaximum(total);
                progress.setValue(done);
                // Gives false once Cancel has been pressed. The verdict's Cancelled flag then adds
                // a note to the summary in ShowVerdict.
                return !progress.wasCanceled();
            });
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    // Reached only when the check returned normally; after an exception the table keeps the
    // previous verdict.
    ShowVerdict();
}

void TfmPackageCheck::ShowVerdict()
{
    // front() needs at least the header row. Grid row r shows table row r+1 and colours itself
    // from m_verdict.Reports[r].
    const std::vector<QStringList> table = VerdictTable(m_verdict);
    const QStringList& header = table.front();
    grVerdict->clear();
    grVerdict->setColumnCount(int(header.size()));
    grVerdict->setHorizontalHeaderLabels(header);
    grVerdict->setRowCount(int(table.size()) - 1);
    for (int row = 0; row + 1 < int(table.size()); ++row) {
        const TReportVerdict& report = m_verdict.Reports[size_t(row)];
        // Refused in red, something left to mend in yellow.
        const QColor background =
            report.Refused() ? QColor(255, 214, 214) : (report.Ready() ? QColor() : QColor(255, 244, 196));
        const QStringList& cells = table[size_t(row) + 1];
        for (int column = 0; column < int(cells.size()); ++column) {
            auto* item = new QTableWidgetItem(cells.at(column));
            if (background.isValid())
                item->setBackground(background);
            // Counts are aligned right.
            if (column == colRows || column == colOutOfGuide || column == colWithoutNote) {
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            } else if (column == colRemarks) {
                // One line in the table, every remark in the tip.
                item->setText(QString(cells.at(column)).replace(QLatin1Char('\n'), QStringLiteral("; ")));
                item->setToolTip(cells.at(column));
            } else {
                item->setToolTip(cells.at(column));
            }
            grVerdict->setItem(row, column, item);
        }
    }
    // Titles on two lines; numbers narrow, long texts wrapped within a width, the remarks take what is left.
    grVerdict->resizeColumnsToContents();
    // The caps only narrow a column: each column keeps its content width up to its cap. A report
    // name needing 300 px gets 220, and one needing 150 keeps 150. Remarks have no cap and take
    // the rest as the stretched last section.
    const std::pair<int, int> widths[] = {{colReport, 220}, {colRows, 60},       {colOutOfGuide, 90},
                                          {colState, 170},  {colWithoutNote, 90}, {colEmpty, 130},
                                          {colRefused, 230}};
    for (const auto& [column, width] : widths)
        grVerdict->setColumnWidth(column, std::min(grVerdict->columnWidth(column), width));
    grVerdict->resizeRowsToContents();
    // The current row without a selection: Enter works at once, and the row keeps its colour.
    if (grVerdict->rowCount() > 0 && !grVerdict->currentIndex().isValid())
        grVerdict->selectionModel()->setCurrentIndex(grVerdict->model()->index(0, 0), QItemSelectionModel::NoUpdate);
    QString summary = VerdictSummary(m_verdict);
    // An interrupted check is marked in the summary, so a partial table is not read as complete.
    if (m_verdict.Cancelled)
        summary += QStringLiteral(" ") + Translate("(проверка прервана)");
    lSummary->setText(summary);
}

void TfmPackageCheck::OpenRow(int row)
{
    // The row comes from a double click or from currentRow(), which is -1 when there is none; rows
    // outside the verdict are ignored.
    if (row < 0 || row >= int(m_verdict.Reports.size()))
        return;
    const TReportVerdict& verdict = m_verdict.Reports[size_t(row)];
    TReport* report = verdict.Report;
    if (!report)
        return;
    // An already open window of the report is activated instead of a second one.
    TfmReport* window = m_main->OpenReportWindow(report);
    // Validation comes first. For an invalid, unchecked or failed validation, the report is
    // validated, the validation window goes to its first failure without a note, and the other
    // checks are skipped.
    switch (verdict.Validation) {
    case TValidationState::vsInvalid:
    case TValidationState::vsNotRun:
    case TValidationState::vsError:
        window->Validate();
        // The validation window may not exist after Validate; then only the report window is
        // shown.
        if (TfmValidationMaster* validation = TfmValidationMaster::Instance())
            ShowFirstOpenFailure(*validation);
        return;
    case TValidationState::vsNone:
    case TValidationState::vsValid:
        break;
    }
    // Empty required items come before out-of-guide rows. With neither, the report window is just
    // opened.
    if (!verdict.EmptyRequired.isEmpty())
        ShowFirstEmptyItem(*window);
    else if (verdict.OutOfGuideRows > 0)
        ShowFirstOutOfGuideRow(*window);
}

void TfmPackageCheck::ExportCsv()
{
    const QFileInfo file(m_package->FileName());
    // A package without a file gives no start folder. The suggested name joins the title with the
    // package's base name and is trimmed, so an empty base name leaves no trailing space.
    const QString name =
        AskCsvFileName(m_package->FileName().isEmpty() ? QString() : file.absolutePath(),
                       Fmt(Translate("Состояние пакета %s"), file.completeBaseName()).trimmed());
    if (name.isEmpty())
        return;
    // The file gets the same table as the grid, header first, with the remarks in their original
    // multi-line form.
    WriteCsvFile(name, VerdictTable(m_verdict));
}

bool TfmPackageCheck::eventFilter(QObject* watched, QEvent* event)
{
    // Return and Enter on the grid are consumed here and open the current row; other keys go on as
    // usual.
    if (watched == grVerdict && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            const int row = grVerdict->currentRow();
            Guarded([this, row] { OpenRow(row); });
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
