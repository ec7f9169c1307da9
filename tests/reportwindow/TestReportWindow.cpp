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
#include "model/TallixFile.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QTableWidget>
#include <QTreeView>
#include <QtTest>

namespace {
// The faculty fixture as a package file, with one text replaced.
QString MakePackage(const QString& path, const QByteArray& from = QByteArray(), const QByteArray& to = QByteArray())
{
    QByteArray xml = ReadFileBytes(TestDataPath("package/faculty.xml"));
    if (!from.isEmpty())
        xml.replace(from, to);
    return WritePackage(path, xml);
}

// Selects the entry with key in a filter box, as the user would.
void Choose(TLookupComboBox* box, const QString& key)
{
    for (int i = 0; i < box->Count(); ++i)
        if (box->KeyAt(i) == key) {
            box->setCurrentIndex(i);
            return;
        }
    QFAIL(qPrintable("no entry " + key));
}
} // namespace

class TestReportWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void opensOnceFromTheTree();
    void informationSheet();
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

private:
    TfmReport* OpenReport(qint64 id);
    TLookupComboBox* Box(TfmReport* window, const QString& name);
    // Types a value into the current row's cell of a field, through the grid's model.
    void Type(TfmReport* window, const QString& field, const QVariant& value);
    QVariant Cell(TfmReport* window, int row, const QString& field);
    void AddFilledRow(TfmReport* window, int level, const QString& specialty, const QString& citizenship, int budget);

    std::unique_ptr<TProgramDirScope> m_program;
    std::unique_ptr<TTestGuard> m_messages;
    std::unique_ptr<TTempDir> m_files;
    std::unique_ptr<TfmReports> m_main;
    QString m_package;
};

void TestReportWindow::init()
{
    m_program = std::make_unique<TProgramDirScope>();
    m_messages = std::make_unique<TTestGuard>();
    m_files = std::make_unique<TTempDir>();
    m_main = std::make_unique<TfmReports>();
    m_main->show();
    m_package = MakePackage(m_files->FilePath("faculty.pkg"));
    m_main->OpenPackageFiles({m_package});
    QCOMPARE(m_main->PackageModel()->PackageCount(), 1);
}

void TestReportWindow::cleanup()
{
    if (m_main) {
        if (m_main->AnyPackageModified())
            (*m_messages)->Answers.push_back(TAnswer::Yes);
        m_main->close();
        m_main.reset();
    }
    QVERIFY2((*m_messages)->Unexpected.isEmpty(), qPrintable((*m_messages)->Unexpected.join(" | ")));
    m_files.reset();
    m_messages.reset();
    m_program.reset();
}

TfmReport* TestReportWindow::OpenReport(qint64 id)
{
    TReport* report = m_main->CurrentPackage()->FindReport(id);
    const QModelIndex node = m_main->PackageModel()->IndexOf(report);
    m_main->PackageTree()->setCurrentIndex(node);
    QTest::keyClick(m_main->PackageTree(), Qt::Key_Return);
    return m_main->ReportWindowOf(report);
}

TLookupComboBox* TestReportWindow::Box(TfmReport* window, const QString& name)
{
    return window->findChild<TLookupComboBox*>(name);
}

void TestReportWindow::Type(TfmReport* window, const QString& field, const QVariant& value)
{
    TDataSetModel* model = window->GridModel();
    const int column = model->ColumnOfField(model->DataSet()->FieldIndex(field));
    QVERIFY2(column >= 0, qPrintable(field));
    const QModelIndex index = model->index(window->Grid()->currentIndex().row(), column);
    window->Grid()->setCurrentIndex(index);
    QVERIFY(model->setData(index, value));
}

QVariant TestReportWindow::Cell(TfmReport* window, int row, const QString& field)
{
    TDataSetModel* model = window->GridModel();
    const int column = model->ColumnOfField(model->DataSet()->FieldIndex(field));
    return model->index(row, column).data(Qt::EditRole);
}

void TestReportWindow::AddFilledRow(TfmReport* window, int level, const QString& specialty, const QString& citizenship,
                                    int budget)
{
    window->actAddRow->trigger();
    Type(window, "level", level);
    Type(window, "specialty", specialty);
    Type(window, "citizenship", citizenship);
    Type(window, "cnt1_b", budget);
    window->actPost->trigger();
}

