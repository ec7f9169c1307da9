/*
 * Drives the package check window inside a full main-window fixture. init opens the EmptyRequired
 * fixture package, and each test opens TfmPackageCheck through an action or a context menu, then
 * reads its grid, summary or exports, or the windows a row opens. Grid cells and CSV lines are
 * compared word for word, so any change to column order or wording shows up here. Tests answer
 * dialogs by preloading m_messages (Answers, FileNames) and read back what happened from Shown and
 * LastFileRequest. cleanup fails a test that drew any message it did not expect.
 */
#include "CheckCases.h"
#include "MainWindowFixture.h"

#include "app/ui/FmPackageCheck.h"
#include "app/ui/FmReports.h"
#include "app/ui/PackageTreeModel.h"
#include "base/Language.h"
#include "editing/ui/DBGrid.h"
#include "editing/ui/FmReport.h"
#include "validation/ui/FmValidationMaster.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeView>
#include <QtTest>

class TestPackageCheckWindow : public QObject, private TMainWindowFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void rowsAndSummary();
    void doubleClickOpensWhereSomethingIsLeft_data();
    void doubleClickOpensWhereSomethingIsLeft();
    void exportWritesTheTable();
    void validationWindowExportsFailuresWithNotes();
    void uploadRefusalOffersTheWindow();
    void closingThePackageClosesTheWindow();
    void screenshot();

private:
    TfmPackageCheck* OpenCheck();
    TReport* Report(qint64 id) { return m_window->CurrentPackage()->FindReport(id); }
};

void TestPackageCheckWindow::init()
{
    OpenWorld();
    const QString file = WritePackage(m_files->FilePath("faculty.pkg"), CheckCases::EmptyRequired());
    m_window->OpenPackageFiles({file});
    // Every test starts with exactly this one package open, and Report and OpenCheck rely on it
    // being the current one.
    QCOMPARE(m_window->PackageModel()->PackageCount(), 1);
}

void TestPackageCheckWindow::cleanup()
{
    // The validation master is a single instance. It is closed here so it does not outlive the
    // main window into the next test.
    if (TfmValidationMaster* window = TfmValidationMaster::Instance())
        window->close();
    CloseWindow();
    // Windows closed with deleteLater are really destroyed here, before the message check and
    // CloseWorld.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY2((*m_messages)->Unexpected.isEmpty(), qPrintable((*m_messages)->Unexpected.join(" | ")));
    CloseWorld();
}

TfmPackageCheck* TestPackageCheckWindow::OpenCheck()
{
    m_window->actPackageCheck->trigger();
    return TfmPackageCheck::Find(m_window.get(), m_window->CurrentPackage());
}

void TestPackageCheckWindow::rowsAndSummary()
{
    // From the package node's context menu, as from the package menu.
    QTreeView* tree = m_window->PackageTree();
    const QRect node = tree->visualRect(m_window->PackageModel()->PackageIndex(0));
    // The timer fires once the event loop runs, which is inside the menu's own loop if the handler
    // shows the menu modally. It checks the menu offers the check action, triggers it and closes
    // the menu, so the emit below returns.
    QTimer::singleShot(0, this, [this] {
        auto* menu = m_window->findChild<QMenu*>(QStringLiteral("pmPackage"));
        QVERIFY(menu);
        QVERIFY(menu->actions().contains(m_window->actPackageCheck));
        m_window->actPackageCheck->trigger();
        menu->close();
    });
    emit tree->customContextMenuRequested(node.center());
    TfmPackageCheck* check = TfmPackageCheck::Find(m_window.get(), m_window->CurrentPackage());
    QVERIFY(check);
    QVERIFY(QTest::qWaitForWindowExposed(check));
    QTableWidget* grid = check->grVerdict;
    QCOMPARE(grid->rowCount(), 3);
    // Takes every cell but the last column, the free-text remarks, which are checked separately
    // with contains.
    auto cells = [grid](int row) {
        QStringList texts;
        for (int column = 0; column < grid->columnCount() - 1; ++column)
            texts << grid->item(row, column)->text();
        return texts;
    };
    const QString refused = QStringLiteral("да: Отчет невалидный: не выполнена валидация или не все ошибки пояснены");
    QCOMPARE(cells(0), (QStringList{"2001 План прийому", "5", "1", "Невалидный", "8", "", refused}));
    QCOMPARE(cells(1), (QStringList{"2002 Контингент без розбіжностей", "2", "0",
                                    "Валидация не выполнена после изменений", "0", "", refused}));
    // Report 2003 has no validation, so its failures-without-note cell is empty rather than 0, and
    // its empty required item is named.
    QCOMPARE(cells(2), (QStringList{"2003 Звіт без перевірок", "0", "0", "Валидация отсутствует", "", "Телефон", "нет"}));
    QVERIFY(grid->item(0, 7)->text().contains(QStringLiteral("Факультет = 99")));
    // The summary counts ready reports: none of the three, since two are refused and one has an
    // empty required item.
    QCOMPARE(check->lSummary->text(), QStringLiteral("Готово к отправке: 0 из 3 отчетов"));
    // The check opened no report and changed nothing.
    QVERIFY(m_window->ReportWindows().isEmpty());
    QVERIFY(!m_window->AnyPackageModified());
}

