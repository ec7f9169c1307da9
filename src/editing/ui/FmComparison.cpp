/*
 * Opens a window that compares the rows of an open report with the same report built from an
 * earlier package. The constructor builds a session for the earlier report, gathers lead columns
 * for a TComparisonModel, and lays out filter boxes copied from the report window, a threshold
 * box, the table and a summary line. Compare builds a TReportComparison from the current and
 * earlier session data and hands it to the model; ApplyFilter passes the chosen filter keys to the
 * model. The window observes the report window's dataset, and each change restarts a 200 ms
 * single-shot timer, so a burst of changes leads to one new comparison. ShowInReport sets the
 * report window's filters and cursor to a compared row.
 */
#include "editing/ui/FmComparison.h"

#include "base/Dialogs.h"
#include "base/Exception.h"
#include "base/Format.h"
#include "base/Helpers.h"
#include "base/Language.h"
#include "base/Messager.h"
#include "base/TabularText.h"
#include "base/ui/FmHelp.h"
#include "base/ui/TranslateWindow.h"
#include "editing/MemDataSet.h"
#include "editing/ReportComparison.h"
#include "editing/ReportSession.h"
#include "editing/ui/ComparisonModel.h"
#include "editing/ui/DBGrid.h"
#include "editing/ui/DataSetModel.h"
#include "editing/ui/FmReport.h"
#include "editing/ui/GridHeader.h"
#include "model/FieldOfCDS.h"
#include "model/LookupParam.h"
#include "model/Report.h"
#include "model/TallixFile.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Day, month and year; used for both periods in the heading.
const QString DateFormat = QStringLiteral("dd.MM.yyyy");

QString PeriodText(const TReport* report)
{
    return report->BeginDate().toString(DateFormat) + QStringLiteral(" - ") + report->EndDate().toString(DateFormat);
}
} // namespace

