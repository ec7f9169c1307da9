/*
 * Runs the one free-standing validation window. Execute creates or reuses the instance held in a
 * QPointer, binds it to a TfmReport window, runs the TValidationMaster over the report, and then
 * asks the note history for earlier-period offers. The tree view shows the master's own model, so
 * notes, offers and sorting all go through TValidationTree. UpdateActions works out again which
 * commands apply after each change of model, selection or current row. Closing stores the notes
 * through StoreAndDetach unless the report itself is gone; in that case the tree is cleared and
 * nothing is stored.
 */
#include "validation/ui/FmValidationMaster.h"

#include "base/Dialogs.h"
#include "base/Exception.h"
#include "base/Format.h"
#include "base/Helpers.h"
#include "base/ui/FmHelp.h"
#include "base/Language.h"
#include "base/ui/ImageList.h"
#include "base/ui/TranslateWindow.h"
#include "editing/ui/FmReport.h"
#include "base/TabularText.h"
#include "model/Report.h"
#include "base/Log.h"
#include "model/TallixFile.h"
#include "validation/NoteHistory.h"
#include "validation/ValidationMaster.h"
#include "validation/ui/FmSolutionEditor.h"
#include "validation/ui/SuggestionDelegate.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QTextBrowser>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// QPointer clears this when the window is deleted. WA_DeleteOnClose deletes it on each close, so
// the next Execute builds a new window.
QPointer<TfmValidationMaster> Window;
} // namespace

TfmValidationMaster* TfmValidationMaster::Instance()
{
    // Null between a close and the next Execute.
    return Window.data();
}

TfmValidationMaster* TfmValidationMaster::Execute(TReport* report, QWidget* reportWindow)
{
    // The cast gives null for any widget that is not a TfmReport. That case and a null report are
    // both refused before anything is shown.
    auto* shown = qobject_cast<TfmReport*>(reportWindow);
    if (!shown || !report)
        throw Exception(Translate("[TfmValidationMaster.Execute] Ожидался TfmReport"));
    if (!Window)
        Window = new TfmValidationMaster;
    TfmValidationMaster* window = Window.data();
    // A reused window may have been told earlier that its report was freed. Clearing the flag lets
    // closeEvent store this report's notes again.
    window->m_reportGone = false;
    window->m_reportWindow = shown;
    window->showNormal();
    window->raise();
    window->activateWindow();
    // Lets the raised window paint before the rule run holds the event loop under the wait cursor.
    QCoreApplication::processEvents();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // On an error from the rules, the cursor is restored and the tree expanded with what it holds,
    // and the error goes on to the caller. No offers are asked for and the actions are not updated
    // in that case.
    try {
        window->m_master->Execute(report, shown->Session());
    } catch (...) {
        QApplication::restoreOverrideCursor();
        window->vstValid->expandAll();
        throw;
    }
    // Offers are asked for only after a run that succeeded, once the tree holds the failures they
    // are matched against.
    window->OfferSuggestions();
    QApplication::restoreOverrideCursor();
    window->vstValid->expandAll();
    window->UpdateActions();
    return window;
}

