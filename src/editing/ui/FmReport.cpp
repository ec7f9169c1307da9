/*
 * Shows a report for editing: a tabbed top part (filter panels, report information, extra-info
 * edits, description), a column of command buttons, and a grid that shows the session's dataset
 * through a TDataSetModel. The TReportSession holds the data and its rules; this window is given
 * to it as its view in the constructor and is removed from it in the destructor. SessionRebuilding
 * detaches the grid and removes the filter panels; SessionBuilt creates and fills them again.
 * Commands run inside Guarded so that errors do not leave the slots, and a 200 ms repeating timer
 * keeps the enabled state of the actions up to date. Unbind, called on close and on destruction,
 * stops the timer and releases the dataset and the filter widgets, only once.
 */
#include "editing/ui/FmReport.h"
#include "base/ui/FmHelp.h"

#include "base/Dialogs.h"
#include "base/Exception.h"
#include "base/Format.h"
#include "base/Language.h"
#include "base/ui/ImageList.h"
#include "base/ui/TranslateWindow.h"
#include "editing/MemDataSet.h"
#include "editing/ReportDataSet.h"
#include "editing/ReportSession.h"
#include "editing/ui/DBGrid.h"
#include "editing/ui/DataSetModel.h"
#include "editing/ui/GridHeader.h"
#include "editing/ui/LookupComboBox.h"
#include "editing/ui/PickListDelegate.h"
#include "model/AddInfo.h"
#include "model/FieldOfCDS.h"
#include "model/LookupGrid.h"
#include "model/LookupParam.h"
#include "model/Report.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int PanelHeight = 50;
// Filter boxes grow to show their entries up to this width; the open list shows longer ones whole.
constexpr int MaxFilterBoxWidth = 360;
} // namespace

TfmReport::TfmReport(TReport* report, QWidget* parent)
    : QWidget(parent), m_report(report), m_session(std::make_unique<TReportSession>(report))
{
    // From here on the session can call back into this window; the destructor removes the view
    // after Unbind.
    m_session->SetView(this);
    setObjectName(QStringLiteral("fmReport"));
    SetHelpPage(this, QStringLiteral("report.html"));
    // Closing does not delete the window; closeEvent only unbinds it, and deletion is left to
    // whoever owns it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    CreateActions();
    CreateLayout();
    TranslateWindow(this);
    // Runs after translation, so the command column fits the translated captions.
    FitCommandColumn();
    m_actionTimer = new QTimer(this);
    connect(m_actionTimer, &QTimer::timeout, this, &TfmReport::UpdateActions);
    // The actions are refreshed every 200 ms, in addition to the direct UpdateActions calls after
    // commands.
    m_actionTimer->start(200);
}

TfmReport::~TfmReport()
{
    // Returns at once if closeEvent already unbound the window.
    Unbind();
    m_session->SetView(nullptr);
}

bool TfmReport::Busy() const
{
    return m_session->Busy();
}