TfmComparison::TfmComparison(TfmReport* reportWindow, std::unique_ptr<TTallixFile> previous, TReport* previousReport)
    : QWidget(nullptr, Qt::Window), m_reportWindow(reportWindow), m_report(reportWindow->Report()),
      m_previous(std::move(previous)), m_previousReport(previousReport)
{
    setObjectName(QStringLiteral("fmComparison"));
    setAttribute(Qt::WA_DeleteOnClose);
    SetHelpPage(this, QStringLiteral("comparison.html"));

    // A window that fails to open takes back whatever the earlier report registered in the change hub: the copy
    // of its package goes with the failure.
    struct THubGuard
    {
        TReport* Report;
        bool Armed = true;
        ~THubGuard()
        {
            // Armed is cleared only as the constructor's last step, so Unregister runs here only
            // when an exception leaves the constructor before that point.
            if (Armed)
                Messager().Unregister(Report->HubName());
        }
    } hubGuard{m_previousReport};

    // The earlier report's rows, calculated columns included, as a report window would hold them.
    m_previousSession = std::make_unique<TReportSession>(m_previousReport);
    // The earlier session is built once. Later comparisons reuse its Data and never rebuild it, so
    // the earlier side stays fixed while the current side follows edits.
    m_previousSession->Build();

    TReportSession& session = reportWindow->Session();
    std::vector<TComparisonModel::TLead> leads;
    const std::vector<TLookupParam*>& params = session.FilterParams();
    for (size_t i = 0; i < params.size(); ++i)
        leads.push_back({params[i]->Name(), params[i]->Title(), int(i), true});
    // Fields of any other kind, and plain fields of any type but string, get no lead column.
    for (TFieldOfCDS* field : session.DataSet().Fields()) {
        if (field->Kind() == fkFieldGroupParam)
            leads.push_back({field->Name(), field->Title(), -1, true});
        else if (field->Kind() == fkField && field->DataType() == dtString)
            leads.push_back({field->Name(), field->Title(), -1, false});
    }
    // The model is a child of this window. The destructor still deletes it explicitly, after the
    // table has let go of it.
    m_model = new TComparisonModel(session, std::move(leads), this);

    setWindowTitle(Fmt(Translate("Сравнение с прошлым периодом: %s"), m_report->Title()));
    auto* periods = new QLabel(Fmt(Translate("Сейчас: %s; тогда: %s (%s)"), PeriodText(m_report),
                                   PeriodText(m_previousReport), QDir::toNativeSeparators(m_previous->FileName())));
    periods->setObjectName(QStringLiteral("lPeriods"));
    periods->setWordWrap(true);

    // Filters as the report window has them, starting where the report window stands.
    auto* filters = new QHBoxLayout;
    for (size_t i = 0; i < params.size(); ++i) {
        auto* panel = new QVBoxLayout;
        panel->addWidget(new QLabel(params[i]->Title()));
        auto* box = new QComboBox;
        box->setObjectName(params[i]->Name());
        // Each box copies the report window's lookup entries: titles are shown and keys are stored
        // as item data, which ApplyFilter reads back with currentData.
        const TListLookupBox& source = session.FilterBox(int(i));
        for (int entry = 0; entry < source.Count(); ++entry)
            box->addItem(source.Titles.at(entry), source.Keys.at(entry));
        box->setCurrentIndex(source.Index);
        // The width from the description is clamped to 80 through 300 pixels. For example, a
        // ComponentWidth of 40 gives 80 and one of 500 gives 300.
        box->setMinimumWidth(std::min(std::max(params[i]->ComponentWidth(), 80), 300));
        panel->addWidget(box);
        filters->addLayout(panel);
        FilterBoxes.push_back(box);
        // A new choice only refilters the model; the comparison itself is not rebuilt.
        connect(box, &QComboBox::currentIndexChanged, this, [this] { ApplyFilter(); });
    }
    auto* thresholdPanel = new QVBoxLayout;
    thresholdPanel->addWidget(new QLabel(SourceText("Выделять изменения от")));
    sbThreshold = new QDoubleSpinBox;
    sbThreshold->setObjectName(QStringLiteral("sbThreshold"));
    sbThreshold->setRange(0, 100000);
    sbThreshold->setDecimals(1);
    sbThreshold->setSuffix(QStringLiteral(" %"));
    // Changes of 20 percent or more are highlighted from the start. The range is 0 to 100000 with
    // one decimal.
    sbThreshold->setValue(20);
    thresholdPanel->addWidget(sbThreshold);
    filters->addLayout(thresholdPanel);
    filters->addStretch(1);
    // The model takes each new threshold at once, without a new comparison.
    connect(sbThreshold, &QDoubleSpinBox::valueChanged, this, [this](double value) { m_model->SetThreshold(value); });

    m_table = new QTableView;
    m_table->setObjectName(QStringLiteral("grComparison"));
    auto* header = new TGridHeader(m_table);
    m_table->setHorizontalHeader(header);
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Row height is the font height plus 6 pixels.
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    // Exceptions from ShowInReport, such as a row found only in the earlier period, go through
    // Guarded instead of leaving the slot.
    connect(m_table, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { Guarded([&] { ShowInReport(index.row()); }); });
    // Enter does what a double click does.
    m_table->installEventFilter(this);

    lSummary = new QLabel;
    lSummary->setObjectName(QStringLiteral("lSummary"));
    actExportCsv = new QAction(SourceText("Экспорт в CSV"), this);
    actExportCsv->setObjectName(QStringLiteral("actExportCsv"));
    actClose = new QAction(SourceText("Закрыть"), this);
    actClose->setObjectName(QStringLiteral("actClose"));
    actClose->setShortcut(QKeySequence(Qt::Key_Escape));
    actHelp = new QAction(this);
    actHelp->setObjectName(QStringLiteral("actHelp"));
    actHelp->setShortcut(QKeySequence(Qt::Key_F1));
    // The actions are added to the window itself so that Escape and F1 work anywhere in it; help
    // has no button of its own.
    addActions({actClose, actHelp});
    connect(actExportCsv, &QAction::triggered, this, [this] { Guarded([this] { ExportCsv(); }); });
    connect(actClose, &QAction::triggered, this, &QWidget::close);
    connect(actHelp, &QAction::triggered, this,
            [this] { Guarded([this] { ShowHelpPage(QStringLiteral("comparison.html"), this); }); });

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lSummary, 1);
    for (QAction* action : {actExportCsv, actClose}) {
        auto* button = new QToolButton;
        // The three-letter prefix of the action name is replaced, so actExportCsv gives
        // btnExportCsv and actClose gives btnClose.
        button->setObjectName(QStringLiteral("btn") + action->objectName().mid(3));
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        bottom->addWidget(button);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(periods);
    layout->addLayout(filters);
    layout->addWidget(m_table, 1);
    layout->addLayout(bottom);

    m_compareTimer = new QTimer(this);
    m_compareTimer->setSingleShot(true);
    // Each change restarts the 200 ms wait, so Compare runs once, after the last change of a
    // burst.
    m_compareTimer->setInterval(200);
    connect(m_compareTimer, &QTimer::timeout, this, [this] { Guarded([this] { Compare(); }); });

    // Compare runs before ApplyFilter because the filter is applied to a model that already holds
    // a comparison, and UpdateSummary prints nothing without one.
    Compare();
    ApplyFilter();
    m_table->resizeColumnsToContents();
    // Long texts (specialities, remarks) do not push the numbers out of sight; their tooltips show them whole.
    for (int column = 0; column <= m_model->LeadCount(); ++column)
        m_table->setColumnWidth(column, std::min(m_table->columnWidth(column), 200));
    // Observing starts only after the first comparison. m_observing tells the destructor whether
    // there is anything to remove.
    session.Data().AddObserver(this);
    m_observing = true;
    // The comparison reads the report window's rows: it goes with them.
    connect(reportWindow, &QObject::destroyed, this, [this] {
        m_observing = false;
        m_model->SetComparison(nullptr);
        close();
    });
    TranslateWindow(this);
    resize(1100, 560);
    // Construction succeeded, so from here on the destructor is responsible for the unregistering.
    hubGuard.Armed = false;
}