// Private, so windows come only from Execute. All members, the master included, exist before the
// body sets the master's tree as the view's model.
TfmValidationMaster::TfmValidationMaster()
    : QWidget(nullptr, Qt::Window), vstValid(new QTreeView), lValidationResult(new QLabel(QStringLiteral(" "))),
      actCheckValidation(new QAction(MainImage(2), QString(), this)),
      actEditComment(new QAction(MainImage(0), SourceText("Редактировать комментарий"), this)),
      actOk(new QAction(MainImage(23), SourceText("Закрыть"), this)), actHelp(new QAction(this)),
      actExportCsv(new QAction(SourceText("Экспорт в CSV"), this)),
      actAcceptSuggestion(new QAction(SourceText("Принять"), this)),
      actAcceptAllSuggestions(new QAction(SourceText("Принять все предложения"), this)),
      m_master(std::make_unique<TValidationMaster>())
{
    setObjectName(QStringLiteral("fmValidationMaster"));
    // Deleting on close is what clears Window and makes Instance return null.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(SourceText("Мастер валидации отчета"));
    actCheckValidation->setObjectName(QStringLiteral("actCheckValidation"));
    actCheckValidation->setToolTip(SourceText("Проверить пояснительные записки"));
    actEditComment->setObjectName(QStringLiteral("actEditComment"));
    actOk->setObjectName(QStringLiteral("actOk"));
    actExportCsv->setObjectName(QStringLiteral("actExportCsv"));
    actAcceptSuggestion->setObjectName(QStringLiteral("actAcceptSuggestion"));
    actAcceptSuggestion->setToolTip(SourceText("Взять пояснение прошлого периода для выбранных проверок (Enter)"));
    actAcceptAllSuggestions->setObjectName(QStringLiteral("actAcceptAllSuggestions"));
    SetHelpPage(this, QStringLiteral("validation.html"));
    actHelp->setObjectName(QStringLiteral("actHelp"));
    actHelp->setShortcut(QKeySequence(Qt::Key_F1));
    actHelp->setShortcutContext(Qt::WindowShortcut);
    addAction(actHelp);
    lValidationResult->setObjectName(QStringLiteral("lValidationResult"));
    QFont bold = lValidationResult->font();
    bold.setBold(true);
    lValidationResult->setFont(bold);
    // The label's text is set later through Translate in ShowResult, so it is kept out of the
    // TranslateWindow pass below.
    ExcludeFromTranslation(lValidationResult);

    vstValid->setObjectName(QStringLiteral("vstValid"));
    // The model belongs to the master, not to the view, which is why the destructor detaches it.
    vstValid->setModel(&m_master->Tree());
    vstValid->setUniformRowHeights(true);
    vstValid->setAllColumnsShowFocus(true);
    vstValid->setSelectionBehavior(QAbstractItemView::SelectRows);
    vstValid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Notes are edited in place only from a click on an already selected cell or the edit key. A
    // double click opens the note dialog instead.
    vstValid->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    vstValid->setContextMenuPolicy(Qt::CustomContextMenu);
    QHeaderView* header = vstValid->header();
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    // Section -1 shows no column as sorted until the first header click.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    header->setStretchLastSection(false);
    // Starting widths of the four columns in pixels; the last section is not stretched.
    const int widths[] = {330, 200, 200, 300};
    for (int column = 0; column < 4; ++column)
        header->resizeSection(column, widths[column]);
    // The delegate is parented to the view and paints history offers in the note column.
    vstValid->setItemDelegate(new TSuggestionDelegate(vstValid));
    // Enter takes the offer of the selected failures.
    vstValid->installEventFilter(this);

    auto* top = new QWidget;
    top->setFixedHeight(17);
    auto* check = new QToolButton;
    check->setObjectName(QStringLiteral("btnCheckValidation"));
    check->setDefaultAction(actCheckValidation);
    check->setAutoRaise(true);
    auto* closeButton = new QToolButton;
    closeButton->setObjectName(QStringLiteral("btnOk"));
    closeButton->setDefaultAction(actOk);
    closeButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto* exportButton = new QToolButton;
    exportButton->setObjectName(QStringLiteral("btnExportCsv"));
    exportButton->setDefaultAction(actExportCsv);
    exportButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* bottom = new QWidget;
    bottom->setFixedHeight(31);
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(4, 2, 4, 2);
    bottomLayout->addWidget(check);
    bottomLayout->addWidget(new QLabel(SourceText("Общий результат валидации отчета:")));
    bottomLayout->addWidget(lValidationResult, 1);
    bottomLayout->addWidget(exportButton);
    for (QAction* action : {actAcceptSuggestion, actAcceptAllSuggestions}) {
        auto* button = new QToolButton;
        // Drops the three-letter prefix of the action's name: actAcceptSuggestion gives
        // btnAcceptSuggestion.
        button->setObjectName(QStringLiteral("btn") + action->objectName().mid(3));
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        bottomLayout->addWidget(button);
    }
    bottomLayout->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(top);
    layout->addWidget(vstValid, 1);
    layout->addWidget(bottom);

    // The master reports each finished check through this callback, which updates the result label
    // and the report window.
    m_master->OnChecked = [this](bool valid) { ShowResult(valid); };
    m_master->OnReportGone = [this] {
        // The report is being freed: its failures go with it, and nothing is stored.
        m_reportGone = true;
        m_master->Tree().Clear();
        close();
    };
    // Each command runs inside Guarded, so an exception from it is handled there instead of
    // leaving the slot.
    connect(actCheckValidation, &QAction::triggered, this, [this] { Guarded([this] { CheckValidation(); }); });
    connect(actEditComment, &QAction::triggered, this, [this] { Guarded([this] { EditComment(); }); });
    connect(actOk, &QAction::triggered, this, &QWidget::close);
    connect(actExportCsv, &QAction::triggered, this, [this] { Guarded([this] { ExportCsv(); }); });
    connect(actHelp, &QAction::triggered, this, [this] { Guarded([this] { ShowHelp(); }); });
    connect(actAcceptSuggestion, &QAction::triggered, this, [this] { Guarded([this] { AcceptSuggestions(); }); });
    connect(actAcceptAllSuggestions, &QAction::triggered, this,
            [this] { Guarded([this] { AcceptAllSuggestions(); }); });
    // Note edits and accepted offers change data, and a new run resets the model; both can change
    // which commands apply.
    connect(&m_master->Tree(), &QAbstractItemModel::dataChanged, this, [this] { UpdateActions(); });
    connect(&m_master->Tree(), &QAbstractItemModel::modelReset, this, [this] { UpdateActions(); });
    connect(header, &QHeaderView::sectionClicked, this, [this](int section) { HeaderClicked(section); });
    connect(vstValid, &QTreeView::customContextMenuRequested, this,
            [this](const QPoint& position) { ContextMenu(position); });
    // A double click on a row goes through the same edit action as the context menu.
    connect(vstValid, &QTreeView::doubleClicked, this, [this] { actEditComment->trigger(); });
    // Scrolling is what brings a group's last fetched item into view, so it drives the batch
    // fetching.
    connect(vstValid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { FetchVisible(); });
    // Checked on every selection change so that rules and items are never selected together.
    connect(vstValid->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { KeepOneLevel(); });
    connect(vstValid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { UpdateActions(); });

    TranslateWindow(this);
    resize(1080, 480);
    UpdateActions();
}