void TfmReport::CreateActions()
{
    // Each action is added to the window so its shortcut works there; an image index below 0
    // leaves it without an icon.
    auto action = [this](const char* name, const QString& caption, int image) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        if (image >= 0)
            a->setIcon(MainImage(image));
        addAction(a);
        return a;
    };
    actRefresh = action("actRefresh", SourceText("Обновить"), 19);
    actResetParams = action("actResetParams", SourceText("Сбросить параметры"), 22);
    actAddRow = action("actAddRow", SourceText("Добавить"), 17);
    actDelRow = action("actDelRow", SourceText("Удалить"), 18);
    actPost = action("actPost", SourceText("Cохранить"), 20);
    actClear = action("actClear", SourceText("Очистить"), -1);
    actValidation = action("actValidation", SourceText("Валидация"), 2);
    actAddFromVenlor = action("actAddFromVenlor", SourceText("Импорт данных из БД \"Venlor\""), -1);
    actVenlorList = action("actVenlorList", SourceText("Подробнее (список)"), 0);
    actClose = action("actClose", SourceText("Закрыть"), -1);
    actRefresh->setShortcut(QKeySequence(Qt::Key_F5));
    actPost->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    // F5 and Ctrl+Return act only while the focus is in this window or its children, so several
    // open report windows do not share them.
    for (QAction* a : {actRefresh, actPost})
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);

    connect(actRefresh, &QAction::triggered, this, [this] {
        Guarded([this] { m_session->Refresh(); });
        // UpdateActions is outside Guarded, so it also runs after a failed refresh.
        UpdateActions();
    });
    connect(actResetParams, &QAction::triggered, this, [this] { Guarded([this] { m_session->ResetParams(); }); });
    connect(actAddRow, &QAction::triggered, this, [this] { Guarded([this] { AddRow(); }); });
    connect(actDelRow, &QAction::triggered, this, [this] { Guarded([this] { DeleteRows(); }); });
    connect(actPost, &QAction::triggered, this, [this] { Guarded([this] { PostRow(); }); });
    connect(actClear, &QAction::triggered, this, [this] {
        Guarded([this] { m_session->ClearRows(); });
        UpdateActions();
    });
    connect(actValidation, &QAction::triggered, this, [this] { Guarded([this] { Validate(); }); });
    connect(actClose, &QAction::triggered, this, [this] {
        // Inside a frame, such as an MDI subwindow, the frame is closed, not just this widget.
        if (QWidget* frame = parentWidget())
            frame->close();
        else
            close();
    });

    m_menu = new QMenu(SourceText("Отчет"), this);
    m_menu->setObjectName(QStringLiteral("mReport"));
    m_menu->addActions({actClear, actAddFromVenlor, actValidation});
    m_menu->addSeparator();
    m_menu->addAction(actClose);

    // Export of what the grid shows, for spreadsheets; it stands above the separator before "Закрыть".
    actExportCsv = action("actExportCsv", SourceText("Экспорт в CSV"), -1);
    connect(actExportCsv, &QAction::triggered, this, [this] { Guarded([this] { ExportCsv(); }); });
    const QList<QAction*> items = m_menu->actions();
    // The menu holds Clear, import, Validation, a separator and Close, so items.size() - 2 is the
    // separator and the export goes just before it; with fewer than two items it goes at the end.
    m_menu->insertAction(items.size() >= 2 ? items.at(items.size() - 2) : nullptr, actExportCsv);
}

