/*
 * Qt Test suite that drives the main reports window and its report windows end to end, as a user
 * would. Before each test, init opens the fixture world, writes a package built from the faculty
 * XML and opens it. After each test, cleanup closes the window, fails on any unexpected message
 * and closes the world. Tests reach a report window through OpenReport, which selects the report's
 * node in the package tree and presses Return. They then use its actions, filter boxes and grid
 * model through the helpers Type, Cell, Column and AddFilledRow. Dialogs go through m_messages: a
 * test queues Answers or FileNames before an action and reads Shown or LastFileRequest afterwards.
 */
#include "MainWindowFixture.h"
#include "TestSupport.h"

#include "base/Helpers.h"
#include "app/ui/FmReports.h"
#include "app/ui/PackageTreeModel.h"
#include "editing/MemDataSet.h"
#include "editing/ReportDataSet.h"
#include "editing/ui/DBGrid.h"
#include "editing/ui/DataSetModel.h"
#include "editing/ui/FmReport.h"
#include "editing/ui/LookupComboBox.h"
#include "model/Archive.h"
#include "app/ui/WindowsMenu.h"
#include "base/ui/FmHelp.h"
#include "editing/ui/GridHeader.h"
#include "model/TallixFile.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyleOptionComboBox>
#include <QToolButton>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTreeView>
#include <QtTest>

namespace {
// The faculty fixture as a package file, with one text replaced.
QString MakePackage(const QString& path, const QByteArray& from = QByteArray(), const QByteArray& to = QByteArray())
{
    // The fixture XML is read again on every call, so each package starts from the same text.
    // QByteArray::replace swaps every occurrence of from, not only the first. With the default
    // empty from, the XML is written unchanged.
    QByteArray xml = ReadFileBytes(TestDataPath("package/faculty.xml"));
    if (!from.isEmpty())
        xml.replace(from, to);
    // The returned path is what callers pass to OpenPackageFiles, and init keeps it in m_package.
    return WritePackage(path, xml);
}

// Selects the entry with key in a filter box, as the user would.
void Choose(TLookupComboBox* box, const QString& key)
{
    // Matches on the key, not on the shown title. setCurrentIndex raises the same change a user's
    // pick would, which is what marks the box as waiting for a refresh.
    for (int i = 0; i < box->Count(); ++i)
        if (box->KeyAt(i) == key) {
            box->setCurrentIndex(i);
            return;
        }
    // QFAIL returns only from this helper, so the calling test keeps running after a missing key.
    // The failure is still recorded against that test.
    QFAIL(qPrintable("no entry " + key));
}
} // namespace

// Private inheritance supplies m_window, m_messages, m_files and m_program, which every slot uses.
// Qt Test runs each private slot as a test, with init before it and cleanup after it.
class TestReportWindow : public QObject, private TMainWindowFixture
{
    Q_OBJECT

private slots:
    // Gives each test a fresh world and the freshly written package, so no test sees rows added by
    // another.
    void init();
    // Closing first means any unexpected message raised while the window closes also fails the
    // test.
    void cleanup();

    void opensOnceFromTheTree();
    void informationSheet();
    // Supplies the rows that QFETCH reads in deadlineTexts; Qt Test runs deadlineTexts once per
    // row.
    void deadlineTexts_data();
    void deadlineTexts();
    void filterChangeWaitsForRefresh();
    void allEntryShowsReadOnlySummary();
    void typedRowsAreSavedWithThePackage();
    void keyViolationKeepsWindowUsable();
    void resetParameters();
    void clearAllOrVisibleRows();
    void requiredAddInfoBlocksSave();
    void closeAsksWhenModified();
    void buildErrorClosesTheWindow();
    void sortedGridTakesNewRows();
    void pasteFillsRowsAndStopsAtABadOne();
    void copyAndPasteGiveTheSameRows();
    void enterAcceptsAndMovesOn();
    void ctrlZTakesBackCellByCell();
    void tabSkipsReadOnlyColumns();
    void exportWritesVisibleRowsAsCsv();
    void windowsOpenInsideTheArea();
    void f1ShowsThePageOfTheFocusedWindow();
    void widthsFitUkrainianTexts();
    void messagesInUkrainian();

private:
    // The grid column of a field.
    int Column(TfmReport* window, const QString& field);
    // Starts the program again with the Ukrainian catalogues and the package open.
    void RestartInUkrainian();
    // Returns null when the window could not be built, which buildErrorClosesTheWindow relies on.
    TfmReport* OpenReport(qint64 id);
    // Looks the box up by object name; it is null if no child has that name.
    TLookupComboBox* Box(TfmReport* window, const QString& name);
    // Types a value into the current row's cell of a field, through the grid's model.
    void Type(TfmReport* window, const QString& field, const QVariant& value);
    // Reads the edit role, so a drop-down column gives its stored key (level 1) rather than the
    // title it shows.
    QVariant Cell(TfmReport* window, int row, const QString& field);
    // Adds a row, fills the four fields that make it valid and posts it. If the post is refused,
    // the row stays in insert state under the cursor.
    void AddFilledRow(TfmReport* window, int level, const QString& specialty, const QString& citizenship, int budget);

    // Kept so that RestartInUkrainian and tests that close the package can open the same file
    // again.
    QString m_package;
};

void TestReportWindow::init()
{
    // Each test starts from a fresh fixture world.
    OpenWorld();
    // The package file is rewritten from the fixture XML for every test.
    m_package = MakePackage(m_files->FilePath("faculty.pkg"));
    m_window->OpenPackageFiles({m_package});
    // Fails early if the package did not open, before any test looks up a report in it.
    QCOMPARE(m_window->PackageModel()->PackageCount(), 1);
}

void TestReportWindow::cleanup()
{
    // The main window is closed before the message check runs.
    CloseWindow();
    // Messages the test did not expect are collected by the fixture; joining them into the failure
    // text names each one.
    QVERIFY2((*m_messages)->Unexpected.isEmpty(), qPrintable((*m_messages)->Unexpected.join(" | ")));
    CloseWorld();
}

TfmReport* TestReportWindow::OpenReport(qint64 id)
{
    // FindReport looks the report up by its id in the current package. Its tree index is then
    // selected, so the Return key acts on that node.
    TReport* report = m_window->CurrentPackage()->FindReport(id);
    const QModelIndex node = m_window->PackageModel()->IndexOf(report);
    m_window->PackageTree()->setCurrentIndex(node);
    // Opens the report the way a user does, through the tree's key handling, rather than by
    // calling the window code directly.
    QTest::keyClick(m_window->PackageTree(), Qt::Key_Return);
    // Asks the main window for the window belonging to this report; a second open of the same
    // report gives the same pointer.
    return m_window->ReportWindowOf(report);
}