void TestReportWindow::opensOnceFromTheTree()
{
    TfmReport* window = OpenReport(1051);
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QStringLiteral("01.01.2023 - 31.12.2023 (31.10.2023) Контингент студентів за формами навчання"));
    QCOMPARE(OpenReport(1051), window);
    QCOMPARE(m_main->MdiArea()->subWindowList().size(), 1);
    // Its menu joins the main menu bar while it is active.
    QStringList menus;
    for (QAction* a : m_main->menuBar()->actions())
        menus << a->text();
    QCOMPARE(menus, QStringList({"Пакет", "Настройки", "Отчет", "Помощь"}));
    // Filter boxes and the multi-level titles come from the description.
    QCOMPARE(Box(window, "faculty")->Count(), 4);
    QCOMPARE(Box(window, "course")->KeyAt(Box(window, "course")->ItemIndex()), QStringLiteral("1"));
    QCOMPARE(window->GridModel()->headerData(window->GridModel()->ColumnOfField(
                 window->GridModel()->DataSet()->FieldIndex("cnt1_b")), Qt::Horizontal).toString(),
             QStringLiteral("Денна|бюджет"));
}

void TestReportWindow::informationSheet()
{
    TfmReport* window = OpenReport(1051);
    auto* info = window->findChild<QTableWidget*>("sgInf");
    QCOMPARE(info->item(0, 1)->text(), QStringLiteral("1051"));
    QCOMPARE(info->item(2, 1)->text(), QStringLiteral("01.01.2023 - 31.12.2023"));
    QCOMPARE(info->item(4, 1)->text(),
             QStringLiteral("Невалидный. Следует выполнить валидацию (Основное меню программы \"Tallix 2\": Отчет -> "
                            "Валидация)."));
    QCOMPARE(TReportSession::ReportStateText(m_main->CurrentPackage()->FindReport(1052)), QStringLiteral("Валидация отсутствует."));
}

void TestReportWindow::deadlineTexts_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("text");
    // Published 01.10.2023 with 30 days: the deadline is 31.10.2023.
    QTest::newRow("deadline today") << QDate(2023, 10, 31)
                                    << "30 дней, до 31.10.2023, на сегодняшнюю дату 31.10.2023 отчет НЕ считается "
                                       "просроченным";
    QTest::newRow("deadline yesterday") << QDate(2023, 11, 1)
                                        << "30 дней, до 31.10.2023, на сегодняшнюю дату 01.11.2023 отчет считается "
                                           "просроченным";
}

void TestReportWindow::deadlineTexts()
{
    QFETCH(QDate, today);
    QFETCH(QString, text);
    QCOMPARE(TReportSession::DeadlineText(m_main->CurrentPackage()->FindReport(1051), today), text);
}

void TestReportWindow::filterChangeWaitsForRefresh()
{
    TfmReport* window = OpenReport(1051);
    TLookupComboBox* faculty = Box(window, "faculty");
    QVERIFY(window->DataSet()->SummaryShown()); // the first entry is "all faculties"
    Choose(faculty, "11");
    QCOMPARE(faculty->Color(), ILookupBox::clYellow);
    QVERIFY(window->DataSet()->SummaryShown()); // nothing applied yet
    window->actRefresh->trigger();
    QCOMPARE(faculty->Color(), ILookupBox::clWindow);
    QVERIFY(!window->DataSet()->SummaryShown());
    window->UpdateActions();
    QVERIFY(window->actAddRow->isEnabled());
    // With automatic refresh the grid follows at once and the box stays in the window colour.
    auto* lock = window->findChild<QCheckBox*>("cbRefreshLock");
    lock->click();
    QVERIFY(!window->actRefresh->isEnabled());
    Choose(faculty, "12");
    QCOMPARE(faculty->Color(), ILookupBox::clWindow);
    QCOMPARE(window->DataSet()->Data().Filtered(), true);
}