void TfmReport::CreateLayout()
{
    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("pcInfo"));

    m_groups = new QScrollArea;
    m_groups->setObjectName(QStringLiteral("pGroups"));
    m_groups->setFrameShape(QFrame::NoFrame);
    m_groupsContent = new QWidget;
    m_groups->setWidget(m_groupsContent);
    // The content's size is set by LayoutFilterPanels, not by the scroll area, so panels outside
    // the visible part bring scroll bars.
    m_groups->setWidgetResizable(false);
    // Each resize of the viewport lays the panels out again in columns.
    m_groups->viewport()->installEventFilter(this);
    m_tabs->addTab(m_groups, SourceText("Параметры"));

    // Five rows by two columns; RefreshReportState later rewrites the value in row 4.
    m_info = new QTableWidget(5, 2);
    m_info->setObjectName(QStringLiteral("sgInf"));
    m_info->horizontalHeader()->hide();
    m_info->verticalHeader()->hide();
    m_info->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_info->setColumnWidth(0, 120);
    m_info->horizontalHeader()->setStretchLastSection(true);
    m_info->verticalHeader()->setDefaultSectionSize(18);
    m_tabs->addTab(m_info, SourceText("Информация"));

    m_addInfoBox = new QScrollArea;
    m_addInfoBox->setObjectName(QStringLiteral("sbAddInfo"));
    m_addInfoContent = new QWidget;
    m_addInfoContent->setMinimumSize(440, 10);
    m_addInfoBox->setWidget(m_addInfoContent);
    m_tabs->addTab(m_addInfoBox, SourceText("Доп. инфо."));

    m_comment = new QTextEdit;
    m_comment->setObjectName(QStringLiteral("reComment"));
    m_comment->setReadOnly(true);
    m_tabs->addTab(m_comment, SourceText("Описание"));

    auto button = [](QAction* action) {
        auto* b = new QToolButton;
        b->setDefaultAction(action);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        return b;
    };
    auto* commands = new QWidget;
    m_commands = commands;
    commands->setObjectName(QStringLiteral("pCommands"));
    commands->setFixedWidth(102);
    auto* column = new QVBoxLayout(commands);
    column->setContentsMargins(2, 2, 2, 2);
    m_refreshButton = button(actRefresh);
    m_refreshButton->setObjectName(QStringLiteral("btnRefresh"));
    m_refreshLock = new QCheckBox(SourceText("автообн."));
    m_refreshLock->setObjectName(QStringLiteral("cbRefreshLock"));
    column->addWidget(m_refreshButton);
    column->addWidget(m_refreshLock);
    column->addStretch();
    column->addWidget(button(actDelRow));
    column->addWidget(button(actAddRow));
    column->addWidget(button(actPost));
    // UpdateActions runs before and after the session call, so the refresh button follows the
    // check box even when SetRefreshLock throws.
    connect(m_refreshLock, &QCheckBox::clicked, this, [this](bool checked) {
        UpdateActions();
        Guarded([this, checked] { m_session->SetRefreshLock(checked); });
        UpdateActions();
    });

    auto* top = new QWidget;
    top->setObjectName(QStringLiteral("pTop"));
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->addWidget(m_tabs, 1);
    topLayout->addWidget(commands);

    m_grid = new TDBGrid;
    m_grid->setObjectName(QStringLiteral("grData"));
    m_model = new TDataSetModel(this);
    // The marker reads m_session when it is called, so it follows the dataset the session holds at
    // that moment.
    m_model->SetMarker([this](const TMemDataSet& dataSet, int field, const QVariant& value) {
        return m_session->DataSet().IsOutOfGuide(dataSet, field, value);
    });
    m_grid->setModel(m_model);
    m_grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto separator = [this] {
        auto* s = new QAction(this);
        s->setSeparator(true);
        return s;
    };
    m_grid->addActions({actDelRow, separator(), actAddRow, actPost, separator(), actVenlorList});
    // Grid requests go through the actions, so a disabled action also blocks the request, because
    // trigger does nothing on it.
    connect(m_grid, &TDBGrid::AddRowRequested, actAddRow, &QAction::trigger);
    connect(m_grid, &TDBGrid::DeleteRowsRequested, actDelRow, &QAction::trigger);
    connect(m_grid, &TDBGrid::PasteRequested, this, [this] { PasteFromClipboard(); });
    connect(m_grid, &TDBGrid::UndoRequested, this, [this] { Guarded([this] { UndoChange(); }); });
    // A change of row moves the dataset cursor and may post an edit; see CurrentRowChanged.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                CurrentRowChanged(current.row(), previous.row());
            });
    connect(m_model, &TDataSetModel::DataSetStateChanged, this, &TfmReport::UpdateActions);
    // The filter catches Escape on the grid to cancel a row edit.
    m_grid->installEventFilter(this);

    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    splitter->setHandleWidth(5);
    splitter->addWidget(top);
    splitter->addWidget(m_grid);
    splitter->setStretchFactor(1, 1);
    // Starts with 148 pixels for the top part and 400 for the grid; the grid takes any extra
    // height.
    splitter->setSizes({148, 400});
    // Moving the splitter changes the height available to the panels, so they are laid out again.
    connect(splitter, &QSplitter::splitterMoved, this, [this] { LayoutFilterPanels(); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);
    resize(820, 560);
}

void TfmReport::Build()
{
    m_session->Build();
    setWindowTitle(m_report->GetCaption());
    UpdateActions();
}

void TfmReport::SessionRebuilding()
{
    // The grid lets go of the dataset before the session replaces it.
    m_model->SetDataSet(nullptr, {});
    ClearFilterPanels();
}

void TfmReport::SessionBuilt()
{
    m_refreshLock->setChecked(m_session->RefreshLock());
    CreateFilterPanels();
    // Panels are laid out right after they are created so they do not pile up at the origin.
    LayoutFilterPanels();
    FillInformation();
    m_comment->setPlainText(m_report->Comment());
    // The parameters tab is shown first.
    m_tabs->setCurrentIndex(0);
    BuildAddInfo();
}

