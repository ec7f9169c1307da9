/*
 * Drives the validation master window through the main reports window, as a user would, and checks
 * its tree, notes, result label, sorting, batch fetching, help and suggestions from an earlier
 * period. Before each test, init writes a package from the fixture's rules XML and opens it. Each
 * test opens a report by pressing Return on its tree node and triggers the report window's
 * validation action. TfmValidationMaster is one shared window reached through Instance(), so
 * validating a second report reuses it. cleanup closes it, flushes deferred deletes so Instance()
 * is null again, and fails on any unexpected message.
 */
#include "MainWindowFixture.h"
#include "ValidationFixture.h"

#include "app/ui/FmReports.h"
#include "app/ui/PackageTreeModel.h"
#include "base/Helpers.h"
#include "base/XMLHelpers.h"
#include "base/ui/FmHelp.h"
#include "editing/MemDataSet.h"
#include "editing/ui/DBGrid.h"
#include "editing/ui/DataSetModel.h"
#include "editing/ui/FmReport.h"
#include "validation/NoteHistory.h"
#include "validation/ui/FmSolutionEditor.h"
#include "validation/ui/FmValidationMaster.h"
#include "validation/ui/SuggestionDelegate.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTextBrowser>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

namespace {
// Result label text once every failure is explained or none occurred; Invalid is the text while
// any failure lacks a note.
const QString Valid = QStringLiteral("Валидация прошла успешно");
const QString Invalid = QStringLiteral("Пакет невалидный. Дайте пояснения по проблемам валидации");

// Answers the next note editor with text, by OK or Cancel, as the user would.
void AnswerNoteEditor(const QString& text, bool ok)
{
    // The lambda runs from the event loop, which the editor opened by the test's next trigger
    // keeps running while it waits. So the answer must be queued before that trigger, or the
    // trigger would wait for input that never comes.
    QTimer::singleShot(0, [text, ok] {
        TfmSolutionEditor* editor = nullptr;
        // Scans every top-level widget; a hidden editor left from an earlier call is skipped by
        // the visibility test.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == QLatin1String("fmSolutionEditor") && widget->isVisible())
                editor = qobject_cast<TfmSolutionEditor*>(widget);
        // QVERIFY here returns only from the lambda, not from the test function; the failure is
        // still recorded for the running test.
        QVERIFY(editor);
        QCOMPARE(editor->windowTitle(), QStringLiteral("Редактор пояснительной записи"));
        editor->findChild<QPlainTextEdit*>(QStringLiteral("mEditor"))->setPlainText(text);
        // OK or Cancel is picked by action object name. Triggering it closes the editor and lets
        // the test's pending trigger return.
        editor->findChild<QAction*>(QLatin1String(ok ? "actOK" : "actCancel"))->trigger();
    });
}
} // namespace

// The delegate's look of a cell, as the tree paints it.
struct TShownCell : TSuggestionDelegate
{
    // Exposes the protected initStyleOption, so the test can read the text, font and palette the
    // delegate would paint for an index without painting it.
    QStyleOptionViewItem Option(const QModelIndex& index) const
    {
        QStyleOptionViewItem option;
        initStyleOption(&option, index);
        return option;
    }
};

// Private inheritance gives the tests the fixture's main window, file helpers and message log,
// shared through init and cleanup.
class TestValidationWindow : public QObject, private TMainWindowFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void passingRulesShowOnlyGroups();
    void notesInPlaceDecideTheResult();
    void editorGivesSelectedItemsOneNote();
    void clearingInPlaceIsIgnoredInTheEditorNot();
    void sortingByHeaderClicks();
    void secondReportStoresTheFirstOnesNotes();
    void closingStoresAndReopeningRestores();
    void reportWindowAction();
    void closingThePackageClosesTheWindow();
    void uploadReadinessFollowsTheNotes();
    void manyFailuresAreFetchedInBatches();
    void f1ShowsTheHelpPage();
    void suggestionsOfAnEarlierPeriod();

