/*
 * Provides the note-history window and the import of remembered notes from package files or a
 * folder. The import helpers ask for files or a folder through the UI services, remember the
 * folder in the history, and call ReportImport. ReportImport drives TNoteHistory::Import with a
 * cancellable progress dialog and reports counts and errors. TfmNoteHistory lists up to ShownLimit
 * entries matching the search, reloading 250 ms after typing pauses; deleting, clearing and
 * importing each end in a reload. The table is rebuilt on every reload and keeps only each row's
 * note ID.
 */
#include "app/ui/FmNoteHistory.h"

#include "base/Dialogs.h"
#include "base/Format.h"
#include "base/Helpers.h"
#include "base/Language.h"
#include "base/ui/FmHelp.h"
#include "base/ui/TranslateWindow.h"
#include "validation/NoteHistory.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// History key of the folder last imported from; both import commands read and update it.
const QString ImportFolderName = QStringLiteral("ImportNotesFolder");
// The window lists this many notes at most; the search finds the others.
constexpr int ShownLimit = 5000;

// Imports each path in turn and sums the notes, packages and error lines over all of them. Only
// the note count is returned, so a run that reads packages but remembers no notes returns 0.
int ReportImport(TNoteHistory& history, const QStringList& paths)
{
    int notes = 0, packages = 0;
    QStringList errors;
    // A folder of many packages takes a while: its progress shows, and Cancel keeps what was read so far.
    QProgressDialog progress(Translate("Импорт пояснений..."), TranslateToolkit(QStringLiteral("Cancel")), 0, 0,
                             QApplication::activeWindow());
    progress.setObjectName(QStringLiteral("pdImportNotes"));
    progress.setWindowModality(Qt::WindowModal);
    // With the range 0..0 the dialog is a busy indicator until the first callback sets the
    // maximum; imports that end within about half a second show no dialog.
    progress.setMinimumDuration(500);
    bool cancelled = false;
    for (const QString& path : paths) {
        // After a cancel no further path starts; the cancelled path still adds what Import
        // returned for it.
        if (cancelled)
            break;
        // Import reports each file through the callback; returning false asks it to stop, which
        // happens as soon as Cancel was pressed.
        const TNoteHistory::TImportResult result =
            history.Import(path, [&](int done, int total, const QString& file) {
                progress.setMaximum(total);
                progress.setValue(done);
                progress.setLabelText(QDir::toNativeSeparators(file));
                cancelled = progress.wasCanceled();
                return !cancelled;
            });
        notes += result.Notes;
        packages += result.Packages;
        errors << result.Errors;
    }
    QString text = Fmt(Translate("Прочитано пакетов: %s, запомнено пояснений: %s."), QString::number(packages),
                       QString::number(notes));
    // E.g. 3 packages, 12 notes and one unreadable file give the counts line, a blank line, the
    // heading and that file's error, shown as a warning instead of information.
    if (!errors.isEmpty())
        text += QStringLiteral("\n\n") + Translate("Не удалось прочитать:") + QLatin1Char('\n') +
                errors.join(QLatin1Char('\n'));
    if (errors.isEmpty())
        ShowInformation(text);
    else
        ShowWarning(text);
    return notes;
}
} // namespace

// Returns 0 when the dialog is cancelled; the folder of the first chosen file is remembered before
// importing.
int ImportNotesFromFiles(TNoteHistory& history)
{
    const QString last = history.Value(ImportFolderName);
    const QStringList names = UiServices().GetOpenFileNames(
        {Translate("Импортировать пояснения из пакета..."), StartFolder(last), QStringLiteral("pkg|*.pkg"), {}, {}});
    if (names.isEmpty())
        return 0;
    history.SetValue(ImportFolderName, QFileInfo(names.first()).absolutePath());
    return ReportImport(history, names);
}

// As above for a single folder, which Import gets as its only path.
int ImportNotesFromFolder(TNoteHistory& history)
{
    const QString folder = UiServices().GetFolderName(
        {Translate("Импортировать пояснения из папки..."), StartFolder(history.Value(ImportFolderName)), {}, {}, {}});
    if (folder.isEmpty())
        return 0;
    history.SetValue(ImportFolderName, folder);
    return ReportImport(history, {folder});
}