void TfmReport::Unbind()
{
    // The grid points at the session's dataset and the boxes at its filter values: both let go once the window
    // is closed.
    if (m_unbound)
        return;
    // Set first, so a second call, such as from the destructor after closeEvent, returns at once.
    m_unbound = true;
    m_actionTimer->stop();
    ClearFilterPanels();
    m_model->SetDataSet(nullptr, {});
}

void TfmReport::ClearFilterPanels()
{
    // Deleting a panel deletes its label and box too; m_boxes only held pointers to those boxes.
    for (QWidget* panel : m_panels)
        delete panel;
    m_panels.clear();
    m_boxes.clear();
    ClearPickLists();
}

void TfmReport::ClearPickLists()
{
    // The view must forget a column's delegate before it goes, or it keeps a dangling entry for the column.
    for (const auto& [column, delegate] : m_delegates) {
        m_grid->setItemDelegateForColumn(column, nullptr);
        delete delegate;
    }
    m_delegates.clear();
}

void TfmReport::CreateFilterPanels()
{
    const std::vector<TLookupParam*>& params = m_session->FilterParams();
    for (size_t i = 0; i < params.size(); ++i) {
        TLookupParam* param = params[i];
        const int index = int(i);
        auto* panel = new QWidget(m_groupsContent);
        panel->setObjectName(QStringLiteral("p_") + param->Name());
        auto* label = new QLabel(param->Title(), panel);
        label->move(4, 4);
        label->adjustSize();
        auto* box = new TLookupComboBox(panel);
        box->setObjectName(param->Name());
        box->Show(&m_session->FilterBox(index));
        // The panel is as wide as the description asks, and wider where its title or entries would be clipped;
        // an entry too long even for the widest box is shown whole in the open list.
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        // With AdjustToContents, the size hint is as wide as the longest entry. The policy is then
        // switched back so the box keeps the width set below, and the open list gets that width as
        // its minimum.
        const int entries = box->sizeHint().width();
        box->setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow);
        box->view()->setMinimumWidth(entries);
        // For example, ComponentWidth 150 and entries 500 pixels wide give max(142, min(500, 360))
        // = 360; with a 90-pixel label the panel becomes max(360, 90) + 8 = 368 wide.
        const int boxWidth = qMax(param->ComponentWidth() - 8, qMin(entries, MaxFilterBoxWidth));
        const int width = qMax(boxWidth, label->width()) + 8;
        panel->resize(width, PanelHeight);
        box->setGeometry(4, 23, boxWidth > 0 ? boxWidth : 0, box->sizeHint().height());
        // The captured index must still match the box's place in the session's filter list until
        // the panels are rebuilt.
        connect(box, &TLookupComboBox::EntryChosen, this, [this, index](int entry) {
            Guarded([this, index, entry] { m_session->ChooseFilterEntry(index, entry); });
        });
        panel->show();
        m_panels.push_back(panel);
        m_boxes.push_back(box);
    }
    // A last panel holds the reset button and flows after the filters in the same columns.
    auto* keys = new QWidget(m_groupsContent);
    keys->setObjectName(QStringLiteral("p_keys"));
    auto* reset = new QPushButton(actResetParams->text(), keys);
    reset->setObjectName(QStringLiteral("btnResetParams"));
    reset->setIcon(actResetParams->icon());
    const int resetWidth = qMax(140, reset->sizeHint().width());
    reset->setGeometry(4, 23, resetWidth, qMax(23, reset->sizeHint().height()));
    // At least PanelHeight tall, and taller when the button needs more room.
    keys->resize(resetWidth + 10, qMax(PanelHeight, reset->geometry().bottom() + 2));
    connect(reset, &QPushButton::clicked, actResetParams, &QAction::trigger);
    keys->show();
    m_panels.push_back(keys);
}