TLookupComboBox* TestReportWindow::Box(TfmReport* window, const QString& name)
{
    return window->findChild<TLookupComboBox*>(name);
}

// The caller needs a current row, because the row comes from the grid's current index, for example
// the row actAddRow just made.
void TestReportWindow::Type(TfmReport* window, const QString& field, const QVariant& value)
{
    TDataSetModel* model = window->GridModel();
    // A field may exist in the dataset but have no grid column; ColumnOfField then gives a
    // negative value and the check below fails with the field's name.
    const int column = model->ColumnOfField(model->DataSet()->FieldIndex(field));
    QVERIFY2(column >= 0, qPrintable(field));
    const QModelIndex index = model->index(window->Grid()->currentIndex().row(), column);
    // Moves the cursor to the cell first, so actions that work on the current cell (post, undo,
    // Tab) start from it.
    window->Grid()->setCurrentIndex(index);
    // setData returns false when the model refuses the value, and that fails the test here.
    QVERIFY(model->setData(index, value));
}

// Gives the view column of a field, or a negative value when the field has no column.
int TestReportWindow::Column(TfmReport* window, const QString& field)
{
    TDataSetModel* model = window->GridModel();
    return model->ColumnOfField(model->DataSet()->FieldIndex(field));
}

void TestReportWindow::RestartInUkrainian()
{
    // The old window and its open packages are destroyed before the catalogues are copied.
    m_window->close();
    m_window.reset();
    m_program->CopyCatalogues();
    // The new main window is built after the catalogues are in place, so its texts come from them.
    m_window = std::make_unique<TfmReports>();
    m_window->show();
    // The package has to be opened again because it closed along with the old window.
    m_window->OpenPackageFiles({m_package});
    QCOMPARE(m_window->PackageModel()->PackageCount(), 1);
}

QVariant TestReportWindow::Cell(TfmReport* window, int row, const QString& field)
{
    TDataSetModel* model = window->GridModel();
    const int column = model->ColumnOfField(model->DataSet()->FieldIndex(field));
    // An unknown field gives a negative column and an invalid index, whose data is an empty
    // QVariant.
    return model->index(row, column).data(Qt::EditRole);
}

void TestReportWindow::AddFilledRow(TfmReport* window, int level, const QString& specialty, const QString& citizenship,
                                    int budget)
{
    // The new row becomes the grid's current row, which is the row Type then writes into.
    window->actAddRow->trigger();
    Type(window, "level", level);
    Type(window, "specialty", specialty);
    Type(window, "citizenship", citizenship);
    Type(window, "cnt1_b", budget);
    // Posting can be refused (a key clash or an empty required field). The refusal shows up in
    // m_messages and leaves the row in insert state.
    window->actPost->trigger();
}

void TestReportWindow::opensOnceFromTheTree()
{
    // Report 1051 is the report every test in this suite opens.
    TfmReport* window = OpenReport(1051);
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QStringLiteral("01.01.2023 - 31.12.2023 (31.10.2023) Контингент студентів за формами навчання"));
    // Opening the same report again returns the same window, and the MDI area still holds a single
    // subwindow.
    QCOMPARE(OpenReport(1051), window);
    QCOMPARE(m_window->MdiArea()->subWindowList().size(), 1);
    // Its menu joins the main menu bar while it is active.
    QStringList menus;
    // Collects the top-level menu titles as they stand while the report window is active.
    for (QAction* a : m_window->menuBar()->actions())
        menus << a->text();
    QCOMPARE(menus, QStringList({"Пакет", "Настройки", "Отчет", "Окна", "Помощь"}));
    // Filter boxes and the multi-level titles come from the description.
    QCOMPARE(Box(window, "faculty")->Count(), 4);
    // The course box starts on key "1"; resetParameters expects the same value after a reset.
    QCOMPARE(Box(window, "course")->KeyAt(Box(window, "course")->ItemIndex()), QStringLiteral("1"));
    // The '|' in a header separates the levels of a multi-level title. widthsFitUkrainianTexts
    // measures only the part after the last '|'.
    QCOMPARE(window->GridModel()->headerData(window->GridModel()->ColumnOfField(
                 window->GridModel()->DataSet()->FieldIndex("cnt1_b")), Qt::Horizontal).toString(),
             QStringLiteral("Денна|бюджет"));
}

void TestReportWindow::informationSheet()
{
    TfmReport* window = OpenReport(1051);
    // sgInf holds labels in column 0 and values in column 1. Rows 0, 2 and 4 are checked here.
    auto* info = window->findChild<QTableWidget*>("sgInf");
    QCOMPARE(info->item(0, 1)->text(), QStringLiteral("1051"));
    QCOMPARE(info->item(2, 1)->text(), QStringLiteral("01.01.2023 - 31.12.2023"));
    QCOMPARE(info->item(4, 1)->text(),
             QStringLiteral("Невалидный. Следует выполнить валидацию (Основное меню программы \"Tallix 2\": Отчет -> "
                            "Валидация)."));
    // ReportStateText is called on the report itself, without opening a window, for report 1052,
    // which has no validation.
    QCOMPARE(TReportSession::ReportStateText(m_window->CurrentPackage()->FindReport(1052)), QStringLiteral("Валидация отсутствует."));
}

void TestReportWindow::deadlineTexts_data()
{
    // Each row pairs the day treated as today with the full deadline text expected for it.
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("text");
    // Published 01.10.2023 with 30 days: the deadline is 31.10.2023.
    QTest::newRow("deadline today") << QDate(2023, 10, 31)
                                    << "30 дней, до 31.10.2023, на сегодняшнюю дату 31.10.2023 отчет НЕ считается "
                                       "просроченным";
    // 31.10.2023 is one day past the deadline, so this row gets the overdue wording, while
    // 31.10.2023 itself does not.
    QTest::newRow("deadline yesterday") << QDate(2023, 11, 1)
                                        << "30 дней, до 31.10.2023, на сегодняшнюю дату 01.11.2023 отчет считается "
                                           "просроченным";
}

void TestReportWindow::deadlineTexts()
{
    QFETCH(QDate, today);
    QFETCH(QString, text);
    // DeadlineText takes today as a parameter, so the result does not depend on the machine's
    // clock.
    QCOMPARE(TReportSession::DeadlineText(m_window->CurrentPackage()->FindReport(1051), today), text);
}

