/*
 * Tests the features built on earlier periods through the main window fixture: the note history
 * filled on save, its window with import, search and delete, and the comparison of a report with
 * the same report in another period's package. Each test starts from two packages written from one
 * XML fixture, with the current year opened and the earlier year only on disk. File dialogs and
 * questions are answered from the names and answers queued in the fixture's message recorder, and
 * cleanup fails a test that produced any unexpected message.
 */
#include "MainWindowFixture.h"
#include "ModalSupport.h"

#include "app/ui/ComparePeriods.h"
#include "app/ui/FmNoteHistory.h"
#include "app/ui/PackageTreeModel.h"
#include "editing/MemDataSet.h"
#include "editing/ReportComparison.h"
#include "editing/ui/ComparisonModel.h"
#include "editing/ui/DBGrid.h"
#include "editing/ui/DataSetModel.h"
#include "editing/ui/FmComparison.h"
#include "editing/ui/FmReport.h"
#include "expr/NumberText.h"
#include "model/Report.h"
#include "model/TallixFile.h"
#include "validation/NoteHistory.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QTableWidget>
#include <QTreeView>
#include <QtTest>

namespace {
// Returns the rules fixture with literal replacements applied. A replacement whose text is not in
// the fixture stops the run with qFatal, so a changed fixture cannot leave a test's data silently
// unaltered.
QByteArray Fixture(const std::vector<std::pair<QByteArray, QByteArray>>& replacements = {})
{
    QByteArray xml = ReadFileBytes(TestDataPath("validation/rules.xml"));
    for (const auto& [from, to] : replacements) {
        if (!xml.contains(from))
            qFatal("fixture text not found: %s", from.constData());
        xml.replace(from, to);
    }
    return xml;
}

// The fixture's report 2001 a year earlier: one row gone, one that is gone now, other numbers.
QByteArray EarlierYear()
{
    // Moves both period dates back a year and lowers the first 121 row from cnt1 30, plan 40 to 20
    // and 30. It also swaps the second-course row for a physics row, so each year has one row the
    // other lacks.
    return Fixture(
        {{"<begindate>01.01.2023</begindate>", "<begindate>01.01.2022</begindate>"},
         {"<enddate>31.12.2023</enddate>", "<enddate>31.12.2022</enddate>"},
         {R"(<ROW faculty="11" course="1" level="1" specialty="121 Інженерія ПЗ" cnt1="30" cnt2="10" plan="40"/>)",
          R"(<ROW faculty="11" course="1" level="1" specialty="121 Інженерія ПЗ" cnt1="20" cnt2="10" plan="30"/>)"},
         {R"(<ROW faculty="11" course="2" level="1" specialty="121 Інженерія ПЗ" cnt1="0" cnt2="5" plan="5"/>)",
          R"(<ROW faculty="13" course="1" level="1" specialty="104 Фізика" cnt1="4" cnt2="1" plan="5"/>)"}});
}

QString RowText(const TComparisonModel& model, int row)
{
    // Joins the cells with | so that a whole row compares as one string.
    QStringList cells;
    for (int column = 0; column < model.columnCount(); ++column)
        cells << model.Text(row, column);
    return cells.join(QLatin1Char('|'));
}

TfmComparison* ShownComparison()
{
    // The first visible comparison window among the top-level widgets, or null.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<TfmComparison*>(top); window && window->isVisible())
            return window;
    return nullptr;
}
} // namespace

class TestEarlierPeriods : public QObject, private TMainWindowFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void savingRemembersTheNotes();
    void brokenHistoryDoesNotStopTheSave();
    void historyWindowSearchesImportsAndDeletes();
    void comparisonWindow();
    void comparisonProposesTheLastPackage();
    void earlierPackageWithoutTheReport();

private:
    TfmReport* OpenReport(qint64 id);
    TfmComparison* Compare(TfmReport* window);

    QString m_package;
    QString m_earlier;
};

void TestEarlierPeriods::init()
{
    OpenWorld();
    // Both packages are written fresh for each test, and only the current one is opened.
    m_package = WritePackage(m_files->FilePath("2023.pkg"), Fixture());
    m_earlier = WritePackage(m_files->FilePath("2022.pkg"), EarlierYear());
    m_window->OpenPackageFiles({m_package});
    QCOMPARE(m_window->PackageModel()->PackageCount(), 1);
}