void TfmReport::LayoutFilterPanels()
{
    // Panels run down a column and start a new column to the right when the box is full.
    const int height = qMax(PanelHeight, m_groups->viewport()->height());
    int left = 0, top = 0, columnWidth = 0, right = 0, bottom = 0;
    for (QWidget* panel : m_panels) {
        // A new column starts only when the current one already holds a panel, so a panel taller
        // than the viewport stands alone. With a height of 120 and panels 50 high, the first two
        // go to tops 0 and 50, and the third, which would end at 150, starts a new column.
        if (top > 0 && top + panel->height() > height) {
            left += columnWidth;
            top = 0;
            columnWidth = 0;
        }
        panel->move(left, top);
        top += panel->height();
        columnWidth = qMax(columnWidth, panel->width());
        right = qMax(right, left + panel->width());
        bottom = qMax(bottom, top);
    }
    // The content takes the panels' full extent so the scroll area can scroll to all of them.
    m_groupsContent->resize(right, bottom);
    // 72 pixels while the horizontal scroll bar shows, 50 otherwise.
    m_groups->setMinimumHeight(m_groups->horizontalScrollBar()->isVisible() ? 72 : 50);
}

void TfmReport::FillInformation()
{
    // The rows are computed for today's date.
    const auto rows = TReportSession::InformationRows(m_report, QDate::currentDate());
    for (int row = 0; row < int(rows.size()); ++row) {
        m_info->setItem(row, 0, new QTableWidgetItem(rows[size_t(row)].first));
        m_info->setItem(row, 1, new QTableWidgetItem(rows[size_t(row)].second));
    }
}

void TfmReport::RefreshReportState()
{
    // Does nothing when the table has no item in row 4, column 1.
    if (QTableWidgetItem* item = m_info->item(4, 1))
        item->setText(TReportSession::ReportStateText(m_report));
}

void TfmReport::BuildAddInfo()
{
    int top = 3;
    const std::vector<TAddInfoInput>& inputs = m_session->AddInfoInputs();
    // Required items carry a mark; the edits start right of the longest caption.
    auto captionOf = [](const TAddInfoInput& input) {
        return input.HasEdit && input.Item->Required ? input.Item->Title + QStringLiteral(" *") : input.Item->Title;
    };
    int editLeft = 120;
    // editLeft is max(120, caption width + 22); a caption 150 pixels wide gives 172.
    for (const TAddInfoInput& input : inputs)
        if (input.HasEdit)
            editLeft = qMax(editLeft, 10 + m_addInfoContent->fontMetrics().horizontalAdvance(captionOf(input)) + 12);
    int right = 440;
    for (size_t i = 0; i < inputs.size(); ++i) {
        const TAddInfoInput& input = inputs[i];
        const QString labelName = QStringLiteral("L_%1").arg(input.Position);
        // Labels and edits are looked up by name and reused across calls; an existing edit is not
        // refilled from input.Text, so it keeps what was typed.
        if (!m_addInfoContent->findChild<QLabel*>(labelName)) {
            auto* caption = new QLabel(captionOf(input), m_addInfoContent);
            caption->setObjectName(labelName);
            caption->move(10, top + 4);
            caption->adjustSize();
            if (input.HasEdit && input.Item->Required)
                caption->setToolTip(Translate("Обязательное поле: без него пакет не сохранится."));
            caption->show();
        }
        if (input.HasEdit) {
            auto* edit = m_addInfoContent->findChild<QLineEdit*>(input.ControlName);
            if (!edit) {
                edit = new QLineEdit(input.Text, m_addInfoContent);
                edit->setObjectName(input.ControlName);
                edit->setGeometry(editLeft, top, 300, edit->sizeHint().height());
                if (input.Item->Required)
                    edit->setPlaceholderText(Translate("обязательное поле"));
                edit->show();
            }
            right = qMax(right, edit->geometry().right() + 20);
            // The edit survives rebuilds; its input's place in the list may not.
            edit->disconnect(this);
            const int index = int(i);
            connect(edit, &QLineEdit::textChanged, this, [this, index](const QString& text) {
                Guarded([this, index, &text] { m_session->SetAddInfoText(index, text); });
            });
        }
        // Rows are 27 pixels apart.
        top += 27;
    }
    // The content is at least 440 pixels wide, or as wide as the rightmost edit plus 20.
    m_addInfoContent->setMinimumSize(right, 10);
    m_addInfoContent->resize(right, top + 3);
}