void TestReportWindow::filterChangeWaitsForRefresh()
{
    TfmReport* window = OpenReport(1051);
    TLookupComboBox* faculty = Box(window, "faculty");
    // The window opens with the faculty box on its all-faculties entry, key "0", so the summary is
    // shown.
    QVERIFY(window->DataSet()->SummaryShown()); // the first entry is "all faculties"
    Choose(faculty, "11");
    // Yellow marks a filter choice that has not been applied to the grid yet.
    QCOMPARE(faculty->Color(), ILookupBox::clYellow);
    QVERIFY(window->DataSet()->SummaryShown()); // nothing applied yet
    // Refresh applies the pending filter, the box goes back to the window colour, and the grid
    // leaves the summary.
    window->actRefresh->trigger();
    QCOMPARE(faculty->Color(), ILookupBox::clWindow);
    QVERIFY(!window->DataSet()->SummaryShown());
    // Action states are recomputed explicitly here before actAddRow is checked.
    window->UpdateActions();
    QVERIFY(window->actAddRow->isEnabled());
    // With automatic refresh the grid follows at once and the box stays in the window colour.
    auto* lock = window->findChild<QCheckBox*>("cbRefreshLock");
    // Clicking the lock turns on automatic refresh, which also disables the manual refresh action.
    lock->click();
    QVERIFY(!window->actRefresh->isEnabled());
    Choose(faculty, "12");
    QCOMPARE(faculty->Color(), ILookupBox::clWindow);
    // With automatic refresh the filter is applied at once, without actRefresh.
    QCOMPARE(window->DataSet()->Data().Filtered(), true);
}

void TestReportWindow::allEntryShowsReadOnlySummary()
{
    TfmReport* window = OpenReport(1051);
    // Rows can only be added under one faculty, so each faculty is chosen and refreshed before its
    // rows are added.
    Choose(Box(window, "faculty"), "11");
    window->actRefresh->trigger();
    AddFilledRow(window, 1, "121 Інженерія програмного забезпечення", "UA", 30);
    AddFilledRow(window, 2, "122 Комп'ютерні науки", "UA", 12);
    Choose(Box(window, "faculty"), "12");
    window->actRefresh->trigger();
    AddFilledRow(window, 1, "111 Математика", "UA", 5);
    // Key "0" is the all-faculties entry, which switches the grid to the read-only summary.
    Choose(Box(window, "faculty"), "0");
    window->actRefresh->trigger();
    QVERIFY(window->DataSet()->SummaryShown());
    // Read-only has to hold in the model and in the grid alike, and the row actions are switched
    // off below.
    QVERIFY(window->GridModel()->IsReadOnly());
    QVERIFY(window->Grid()->IsReadOnly());
    window->UpdateActions();
    QVERIFY(!window->actAddRow->isEnabled());
    QVERIFY(!window->actDelRow->isEnabled());
    QVERIFY(!window->actVenlorList->isEnabled());
    // Summed by level and citizenship over both faculties.
    QCOMPARE(window->GridModel()->rowCount(), 2);
    // Starts at -1 so a missing level-1 row fails the comparison instead of passing by chance.
    int bachelors = -1;
    for (int row = 0; row < 2; ++row)
        if (Cell(window, row, "level").toInt() == 1)
            bachelors = Cell(window, row, "cnt1_b").toInt();
    // The level-1 UA rows are 30 from faculty 11 and 5 from faculty 12, summed to 35. The level-2
    // row from faculty 11 stays separate, which gives two rows.
    QCOMPARE(bachelors, 35);
    // Not even the first cell of a summary row can be edited.
    QVERIFY(!(window->GridModel()->flags(window->GridModel()->index(0, 0)) & Qt::ItemIsEditable));
}

void TestReportWindow::typedRowsAreSavedWithThePackage()
{
    TfmReport* window = OpenReport(1051);
    Choose(Box(window, "faculty"), "13");
    window->actRefresh->trigger();
    window->actAddRow->trigger();
    // The new row takes the filter values; the database code starts at -1.
    QCOMPARE(window->DataSet()->Data().Value(window->DataSet()->Data().FieldIndex("faculty")).toInt(), 13);
    // The new row takes faculty 13 from the filter, and the database code is -1.
    QCOMPARE(window->DataSet()->Data().Value(window->DataSet()->Data().FieldIndex("dbcode")).toLongLong(), -1);
    Type(window, "level", 2);
    Type(window, "specialty", "105 Прикладна фізика");
    // The citizenship value is written without a check, so it is saved and read back like any
    // other text.
    Type(window, "citizenship", "XX");
    Type(window, "cnt1_b", 4);
    Type(window, "cnt1_k", 3);
    window->actPost->trigger();
    QVERIFY((*m_messages)->Shown.empty());
    // Fills the required phone item; without it the save below would be refused (see
    // requiredAddInfoBlocksSave).
    window->findChild<QLineEdit*>("E_2")->setText("+380 57 700 00 00");
    QCOMPARE(window->GridModel()->rowCount(), 1);
    // The total is the sum of the row's counts: 4 + 3 = 7.
    QCOMPARE(Cell(window, 0, "total").toInt(), 7); // calculated from the row
    // QTRY_COMPARE waits, because the footer is not updated at the moment of the post.
    QTRY_COMPARE(window->Grid()->Footer()->Text(window->GridModel()->ColumnOfField(
                     window->DataSet()->Data().FieldIndex("total"))),
                 QStringLiteral("7"));
    TReport* report = window->Report();
    QVERIFY(report->GetModified());
    // The tree marks an unsaved report with a trailing " *" on its node text.
    QVERIFY(m_window->PackageModel()->IndexOf(report).data().toString().endsWith(" *"));

    m_window->actSavePackage->trigger();
    // Saving writes the package file and clears the modified flag.
    QVERIFY(!report->GetModified());
    // The file holds what the window showed; the saved package closes without a question.
    m_window->actClosePackage->trigger();
    // Closing the saved package asks nothing, so no answer needs to be queued. Its report window
    // closes with it.
    QCOMPARE(m_window->PackageModel()->PackageCount(), 0);
    QCOMPARE(m_window->MdiArea()->subWindowList().size(), 0);
    // Opening the same file again shows that the row came from disk, not from memory.
    m_window->OpenPackageFiles({m_package});
    window = OpenReport(1051);
    Choose(Box(window, "faculty"), "13");
    window->actRefresh->trigger();
    QCOMPARE(window->GridModel()->rowCount(), 1);
    QCOMPARE(Cell(window, 0, "specialty").toString(), QStringLiteral("105 Прикладна фізика"));
    QCOMPARE(Cell(window, 0, "cnt1_k").toInt(), 3);
    // The total is calculated again on load and still comes to 7.
    QCOMPARE(Cell(window, 0, "total").toInt(), 7);
}