void TestPackageCheckWindow::doubleClickOpensWhereSomethingIsLeft_data()
{
    // Each grid row opens its report's window. Where validation work is left the validation master
    // opens too; otherwise the report's additional-info tab opens with focus on the widget named
    // E_0.
    QTest::addColumn<int>("row");
    QTest::addColumn<qint64>("id");
    QTest::addColumn<bool>("validation");
    QTest::newRow("failures without notes") << 0 << qint64(2001) << true;
    QTest::newRow("not validated") << 1 << qint64(2002) << true;
    QTest::newRow("empty required item") << 2 << qint64(2003) << false;
}

void TestPackageCheckWindow::doubleClickOpensWhereSomethingIsLeft()
{
    QFETCH(int, row);
    QFETCH(qint64, id);
    QFETCH(bool, validation);
    TfmPackageCheck* check = OpenCheck();
    QVERIFY(check);
    QTableWidget* grid = check->grVerdict;
    // Enter on the row does what a double click does.
    grid->setCurrentCell(row, 0);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Return);
    TfmReport* window = m_window->ReportWindowOf(Report(id));
    QVERIFY(window);
    TfmValidationMaster* master = TfmValidationMaster::Instance();
    QCOMPARE(master != nullptr, validation);
    if (validation) {
        QCOMPARE(master->Report(), Report(id));
        if (id == 2001) {
            // The first failure without a note: the one explained in the fixture is passed over.
            const QModelIndex current = master->vstValid->currentIndex();
            // The current index must be a failure item, not a group row.
            QVERIFY(master->Tree().IsItem(current));
            QVERIFY(!master->Tree().NodeOf(current)->HasNote());
            QCOMPARE(master->Tree().NodeOf(current)->Argument1(), QStringLiteral("Заочна: "));
        }
    } else {
        auto* tabs = window->findChild<QTabWidget*>(QStringLiteral("pcInfo"));
        QCOMPARE(tabs->currentWidget()->objectName(), QStringLiteral("sbAddInfo"));
        QCOMPARE(window->focusWidget(), window->findChild<QWidget*>(QStringLiteral("E_0")));
    }
    // Double click on the same row again brings the same windows back, no second one.
    emit grid->cellDoubleClicked(row, 1);
    QCOMPARE(m_window->ReportWindows().size(), 1);
}