void TfmReport::SetGridColumns(TMemDataSet& dataSet, bool summary)
{
    // Delegates of the old columns go before the columns change.
    ClearPickLists();
    std::vector<TFieldOfCDS*> fields;
    TReportDataSet& rows = m_session->DataSet();
    // The DBCode column comes first, and only outside the summary.
    if (!summary && rows.DBCode())
        fields.push_back(rows.DBCode());
    for (TFieldOfCDS* field : rows.Fields())
        fields.push_back(field);
    std::vector<TDataSetModel::TColumn> columns;
    for (TFieldOfCDS* field : fields) {
        const int index = dataSet.FieldIndex(field->Name());
        // A field that the shown dataset lacks gets no column; the second loop skips the same
        // fields, so c keeps in step with the model's column numbers.
        if (index < 0)
            continue;
        const bool pickList = field->Kind() == fkFieldGroupParam && field->CtrlType() == ctCombobox;
        columns.push_back({index, field->HasTitle() ? field->Title() : field->Name(), field->ReadOnly(), pickList});
    }
    // The summary is read-only in the model and in the grid alike.
    m_model->SetReadOnly(summary);
    m_model->SetDataSet(&dataSet, columns);
    m_grid->SetReadOnly(summary);
    m_grid->Footer()->ClearColumns();
    int c = 0;
    for (TFieldOfCDS* field : fields) {
        if (dataSet.FieldIndex(field->Name()) < 0)
            continue;
        // Wide enough for the column's own title, whatever the description asks.
        m_grid->setColumnWidth(
            c, qMax(field->ComponentWidth() > 0 ? field->ComponentWidth() : 100, m_grid->Header()->TitleWidth(c)));
        m_grid->Footer()->SetColumn(c, field->Footer());
        // ClearPickLists deletes these delegates on the next call.
        if (const TPickList* pickList = m_session->PickList(field)) {
            auto* delegate = new TPickListDelegate(pickList, m_grid);
            m_grid->setItemDelegateForColumn(c, delegate);
            m_delegates.emplace_back(c, delegate);
        }
        ++c;
    }
    // The footer is recalculated once, after every column is set.
    m_grid->Footer()->Recalculate();
}

void TfmReport::ShowDataSet(TMemDataSet& dataSet, bool summary)
{
    SetGridColumns(dataSet, summary);
    // The summary gets the window background as its visual read-only mark.
    m_grid->setStyleSheet(summary ? QStringLiteral("QTableView { background-color: palette(window); }") : QString());
    actAddRow->setEnabled(!summary);
    actDelRow->setEnabled(!summary);
    UpdateActions();
}

void TfmReport::UpdateActions()
{
    TReportDataSet& rows = m_session->DataSet();
    const TDataSetState state = rows.Data().State();
    // While a row is in edit or insert, the filter panels are disabled and adding or deleting rows
    // is blocked; only posting is allowed.
    const bool editing = state == dsEdit || state == dsInsert;
    const bool readOnly = rows.SummaryShown();
    m_groups->setEnabled(!editing);
    // Deleting also needs at least one row in the shown dataset.
    actDelRow->setEnabled(!editing && !readOnly && !rows.ShownDataSet().IsEmpty());
    actAddRow->setEnabled(!editing && !readOnly);
    // While the check box is checked, the manual refresh is disabled.
    m_refreshButton->setEnabled(!m_refreshLock->isChecked());
    actRefresh->setEnabled(!m_refreshLock->isChecked());
    actPost->setEnabled(editing);
    actClear->setEnabled(true);
    actVenlorList->setEnabled(false); // the person list arrives with the database link
    actAddFromVenlor->setEnabled(false); // so does the import
    actValidation->setEnabled(m_report && m_report->HasValidation());
}

namespace {
// One command shared by all report windows, kept in a function-local static; it stays empty until
// SetValidationCommand is called.
std::function<void(TfmReport&)>& ValidationCommand()
{
    static std::function<void(TfmReport&)> command;
    return command;
}
} // namespace