void TestReportWindow::keyViolationKeepsWindowUsable()
{
    TfmReport* window = OpenReport(1051);
    Choose(Box(window, "faculty"), "11");
    window->actRefresh->trigger();
    // This first row posts without trouble and fixes the key that the next row will clash with.
    AddFilledRow(window, 1, "121", "UA", 30);
    (*m_messages)->Shown.clear();
    // The specialty differs but level and citizenship match, and the post is refused, so specialty
    // is not part of the unique set of fields.
    AddFilledRow(window, 1, "121 again", "UA", 5);
    QCOMPARE((*m_messages)->Shown.size(), size_t(1));
    QCOMPARE((*m_messages)->Shown[0].Kind, TMessageKind::mkError);
    // The message starts with the handler's name followed by the key values joined with '_'. Only
    // the start of the text is compared.
    QVERIFY2((*m_messages)->Shown[0].Text.startsWith(
                 "Err (TfmReport.cdsDataBeforePost): Нарушение уникального набора полей: \"11_1_-1_1\""),
             qPrintable((*m_messages)->Shown[0].Text));
    // Still in the unposted row: change the key and post.
    QCOMPARE(window->DataSet()->Data().State(), dsInsert);
    // Changing the level to 2 makes the key unique, so the next post succeeds.
    Type(window, "level", 2);
    window->actPost->trigger();
    QCOMPARE(window->DataSet()->Data().State(), dsBrowse);
    QCOMPARE(window->GridModel()->rowCount(), 2);
}

void TestReportWindow::resetParameters()
{
    TfmReport* window = OpenReport(1051);
    Choose(Box(window, "faculty"), "12");
    Choose(Box(window, "course"), "3");
    // Reset returns both boxes to the values the window opened with: faculty "0" and course "1".
    window->actResetParams->trigger();
    QCOMPARE(Box(window, "faculty")->KeyAt(Box(window, "faculty")->ItemIndex()), QStringLiteral("0"));
    QCOMPARE(Box(window, "course")->KeyAt(Box(window, "course")->ItemIndex()), QStringLiteral("1"));
}

void TestReportWindow::clearAllOrVisibleRows()
{
    TfmReport* window = OpenReport(1051);
    // Two valid rows under each of two faculties, four rows in all. The loop leaves faculty 12 as
    // the current filter.
    for (const char* faculty : {"11", "12"}) {
        Choose(Box(window, "faculty"), faculty);
        window->actRefresh->trigger();
        AddFilledRow(window, 1, "121", "UA", 1);
        AddFilledRow(window, 2, "122", "UA", 1);
    }
    QCOMPARE(window->DataSet()->Data().RowCount(), 4);
    // Filtered: No clears only the rows in view.
    (*m_messages)->Answers.push_back(TAnswer::No);
    window->actClear->trigger();
    // With a filter in force, No clears only faculty 12's two rows, leaving faculty 11's two.
    QCOMPARE(window->DataSet()->Data().RowCount(), 2);
    (*m_messages)->Answers.push_back(TAnswer::Cancel);
    Choose(Box(window, "faculty"), "11");
    window->actRefresh->trigger();
    window->actClear->trigger();
    QCOMPARE(window->DataSet()->Data().RowCount(), 2);
    (*m_messages)->Answers.push_back(TAnswer::Yes);
    // Yes clears every row, not just the two under the current filter.
    window->actClear->trigger();
    QCOMPARE(window->DataSet()->Data().RowCount(), 0);
}

void TestReportWindow::requiredAddInfoBlocksSave()
{
    TfmReport* window = OpenReport(1051);
    Choose(Box(window, "faculty"), "11");
    window->actRefresh->trigger();
    AddFilledRow(window, 1, "121", "UA", 1);
    auto* phone = window->findChild<QLineEdit*>("E_2");
    QVERIFY(phone);
    // E_1 is filled from the package, while the required phone E_2 is still empty.
    QCOMPARE(window->findChild<QLineEdit*>("E_1")->text(), QStringLiteral("Петренко Олена Миколаївна"));
    // The file's bytes are kept so the check after the refused save can show the file was not
    // touched.
    const QByteArray before = ReadFileBytes(m_package);
    (*m_messages)->Shown.clear();
    // Required items are marked on their tab; the refusal names the report and the item.
    QCOMPARE(window->findChild<QLabel*>("L_2")->text(), QStringLiteral("Телефон *"));
    QVERIFY(!window->findChild<QLabel*>("L_2")->toolTip().isEmpty());
    QCOMPARE(window->findChild<QLabel*>("L_0")->text(), QStringLiteral("Відповідальна особа"));
    QCOMPARE(phone->placeholderText(), QStringLiteral("обязательное поле"));
    m_window->actSavePackage->trigger();
    QCOMPARE((*m_messages)->Shown.back().Text,
             QStringLiteral("Внимание! На вкладке \"Доп. инфо.\" заполнены не все поля обязательные для заполнения.\n"
                            "Отчет 1051 \"Контингент студентів за формами навчання\": не заполнено поле \"Телефон\"."));
    // A refused save leaves the file byte for byte as it was, and the report stays modified.
    QCOMPARE(ReadFileBytes(m_package), before);
    QVERIFY(window->Report()->GetModified());
    // Typed as key clicks, so the value arrives through the edit's own signals, as it would from a
    // user.
    QTest::keyClicks(phone, "+380 57 700 00 00");
    m_window->actSavePackage->trigger();
    QVERIFY(!window->Report()->GetModified());
    QVERIFY(ReadFileBytes(m_package) != before);
}

void TestReportWindow::closeAsksWhenModified()
{
    TfmReport* window = OpenReport(1051);
    // The report window sits inside a QMdiSubWindow frame; closing the frame is the same as
    // closing it from its title bar.
    auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget());
    frame->close(); // unmodified: no question
    // QTRY_COMPARE waits, because the subwindow leaves the area's list only after the close has
    // been processed.
    QTRY_COMPARE(m_window->MdiArea()->subWindowList().size(), 0);
    QVERIFY((*m_messages)->Shown.empty());

    window = OpenReport(1051);
    Choose(Box(window, "faculty"), "11");
    window->actRefresh->trigger();
    AddFilledRow(window, 1, "121", "UA", 1);
    (*m_messages)->Answers.push_back(TAnswer::No);
    window->actClose->trigger();
    QCOMPARE((*m_messages)->Shown.back().Text, QStringLiteral("Отчет не сохранен. Закрыть с потерей изменений?"));
    QCOMPARE(m_window->MdiArea()->subWindowList().size(), 1);
    (*m_messages)->Answers.push_back(TAnswer::Yes);
    window->actClose->trigger();
    QTRY_COMPARE(m_window->MdiArea()->subWindowList().size(), 0);
    TReport* report = m_window->CurrentPackage()->FindReport(1051);
    // Discarding the edits also clears the report's modified flag.
    QVERIFY(!report->GetModified());
    // The typed row never reaches the stored data. The data may be absent, or it may hold no "ROW
    // " entry.
    QVERIFY(!report->HasData() || report->GetData().indexOf("ROW ") < 0); // the stored rows stay as last saved
}