private:
    // Returns the report window opened for the report with that id, or null if none opened.
    TfmReport* OpenReport(qint64 id);
    // Returns null when no report window opened; otherwise returns whatever master window the
    // validation action left open.
    TfmValidationMaster* Validate(qint64 id);
    // Builds the index of an item row under its group row; the column applies only to the item.
    QModelIndex ItemIndex(int group, int item, int column = 0);
    // Looks the report up by id in the package currently open in the main window.
    TReport* Report(qint64 id) { return m_window->CurrentPackage()->FindReport(id); }

    // Path of the package file written in init; manyFailuresAreFetchedInBatches replaces it with
    // its own.
    QString m_package;
};

void TestValidationWindow::init()
{
    OpenWorld();
    m_package = WritePackage(m_files->FilePath("rules.pkg"), RulesXml());
    m_window->OpenPackageFiles({m_package});
    // Every test relies on exactly one package being loaded, so init fails early otherwise.
    QCOMPARE(m_window->PackageModel()->PackageCount(), 1);
}

void TestValidationWindow::cleanup()
{
    if (TfmValidationMaster* window = TfmValidationMaster::Instance())
        window->close();
    CloseWindow();
    // Flushes deferred deletes so the closed master window is really destroyed; without it
    // Instance() could still return it and the next check would fail.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!TfmValidationMaster::Instance());
    // Any message the fixture did not expect fails the test, with all of them joined into the
    // failure text.
    QVERIFY2((*m_messages)->Unexpected.isEmpty(), qPrintable((*m_messages)->Unexpected.join(" | ")));
    CloseWorld();
}

TfmReport* TestValidationWindow::OpenReport(qint64 id)
{
    TReport* report = Report(id);
    // Selecting the report's node and pressing Return is the user path that opens its report
    // window.
    m_window->PackageTree()->setCurrentIndex(m_window->PackageModel()->IndexOf(report));
    QTest::keyClick(m_window->PackageTree(), Qt::Key_Return);
    return m_window->ReportWindowOf(report);
}

TfmValidationMaster* TestValidationWindow::Validate(qint64 id)
{
    TfmReport* window = OpenReport(id);
    if (!window)
        return nullptr;
    // The master window is reached only through the report window's action, then looked up through
    // the singleton.
    window->findChild<QAction*>(QStringLiteral("actValidation"))->trigger();
    return TfmValidationMaster::Instance();
}

QModelIndex TestValidationWindow::ItemIndex(int group, int item, int column)
{
    TValidationTree& tree = TfmValidationMaster::Instance()->Tree();
    // The group index always uses column 0, since items are children of the group's first column.
    return tree.index(item, column, tree.index(group, 0));
}

void TestValidationWindow::passingRulesShowOnlyGroups()
{
    // Report 2002 passes every rule, so its tree has only the three rule groups.
    TfmValidationMaster* window = Validate(2002);
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QStringLiteral("Мастер валидации отчета"));
    QVERIFY(window->isVisible());
    QVERIFY(!window->isModal());
    auto* tree = window->findChild<QTreeView*>(QStringLiteral("vstValid"));
    QCOMPARE(tree->model()->rowCount(), 3);
    for (int group = 0; group < 3; ++group)
        QCOMPARE(tree->model()->rowCount(tree->model()->index(group, 0)), 0);
    QCOMPARE(tree->model()->index(1, 0).data().toString(),
             QStringLiteral("Проверка на соответствие данных между собой"));
    QCOMPARE(window->findChild<QLabel*>(QStringLiteral("lValidationResult"))->text(), Valid);
    // The columns as the window shows them.
    const QStringList headers{"Ключ", "Аргумент 1", "Аргумент 2", "Пояснительная запись"};
    // Expected column widths in pixels, matched section by section against the header.
    const int widths[] = {330, 200, 200, 300};
    for (int column = 0; column < 4; ++column) {
        QCOMPARE(tree->model()->headerData(column, Qt::Horizontal).toString(), headers.at(column));
        QCOMPARE(tree->header()->sectionSize(column), widths[column]);
    }
    // A passing report gets its valid result from validation alone, with no notes typed.
    QVERIFY(Report(2002)->ValidResult());
}