void TfmReport::SetValidationCommand(std::function<void(TfmReport&)> command)
{
    ValidationCommand() = std::move(command);
}

void TfmReport::Validate()
{
    // Without a command, or without validation in the report, nothing happens.
    if (!ValidationCommand() || !m_report || !m_report->HasValidation())
        return;
    TMemDataSet& data = m_session->Data();
    TMemDataSet& pivot = m_session->DataSet().PivotData();
    // The grid does not follow the rows the rules walk through.
    data.DisableControls();
    // Controls are disabled on data and then on pivot, and done enables them again in reverse
    // order.
    pivot.DisableControls();
    // done runs on success and on failure; its refresh goes through Guarded, so a failed refresh
    // does not replace the validation's exception.
    auto done = [&] {
        pivot.EnableControls();
        data.EnableControls();
        RefreshReportState();
        Guarded([this] { m_session->Refresh(); });
        UpdateActions();
    };
    try {
        ValidationCommand()(*this);
    } catch (...) {
        done();
        throw;
    }
    done();
}

void TfmReport::FilterBoxChanged(int index)
{
    // Indexes outside the current boxes are ignored.
    if (index >= 0 && index < int(m_boxes.size()))
        m_boxes[size_t(index)]->Sync();
}

void TfmReport::AddRow()
{
    m_session->AddRow();
    // The added record is the dataset's current one; when it has no grid row, the cursor stays
    // where it is.
    const int row = m_model->RowOfRecord(m_session->Data().Current());
    if (row >= 0) {
        m_grid->setCurrentIndex(m_model->index(row, 0));
        m_grid->scrollTo(m_model->index(row, 0));
    }
    m_grid->setFocus();
}

void TfmReport::DeleteRows()
{
    std::vector<int> records;
    // Selected grid rows are mapped to records, which differ from the rows while the view is
    // sorted.
    for (int row : m_grid->SelectedRows())
        records.push_back(m_model->RecordOfRow(row));
    m_session->DeleteRecords(std::move(records));
}

void TfmReport::PostRow()
{
    if (m_grid->IsEditing())
        m_grid->setCurrentIndex(m_grid->currentIndex()); // commits the open editor
    m_session->PostRow();
}

void TfmReport::CurrentRowChanged(int row, int previousRow)
{
    TMemDataSet& data = m_session->DataSet().ShownDataSet();
    // Nothing happens without an active dataset or without a current grid row.
    if (!data.Active() || row < 0)
        return;
    const int record = m_model->RecordOfRow(row);
    if (data.State() == dsEdit || data.State() == dsInsert) {
        // Moving within the record being edited changes nothing.
        if (data.Current() == record)
            return;
        // Leaving an edited row posts it; a refused post keeps the user on that row.
        const int editRecord = data.Current();
        // Guarded returns false when the post failed.
        if (!Guarded([&] { data.CheckBrowseMode(); })) {
            const int back = m_model->RowOfRecord(editRecord);
            // The move back is deferred until the current row change has finished. It goes to the
            // edited record's row, or to previousRow when that record has no row.
            QTimer::singleShot(0, this, [this, back, previousRow] {
                const int column = qMax(0, m_grid->currentIndex().column());
                m_grid->setCurrentIndex(m_model->index(back >= 0 ? back : previousRow, column));
            });
            return;
        }
    }
    // The current index is read again because a post may have moved rows in the model.
    const int moved = m_model->RecordOfRow(m_grid->currentIndex().row());
    if (moved >= 0 && moved < data.RecordCount() && data.Current() != moved)
        Guarded([&] { data.MoveTo(moved); });
}