void TestReportWindow::buildErrorClosesTheWindow()
{
    // Swapping the type of the note field in the description makes the window fail to build.
    const QString broken = MakePackage(m_files->FilePath("broken.pkg"), "name=\"note\" title=\"Примітка\" datatype=\"dtString\"",
                                       "name=\"note\" title=\"Примітка\" datatype=\"dtFloat\"");
    m_window->OpenPackageFiles({broken});
    (*m_messages)->Shown.clear();
    // On a build error OpenReport gets no window, and exactly one error is shown.
    QVERIFY(!OpenReport(1051));
    QCOMPARE((*m_messages)->Shown.size(), size_t(1));
    QCOMPARE((*m_messages)->Shown[0].Kind, TMessageKind::mkError);
    QCOMPARE((*m_messages)->Shown[0].Text, QStringLiteral("Передан неподдерживаемый тип TDataTypeField"));
    // The half-built window's frame is removed from the area shortly after, hence the wait.
    QTRY_COMPARE(m_window->MdiArea()->subWindowList().size(), 0);
    // The package stays usable: another report opens.
    QVERIFY(OpenReport(1052));
}

void TestReportWindow::sortedGridTakesNewRows()
{
    TfmReport* window = OpenReport(1051);
    Choose(Box(window, "faculty"), "11");
    window->actRefresh->trigger();
    // The specialties are added in reverse order, so sorting by specialty moves the second record
    // to the top.
    AddFilledRow(window, 1, "Б", "UA", 1);
    AddFilledRow(window, 2, "А", "UA", 2);
    TDataSetModel* model = window->GridModel();
    const int specialty = model->ColumnOfField(model->DataSet()->FieldIndex("specialty"));
    window->Grid()->sortByColumn(specialty, Qt::AscendingOrder);
    QCOMPARE(Cell(window, 0, "specialty").toString(), QStringLiteral("А"));
    // RecordOfRow maps a view row to the dataset record: sorted row 0 is record 1, the second row
    // added.
    QCOMPARE(model->RecordOfRow(0), 1);
    // Editing through the sorted view changes the right record.
    window->Grid()->setCurrentIndex(model->index(0, specialty));
    Type(window, "cnt1_b", 7);
    window->actPost->trigger();
    // The edit made in sorted row 0 lands on record 1 in the dataset, not on record 0.
    QCOMPARE(window->DataSet()->Data().RecordValue(1, window->DataSet()->Data().FieldIndex("cnt1_b")).toInt(), 7);
    // A new row lands in the view, which falls back to the report's order, and becomes current.
    AddFilledRow(window, 3, "В", "UA", 3);
    QCOMPARE(model->rowCount(), 3);
    // The new row appears last, in the order the rows were added, and not at its sorted place
    // between the others.
    QCOMPARE(Cell(window, 2, "specialty").toString(), QStringLiteral("В"));
    QCOMPARE(window->Grid()->currentIndex().row(), 2);
}

void TestReportWindow::pasteFillsRowsAndStopsAtABadOne()
{
    TfmReport* window = OpenReport(1051);
    Choose(Box(window, "faculty"), "11");
    window->actRefresh->trigger();
    auto* grid = window->findChild<TDBGrid*>("grData");
    TDataSetModel* model = window->GridModel();
    // Insert gives the first row; the block starts in its "level" cell and fills 4 columns of 3 rows. The level
    // comes as the title the drop-down shows or as its key; the second line repeats the first one's key.
    grid->setFocus();
    // Insert on the grid adds the first, empty row; the paste starts at its level cell.
    QTest::keyClick(grid, Qt::Key_Insert);
    grid->setCurrentIndex(model->index(0, Column(window, "level")));
    // Three tab-separated lines for the columns level, specialty, citizenship and count.
    // "Бакалавр" is a title, and the second line gives the same level as its key 1, so with the
    // same citizenship it clashes with the first line.
    QApplication::clipboard()->setText("Бакалавр\t121 Інженерія\tUA\t30\n"
                                       "1\t122 Комп'ютерні науки\tUA\t12\n"
                                       "2\t113 Прикладна математика\tXX\t3\n");
    QTest::keySequence(grid, QKeySequence::Paste);
    QCOMPARE((*m_messages)->Shown.size(), size_t(1));
    const QString message = (*m_messages)->Shown[0].Text;
    QCOMPARE((*m_messages)->Shown[0].Kind, TMessageKind::mkError);
    QVERIFY2(message.startsWith("Строка 2 вставленного блока не сохранена: Err (TfmReport.cdsDataBeforePost): "
                                "Нарушение уникального набора полей: \"11_1_-1_1\""),
             qPrintable(message));
    // The message lists how many lines were left out: one, the third.
    QVERIFY2(message.contains("\nСледующие строки блока не вставлены: 1."), qPrintable(message));
    // The first row is posted, the failing one waits in edit under the cursor, the third was not pasted.
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(Cell(window, 0, "level").toInt(), 1);
    QCOMPARE(Cell(window, 0, "specialty").toString(), QStringLiteral("121 Інженерія"));
    QCOMPARE(Cell(window, 0, "total").toInt(), 30);
    QCOMPARE(window->DataSet()->Data().State(), dsInsert);
    // The cursor sits on the refused row, which still holds its pasted values in insert state.
    QCOMPARE(grid->currentIndex().row(), 1);
    QCOMPARE(Cell(window, 1, "specialty").toString(), QStringLiteral("122 Комп'ютерні науки"));
    QCOMPARE(Cell(window, 1, "cnt1_b").toInt(), 12);
    // Mended and posted like a typed row.
    Type(window, "level", 2);
    window->actPost->trigger();
    QCOMPARE(window->DataSet()->Data().State(), dsBrowse);
    QCOMPARE(model->rowCount(), 2);
    // A drop-down column takes only what its list offers.
    (*m_messages)->Shown.clear();
    // Clearing the current index makes this paste start a new row rather than write into an
    // existing one.
    grid->setCurrentIndex(QModelIndex());
    // The block starts with the read-only code value; the level is a title that is not in the
    // column's list, so the row is refused.
    QApplication::clipboard()->setText("-1\tДоктор\t100 Філософія\tUA");
    QTest::keySequence(grid, QKeySequence::Paste);
    QCOMPARE((*m_messages)->Shown.size(), size_t(1));
    QVERIFY2((*m_messages)
                 ->Shown[0]
                 .Text.startsWith("Строка 1 вставленного блока не сохранена: Значения \"Доктор\" "
                                  "нет в списке столбца \"Освітній рівень\"."),
             qPrintable((*m_messages)->Shown[0].Text));
    QCOMPARE(window->DataSet()->Data().State(), dsInsert);
    // Escape throws away the unposted row, leaving the two posted ones.
    QTest::keyClick(grid, Qt::Key_Escape);
    QCOMPARE(model->rowCount(), 2);
}