void TestReportWindow::allEntryShowsReadOnlySummary()
{
    TfmReport* window = OpenReport(1051);
    Choose(Box(window, "faculty"), "11");
    window->actRefresh->trigger();
    AddFilledRow(window, 1, "121 Інженерія програмного забезпечення", "UA", 30);
    AddFilledRow(window, 2, "122 Комп'ютерні науки", "UA", 12);
    Choose(Box(window, "faculty"), "12");
    window->actRefresh->trigger();
    AddFilledRow(window, 1, "111 Математика", "UA", 5);
    Choose(Box(window, "faculty"), "0");
    window->actRefresh->trigger();
    QVERIFY(window->DataSet()->SummaryShown());
    QVERIFY(window->GridModel()->IsReadOnly());
    QVERIFY(window->Grid()->IsReadOnly());
    window->UpdateActions();
    QVERIFY(!window->actAddRow->isEnabled());
    QVERIFY(!window->actDelRow->isEnabled());
    QVERIFY(!window->actVenlorList->isEnabled());
    // Summed by level and citizenship over both faculties.
    QCOMPARE(window->GridModel()->rowCount(), 2);
    int bachelors = -1;
    for (int row = 0; row < 2; ++row)
        if (Cell(window, row, "level").toInt() == 1)
            bachelors = Cell(window, row, "cnt1_b").toInt();
    QCOMPARE(bachelors, 35);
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
    QCOMPARE(window->DataSet()->Data().Value(window->DataSet()->Data().FieldIndex("dbcode")).toLongLong(), -1);
    Type(window, "level", 2);
    Type(window, "specialty", "105 Прикладна фізика");
    Type(window, "citizenship", "XX");
    Type(window, "cnt1_b", 4);
    Type(window, "cnt1_k", 3);
    window->actPost->trigger();
    QVERIFY((*m_messages)->Shown.empty());
    window->findChild<QLineEdit*>("E_2")->setText("+380 57 700 00 00");
    QCOMPARE(window->GridModel()->rowCount(), 1);
    QCOMPARE(Cell(window, 0, "total").toInt(), 7); // calculated from the row
    QTRY_COMPARE(window->Grid()->Footer()->Text(window->GridModel()->ColumnOfField(
                     window->DataSet()->Data().FieldIndex("total"))),
                 QStringLiteral("7"));
    TReport* report = window->Report();
    QVERIFY(report->GetModified());
    QVERIFY(m_main->PackageModel()->IndexOf(report).data().toString().endsWith(" *"));

    m_main->actSavePackage->trigger();
    QVERIFY(!report->GetModified());
    // The file holds what the window showed; the saved package closes without a question.
    m_main->actClosePackage->trigger();
    QCOMPARE(m_main->PackageModel()->PackageCount(), 0);
    QCOMPARE(m_main->MdiArea()->subWindowList().size(), 0);
    m_main->OpenPackageFiles({m_package});
    window = OpenReport(1051);
    Choose(Box(window, "faculty"), "13");
    window->actRefresh->trigger();
    QCOMPARE(window->GridModel()->rowCount(), 1);
    QCOMPARE(Cell(window, 0, "specialty").toString(), QStringLiteral("105 Прикладна фізика"));
    QCOMPARE(Cell(window, 0, "cnt1_k").toInt(), 3);
    QCOMPARE(Cell(window, 0, "total").toInt(), 7);
}

void TestReportWindow::keyViolationKeepsWindowUsable()
{
    TfmReport* window = OpenReport(1051);
    Choose(Box(window, "faculty"), "11");
    window->actRefresh->trigger();
    AddFilledRow(window, 1, "121", "UA", 30);
    (*m_messages)->Shown.clear();
    AddFilledRow(window, 1, "121 again", "UA", 5);
    QCOMPARE((*m_messages)->Shown.size(), size_t(1));
    QCOMPARE((*m_messages)->Shown[0].Kind, TMessageKind::mkError);
    QVERIFY2((*m_messages)->Shown[0].Text.startsWith(
                 "Err (TfmReport.cdsDataBeforePost): Нарушение уникального набора полей: \"11_1_-1_1\""),
             qPrintable((*m_messages)->Shown[0].Text));
    // Still in the unposted row: change the key and post.
    QCOMPARE(window->DataSet()->Data().State(), dsInsert);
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
    window->actResetParams->trigger();
    QCOMPARE(Box(window, "faculty")->KeyAt(Box(window, "faculty")->ItemIndex()), QStringLiteral("0"));
    QCOMPARE(Box(window, "course")->KeyAt(Box(window, "course")->ItemIndex()), QStringLiteral("1"));
}