void TestValidationWindow::notesInPlaceDecideTheResult()
{
    TfmValidationMaster* window = Validate(2001);
    QVERIFY(window);
    TValidationTree& tree = window->Tree();
    auto* result = window->findChild<QLabel*>(QStringLiteral("lValidationResult"));
    QCOMPARE(result->text(), Invalid);
    // Report 2001 has nine failing items spread across the three groups.
    QCOMPARE(tree.TotalItemCount(), 9);
    // Only the note column of an item is edited in place; the full text is its tool tip.
    QVERIFY(!(tree.flags(ItemIndex(0, 0, 2)) & Qt::ItemIsEditable));
    QVERIFY(!(tree.flags(tree.index(0, 3)) & Qt::ItemIsEditable));
    QVERIFY(tree.flags(ItemIndex(0, 0, 3)) & Qt::ItemIsEditable);
    // Item (1,0) already carries a note stored in the package, which is why it shows up here
    // before anything is typed.
    QCOMPARE(ItemIndex(1, 0, 3).data(Qt::ToolTipRole).toString(), QStringLiteral("План уточнено в жовтні"));
    QCOMPARE(ItemIndex(1, 0, 2).data().toString(), QStringLiteral("План: 25"));

    // Every item but the last of group 2 gets a note now; that one stays in `last` so the first
    // check still sees an unexplained failure and keeps the result Invalid.
    QModelIndex last;
    for (int group = 0; group < 3; ++group)
        for (int item = 0; item < tree.ItemCount(group); ++item) {
            last = ItemIndex(group, item, 3);
            if (!(group == 2 && item == tree.ItemCount(2) - 1))
                QVERIFY(tree.setData(last, QStringLiteral("Пояснення")));
        }
    auto* check = window->findChild<QAction*>(QStringLiteral("actCheckValidation"));
    check->trigger();
    QCOMPARE(result->text(), Invalid);
    QVERIFY(!Report(2001)->ValidResult());
    // Filling the remaining note and checking again turns the label Valid, sets the report's valid
    // result and marks the report modified.
    QVERIFY(tree.setData(last, QStringLiteral("Останнє пояснення")));
    check->trigger();
    QCOMPARE(result->text(), Valid);
    QVERIFY(Report(2001)->ValidResult());
    QVERIFY(Report(2001)->GetModified());
    // The report window's state line follows.
    auto* info = m_window->ReportWindowOf(Report(2001))->findChild<QTableWidget*>(QStringLiteral("sgInf"));
    QCOMPARE(info->item(4, 1)->text(), QStringLiteral("Валидный."));

    // Saving the package stores the notes and the valid result with it.
    m_window->CurrentPackage()->Save();
    // The saved document holds the note under an element named after its note key, and the stored
    // validresult element.
    const QByteArray saved = ReadPackageDocument(m_package);
    QVERIFY(saved.contains("Останнє пояснення</_1_1-cnt2>"));
    QVERIFY(saved.contains("<validresult>-1</validresult>"));
}