void TestReportWindow::copyAndPasteGiveTheSameRows()
{
    TfmReport* window = OpenReport(1051);
    Choose(Box(window, "faculty"), "11");
    window->actRefresh->trigger();
    AddFilledRow(window, 1, "121 Інженерія програмного забезпечення", "UA", 30);
    // The semicolon and the quotes check that such text survives the copy and the paste unchanged.
    Type(window, "note", "перший; \"особливий\"");
    Type(window, "cnt2_k", 4);
    window->actPost->trigger();
    AddFilledRow(window, 2, "122 Комп'ютерні науки", "XX", 12);
    auto* grid = window->findChild<TDBGrid*>("grData");
    grid->setFocus();
    // The whole grid is selected, so the copy covers both rows and every column.
    grid->selectAll();
    QTest::keySequence(grid, QKeySequence::Copy);
    const QString copied = QApplication::clipboard()->text();
    // Two rows are joined by a single newline, with none after the last row.
    QCOMPARE(copied.count('\n'), 1);

    // Into the empty faculty 12: the read-only code and the calculated total are passed over and come out the same.
    Choose(Box(window, "faculty"), "12");
    window->actRefresh->trigger();
    QCOMPARE(window->GridModel()->rowCount(), 0);
    // Pasting into the empty faculty 12 adds both rows. The read-only code and the calculated
    // total are passed over, and the rows come out equal to the originals.
    QTest::keySequence(grid, QKeySequence::Paste);
    QVERIFY((*m_messages)->Shown.empty());
    QCOMPARE(window->GridModel()->rowCount(), 2);
    QCOMPARE(window->DataSet()->Data().State(), dsBrowse);
    // Record 1 is the second pasted row, which takes faculty 12 from the filter.
    QCOMPARE(window->DataSet()->Data().RecordValue(1, window->DataSet()->Data().FieldIndex("faculty")).toInt(), 12);
    grid->selectAll();
    // Copying again gives the same text as before, so nothing was lost or changed on the way
    // through the paste.
    QCOMPARE(grid->SelectionText(), copied);
}

void TestReportWindow::enterAcceptsAndMovesOn()
{
    TfmReport* window = OpenReport(1051);
    Choose(Box(window, "faculty"), "11");
    window->actRefresh->trigger();
    auto* grid = window->findChild<TDBGrid*>("grData");
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Insert);
    grid->setCurrentIndex(window->GridModel()->index(0, Column(window, "specialty")));
    // Typing opens the editor; Enter stores the value and moves to the next cell, so that the next typing starts
    // there instead of overwriting the value just entered.
    auto typeAndEnter = [&](const QString& text) {
        // The first character goes to the grid, which opens the cell editor; the rest goes to that
        // editor.
        QTest::keyClicks(grid, text.left(1));
        QVERIFY(grid->IsEditing());
        auto* editor = grid->viewport()->findChild<QLineEdit*>();
        QVERIFY(editor);
        QTest::keyClicks(editor, text.mid(1));
        QTest::keyClick(editor, Qt::Key_Return);
        // QTRY_VERIFY waits, because the editor closes only after the commit has been processed.
        QTRY_VERIFY(!grid->IsEditing());
    };
    typeAndEnter("121");
    // After Enter the cursor is one column to the right, so "UA" goes into citizenship and does
    // not overwrite "121".
    QCOMPARE(grid->currentIndex().column(), Column(window, "citizenship"));
    typeAndEnter("UA");
    QCOMPARE(grid->currentIndex().column(), Column(window, "cnt1_b"));
    typeAndEnter("7");
    QCOMPARE(grid->currentIndex().column(), Column(window, "cnt1_k"));
    QCOMPARE(Cell(window, 0, "specialty").toString(), QStringLiteral("121"));
    QCOMPARE(Cell(window, 0, "citizenship").toString(), QStringLiteral("UA"));
    QCOMPARE(Cell(window, 0, "cnt1_b").toInt(), 7);
    // Enter only commits the cell; the row is posted by actPost or when the user leaves it.
    QCOMPARE(window->DataSet()->Data().State(), dsInsert); // still the same row: nothing posted yet
}

void TestReportWindow::ctrlZTakesBackCellByCell()
{
    TfmReport* window = OpenReport(1051);
    Choose(Box(window, "faculty"), "11");
    window->actRefresh->trigger();
    AddFilledRow(window, 1, "121", "UA", 30);
    auto* grid = window->findChild<TDBGrid*>("grData");
    // Editing the posted row: two changes, taken back last first, the cursor going to each cell.
    grid->setCurrentIndex(window->GridModel()->index(0, 0));
    Type(window, "specialty", "121 змінено");
    // The first change raised the posted row to edit state. Undo will take back 31 first, then the
    // specialty.
    Type(window, "cnt1_b", 31);
    grid->setFocus();
    QTest::keySequence(grid, QKeySequence::Undo);
    QCOMPARE(Cell(window, 0, "cnt1_b").toInt(), 30);
    // Undoing the count also recalculates the total back to 30.
    QCOMPARE(Cell(window, 0, "total").toInt(), 30);
    QCOMPARE(Cell(window, 0, "specialty").toString(), QStringLiteral("121 змінено"));
    // Each undo moves the cursor to the cell it restored.
    QCOMPARE(grid->currentIndex().column(), Column(window, "cnt1_b"));
    QTest::keySequence(grid, QKeySequence::Undo);
    QCOMPARE(Cell(window, 0, "specialty").toString(), QStringLiteral("121"));
    QCOMPARE(grid->currentIndex().column(), Column(window, "specialty"));
    // With nothing left to undo, the row stays in edit state instead of being cancelled.
    QTest::keySequence(grid, QKeySequence::Undo); // nothing left: the row stays in edit
    QCOMPARE(window->DataSet()->Data().State(), dsEdit);
    // Esc still cancels the whole row.
    Type(window, "note", "x");
    // Escape cancels all of the row's edits, including the note, and returns to browse state.
    QTest::keyClick(grid, Qt::Key_Escape);
    QCOMPARE(window->DataSet()->Data().State(), dsBrowse);
    // The note was empty before the row was edited, so after cancelling it reads as an empty
    // QVariant.
    QCOMPARE(Cell(window, 0, "note"), QVariant());
    QVERIFY((*m_messages)->Shown.empty());
}