void TestEarlierPeriods::cleanup()
{
    // Closes a comparison still open before the main window goes.
    if (TfmComparison* comparison = ShownComparison())
        comparison->close();
    CloseWindow();
    // Runs deferred deletes so that the windows closed above are gone before the messages are
    // checked and the world is closed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY2((*m_messages)->Unexpected.isEmpty(), qPrintable((*m_messages)->Unexpected.join(" | ")));
    CloseWorld();
}

TfmReport* TestEarlierPeriods::OpenReport(qint64 id)
{
    TReport* report = m_window->CurrentPackage()->FindReport(id);
    m_window->PackageTree()->setCurrentIndex(m_window->PackageModel()->IndexOf(report));
    // Return on the package tree opens the report's window.
    QTest::keyClick(m_window->PackageTree(), Qt::Key_Return);
    return m_window->ReportWindowOf(report);
}

TfmComparison* TestEarlierPeriods::Compare(TfmReport* window)
{
    auto* command = window->findChild<QAction*>(QStringLiteral("actComparePeriods"));
    // Null when the report window's menu has no compare command, and also when no comparison
    // window appears.
    if (!command || !window->ReportMenu()->actions().contains(command))
        return nullptr;
    command->trigger();
    return ShownComparison();
}

void TestEarlierPeriods::savingRemembersTheNotes()
{
    TNoteHistory* history = m_window->NoteHistory();
    QVERIFY(history);
    QCOMPARE(history->Count(), 0);
    m_window->actSavePackage->trigger();
    // The fixture's one stored note, from the package's file and period.
    QCOMPARE(history->Count(), 1);
    QCOMPARE(history->Entries().front().PackageFile, QDir::toNativeSeparators(m_package));
    // "Сохранить пакет как..." remembers the new file.
    const QString other = m_files->FilePath("copy.pkg");
    (*m_messages)->FileNames.push_back({other});
    m_window->actSavePackageAs->trigger();
    QCOMPARE(history->Count(), 1);
    QCOMPARE(history->Entries().front().PackageFile, QDir::toNativeSeparators(other));
}

void TestEarlierPeriods::brokenHistoryDoesNotStopTheSave()
{
    // The history's table is gone behind its back: recording fails, the save does not.
    {
        // A separate connection name leaves the program's own connection alone. The inner scope
        // ends this QSqlDatabase object before removeDatabase is called.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("breaker"));
        db.setDatabaseName(m_window->NoteHistory()->FileName());
        QVERIFY(db.open());
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("DROP TABLE notes")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("breaker"));
    // The file is removed so that the check below shows the save wrote it again.
    QVERIFY(QFile::remove(m_package));
    m_window->CurrentPackage()->Reports().front()->SetModified(true);
    m_window->actSavePackage->trigger();
    QVERIFY(!m_window->AnyPackageModified());
    QVERIFY(QFileInfo(m_package).isFile());
    // Only what every save says about reports not validated yet: nothing of the history.
    for (const auto& shown : (*m_messages)->Shown)
        QVERIFY2(shown.Text.startsWith(QStringLiteral("Внимание!")), qPrintable(shown.Text));

    // A history that cannot be opened at all leaves the program working; its window says why.
    m_window->UseNoteHistory(m_files->Path()); // a folder is no database file
    QVERIFY(!m_window->NoteHistory());
    m_window->CurrentPackage()->Reports().front()->SetModified(true);
    m_window->actSavePackage->trigger();
    QVERIFY(!m_window->AnyPackageModified());
    (*m_messages)->Shown.clear();
    m_window->actNoteHistory->trigger();
    // The history window does not open; a single message explains why.
    QCOMPARE((*m_messages)->Shown.size(), size_t(1));
    QVERIFY((*m_messages)->Shown.front().Text.startsWith(QStringLiteral("История пояснений недоступна.")));
}