void TestValidationWindow::editorGivesSelectedItemsOneNote()
{
    TfmValidationMaster* window = Validate(2001);
    QVERIFY(window);
    TValidationTree& tree = window->Tree();
    auto* view = window->findChild<QTreeView*>(QStringLiteral("vstValid"));
    auto* edit = window->findChild<QAction*>(QStringLiteral("actEditComment"));
    QCOMPARE(edit->text(), QStringLiteral("Редактировать комментарий"));
    // With a group row current the edit action is disabled, since a group has no note.
    view->setCurrentIndex(tree.index(0, 0));
    QVERIFY(!edit->isEnabled()); // a group is focused

    // Three items, selected with Ctrl+click; a group clicked in between does not join them.
    QItemSelectionModel* selection = view->selectionModel();
    // setCurrentIndex with Select adds each row to the selection the same way a Ctrl+click does.
    selection->setCurrentIndex(ItemIndex(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    selection->setCurrentIndex(ItemIndex(0, 2), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection->setCurrentIndex(ItemIndex(2, 1), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection->select(tree.index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Three rows means the group row selected just before was kept out of the selection.
    QCOMPARE(selection->selectedRows().size(), 3);
    QVERIFY(edit->isEnabled());
    AnswerNoteEditor(QStringLiteral("Одне пояснення\nу два рядки"), true);
    edit->trigger();
    // The one editor answer goes to all three selected items; the \n typed in comes back as \r\n
    // with a trailing \r\n appended.
    for (const auto& [group, item] : {std::pair{0, 0}, {0, 2}, {2, 1}})
        QCOMPARE(tree.Item(group, item).Note, QStringLiteral("Одне пояснення\r\nу два рядки\r\n"));
    // Item (0,1) was not selected, so it keeps no note.
    QCOMPARE(tree.Item(0, 1).Note, QString());
    // Cancel changes nothing.
    AnswerNoteEditor(QStringLiteral("інше"), false);
    edit->trigger();
    QCOMPARE(tree.Item(2, 1).Note, QStringLiteral("Одне пояснення\r\nу два рядки\r\n"));
}

void TestValidationWindow::clearingInPlaceIsIgnoredInTheEditorNot()
{
    TfmValidationMaster* window = Validate(2001);
    QVERIFY(window);
    TValidationTree& tree = window->Tree();
    // Filling every note and checking makes report 2001 valid, the starting point for the clearing
    // checks.
    for (int group = 0; group < 3; ++group)
        for (int item = 0; item < tree.ItemCount(group); ++item)
            tree.setData(ItemIndex(group, item, 3), QStringLiteral("Пояснення"));
    window->findChild<QAction*>(QStringLiteral("actCheckValidation"))->trigger();
    QVERIFY(Report(2001)->ValidResult());

    // Clearing a note in place is refused: setData returns false and the old note stays.
    QVERIFY(!tree.setData(ItemIndex(0, 1, 3), QString()));
    QCOMPARE(tree.Item(0, 1).Note, QStringLiteral("Пояснення"));

    auto* view = window->findChild<QTreeView*>(QStringLiteral("vstValid"));
    view->selectionModel()->setCurrentIndex(ItemIndex(0, 1),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The editor, by contrast, accepts an empty note and clears it; checking then turns the result
    // Invalid and clears the report's valid result.
    AnswerNoteEditor(QString(), true);
    window->findChild<QAction*>(QStringLiteral("actEditComment"))->trigger();
    QCOMPARE(tree.Item(0, 1).Note, QString());
    window->findChild<QAction*>(QStringLiteral("actCheckValidation"))->trigger();
    QCOMPARE(window->findChild<QLabel*>(QStringLiteral("lValidationResult"))->text(), Invalid);
    QVERIFY(!Report(2001)->ValidResult());
}

void TestValidationWindow::sortingByHeaderClicks()
{
    TfmValidationMaster* window = Validate(2001);
    QVERIFY(window);
    auto* view = window->findChild<QTreeView*>(QStringLiteral("vstValid"));
    QAbstractItemModel* model = view->model();
    // Collects the display text of every child row of parent in one column, in the order the
    // view's model shows them.
    auto texts = [&](const QModelIndex& parent, int column) {
        QStringList list;
        for (int row = 0; row < model->rowCount(parent); ++row)
            list << model->index(row, column, parent).data().toString();
        return list;
    };
    // Item (0,3) is made current and its text remembered, to show the current node follows its row
    // through the sort.
    const QModelIndex focused = ItemIndex(0, 3);
    view->setCurrentIndex(focused);
    const QString focusedText = focused.data().toString();
    QHeaderView* header = view->header();
    // The first click sorts descending, each level on its own.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(0) + 5, header->height() / 2));
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    const QStringList groups = texts(QModelIndex(), 0);
    QCOMPARE(groups.first(),
             QStringLiteral("Проверка на соответствие данных отчета планам приема и предыдущим отчетам"));
    QCOMPARE(groups.last(), QStringLiteral("Проверка на незаполненные данные"));
    // Items sort within their own group; duplicate keys stay next to each other.
    const QModelIndex notNull = model->index(2, 0);
    QCOMPARE(texts(notNull, 0),
             (QStringList{"Математики, 1 курс, Бакалавр", "Комп'ютерних наук, 2 курс, Бакалавр",
                          "Комп'ютерних наук, 2 курс, Бакалавр", "Комп'ютерних наук, 1 курс, Магістр"}));
    // The node the user was on stays current.
    QCOMPARE(view->currentIndex().data().toString(), focusedText);
    // The next click, on another column, turns the direction over.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
    // A click on column 1 flips the order to ascending and sorts group 0's items by their first
    // argument.
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    QCOMPARE(texts(model->index(0, 0), 1), (QStringList{"Денна: 50", "Заочна: 21", "План: 0"}));
}

void TestValidationWindow::secondReportStoresTheFirstOnesNotes()
{
    TfmValidationMaster* window = Validate(2001);
    QVERIFY(window);
    // A note is typed for one failure only, so report 2001 stays unexplained after it is stored.
    window->Tree().setData(ItemIndex(2, 1, 3), QStringLiteral("Факультет не набирав"));
    QCOMPARE(Report(2001)->ValidationWindow(), &window->Master());
    // Validating 2002 reuses the same window, detaches report 2001 from it and shows 2002's empty
    // tree.
    QCOMPARE(Validate(2002), window); // the same window
    QCOMPARE(window->Report(), Report(2002));
    QCOMPARE(Report(2001)->ValidationWindow(), nullptr);
    QCOMPARE(window->Tree().TotalItemCount(), 0);
    TXMLNode solutions = Report(2001)->XMLNode().child("validation").child("solutions");
    // The note of report 2001 was written into its XML under validation/solutions/fieldsdata,
    // keyed by the note key; xeRaise makes a missing element an error.
    QCOMPARE(GetChildText(solutions.child("fieldsdata"), "_13-plan", "", xeRaise),
             QStringLiteral("Факультет не набирав"));
    QVERIFY(!Report(2001)->ValidResult());
}

void TestValidationWindow::closingStoresAndReopeningRestores()
{
    TfmValidationMaster* window = Validate(2001);
    QVERIFY(window);
    TValidationTree& tree = window->Tree();
    for (int group = 0; group < 3; ++group)
        for (int item = 0; item < tree.ItemCount(group); ++item)
            tree.setData(ItemIndex(group, item, 3), QStringLiteral("Пояснення %1.%2").arg(group).arg(item));
    // OK closes the window; the flush then destroys it, and closing re-checked the notes, which
    // sets the valid result.
    window->findChild<QAction*>(QStringLiteral("actOk"))->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!TfmValidationMaster::Instance());
    QVERIFY(Report(2001)->ValidResult()); // closing checked the notes
    QCOMPARE(Report(2001)->ValidationWindow(), nullptr);

    window = Validate(2001);
    QVERIFY(window);
    QCOMPARE(window->Tree().Item(0, 0).Note, QStringLiteral("Пояснення 0.0"));
    // Notes are restored by note key, so item 2 gets the note stored for the key it shares with
    // item 1, here item 1's text.
    QCOMPARE(window->Tree().Item(0, 2).Note, QStringLiteral("Пояснення 0.1")); // shares the key of item 1
    QCOMPARE(window->Tree().Item(2, 2).Note, QStringLiteral("Пояснення 2.2"));
    QCOMPARE(window->findChild<QLabel*>(QStringLiteral("lValidationResult"))->text(), Valid);
}

void TestValidationWindow::reportWindowAction()
{
    TfmReport* plain = OpenReport(2003);
    QVERIFY(plain);
    // Report 2003 gets no validation action, so its button is disabled.
    QVERIFY(!plain->findChild<QAction*>(QStringLiteral("actValidation"))->isEnabled());
    TfmReport* window = OpenReport(2001);
    auto* action = window->findChild<QAction*>(QStringLiteral("actValidation"));
    QVERIFY(action->isEnabled());
    QVERIFY(window->ReportMenu()->actions().contains(action));

    // The grid hears nothing while the rules walk the table, and shows the same rows afterwards.
    const int rows = window->GridModel()->rowCount();
    bool heldStill = false;
    TfmReport::SetValidationCommand([&heldStill](TfmReport& shown) {
        heldStill =
            shown.Session().Data().ControlsDisabled() && shown.Session().DataSet().PivotData().ControlsDisabled();
        TfmValidationMaster::Execute(shown.Report(), &shown);
    });
    action->trigger();
    QVERIFY(heldStill);
    QVERIFY(TfmValidationMaster::Instance());
    // Afterwards the grid shows the same row count and the data set's controls are enabled again.
    QCOMPARE(window->GridModel()->rowCount(), rows);
    QVERIFY(!window->Session().Data().ControlsDisabled());

    // Anything but a report window is refused.
    QCOMPARE(ErrorOf([&] { TfmValidationMaster::Execute(Report(2001), m_window.get()); }),
             QStringLiteral("[TfmValidationMaster.Execute] Ожидался TfmReport"));
}

void TestValidationWindow::closingThePackageClosesTheWindow()
{
    QVERIFY(Validate(2001));
    // QPointer turns null once the window is deleted, which is how the test sees the package close
    // destroy it.
    QPointer<TfmValidationMaster> window = TfmValidationMaster::Instance();
    m_window->CloseReportWindows(nullptr);
    QVERIFY(window);                               // the report window is gone, the report is not
    (*m_messages)->Answers.push_back(TAnswer::No); // do not save
    QVERIFY(m_window->findChild<QAction*>(QStringLiteral("actClosePackage")));
    m_window->findChild<QAction*>(QStringLiteral("actClosePackage"))->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!window);
    QCOMPARE(m_window->PackageModel()->PackageCount(), 0);
}

void TestValidationWindow::uploadReadinessFollowsTheNotes()
{
    TfmValidationMaster* window = Validate(2001);
    QVERIFY(window);
    TTallixFile* package = m_window->CurrentPackage();
    // With report 2001 still failing, preparing reports for upload raises an error.
    QVERIFY(!ErrorOf([&] { package->PrepareReports(true); }).isEmpty());
    TValidationTree& tree = window->Tree();
    for (int group = 0; group < 3; ++group)
        for (int item = 0; item < tree.ItemCount(group); ++item)
            tree.setData(ItemIndex(group, item, 3), QStringLiteral("Пояснення"));
    // Notes typed in but not checked yet: readiness checks them itself.
    QVERIFY(!Report(2001)->ValidResult());
    (*m_messages)->Shown.clear();
    // Validating 2002 stores 2001's unchecked notes; preparation then succeeds with no error, so
    // it rechecks those stored notes.
    QVERIFY(Validate(2002)); // 2002 passes; 2001's notes are stored
    QCOMPARE(ErrorOf([&] { package->PrepareReports(true); }), QString());
}

void TestValidationWindow::manyFailuresAreFetchedInBatches()
{
    // 10,000 rows without a count: one failure each.
    QByteArray rows;
    // Every row has a distinct specialty and a plan but no cnt attribute, giving one failure per
    // row in group 0.
    for (int i = 0; i < 10000; ++i)
        rows += "<ROW faculty=\"11\" specialty=\"s" + QByteArray::number(i) + "\" plan=\"1\"/>";
    // The main window is replaced with a fresh one before the large package is opened in it.
    m_window->close();
    m_window.reset();
    m_window = std::make_unique<TfmReports>();
    m_window->show();
    m_package =
        WritePackage(m_files->FilePath("many.pkg"),
                     RulesXml({{"<ROW faculty=\"11\" specialty=\"121 Інженерія ПЗ\" cnt=\"40\" plan=\"40\"/>", rows}}));
    m_window->OpenPackageFiles({m_package});
    TfmValidationMaster* window = Validate(2002);
    QVERIFY(window);
    TValidationTree& tree = window->Tree();
    // The tree holds all 10000 items, even though the model gives the view fewer of them.
    QCOMPARE(tree.ItemCount(0), 10000);
    auto* view = window->findChild<QTreeView*>(QStringLiteral("vstValid"));
    const QModelIndex group = view->model()->index(0, 0);
    QVERIFY(view->isExpanded(group));
    const int fetched = view->model()->rowCount(group);
    // The expanded group shows at least one batch but not all items, and reports that more can be
    // fetched.
    QVERIFY(fetched >= TValidationTree::FetchBatch && fetched < 10000);
    QVERIFY(view->model()->canFetchMore(group));
    // Scrolling to the last fetched item of the rule brings the next batch.
    view->scrollTo(view->model()->index(fetched - 1, 0, group), QAbstractItemView::PositionAtBottom);
    QCoreApplication::processEvents();
    QVERIFY(view->model()->rowCount(group) > fetched);
    QCOMPARE(window->findChild<QLabel*>(QStringLiteral("lValidationResult"))->text(), Invalid);
}

void TestValidationWindow::f1ShowsTheHelpPage()
{
    // Copies both languages' validation page from the build's help directory into the program's
    // help folder, where the help window looks for it.
    for (const char* language : {"ru", "ua"}) {
        const QString pages = m_program->File(QStringLiteral("help/") + QLatin1String(language));
        QVERIFY(QDir().mkpath(pages));
        QVERIFY(QFile::copy(QStringLiteral(TALLIX_BIN_DIR "/help/%1/validation.html").arg(QLatin1String(language)),
                            pages + "/validation.html"));
    }
    TfmValidationMaster* window = Validate(2002);
    QVERIFY(window);
    auto* help = window->findChild<QAction*>(QStringLiteral("actHelp"));
    QCOMPARE(help->shortcut(), QKeySequence(Qt::Key_F1));
    help->trigger();
    TfmHelp* shown = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* page = qobject_cast<TfmHelp*>(top); page && page->isVisible())
            shown = page;
    // If no help window appeared, the failure text shows the last message the program displayed
    // instead.
    QVERIFY2(shown, (*m_messages)->Shown.empty() ? "" : qPrintable((*m_messages)->Shown.back().Text));
    QVERIFY((*m_messages)->Shown.empty());
    // The page of the interface language (Ukrainian unless Russian is chosen).
    QCOMPARE(shown->Browser()->documentTitle(), QStringLiteral("Майстер валідації звіту"));
    shown->close();
    // F1 in the note editor asks for the same page.
    TfmSolutionEditor editor;
    // The note editor maps F1 to the same help page as the master window.
    QCOMPARE(HelpPageOf(&editor), QStringLiteral("validation.html"));
}

void TestValidationWindow::suggestionsOfAnEarlierPeriod()
{
    // Last year's package, every failure explained, is in the history.
    {
        // The earlier package is report 2001 with its begin and end dates replaced by the previous
        // period's, saved under its own file.
        TOpenedReport earlier(RulesXml({{"<begindate>01.01.2023</begindate>", "<begindate>01.01.2022</begindate>"},
                                        {"<enddate>31.12.2023</enddate>", "<enddate>31.12.2022</enddate>"}}),
                              2001, m_files->FilePath("2022.pkg"));
        QCOMPARE(earlier.Validate(), QString());
        TValidationTree& tree = earlier.Tree();
        for (int group = 0; group < tree.GroupCount(); ++group)
            for (int item = 0; item < tree.ItemCount(group); ++item)
                tree.Item(group, item).Note = QStringLiteral("Торік: ") + tree.Item(group, item).NoteKey();
        earlier.Master->SaveNotes();
        // Saving records all eight notes of the earlier package into the history.
        QCOMPARE(m_window->NoteHistory()->Record(*earlier.File), 8);
    }
    TfmValidationMaster* window = Validate(2001);
    QVERIFY(window);
    TValidationTree& tree = window->Tree();
    // Every failure but the one this package explains itself is offered last year's note.
    QCOMPARE(tree.SuggestionCount(), 8);
    QCOMPARE(tree.Item(1, 0).Note, QStringLiteral("План уточнено в жовтні"));
    QVERIFY(!tree.Item(1, 0).HasSuggestion());
    QCOMPARE(window->lValidationResult->text(), Invalid);

    // Shown grey and in italics where the note would stand; the note itself stays empty.
    const QModelIndex note = ItemIndex(0, 0, TValidationTree::colNote);
    // The suggestion is not the note: the model's note text stays empty, and only the delegate
    // paints the offer, with a suffix naming its source period, in italics and the disabled text
    // colour.
    QCOMPARE(note.data().toString(), QString());
    TShownCell look;
    const QStyleOptionViewItem option = look.Option(note);
    QCOMPARE(option.text, QStringLiteral("Торік: _11_1_2-cnt2  (с 2022/1)"));
    QVERIFY(option.font.italic());
    QCOMPARE(option.palette.color(QPalette::Text), option.palette.color(QPalette::Disabled, QPalette::Text));
    QVERIFY(option.palette.color(QPalette::Text) != QApplication::palette().color(QPalette::Active, QPalette::Text));
    // A failure with its own note shows that note, not a suggestion.
    QVERIFY(look.Option(ItemIndex(1, 0, TValidationTree::colNote)).text == QStringLiteral("План уточнено в жовтні"));

    // Enter takes the offer of the current failure; on a failure with a note of its own it does nothing.
    window->vstValid->setFocus();
    window->vstValid->setCurrentIndex(ItemIndex(0, 0));
    QVERIFY(window->actAcceptSuggestion->isEnabled());
    // Return on a failure with an offer copies the suggestion into the note without the period
    // suffix, leaving seven offers.
    QTest::keyClick(window->vstValid, Qt::Key_Return);
    QCOMPARE(tree.Item(0, 0).Note, QStringLiteral("Торік: _11_1_2-cnt2"));
    QCOMPARE(tree.SuggestionCount(), 7);
    window->vstValid->setCurrentIndex(ItemIndex(1, 0));
    // On item (1,0), which has its own note, the accept action is disabled and Return leaves the
    // note unchanged.
    QVERIFY(!window->actAcceptSuggestion->isEnabled());
    QTest::keyClick(window->vstValid, Qt::Key_Return);
    QCOMPARE(tree.Item(1, 0).Note, QStringLiteral("План уточнено в жовтні"));

    // "Принять" takes the offers of the selected failures.
    window->vstValid->selectionModel()->select(ItemIndex(2, 0),
                                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    window->vstValid->selectionModel()->select(ItemIndex(2, 2),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Setting the current index with NoUpdate keeps the two-row selection; the button then accepts
    // only those rows, and unselected (2,1) stays without a note.
    window->vstValid->selectionModel()->setCurrentIndex(ItemIndex(2, 2), QItemSelectionModel::NoUpdate);
    window->findChild<QToolButton*>(QStringLiteral("btnAcceptSuggestion"))->click();
    QVERIFY(tree.Item(2, 0).HasNote());
    QVERIFY(!tree.Item(2, 1).HasNote());
    QVERIFY(tree.Item(2, 2).HasNote());

    // "Принять все предложения", and the report is explained.
    auto* all = window->findChild<QToolButton*>(QStringLiteral("btnAcceptAllSuggestions"));
    QVERIFY(all->isEnabled());
    // Accepting all leaves no offers and disables the button; checking then turns the result
    // Valid.
    all->click();
    QCOMPARE(tree.SuggestionCount(), 0);
    QVERIFY(!all->isEnabled());
    window->actCheckValidation->trigger();
    QCOMPARE(window->lValidationResult->text(), Valid);

    // Saved, the notes of this period join the history and are the latest.
    m_window->findChild<QAction*>(QStringLiteral("actSavePackage"))->trigger();
    // Saving adds this period's eight notes to the earlier eight, making sixteen.
    QCOMPARE(m_window->NoteHistory()->Count(), 16);
    const auto found = m_window->NoteHistory()->Find(
        QStringLiteral("02071"), 2001, {{QStringLiteral("fieldsnotnull"), QStringLiteral("_11_1_2-cnt2")}});
    // The first match is the latest note: this package's begin date and file path, with native
    // separators.
    QCOMPARE(found.front().Note.BeginDate, QDate(2023, 1, 1));
    QCOMPARE(found.front().Note.PackageFile, QDir::toNativeSeparators(m_package));
}

QTEST_MAIN(TestValidationWindow)
#include "TestValidationWindow.moc"