TfmComparison::~TfmComparison()
{
    // If the report window is gone, its dataset went with it and there is nothing to detach from.
    if (m_observing && m_reportWindow)
        m_reportWindow->Session().Data().RemoveObserver(this);
    // The earlier report's change-hub entries go with the copy of its package.
    Messager().Unregister(m_previousReport->HubName());
    // The table lets go of the model before the model is deleted, so the view never reads a
    // deleted model.
    m_table->setModel(nullptr);
    delete m_model;
    m_model = nullptr;
    // The earlier session goes before m_previous, the package it reads, which is destroyed with
    // the other members after this body.
    m_previousSession.reset();
}

bool TfmComparison::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_table && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter acts only when a cell is current. The key is consumed so that the table does not
        // also handle it.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_table->currentIndex().isValid()) {
            Guarded([this] { ShowInReport(m_table->currentIndex().row()); });
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TfmComparison::ScheduleCompare()
{
    // start restarts a timer that is already running, so repeated calls push the comparison
    // further back.
    m_compareTimer->start();
}

void TfmComparison::Compare()
{
    // Once the report window is gone there are no current rows to compare.
    if (!m_reportWindow)
        return;
    TReportSession& session = m_reportWindow->Session();
    // Key columns and number columns both come from the current report's dataset description and
    // are used for both periods.
    const QStringList keys = TReportComparison::KeyNames(session.DataSet());
    auto comparison = std::make_unique<TReportComparison>(session.Data(), m_previousSession->Data(), keys,
                                                          TReportComparison::NumberColumns(session.DataSet()));
    // The model owns the new comparison from here and replaces the previous one.
    m_model->SetComparison(std::move(comparison));
    UpdateSummary();
}

void TfmComparison::ApplyFilter()
{
    QStringList values;
    for (QComboBox* box : FilterBoxes)
        values << box->currentData().toString();
    m_model->SetFilter(values);
    UpdateSummary();
}

void TfmComparison::UpdateSummary()
{
    const TReportComparison* comparison = m_model->Comparison();
    // Before the first comparison there is nothing to count.
    if (!comparison)
        return;
    lSummary->setText(Fmt(Translate("Строк: %s (показано %s), только в этом периоде: %s, только в прошлом: %s"),
                          QString::number(comparison->RowCount()), QString::number(m_model->ShownRowCount()),
                          QString::number(comparison->OnlyNowCount()), QString::number(comparison->OnlyThenCount())));
}