void TestReportWindow::tabSkipsReadOnlyColumns()
{
    TfmReport* window = OpenReport(1051);
    Choose(Box(window, "faculty"), "11");
    window->actRefresh->trigger();
    AddFilledRow(window, 1, "121", "UA", 30);
    AddFilledRow(window, 2, "122", "UA", 3);
    auto* grid = window->findChild<TDBGrid*>("grData");
    TDataSetModel* model = window->GridModel();
    grid->setFocus();
    // The calculated total between the last count and the note, the read-only code before the level.
    grid->setCurrentIndex(model->index(0, Column(window, "cnt2_k")));
    QTest::keyClick(grid, Qt::Key_Tab);
    QCOMPARE(grid->currentIndex(), model->index(0, Column(window, "note")));
    QTest::keyClick(grid, Qt::Key_Tab);
    // Tab from the last column wraps to the next row and skips the read-only code, landing on
    // level.
    QCOMPARE(grid->currentIndex(), model->index(1, Column(window, "level")));
    // Backtab undoes the wrap and goes back to the previous row's note.
    QTest::keyClick(grid, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(grid->currentIndex(), model->index(0, Column(window, "note")));
    // Out of an open editor too: Tab stores the value and edits the next cell that takes input.
    grid->setCurrentIndex(model->index(0, Column(window, "cnt2_k")));
    // A key typed on the grid opens an editor on cnt2_k, so the Tab below goes to the editor and
    // not to the grid.
    QTest::keyClicks(grid, "5");
    QVERIFY(grid->IsEditing());
    auto* editor = grid->viewport()->findChild<QLineEdit*>();
    QVERIFY(editor);
    QTest::keyClick(editor, Qt::Key_Tab);
    QTRY_COMPARE(grid->currentIndex(), model->index(0, Column(window, "note")));
    // The committed 5 is added to the 30 already in cnt1_b, so the total becomes 35.
    QCOMPARE(Cell(window, 0, "total").toInt(), 35);
    // The cell reached by Tab is opened for editing straight away.
    QTRY_VERIFY(grid->IsEditing());
}

void TestReportWindow::exportWritesVisibleRowsAsCsv()
{
    TfmReport* window = OpenReport(1051);
    Choose(Box(window, "faculty"), "11");
    window->actRefresh->trigger();
    AddFilledRow(window, 1, "121 Інженерія програмного забезпечення", "UA", 30);
    AddFilledRow(window, 2, "122 Комп'ютерні науки", "XX", 12);
    Choose(Box(window, "faculty"), "12");
    window->actRefresh->trigger();
    // Faculty 12's row must not appear in the file, because the export covers only the rows in
    // view.
    AddFilledRow(window, 1, "111 Математика", "UA", 5); // not visible under faculty 11
    Choose(Box(window, "faculty"), "11");
    window->actRefresh->trigger();
    // Sorted by specialty, last first: the file follows the grid.
    window->Grid()->sortByColumn(Column(window, "specialty"), Qt::DescendingOrder);

    const QString file = m_files->FilePath("контингент.csv");
    (*m_messages)->FileNames.push_back({file});
    auto* action = window->findChild<QAction*>("actExportCsv");
    // The export action is also in the report menu.
    QVERIFY(window->ReportMenu()->actions().contains(action));
    action->trigger();
    QCOMPARE((*m_messages)->LastFileRequest.Filter, QStringLiteral("CSV|*.csv"));
    // The suggested file name is the report title followed by .csv.
    QCOMPARE((*m_messages)->LastFileRequest.FileName, QStringLiteral("Контингент студентів за формами навчання.csv"));
    // Fields are separated by ';' and rows end in CRLF. Headers keep '|' between levels, level is
    // written as its title, unset counts are empty and the total is included.
    const QByteArray expected =
        "\xEF\xBB\xBF"
        "Код у базі;Освітній рівень;Спеціальність;Громадянство;Денна|бюджет;Денна|контракт;Заочна|бюджет;"
        "Заочна|контракт;Разом;Примітка\r\n"
        "-1;Магістр;122 Комп'ютерні науки;XX;12;;;;12;\r\n"
        "-1;Бакалавр;121 Інженерія програмного забезпечення;UA;30;;;;30;\r\n";
    QCOMPARE(QString::fromUtf8(ReadFileBytes(file)), QString::fromUtf8(expected));

    // An existing file is replaced only when the user says so.
    (*m_messages)->FileNames.push_back({file});
    (*m_messages)->Answers.push_back(TAnswer::No);
    window->Grid()->sortByColumn(Column(window, "specialty"), Qt::AscendingOrder);
    action->trigger();
    QCOMPARE((*m_messages)->Shown.back().Text, QStringLiteral("Файл: \"%1\" существует. Заменить?").arg(file));
    // Although the sort order has changed, the file still holds the earlier export because it was
    // not replaced.
    QCOMPARE(ReadFileBytes(file), expected);
}

void TestReportWindow::windowsOpenInsideTheArea()
{
    // A small main window and four report windows (two packages): every one lies inside the area.
    m_window->resize(760, 560);
    const QString second = MakePackage(m_files->FilePath("second.pkg"));
    // The first two windows come from the package opened by init, the other two from a second copy
    // of it.
    std::vector<TfmReport*> windows{OpenReport(1051), OpenReport(1052)};
    m_window->OpenPackageFiles({second});
    windows.push_back(OpenReport(1051));
    windows.push_back(OpenReport(1052));
    QMdiArea* area = m_window->MdiArea();
    const QRect visible = area->viewport()->rect();
    // Creation order lets subs[i] be compared with the window opened before it.
    QList<QMdiSubWindow*> subs = area->subWindowList(QMdiArea::CreationOrder);
    QCOMPARE(subs.size(), 4);
    for (QMdiSubWindow* sub : subs)
        QVERIFY2(visible.contains(sub->geometry()), qPrintable(QStringLiteral("%1,%2 %3x%4 outside %5x%6")
                                                                   .arg(sub->x())
                                                                   .arg(sub->y())
                                                                   .arg(sub->width())
                                                                   .arg(sub->height())
                                                                   .arg(visible.width())
                                                                   .arg(visible.height())));
    // Each cascades from the one before, or starts over at the corner.
    QCOMPARE(subs[0]->pos(), QPoint(0, 0));
    // The second window is offset by the same amount in x and y.
    QVERIFY(subs[1]->pos().x() > 0 && subs[1]->pos().x() == subs[1]->pos().y());
    for (int i = 1; i < 4; ++i)
        QVERIFY(subs[i]->pos() == QPoint(0, 0) || subs[i]->pos().x() > subs[i - 1]->pos().x());

    // "Окна" lists them with the active one checked; choosing one brings it to the front.
    auto* menu = m_window->findChild<QMenu*>("mWindows");
    QVERIFY(menu);
    // The window list is built when the menu is about to show, so the signal is emitted by hand
    // here.
    emit menu->aboutToShow();
    // miWindow4 is the last window opened, which is the active one.
    QCOMPARE(menu->findChild<QAction*>("miWindow4")->isChecked(), true);
    QCOMPARE(menu->findChild<QAction*>("miWindow1")->text(), "&1 " + windows[0]->windowTitle());
    menu->findChild<QAction*>("miWindow1")->trigger();
    QCOMPARE(area->activeSubWindow(), subs[0]);
    // After tiling, all four windows have different positions.
    menu->findChild<QAction*>("actTile")->trigger();
    QList<QPoint> tiled;
    for (QMdiSubWindow* sub : subs)
        if (!tiled.contains(sub->pos()))
            tiled << sub->pos();
    QCOMPARE(tiled.size(), 4);
    menu->findChild<QAction*>("actCascade")->trigger();
    QVERIFY(subs[1]->pos() != subs[0]->pos());
    // A closed window leaves the list.
    subs[3]->close();
    // The comma expression emits aboutToShow again on each retry, so the list is rebuilt until the
    // closed window's entry is gone.
    QTRY_VERIFY((emit menu->aboutToShow(), !menu->findChild<QAction*>("miWindow4")));
}

void TestReportWindow::widthsFitUkrainianTexts()
{
    // Catalogues copied before the restart give the Ukrainian texts checked below.
    RestartInUkrainian();
    TfmReport* window = OpenReport(1051);
    QCOMPARE(window->findChild<QAction*>("actExportCsv")->text(), QStringLiteral("Експорт у CSV"));
    QCOMPARE(m_window->findChild<QMenu*>("mWindows")->title(), QStringLiteral("Вікна"));
    // The reset button shows its caption whole inside its panel.
    auto* reset = window->findChild<QPushButton*>("btnResetParams");
    QCOMPARE(reset->text(), QStringLiteral("Скинути параметри"));
    QVERIFY(reset->width() >= reset->sizeHint().width());
    // The button has to fit inside its panel p_keys as well as showing its whole caption.
    QVERIFY(window->findChild<QWidget*>("p_keys")->rect().contains(reset->geometry()));
    // Filter boxes show their longest entry whole, their titles fit their panels.
    for (const char* name : {"faculty", "course"}) {
        TLookupComboBox* box = Box(window, name);
        // The option is set up as the box's own style would draw it, to measure the part of the
        // box that shows the text.
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.editable = false;
        const QRect field =
            box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
        // Every entry is measured, so the longest one decides whether the check passes.
        for (int i = 0; i < box->count(); ++i)
            QVERIFY2(box->fontMetrics().horizontalAdvance(box->itemText(i)) + box->iconSize().width() + 4 <=
                         field.width(),
                     qPrintable(box->itemText(i)));
        QWidget* panel = box->parentWidget();
        QVERIFY(panel->rect().contains(box->geometry()));
        for (QLabel* label : panel->findChildren<QLabel*>())
            QVERIFY(panel->rect().contains(label->geometry()));
    }
    // The command buttons show their captions whole.
    for (QToolButton* button : window->findChild<QWidget*>("pCommands")->findChildren<QToolButton*>())
        QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->text()));
    // Every column is wide enough for its own title.
    TGridHeader* header = window->Grid()->Header();
    for (int c = 0; c < window->GridModel()->columnCount(); ++c) {
        // Only the last part of a multi-level title is measured against the column width.
        const QStringList parts = window->GridModel()->headerData(c, Qt::Horizontal).toString().split('|');
        QVERIFY2(window->Grid()->columnWidth(c) >= header->fontMetrics().horizontalAdvance(parts.last()) + 8,
                 qPrintable(parts.last()));
    }
    // Captions of additional information never run under their edits.
    for (int n : {1, 2}) {
        auto* label = window->findChild<QLabel*>(QStringLiteral("L_%1").arg(n));
        auto* edit = window->findChild<QLineEdit*>(QStringLiteral("E_%1").arg(n));
        // Each label must end to the left of the point where its edit begins.
        QVERIFY(label->geometry().right() < edit->geometry().left());
    }
}