void TestEarlierPeriods::historyWindowSearchesImportsAndDeletes()
{
    // "Импортировать пояснения из пакета...": last year's package, its one note.
    (*m_messages)->FileNames.push_back({m_earlier});
    m_window->actImportNotes->trigger();
    QCOMPARE((*m_messages)->Shown.back().Text, QStringLiteral("Прочитано пакетов: 1, запомнено пояснений: 1."));

    m_window->actNoteHistory->trigger();
    auto* window = m_window->findChild<TfmNoteHistory*>();
    QVERIFY(window && window->isVisible());
    QCOMPARE(window->grNotes->rowCount(), 1);
    QCOMPARE(window->grNotes->item(0, 0)->text(), QStringLiteral("2022/1  (01.01.2022 - 31.12.2022)"));
    QCOMPARE(window->grNotes->item(0, 4)->text(), QStringLiteral("План уточнено в жовтні"));

    // A folder: both packages, and a broken one named in the warning.
    WriteFileBytes(m_files->FilePath("broken.pkg"), "garbage");
    (*m_messages)->FileNames.push_back({m_files->Path()});
    window->actImportFolder->trigger();
    QVERIFY(
        (*m_messages)->Shown.back().Text.startsWith(QStringLiteral("Прочитано пакетов: 2, запомнено пояснений: 2.")));
    QVERIFY((*m_messages)->Shown.back().Text.contains(QStringLiteral("broken.pkg")));
    QCOMPARE(window->grNotes->rowCount(), 2);
    // The latest period first.
    QVERIFY(window->grNotes->item(0, 0)->text().startsWith(QStringLiteral("2023/1")));

    // Search: the package's file name finds its note only.
    window->edSearch->setText(QStringLiteral("2022.PKG"));
    window->Reload();
    QCOMPARE(window->grNotes->rowCount(), 1);

    // Deleting the selected note asks first; No keeps it.
    window->grNotes->selectRow(0);
    QVERIFY(window->actDelete->isEnabled());
    (*m_messages)->Answers.push_back(TAnswer::No);
    window->actDelete->trigger();
    QCOMPARE(m_window->NoteHistory()->Count(), 2);
    (*m_messages)->Answers.push_back(TAnswer::Yes);
    window->actDelete->trigger();
    QCOMPARE(m_window->NoteHistory()->Count(), 1);
    QCOMPARE(window->grNotes->rowCount(), 0);

    // Everything at once.
    window->edSearch->clear();
    window->Reload();
    (*m_messages)->Answers.push_back(TAnswer::Yes);
    window->actClear->trigger();
    QCOMPARE(m_window->NoteHistory()->Count(), 0);
    QCOMPARE(window->grNotes->rowCount(), 0);
    window->close();
}