TfmValidationMaster::~TfmValidationMaster()
{
    // Members are destroyed after this body but before the QWidget base deletes the child view.
    // Without this line the view would still point at the master's tree after it is freed.
    vstValid->setModel(nullptr);
}

TValidationTree& TfmValidationMaster::Tree()
{
    return m_master->Tree();
}

TReport* TfmValidationMaster::Report() const
{
    return m_master->Report();
}

void TfmValidationMaster::closeEvent(QCloseEvent* event)
{
    // Skipped when the report has gone or the master holds none; the window then just closes.
    if (!m_reportGone && m_master->Report()) {
        // Nothing typed is lost: a window whose notes could not be stored stays open.
        if (!Guarded([this] { m_master->StoreAndDetach(); })) {
            event->ignore();
            return;
        }
    }
    event->accept();
}

void TfmValidationMaster::CheckValidation()
{
    // The result comes back through the OnChecked callback set in the constructor.
    m_master->CheckNotes();
}

void TfmValidationMaster::ShowResult(bool valid)
{
    lValidationResult->setText(valid ? Translate("Валидация прошла успешно")
                                     : Translate("Пакет невалидный. Дайте пояснения по проблемам валидации"));
    // Refreshes the report window only while it still exists and still shows the report this
    // master checked. The QPointer becomes null once that window is deleted.
    if (m_reportWindow && m_reportWindow->Report() == m_master->Report())
        m_reportWindow->RefreshReportState();
}