// A top-level window that deletes itself when closed; m_history is a reference, so the history
// must outlive the window.
TfmNoteHistory::TfmNoteHistory(TNoteHistory& history, QWidget* parent)
    : QWidget(parent, Qt::Window), edSearch(new QLineEdit), grNotes(new QTableWidget), lCount(new QLabel),
      actImportFiles(new QAction(SourceText("Из пакета..."), this)),
      actImportFolder(new QAction(SourceText("Из папки..."), this)),
      actDelete(new QAction(SourceText("Удалить выбранные"), this)),
      actClear(new QAction(SourceText("Очистить историю"), this)), actClose(new QAction(SourceText("Закрыть"), this)),
      actHelp(new QAction(this)), m_history(history), m_searchTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("fmNoteHistory"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(SourceText("История пояснений"));
    SetHelpPage(this, QStringLiteral("history.html"));
    edSearch->setObjectName(QStringLiteral("edSearch"));
    edSearch->setPlaceholderText(SourceText("Поиск"));
    edSearch->setClearButtonEnabled(true);
    grNotes->setObjectName(QStringLiteral("grNotes"));
    grNotes->setColumnCount(7);
    grNotes->setHorizontalHeaderLabels({SourceText("Период"), SourceText("Организация"), SourceText("Отчет"),
                                        SourceText("Ключ"), SourceText("Пояснительная запись"), SourceText("Значения"),
                                        SourceText("Пакет")});
    grNotes->setSelectionBehavior(QAbstractItemView::SelectRows);
    grNotes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grNotes->verticalHeader()->hide();
    grNotes->horizontalHeader()->setStretchLastSection(true);
    lCount->setObjectName(QStringLiteral("lCount"));
    ExcludeFromTranslation(lCount);

    for (auto [action, name] : {std::pair{actImportFiles, "actImportFiles"},
                                {actImportFolder, "actImportFolder"},
                                {actDelete, "actDelete"},
                                {actClear, "actClear"},
                                {actClose, "actClose"},
                                {actHelp, "actHelp"}})
        action->setObjectName(QString::fromLatin1(name));
    // Delete acts only while focus is inside this window, not from another window's widgets.
    actDelete->setShortcut(QKeySequence::Delete);
    actDelete->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    actClose->setShortcut(QKeySequence(Qt::Key_Escape));
    actHelp->setShortcut(QKeySequence(Qt::Key_F1));
    // Only these three actions are added to the window so that their shortcuts work; the other
    // actions are reached through their buttons.
    addActions({actDelete, actClose, actHelp});

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(SourceText("Найти:")));
    top->addWidget(edSearch, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lCount, 1);
    for (QAction* action : {actImportFiles, actImportFolder, actDelete, actClear, actClose}) {
        auto* button = new QToolButton;
        // E.g. actImportFiles gives the button name btnImportFiles, with the first three letters
        // cut off.
        button->setObjectName(QStringLiteral("btn") + action->objectName().mid(3));
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        bottom->addWidget(button);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(grNotes, 1);
    layout->addLayout(bottom);

    // Each keystroke restarts the single-shot timer, so the list reloads once, 250 ms after typing
    // pauses, rather than on every character.
    m_searchTimer->setSingleShot(true);
    m_searchTimer->setInterval(250);
    connect(m_searchTimer, &QTimer::timeout, this, [this] { Guarded([this] { Reload(); }); });
    connect(edSearch, &QLineEdit::textChanged, m_searchTimer, qOverload<>(&QTimer::start));
    connect(actImportFiles, &QAction::triggered, this, [this] { Guarded([this] { ImportFiles(); }); });
    connect(actImportFolder, &QAction::triggered, this, [this] { Guarded([this] { ImportFolder(); }); });
    connect(actDelete, &QAction::triggered, this, [this] { Guarded([this] { DeleteSelected(); }); });
    connect(actClear, &QAction::triggered, this, [this] { Guarded([this] { ClearAll(); }); });
    connect(actClose, &QAction::triggered, this, &QWidget::close);
    connect(actHelp, &QAction::triggered, this,
            [this] { Guarded([this] { ShowHelpPage(QStringLiteral("history.html"), this); }); });
    connect(grNotes, &QTableWidget::itemSelectionChanged, this, [this] { UpdateActions(); });

    TranslateWindow(this);
    resize(1000, 480);
    // An error from this first load leaves the constructor, unlike later reloads, which run
    // through Guarded.
    Reload();
}