void TestEarlierPeriods::comparisonWindow()
{
    // The expected numbers below use a comma as the decimal separator.
    SetDecimalSeparator(QLatin1Char(','));
    const QByteArray earlierBytes = ReadFileBytes(m_earlier);
    TfmReport* report = OpenReport(2001);
    QVERIFY(report);
    // The history knows no earlier package: the file dialog asks at once.
    (*m_messages)->FileNames.push_back({m_earlier});
    TfmComparison* window = Compare(report);
    QVERIFY(window);
    TComparisonModel& model = *window->Model();
    // Status, faculty, course, level, specialty, then cnt1, cnt2, plan, total by four.
    QCOMPARE(model.columnCount(), 1 + 4 + 4 * 4);
    // Column 5 is the first measure's current value and column 20 the last measure's percent.
    QCOMPARE(model.headerData(5, Qt::Horizontal).toString(), QStringLiteral("Денна|сейчас"));
    QCOMPARE(model.headerData(20, Qt::Horizontal).toString(), QStringLiteral("Разом|%"));
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row)
        rows << RowText(model, row);
    const QString ks = QStringLiteral("Комп'ютерних наук");
    // First row: cnt1 is 30 now against 20 then, which gives +10 and 10/20 = +50,0. The totals
    // give 66 against 60, which is +6 and 6/60 = +10,0.
    QCOMPARE(
        rows,
        (QStringList{
            "|" + ks + "|1 курс|Бакалавр|121 Інженерія ПЗ|30|20|+10|+50,0|10|10|0|0,0|40|30|+10|+33,3|40|30|+10|+33,3",
            "|" + ks + "|1 курс|Магістр|122 Комп'ютерні науки|20|20|0|0,0|||||25|25|0|0,0|20|20|0|0,0",
            "только в этом периоде|" + ks + "|2 курс|Бакалавр|121 Інженерія ПЗ|0||0||5||+5||5||+5||5||+5|",
            "|Математики|1 курс|Бакалавр|111 Математика|15|15|0|0,0|5|5|0|0,0|||||20|20|0|0,0",
            "|99|1 курс|Бакалавр|Без факультету|1|1|0|0,0|1|1|0|0,0|2|2|0|0,0|2|2|0|0,0",
            "только в прошлом периоде|Фізико-технічний|1 курс|Бакалавр|104 "
            "Фізика||4|-4|-100,0||1|-1|-100,0||5|-5|-100,0||5|-5|-100,0",
            "Итого|||||66|60|+6|+10,0|21|17|+4|+23,5|72|62|+10|+16,1|87|77|+10|+13,0"}));
    QCOMPARE(window->lSummary->text(),
             QStringLiteral("Строк: 6 (показано 6), только в этом периоде: 1, только в прошлом: 1"));

    // Large changes: a difference or percent of 20 % or more; a higher threshold marks fewer.
    const int cnt1Percent = model.ColumnOf(0, TComparisonModel::ptPercent);
    QVERIFY(model.Highlighted(model.index(0, cnt1Percent)));
    QVERIFY(!model.Highlighted(model.index(0, model.ColumnOf(0, TComparisonModel::ptNow))));
    QVERIFY(!model.Highlighted(model.index(6, cnt1Percent)));
    QVERIFY(model.Highlighted(model.index(6, model.ColumnOf(1, TComparisonModel::ptPercent))));
    window->sbThreshold->setValue(60);
    QVERIFY(!model.Highlighted(model.index(0, cnt1Percent)));
    QVERIFY(model.Highlighted(model.index(5, cnt1Percent)));

    // The faculty filter as in the report window: the rows of one faculty and their totals.
    QComboBox* faculty = window->FilterBoxes.front();
    QCOMPARE(faculty->objectName(), QStringLiteral("faculty"));
    faculty->setCurrentIndex(faculty->findData(QStringLiteral("11")));
    // Three rows of faculty 11 plus the total. The total's cnt1 is 30+20+0 = 50 now against 20+20
    // = 40 then.
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(RowText(model, 3).section(QLatin1Char('|'), 0, 8), QStringLiteral("Итого|||||50|40|+10|+25,0"));

    // CSV: the titles on one line, the rows shown and the totals.
    const QString csv = m_files->FilePath("comparison.csv");
    (*m_messages)->FileNames.push_back({csv});
    window->actExportCsv->trigger();
    const QByteArray bytes = ReadFileBytes(csv);
    // After the three leading bytes the text is UTF-8 with ';' separators. The five CRLF line ends
    // belong to the title line, the three filtered rows and the total.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    const QString text = QString::fromUtf8(bytes.mid(3));
    QVERIFY(text.startsWith(QStringLiteral("Строка;Факультет;Курс;Рівень;Спеціальність;Денна / сейчас;")));
    QCOMPARE(text.count(QStringLiteral("\r\n")), 5);
    QVERIFY(text.contains(QStringLiteral("\r\nИтого;;;;;50;40;+10;+25,0;")));

    // A double click shows the row in the report window: its filter set to the row, the row current.
    window->sbThreshold->setValue(20);
    QTableView* table = window->Table();
    const QRect cell = table->visualRect(model.index(1, 4));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    // The click makes the cell current and the double click shows its row. Row 1 belongs to
    // faculty 11, so the report's first filter becomes 11 and the current record is data row 1,
    // which holds specialty 122.
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    TMemDataSet& data = report->Session().Data();
    QCOMPARE(report->Session().FilterBox(0).Keys.at(report->Session().FilterBox(0).Index), QStringLiteral("11"));
    const int record = report->GridModel()->RecordOfRow(report->Grid()->currentIndex().row());
    QCOMPARE(data.RowOfRecord(record), 1);
    QCOMPARE(data.RecordValue(record, data.FieldIndex(QStringLiteral("specialty"))).toString(),
             QStringLiteral("122 Комп'ютерні науки"));
    // A row only the earlier period has cannot be shown, and says so.
    faculty->setCurrentIndex(faculty->findData(QStringLiteral("0")));
    // Row 5 is the physics row that only the earlier year has.
    table->setCurrentIndex(model.index(5, 1));
    QTest::keyClick(table, Qt::Key_Return);
    QCOMPARE((*m_messages)->Shown.back().Text, QStringLiteral("Этой строки нет в отчете текущего периода."));

    // Neither package was changed by the comparison.
    QVERIFY(!m_window->AnyPackageModified());
    // The report's filter is set back to key 0 and refreshed before the earlier file is compared
    // with its saved bytes.
    report->Session().ChooseFilterKey(QStringLiteral("faculty"), QStringLiteral("0"));
    report->Session().Refresh();
    QCOMPARE(ReadFileBytes(m_earlier), earlierBytes);
    window->close();
    // Deleting the comparison window must not write the earlier package back either.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(ReadFileBytes(m_earlier), earlierBytes);
}