void TestReportWindow::clearAllOrVisibleRows()
{
    TfmReport* window = OpenReport(1051);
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
    QCOMPARE(window->DataSet()->Data().RowCount(), 2);
    (*m_messages)->Answers.push_back(TAnswer::Cancel);
    Choose(Box(window, "faculty"), "11");
    window->actRefresh->trigger();
    window->actClear->trigger();
    QCOMPARE(window->DataSet()->Data().RowCount(), 2);
    (*m_messages)->Answers.push_back(TAnswer::Yes);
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
    QCOMPARE(window->findChild<QLineEdit*>("E_1")->text(), QStringLiteral("Петренко Олена Миколаївна"));
    const QByteArray before = ReadFileBytes(m_package);
    (*m_messages)->Shown.clear();
    m_main->actSavePackage->trigger();
    QCOMPARE((*m_messages)->Shown.back().Text,
             QStringLiteral("Внимание! На вкладке \"Доп. инфо.\" заполнены не все поля обязательные для заполнения."));
    QCOMPARE(ReadFileBytes(m_package), before);
    QVERIFY(window->Report()->GetModified());
    QTest::keyClicks(phone, "+380 57 700 00 00");
    m_main->actSavePackage->trigger();
    QVERIFY(!window->Report()->GetModified());
    QVERIFY(ReadFileBytes(m_package) != before);
}

void TestReportWindow::closeAsksWhenModified()
{
    TfmReport* window = OpenReport(1051);
    auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget());
    frame->close(); // unmodified: no question
    QTRY_COMPARE(m_main->MdiArea()->subWindowList().size(), 0);
    QVERIFY((*m_messages)->Shown.empty());

    window = OpenReport(1051);
    Choose(Box(window, "faculty"), "11");
    window->actRefresh->trigger();
    AddFilledRow(window, 1, "121", "UA", 1);
    (*m_messages)->Answers.push_back(TAnswer::No);
    window->actClose->trigger();
    QCOMPARE((*m_messages)->Shown.back().Text, QStringLiteral("Отчет не сохранен. Закрыть с потерей изменений?"));
    QCOMPARE(m_main->MdiArea()->subWindowList().size(), 1);
    (*m_messages)->Answers.push_back(TAnswer::Yes);
    window->actClose->trigger();
    QTRY_COMPARE(m_main->MdiArea()->subWindowList().size(), 0);
    TReport* report = m_main->CurrentPackage()->FindReport(1051);
    QVERIFY(!report->GetModified());
    QVERIFY(!report->HasData() || report->GetData().indexOf("ROW ") < 0); // the stored rows stay as last saved
}

void TestReportWindow::buildErrorClosesTheWindow()
{
    const QString broken = MakePackage(m_files->FilePath("broken.pkg"), "name=\"note\" title=\"Примітка\" datatype=\"dtString\"",
                                       "name=\"note\" title=\"Примітка\" datatype=\"dtFloat\"");
    m_main->OpenPackageFiles({broken});
    (*m_messages)->Shown.clear();
    QVERIFY(!OpenReport(1051));
    QCOMPARE((*m_messages)->Shown.size(), size_t(1));
    QCOMPARE((*m_messages)->Shown[0].Kind, TMessageKind::mkError);
    QCOMPARE((*m_messages)->Shown[0].Text, QStringLiteral("Передан неподдерживаемый тип TDataTypeField"));
    QTRY_COMPARE(m_main->MdiArea()->subWindowList().size(), 0);
    // The package stays usable: another report opens.
    QVERIFY(OpenReport(1052));
}

void TestReportWindow::sortedGridTakesNewRows()
{
    TfmReport* window = OpenReport(1051);
    Choose(Box(window, "faculty"), "11");
    window->actRefresh->trigger();
    AddFilledRow(window, 1, "Б", "UA", 1);
    AddFilledRow(window, 2, "А", "UA", 2);
    TDataSetModel* model = window->GridModel();
    const int specialty = model->ColumnOfField(model->DataSet()->FieldIndex("specialty"));
    window->Grid()->sortByColumn(specialty, Qt::AscendingOrder);
    QCOMPARE(Cell(window, 0, "specialty").toString(), QStringLiteral("А"));
    QCOMPARE(model->RecordOfRow(0), 1);
    // Editing through the sorted view changes the right record.
    window->Grid()->setCurrentIndex(model->index(0, specialty));
    Type(window, "cnt1_b", 7);
    window->actPost->trigger();
    QCOMPARE(window->DataSet()->Data().RecordValue(1, window->DataSet()->Data().FieldIndex("cnt1_b")).toInt(), 7);
    // A new row lands in the view, which falls back to the report's order, and becomes current.
    AddFilledRow(window, 3, "В", "UA", 3);
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(Cell(window, 2, "specialty").toString(), QStringLiteral("В"));
    QCOMPARE(window->Grid()->currentIndex().row(), 2);
}

QTEST_MAIN(TestReportWindow)
#include "TestReportWindow.moc"