void TfmNoteHistory::Reload()
{
    // Asks for at most ShownLimit notes matching the search; the count label then compares the
    // shown rows with the history's total.
    const std::vector<TRememberedNote> notes = m_history.Entries(edSearch->text(), ShownLimit);
    grNotes->setRowCount(0);
    grNotes->setRowCount(int(notes.size()));
    for (int row = 0; row < int(notes.size()); ++row) {
        const TRememberedNote& note = notes[size_t(row)];
        QStringList values;
        for (const QString& arg : {note.Arg1, note.Arg2})
            if (!arg.isEmpty())
                values << arg;
        // The period cell shows the history's label first and the exact dates in brackets after
        // it.
        const QStringList texts = {TNoteHistory::PeriodLabel(note.BeginDate, note.EndDate) + QStringLiteral("  (") +
                                       note.BeginDate.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" - ") +
                                       note.EndDate.toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char(')'),
                                   note.OrgCode,
                                   QString::number(note.ReportId) + QStringLiteral(" ") + note.ReportTitle,
                                   note.Kind + QStringLiteral(" / ") + note.NoteKey,
                                   note.Note,
                                   values.join(QStringLiteral("; ")),
                                   QDir::toNativeSeparators(note.PackageFile)};
        for (int column = 0; column < texts.size(); ++column) {
            auto* item = new QTableWidgetItem(texts.at(column));
            item->setToolTip(texts.at(column));
            // The note ID is stored in the first column only; DeleteSelected reads it back from
            // there.
            if (column == 0)
                item->setData(Qt::UserRole, note.Id);
            grNotes->setItem(row, column, item);
        }
    }
    grNotes->resizeColumnsToContents();
    // Columns sized to their contents are capped at 320 px so that a long note or path does not
    // push the others out of view.
    for (int column = 0; column < grNotes->columnCount(); ++column)
        grNotes->setColumnWidth(column, std::min(grNotes->columnWidth(column), 320));
    const int total = m_history.Count();
    // E.g. a search matching 40 of 900 notes shows 40 of 900; with more than ShownLimit matches
    // the first number stops at 5000.
    lCount->setText(Fmt(Translate("Показано: %s из %s"), QString::number(grNotes->rowCount()), QString::number(total)));
    UpdateActions();
}

void TfmNoteHistory::UpdateActions()
{
    actDelete->setEnabled(!grNotes->selectionModel()->selectedRows().isEmpty());
    // Clearing stays available for an empty list while a search is typed, because the search may
    // hide notes. ClearAll clears the whole history, not just the shown rows.
    actClear->setEnabled(grNotes->rowCount() > 0 || !edSearch->text().isEmpty());
}

void TfmNoteHistory::ImportFiles()
{
    if (ImportNotesFromFiles(m_history) > 0)
        Reload();
}

void TfmNoteHistory::ImportFolder()
{
    if (ImportNotesFromFolder(m_history) > 0)
        Reload();
}

void TfmNoteHistory::DeleteSelected()
{
    std::vector<qint64> ids;
    // The IDs come from column 0 of each selected row, where Reload stored them.
    for (const QModelIndex& row : grNotes->selectionModel()->selectedRows(0))
        ids.push_back(grNotes->item(row.row(), 0)->data(Qt::UserRole).toLongLong());
    if (ids.empty())
        return;
    if (!AskYesNo(Fmt(Translate("Удалить из истории выбранные пояснения (%s)?"), QString::number(ids.size()))))
        return;
    m_history.Remove(ids);
    Reload();
}

void TfmNoteHistory::ClearAll()
{
    if (!AskYesNo(Translate("Удалить всю историю пояснений? Это нельзя отменить.")))
        return;
    m_history.Clear();
    Reload();
}