void TestPackageCheckWindow::exportWritesTheTable()
{
    TfmPackageCheck* check = OpenCheck();
    QVERIFY(check);
    const QString file = m_files->FilePath("verdict.csv");
    (*m_messages)->FileNames.push_back({file});
    check->actExportCsv->trigger();
    // The suggested name is built from the package's base name, "faculty", from the file written
    // in init.
    QCOMPARE((*m_messages)->LastFileRequest.FileName, QStringLiteral("Состояние пакета faculty.csv"));
    const QByteArray bytes = ReadFileBytes(file);
    // UTF-8 BOM first, then lines separated by CRLF with ";" between fields. A header holding
    // quotes is itself quoted, with its inner quotes doubled.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
    QCOMPARE(lines[0], QStringLiteral("Отчет;Строк;Вне справочников;Состояние;Ошибок без пояснений;\"Не заполнено в "
                                      "\"\"Доп. инфо.\"\"\";Будет отклонен;Замечания"));
    // lines[0] is the header, so lines[3] is the third report. Its empty failures cell shows as
    // ";;".
    QVERIFY(lines[3].startsWith(QStringLiteral("2003 Звіт без перевірок;0;0;Валидация отсутствует;;Телефон;нет;")));
}

void TestPackageCheckWindow::validationWindowExportsFailuresWithNotes()
{
    TfmPackageCheck* check = OpenCheck();
    QVERIFY(check);
    // Row 0 is report 2001, so the master opens on it.
    emit check->grVerdict->cellDoubleClicked(0, 0);
    TfmValidationMaster* master = TfmValidationMaster::Instance();
    QVERIFY(master);
    const QString file = m_files->FilePath("failures.csv");
    (*m_messages)->FileNames.push_back({file});
    master->actExportCsv->trigger();
    QCOMPARE((*m_messages)->LastFileRequest.FileName, QStringLiteral("План прийому - ошибки валидации.csv"));
    const QByteArray bytes = ReadFileBytes(file);
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // All 9 failures are exported, the one with a stored note included. SkipEmptyParts drops the
    // empty piece after the last CRLF.
    QCOMPARE(lines.size(), 10); // the header and 9 failures
    QCOMPARE(lines[0], QStringLiteral("Проверка;Ключ;Аргумент 1;Аргумент 2;Пояснительная запись"));
    QVERIFY(lines.contains(QStringLiteral("Проверка на соответствие данных между собой;Комп'ютерних наук, 1 курс, "
                                          "Магістр;Разом: 20;План: 25;План уточнено в жовтні")));
}

void TestPackageCheckWindow::uploadRefusalOffersTheWindow()
{
    (*m_messages)->Answers.push_back(TAnswer::Yes);
    m_window->actUpLoadPackage->trigger();
    const auto& shown = (*m_messages)->Shown;
    QVERIFY(!shown.empty());
    QCOMPARE(shown.back().Kind, TMessageKind::mkConfirmation);
    QVERIFY(shown.back().Text.startsWith(QStringLiteral("Внимание!\r\nОтчет \"План прийому\" невалидный.")));
    QVERIFY(shown.back().Text.contains(QStringLiteral("Состояние пакета")));
    TfmPackageCheck* check = TfmPackageCheck::Find(m_window.get(), m_window->CurrentPackage());
    QVERIFY(check);
    QCOMPARE(check->grVerdict->rowCount(), 3);
}

void TestPackageCheckWindow::closingThePackageClosesTheWindow()
{
    QPointer<TfmPackageCheck> check = OpenCheck();
    QVERIFY(check);
    m_window->actClosePackage->trigger();
    // A QPointer becomes null only when its object is destroyed, so the window must already be
    // deleted by the time trigger returns.
    QVERIFY(!check);
}

void TestPackageCheckWindow::screenshot()
{
    // TALLIX_SCREENSHOTS=<folder>: the window in Ukrainian, as the README shows it.
    const QString folder = qEnvironmentVariable("TALLIX_SCREENSHOTS");
    // Skipped unless a folder is given, so ordinary runs write no image.
    if (folder.isEmpty())
        QSKIP("TALLIX_SCREENSHOTS is not set");
    m_program->CopyCatalogues();
    UseLanguage(QStringLiteral("ua"));
    TfmPackageCheck* check = OpenCheck();
    QVERIFY(check);
    // A fixed size gives the same image size on every run.
    check->resize(1250, 300);
    QVERIFY(QTest::qWaitForWindowExposed(check));
    QVERIFY(check->grab().save(folder + QStringLiteral("/packagecheck.png")));
}

QTEST_MAIN(TestPackageCheckWindow)
#include "TestPackageCheckWindow.moc"