void TfmComparison::ShowInReport(int row)
{
    // Maps the table row through the filter; the result is negative when the row has no comparison
    // row.
    const int comparisonRow = m_model->ComparisonRow(row);
    if (comparisonRow < 0 || !m_reportWindow || !m_model->Comparison())
        return;
    const TReportComparison::TRow& r = m_model->Comparison()->Row(comparisonRow);
    // A row that exists only in the earlier period has no current row to show.
    if (r.NowRow < 0)
        throw Exception(Translate("Этой строки нет в отчете текущего периода."));
    TfmReport* window = m_reportWindow;
    TReportSession& session = window->Session();
    TMemDataSet& data = session.Data();
    // The comparison may be out of date: rows removed since the last Compare leave NowRow past the
    // end until the timer runs Compare again.
    if (r.NowRow >= data.RowCount())
        return; // the rows changed; the comparison follows in a moment
    // A pending row edit is ended before any filter moves; if it fails, its exception leaves
    // before anything else changes.
    data.CheckBrowseMode();
    // The report window shows the row's own filter values, so that the row is in its edit table.
    const std::vector<TLookupParam*>& params = session.FilterParams();
    for (size_t i = 0; i < params.size(); ++i) {
        const int field = data.FieldIndex(params[i]->Name());
        // A filter whose parameter is not a dataset field gets an empty key, and the box must
        // still offer that key.
        const QString key = field >= 0 ? data.RowText(r.NowRow, field) : QString();
        if (!session.FilterBox(int(i)).Keys.contains(key))
            throw Exception(
                Fmt(Translate("Фильтр \"%s\" отчета не может показать значение \"%s\"."), params[i]->Title(), key));
        // Keys are chosen one at a time, and the session refreshes once, after all of them.
        session.ChooseFilterKey(params[i]->Name(), key);
    }
    session.Refresh();
    // After the refresh, this finds the record that now sits at the row, then that record's grid
    // row, which differs from it while the grid is sorted.
    for (int record = 0; record < data.RecordCount(); ++record)
        if (data.RowOfRecord(record) == r.NowRow) {
            TDataSetModel* grid = window->GridModel();
            const QModelIndex cell = grid->index(grid->RowOfRecord(record), 0);
            window->Grid()->setCurrentIndex(cell);
            window->Grid()->scrollTo(cell);
            break;
        }
    // Inside an MDI area, the report window's frame becomes the active subwindow; a top-level
    // report window skips this step.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget()); sub && sub->mdiArea())
        sub->mdiArea()->setActiveSubWindow(sub);
    window->window()->raise();
    window->window()->activateWindow();
    window->Grid()->setFocus();
}

bool TfmComparison::ExportCsv()
{
    TFileRequest request;
    request.Title = Translate("Экспорт в CSV");
    // A report without a package, or a package without a file name, lets StartFolder choose the
    // folder.
    const QString packageFile = m_report->Package() ? m_report->Package()->FileName() : QString();
    request.Directory = StartFolder(packageFile.isEmpty() ? QString() : QFileInfo(packageFile).absolutePath());
    request.Filter = QStringLiteral("CSV|*.csv");
    request.DefaultSuffix = QStringLiteral("csv");
    QString title = Fmt(Translate("%s - сравнение"), m_report->Title().trimmed());
    // Characters that are not allowed in file names, and control characters, become underscores; a
    // report titled Q1/Q2 gives a name starting with Q1_Q2.
    for (QChar& c : title)
        if (QStringLiteral("\\/:*?\"<>|").contains(c) || c < QLatin1Char(' '))
            c = QLatin1Char('_');
    request.FileName = title + QStringLiteral(".csv");
    QString name = UiServices().GetSaveFileName(request);
    if (name.isEmpty())
        return false;
    // A name typed without an extension gets .csv; a name with any other extension keeps it.
    if (FileExtNoDot(name).isEmpty())
        name += QStringLiteral(".csv");
    // An existing file is replaced only after the user agrees; saying no returns false, as a
    // cancel does.
    if (QFileInfo::exists(name) && !AskYesNo(Fmt(Translate("Файл: \"%s\" существует. Заменить?"), name)))
        return false;
    // Errors from writing leave through this method to the Guarded call in the action's slot.
    WriteCsvFile(name, m_model->CsvRows());
    return true;
}