void TestReportWindow::messagesInUkrainian()
{
    RestartInUkrainian();
    // A damaged package names the user's file and says it is no package.
    const QString bad = m_files->FilePath("пошкоджений.pkg");
    // The bytes written are not a valid archive, so opening the file fails with a message that
    // names it.
    WriteFileBytes(bad, "PK\x03\x04 this is not a zip archive");
    m_window->OpenPackageFiles({bad});
    QCOMPARE((*m_messages)->Shown.back().Text,
             QStringLiteral("Файл \"%1\" не є пакетом або пошкоджений: це не архів ZIP.").arg(bad));
    // The dataset's own check.
    TfmReport* window = OpenReport(1051);
    Choose(Box(window, "faculty"), "11");
    window->actRefresh->trigger();
    window->actAddRow->trigger();
    Type(window, "level", 1);
    Type(window, "citizenship", "UA");
    // The post is refused because the specialty field is empty, and the dataset's message comes
    // out in Ukrainian.
    window->actPost->trigger();
    QCOMPARE((*m_messages)->Shown.back().Text, QStringLiteral("Поле «Спеціальність» має бути заповнене"));
    Type(window, "specialty", "121");
    // With the specialty filled in, the row posts, leaving only the required phone item to refuse
    // the save.
    window->actPost->trigger();
    // The required item: marked on its tab, named with its report when the save is refused.
    QCOMPARE(window->findChild<QLabel*>("L_2")->toolTip(),
             QStringLiteral("Обов'язкове поле: без нього пакет не збережеться."));
    m_window->actSavePackage->trigger();
    QCOMPARE((*m_messages)->Shown.back().Text,
             QStringLiteral("Увага! На вкладці \"Дод. інфо.\" заповнено не всі обов'язкові поля.\n"
                            "Звіт 1051 \"Контингент студентів за формами навчання\": не заповнено поле \"Телефон\"."));
}

// QTEST_MAIN creates the program's main function, and the moc include supplies the meta code for a
// Q_OBJECT class declared in this file.
QTEST_MAIN(TestReportWindow)
#include "TestReportWindow.moc"

void TestReportWindow::f1ShowsThePageOfTheFocusedWindow()
{
    // The F1 handling and the help pages have to be in place before any key is pressed.
    InstallHelpKey();
    m_program->CopyHelpPages();
    // Finds the visible help window among all top-level widgets and returns the file name of the
    // page it shows, or an empty string if none is visible.
    auto shownPage = [] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* help = qobject_cast<TfmHelp*>(top); help && help->isVisible())
                return help->Browser()->source().fileName();
        return QString();
    };
    // F1 on the package tree shows the main index page.
    QTest::keyClick(m_window->PackageTree(), Qt::Key_F1);
    QCOMPARE(shownPage(), QStringLiteral("index.html"));

    // Inside the main window a report window shows its own page; the main window's F1 shortcut does not fire too.
    TfmReport* window = OpenReport(1051);
    QVERIFY(window);
    window->Grid()->setFocus();
    // F1 in the report grid shows the report page. Since the main window's shortcut does not fire
    // as well, that page is the one left showing.
    QTest::keyClick(window->Grid(), Qt::Key_F1);
    QCOMPARE(shownPage(), QStringLiteral("report.html"));
}