void TestEarlierPeriods::comparisonProposesTheLastPackage()
{
    TfmReport* report = OpenReport(2001);
    (*m_messages)->FileNames.push_back({m_earlier});
    QVERIFY(Compare(report));
    ShownComparison()->close();
    // The next time the package compared last is proposed in the list; Esc cancels, OK takes it.
    QStringList listed;
    // Answers the period dialog when it appears: records the packages it offers, then cancels with
    // Esc.
    TOnModal<TfmChoosePeriod> cancel([](TfmChoosePeriod*) { return true; },
                                     [&](TfmChoosePeriod* dialog) {
                                         for (int i = 0; i < dialog->lbPackages->count(); ++i)
                                             listed << dialog->lbPackages->item(i)->text();
                                         QTest::keyClick(dialog, Qt::Key_Escape);
                                     });
    QVERIFY(!Compare(report));
    QVERIFY(cancel.Done);
    // Only the package compared last is offered.
    QCOMPARE(listed, QStringList{QDir::toNativeSeparators(m_earlier)});
    TOnModal<TfmChoosePeriod> take(
        [](TfmChoosePeriod*) { return true; },
        [](TfmChoosePeriod* dialog) { QTest::keyClick(dialog->lbPackages, Qt::Key_Return); });
    TfmComparison* window = Compare(report);
    QVERIFY(take.Done);
    QVERIFY(window);
    // The earlier package has one row, the physics row, that the current one lacks.
    QCOMPARE(window->Model()->Comparison()->OnlyThenCount(), 1);
    // Closing the report window closes its comparison.
    report->CloseWithoutQuestions();
    // Deletes the report window's parent directly; its comparison must close with it.
    delete report->parentWidget();
    QVERIFY(!ShownComparison());
}

void TestEarlierPeriods::earlierPackageWithoutTheReport()
{
    // The same fixture under another report ID, so report 2001 is not in that package.
    const QString other = WritePackage(m_files->FilePath("other.pkg"),
                                       Fixture({{"<reportid>2001</reportid>", "<reportid>2009</reportid>"}}));
    TfmReport* report = OpenReport(2001);
    (*m_messages)->FileNames.push_back({other});
    QVERIFY(!Compare(report));
    QCOMPARE(
        (*m_messages)->Shown.back().Text,
        QStringLiteral("В пакете \"%1\" нет отчета \"План прийому\" (ID 2001).").arg(QDir::toNativeSeparators(other)));
    // The package's own file is refused.
    (*m_messages)->FileNames.push_back({m_package});
    // The package's own file, given as the earlier package, is refused with its own message.
    QVERIFY(!Compare(report));
    QCOMPARE((*m_messages)->Shown.back().Text,
             QStringLiteral("Это файл самого пакета: выберите пакет другого периода."));
}

QTEST_MAIN(TestEarlierPeriods)
#include "TestEarlierPeriods.moc"