void TfmValidationMaster::UpdateActions()
{
    // Notes belong to failure items, not to rule rows, so editing needs the current row to be an
    // item.
    actEditComment->setEnabled(Tree().IsItem(vstValid->currentIndex()));
    const TNodeData* current =
        Tree().IsItem(vstValid->currentIndex()) ? Tree().NodeOf(vstValid->currentIndex()) : nullptr;
    // Accepting one offer needs a current item that has an offer; accepting all needs at least one
    // offer anywhere in the tree.
    actAcceptSuggestion->setEnabled(current && current->HasSuggestion());
    const int offers = Tree().SuggestionCount();
    actAcceptAllSuggestions->setEnabled(offers > 0);
}

int TfmValidationMaster::OfferSuggestions()
{
    TNoteHistory* history = InstalledNoteHistory();
    TReport* report = Report();
    // Without an installed history, a report or its package, no offers are made and the actions
    // are left as they were.
    if (!history || !report || !report->Package())
        return 0;
    int offered = 0;
    try {
        // Offers are looked up by TNoteHistory::OrgCodeOf of the package together with the
        // report's ID.
        offered = ::OfferSuggestions(*history, Tree(), TNoteHistory::OrgCodeOf(*report->Package()), report->ReportID());
    } catch (const Exception& e) {
        LogIfEnabled(QStringLiteral("[TfmValidationMaster.OfferSuggestions]"), e.Message());
    }
    // Also runs after a failed lookup, so the accept commands match whatever offers the tree
    // holds.
    UpdateActions();
    return offered;
}

void TfmValidationMaster::AcceptSuggestions()
{
    // Column 0 gives one index per selected row. With nothing selected the current row alone is
    // taken, so Enter also works on a focused row that is not selected.
    QModelIndexList rows = vstValid->selectionModel()->selectedRows(0);
    if (rows.isEmpty() && vstValid->currentIndex().isValid())
        rows << vstValid->currentIndex().siblingAtColumn(0);
    for (const QModelIndex& row : rows)
        Tree().AcceptSuggestion(row);
    UpdateActions();
}

void TfmValidationMaster::AcceptAllSuggestions()
{
    Tree().AcceptAllSuggestions();
    UpdateActions();
}