void TfmReport::PasteFromClipboard()
{
    const QString text = QApplication::clipboard()->text();
    // Nothing is pasted into the summary.
    if (text.isEmpty() || m_session->DataSet().SummaryShown())
        return;
    // The block fills the grid from the current cell right and down, in the order the grid shows.
    const QModelIndex current = m_grid->currentIndex();
    const QHeaderView* header = m_grid->horizontalHeader();
    std::vector<int> fields;
    // Takes the fields from the current visual column to the last one, in visual order; with the
    // cursor on visual column 2 of 5, the fields of visual columns 2, 3 and 4 are used.
    for (int visual = current.isValid() ? header->visualIndex(current.column()) : 0; visual < m_model->columnCount();
         ++visual)
        fields.push_back(m_model->Column(header->logicalIndex(visual)).Field);
    std::vector<int> records;
    // Without a current cell the loop starts at rowCount, so records is empty.
    for (int row = current.isValid() ? current.row() : m_model->rowCount(); row < m_model->rowCount(); ++row)
        records.push_back(m_model->RecordOfRow(row));
    // Without a current cell, the cursor column is the first visual column.
    const int column =
        current.isValid() ? current.column() : (m_model->columnCount() > 0 ? header->logicalIndex(0) : 0);
    // The cursor goes to the row left in edit, or to the last row pasted.
    auto showResult = [this, column] {
        const int row = m_model->RowOfRecord(m_session->Data().Current());
        if (row >= 0 && row < m_model->rowCount()) {
            m_grid->setCurrentIndex(m_model->index(row, column));
            m_grid->scrollTo(m_model->index(row, column));
        }
        UpdateActions();
    };
    m_grid->setFocus();
    Guarded([&] {
        // showResult runs on success and on failure; a failure is rethrown to Guarded after the
        // cursor has been placed.
        try {
            m_session->PasteRows(records, fields, text);
        } catch (...) {
            showResult();
            throw;
        }
        showResult();
    });
}

void TfmReport::UndoChange()
{
    // UndoChange returns the field it restored; the cursor moves to that cell only if its column
    // and row are shown.
    const int field = m_session->UndoChange();
    const int column = m_model->ColumnOfField(field);
    const int row = m_model->RowOfRecord(m_session->Data().Current());
    if (column >= 0 && row >= 0)
        m_grid->setCurrentIndex(m_model->index(row, column));
}

void TfmReport::ExportCsv()
{
    // What the grid shows: its columns and rows in their current order.
    const QHeaderView* header = m_grid->horizontalHeader();
    std::vector<int> fields;
    for (int visual = 0; visual < m_model->columnCount(); ++visual) {
        const int logical = header->logicalIndex(visual);
        // Hidden columns are left out.
        if (!m_grid->isColumnHidden(logical))
            fields.push_back(m_model->Column(logical).Field);
    }
    std::vector<int> records;
    // Records follow the view order, so a sorted grid is exported sorted.
    for (int row = 0; row < m_model->rowCount(); ++row)
        records.push_back(m_model->RecordOfRow(row));
    m_session->ExportCsv(fields, records);
}

void TfmReport::FitCommandColumn()
{
    // The buttons show their translated captions whole.
    int width = 102;
    // At least 102 pixels, otherwise the widest button's size hint plus 4.
    for (QToolButton* button : m_commands->findChildren<QToolButton*>())
        width = qMax(width, button->sizeHint().width() + 4);
    m_commands->setFixedWidth(width);
}

bool TfmReport::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_groups->viewport() && event->type() == QEvent::Resize)
        LayoutFilterPanels();
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        TMemDataSet& data = m_session->DataSet().ShownDataSet();
        // Escape cancels the row edit only when no cell editor is open; with an editor open the
        // grid gets the key and closes the editor.
        if (key->key() == Qt::Key_Escape && !m_grid->IsEditing() &&
            (data.State() == dsEdit || data.State() == dsInsert)) {
            Guarded([&] { data.Cancel(); });
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TfmReport::CloseWithoutQuestions()
{
    // closeEvent skips the confirmation for this close.
    m_forceClose = true;
    if (QWidget* frame = parentWidget())
        frame->close();
    else
        close();
}

void TfmReport::closeEvent(QCloseEvent* event)
{
    // When the user does not confirm, the window stays open.
    if (!m_forceClose && !m_session->ConfirmClose()) {
        event->ignore();
        return;
    }
    // Close gets false for a forced close, when the user was not asked.
    m_session->Close(!m_forceClose);
    Unbind();
    event->accept();
}