bool TfmValidationMaster::eventFilter(QObject* watched, QEvent* event)
{
    // An open editor has the keys to itself: what arrives here is meant for the tree.
    if (watched == vstValid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter is consumed only when accepting is possible. Otherwise the key goes on to the view
        // as usual.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && actAcceptSuggestion->isEnabled()) {
            actAcceptSuggestion->trigger();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TfmValidationMaster::EditComment()
{
    const QModelIndex current = vstValid->currentIndex();
    if (!Tree().IsItem(current))
        return;
    // The dialog starts from the current item's note, and its text, once accepted, is set on every
    // selected row.
    const auto [result, text] = EditNote(Tree().NodeOf(current)->Note, this);
    if (result != QDialog::Accepted)
        return;
    QModelIndexList selected = vstValid->selectionModel()->selectedRows(0);
    // Falls back to the current row when the selection is empty.
    if (selected.isEmpty())
        selected << current.siblingAtColumn(0);
    // Orders rows by their group's row, then by their own row, so notes are set in tree order. For
    // example, row 0 under group 2 comes before row 0 under group 3.
    std::sort(selected.begin(), selected.end(), [](const QModelIndex& a, const QModelIndex& b) {
        const int groupA = a.parent().isValid() ? a.parent().row() : a.row();
        const int groupB = b.parent().isValid() ? b.parent().row() : b.row();
        return groupA != groupB ? groupA < groupB : a.row() < b.row();
    });
    for (const QModelIndex& index : selected) {
        // Stops at the first row that is not an item.
        if (!Tree().IsItem(index))
            break;
        Tree().SetNote(index, text);
    }
}

void TfmValidationMaster::HeaderClicked(int section)
{
    // One direction for every column, turned over at each click; the first click sorts descending.
    m_sortOrder = m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    vstValid->header()->setSortIndicator(section, m_sortOrder);
    // The model itself is sorted, with the header showing the chosen column and direction.
    Tree().sort(section, m_sortOrder);
}

void TfmValidationMaster::FetchVisible()
{
    // The tree view fetches a node's children only when it is expanded: the next batch of a long rule comes
    // when its last fetched item scrolls into sight.
    const QRect visible = vstValid->viewport()->rect();
    // Only expanded top-level rules with fetched children and more still to fetch are looked at.
    // For example, with 50 children fetched, the child at index 49 must touch the viewport before
    // the next batch is fetched.
    for (int row = 0; row < Tree().rowCount(); ++row) {
        const QModelIndex group = Tree().index(row, 0);
        const int fetched = Tree().rowCount(group);
        if (!vstValid->isExpanded(group) || fetched == 0 || !Tree().canFetchMore(group))
            continue;
        if (vstValid->visualRect(Tree().index(fetched - 1, 0, group)).intersects(visible))
            Tree().fetchMore(group);
    }
}

void TfmValidationMaster::KeepOneLevel()
{
    // Deselecting below emits selectionChanged again, which would re-enter this method; the flag
    // stops that.
    if (m_keepingLevel)
        return;
    QItemSelectionModel* selection = vstValid->selectionModel();
    const QModelIndex current = vstValid->currentIndex();
    const QModelIndexList rows = selection->selectedRows(0);
    if (rows.isEmpty())
        return;
    // The level of the node the user acted on last wins.
    const bool itemLevel =
        current.isValid() && selection->isSelected(current) ? Tree().IsItem(current) : Tree().IsItem(rows.last());
    m_keepingLevel = true;
    for (const QModelIndex& row : rows)
        if (Tree().IsItem(row) != itemLevel)
            selection->select(row, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    m_keepingLevel = false;
}

void TfmValidationMaster::ContextMenu(const QPoint& position)
{
    const QModelIndex index = vstValid->indexAt(position);
    // A right click on an unselected row makes it the only selection. On a selected row the
    // selection is kept and only the current row moves, so the menu acts on the whole selection. A
    // click outside any row changes nothing.
    if (index.isValid() && !vstValid->selectionModel()->isSelected(index))
        vstValid->selectionModel()->setCurrentIndex(index,
                                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    else if (index.isValid())
        vstValid->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    // The actions must match the row just made current before the menu shows them.
    UpdateActions();
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("pmValid"));
    menu.addAction(actEditComment);
    menu.addAction(actExportCsv);
    // exec blocks until the menu closes, and the menu on the stack goes with it.
    menu.exec(vstValid->viewport()->mapToGlobal(position));
}

void TfmValidationMaster::ExportCsv()
{
    TReport* report = m_master->Report();
    // There is nothing to export without a report.
    if (!report)
        return;
    const QString packageFile = report->Package() ? report->Package()->FileName() : QString();
    // The dialog starts in the folder of the package's file, or with no folder when that file name
    // is empty. It proposes the report title followed by the fixed suffix.
    const QString name =
        AskCsvFileName(packageFile.isEmpty() ? QString() : QFileInfo(packageFile).absolutePath(),
                       Fmt(Translate("%s - ошибки валидации"), report->Title()));
    // An empty answer writes nothing.
    if (name.isEmpty())
        return;
    // The rows come from the tree as it is now, including notes typed so far.
    WriteCsvFile(name, Tree().ExportRows());
}

void TfmValidationMaster::ShowHelp()
{
    ShowHelpPage(QStringLiteral("validation.html"), this);
}
