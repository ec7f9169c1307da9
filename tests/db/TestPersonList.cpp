// The person list on the demo database: the request built from the current row and column, the list query of
// the kind, the run with its errors, the column settings and the window.
#include "ImportFixture.h"

#include "app/ui/FmReports.h"
#include "base/XMLHelpers.h"
#include "model/Guide.h"
#include "model/Info.h"
#include "db/PersonList.h"
#include "db/ui/FmListBox.h"
#include "db/ui/FmPopupVenlorList.h"
#include "model/GuideList.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

namespace {
using TReplacements = std::vector<std::pair<QByteArray, QByteArray>>;

// The sample with a column outside any list kind, a citizenship its guide does not name and column settings
// missing a title and a width.
TReplacements ListReplacements()
{
    // Each pair is a text in the sample and the text put in its place. The first pair removes the
    // UA item from the citizenship guide. The second adds a repeater whose one item gives column
    // extra_a with a part level and no kind. The third adds extra_a to the packet's field list.
    // The fourth strips BIRTH_DATE's title and gives it a width of "abc". The last removes
    // RECORD_BOOK's settings.
    return {
        {"<item id=\"UA\" val=\"Україна\"/>", ""},
        {"          <field name=\"note\"",
         "          <repeater paramname=\"part\"><source><item id=\"a\" value=\"A\"/></source><content>"
         "<field name=\"extra_%s\" title=\"%s\" datatype=\"dtInteger\"/></content></repeater>\n"
         "          <field name=\"note\""},
        {"<FIELD attrname=\"cnt2_k\" fieldtype=\"i4\"/>",
         "<FIELD attrname=\"cnt2_k\" fieldtype=\"i4\"/><FIELD attrname=\"extra_a\" fieldtype=\"i4\"/>"},
        {"<BIRTH_DATE title=\"Дата народження\" width=\"100\"/>", "<BIRTH_DATE width=\"abc\"/>"},
        {"<RECORD_BOOK title=\"Залікова книжка\" width=\"110\"/>", ""},
    };
}

// Parameters of the first stored row, in level order. Citizenship keeps its id UA even where its
// guide item is gone.
const QStringList FirstRowParams{"faculty=11", "course=1", "level=1", "citizenship=UA"};
// Display forms of the same levels in the same order. Citizenship shows empty text because
// ListReplacements removes the UA item from its guide.
const QStringList FirstRowDisplay{"Факультет=Комп'ютерних наук", "Курс=1 курс", "Освітній рівень=Бакалавр", "Громадянство="};

// Returns the first column of a one-value query as text. Closing and committing the read
// transaction afterwards means a later count, such as the one after a list run, starts a new read.
QString CountOf(TDMVenlor& dm, const QString& sql)
{
    TStatement q(dm.DB, &dm.TRRead);
    q.SetSQL(sql);
    q.ExecQuery();
    const QString text = q.FieldText(0);
    q.Close();
    dm.TRRead.Commit();
    return text;
}
} // namespace

class TestPersonList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void request_data();
    void request();
    void missingParameterGuide();
    void query_data();
    void query();
    void runErrorsBeforeTheWindow_data();
    void runErrorsBeforeTheWindow();
    void queryErrorShowsSqlAndParameters_data();
    void queryErrorShowsSqlAndParameters();
    void window();
    void processLogWindow();
    void mainWindowLoadsLocalData();

private:
    // Builds a person list for the given kind and version from the report's "kind" guide, passing
    // params and display unchanged.
    std::unique_ptr<TPersonList> List(TImportWorld& w, const QStringList& params, const QStringList& display,
                                      const QString& kind, TSoftSupport version);

    // Owns the temporary directory, so the demo database copy lives as long as the test object.
    QTemporaryDir m_dir;
    QString m_demo;
};

// Chooses the database engine before any database is touched, then copies the demo database once.
// Tests that only read share this copy.
void TestPersonList::initTestCase()
{
    UsePrivateFirebirdEngine();
    m_demo = CopyDemoDatabase(m_dir.path());
}

std::unique_ptr<TPersonList> TestPersonList::List(TImportWorld& w, const QStringList& params,
                                                  const QStringList& display, const QString& kind, TSoftSupport version)
{
    // xeRaise makes a missing "kind" guide an error here, not a null guide.
    TGuide* kindGuide = TGuideList::FindIn(w.Report->Guides(), QStringLiteral("kind"), xeRaise);
    TXMLNode fields;
    // When no query exists for the kind and version, the SQL does not start with the select and
    // fields stays empty, as query() checks. Run then reports the missing query, as
    // runErrorsBeforeTheWindow expects.
    const QString sql = GetPersonListQuery(kindGuide, kind, version, fields);
    return std::make_unique<TPersonList>(w.Report, version, sql, params, display, kind, fields);
}

void TestPersonList::request_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<QStringList>("display");
    QTest::addColumn<QString>("kind");
    // The level named "kind" gives the list kind; the other levels become parameters shown as they are.
    QTest::newRow("kind column") << "cnt2_k" << FirstRowParams + QStringList{"form=2", "fin=k"}
                                 << FirstRowDisplay + QStringList{"form=2", "fin=k"} << "students";
    // The column is given as CNT1_b yet yields the cnt1_b levels, so matching the column ignores
    // letter case.
    QTest::newRow("letter case of the column") << "CNT1_b" << FirstRowParams + QStringList{"form=1", "fin=b"}
                                               << FirstRowDisplay + QStringList{"form=1", "fin=b"} << "students";
    // extra_a comes from the repeater, so its only extra level is part=a and no level gives a
    // kind.
    QTest::newRow("column without kind") << "extra_a" << FirstRowParams + QStringList{"part=a"}
                                         << FirstRowDisplay + QStringList{"part=a"} << "";
    // A column with no levels of its own gives only the row's levels.
    QTest::newRow("plain column") << "specialty" << FirstRowParams << FirstRowDisplay << "";
    // An empty column name still yields the current row's parameters.
    QTest::newRow("no column") << "" << FirstRowParams << FirstRowDisplay << "";
}

void TestPersonList::request()
{
    QFETCH(QString, column);
    QFETCH(QStringList, params);
    QFETCH(QStringList, display);
    QFETCH(QString, kind);
    TImportWorld w(SampleXml(ListReplacements()), m_demo);
    TMemDataSet& data = w.Session->Data();
    // With the filter off and the cursor on the first record, the request reads the first stored
    // row, which FirstRowParams describes.
    data.SetFiltered(false);
    data.First();
    const TPersonListRequest request = w.Session->PersonListRequest(column);
    QCOMPARE(request.Params, params);
    QCOMPARE(request.Display, display);
    QCOMPARE(request.Kind, kind);
}

void TestPersonList::missingParameterGuide()
{
    // Renaming the faculty guide leaves the faculty level without its guide, so building the
    // request fails with the guide-not-found message.
    TImportWorld w(SampleXml({{"<guide name=\"faculty\"", "<guide name=\"faculty-old\""}}), m_demo);
    QCOMPARE(ErrorOf([&] { w.Session->PersonListRequest(QStringLiteral("cnt1_b")); }),
             QStringLiteral("Не найден справочник: \"faculty\""));
}

void TestPersonList::query_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("found");
    QTest::newRow("kind and version") << "students" << int(ssVenlor5) << true;
    // The upper-case kind still finds the section, so kinds match without regard to letter case.
    QTest::newRow("kind in other letter case") << "STUDENTS" << int(ssVenlor5) << true;
    QTest::newRow("no section for the version") << "students" << int(ssVenlor6) << false;
    QTest::newRow("invalid version") << "students" << int(ssInvalid) << false;
    QTest::newRow("empty kind") << "" << int(ssVenlor5) << false;
    QTest::newRow("unknown kind") << "teachers" << int(ssVenlor5) << false;
}

void TestPersonList::query()
{
    QFETCH(QString, kind);
    QFETCH(int, version);
    QFETCH(bool, found);
    TImportWorld w(SampleXml(), m_demo);
    TXMLNode fields;
    const QString sql = GetPersonListQuery(TGuideList::FindIn(w.Report->Guides(), QStringLiteral("kind"), xeRaise), kind,
                                           TSoftSupport(version), fields);
    // A found query is recognised by its leading select. Its fields node must also be present and
    // named sqlfields.
    QCOMPARE(sql.startsWith(QLatin1String("select S.LAST_NAME")), found);
    QCOMPARE(bool(fields), found);
    if (found)
        QCOMPARE(NodeName(fields), QStringLiteral("sqlfields"));
}

void TestPersonList::runErrorsBeforeTheWindow_data()
{
    QTest::addColumn<TReplacements>("replacements");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("error");
    QTest::newRow("no kind") << TReplacements{} << "" << int(ssVenlor5)
                             << "Нет запроса для получения списков из базы данных Venlor 5";
    QTest::newRow("Venlor 6 without a list") << TReplacements{} << "students" << int(ssVenlor6)
                                             << "Нет запроса для получения списков из базы данных Venlor 6";
    // The replacement raises the required minimum above the demo database's build, with no
    // maximum, so Run refuses with both versions in the message.
    QTest::newRow("min above the build")
        << TReplacements{{"<dbversion_venlor5 min=\"5.2.0.1200\" max=\"5.9.0.9999\"/>", "<dbversion_venlor5 min=\"5.4.0.2000\"/>"}}
        << "students" << int(ssVenlor5) << "Ожидалась база данных Venlor 5 не меньше версии: 5.4.0.2000,\r\nнайдена версия: 5.3.1.1251 от 01.09.2023";
}

void TestPersonList::runErrorsBeforeTheWindow()
{
    QFETCH(TReplacements, replacements);
    QFETCH(QString, kind);
    QFETCH(int, version);
    QFETCH(QString, error);
    TImportWorld w(SampleXml(replacements), m_demo);
    auto list = List(w, FirstRowParams, FirstRowDisplay, kind, TSoftSupport(version));
    // Each error is raised from Run itself, and nothing was shown on screen before it.
    QCOMPARE(ErrorOf([&] { list->Run(); }), error);
    QVERIFY(w.Ui().Shown.empty());
}

void TestPersonList::queryErrorShowsSqlAndParameters_data()
{
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<QByteArray>("sql");
    QTest::addColumn<QString>("reason");
    // The extra parameter part=a has no place in the students SQL, so the message must name PART.
    QTest::newRow("parameter the SQL lacks") << (FirstRowParams + QStringList{"part=a"}) << QByteArray() << "PART";
    // SQL that would write is refused before it runs.
    QTest::newRow("writing SQL")
        << QStringList{}
        << QByteArray("execute block returns (N integer) as begin delete from STUDENT; N = 1; suspend; end")
        << "\" отклонен: оператор EXECUTE BLOCK";
}

void TestPersonList::queryErrorShowsSqlAndParameters()
{
    QFETCH(QStringList, params);
    QFETCH(QByteArray, sql);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    // Uses its own database copy, because the writing SQL would change data in the shared one. The
    // student count before and after is compared.
    const QString db = CopyDemoDatabase(dir.path());
    TReplacements replacements = ListReplacements();
    TImportWorld w(SampleXml(replacements), db);
    QVERIFY(w.DM.Connect(false, true, db, false, QStringLiteral("SYSDBA"), QString()));
    const QString students = CountOf(w.DM, QStringLiteral("select count(*) from STUDENT"));
    auto list = List(w, params, params, QStringLiteral("students"), ssVenlor5);
    // Takes the panel lines after "SQL:", joined with line breaks, as the text the error message
    // must quote.
    QString text = list->PanelLines().mid(list->PanelLines().indexOf(QStringLiteral("SQL:")) + 1).join(QLatin1Char('\n'));
    // For the writing-SQL row the list is rebuilt around that raw statement, with no fields node,
    // and the message must quote it instead.
    if (!sql.isEmpty()) {
        TXMLNode fields;
        list = std::make_unique<TPersonList>(w.Report, ssVenlor5, QString::fromUtf8(sql), params, params,
                                             QStringLiteral("students"), fields);
        text = QString::fromUtf8(sql);
    }
    // A failing query does not throw out of Run. The failure is shown as exactly one message.
    QCOMPARE(ErrorOf([&] { list->Run(); }), QString());
    QCOMPARE(w.Ui().Shown.size(), size_t(1));
    const QString shown = w.Ui().Shown[0].Text;
    QVERIFY2(shown.startsWith(QStringLiteral("   Ошибка: ")) && shown.contains(reason, Qt::CaseInsensitive), qPrintable(shown));
    QString trace;
    // Builds the expected parameter trace, one entry per parameter. For example faculty=11 becomes
    // [faculty]="11", with a trailing comma and space.
    for (const QString& p : params)
        trace += QStringLiteral("[%1]=\"%2\", ").arg(p.section(QLatin1Char('='), 0, 0), p.section(QLatin1Char('='), 1));
    QVERIFY2(shown.endsWith(QStringLiteral(";\r\n   SQL=") + text + QStringLiteral("\r\n   Params: ") + trace), qPrintable(shown));
    // The failed run leaves an empty result. Closing it and counting again shows the STUDENT table
    // unchanged.
    QCOMPARE(list->Result()->RowCount(), 0);
    list->Close();
    QCOMPARE(CountOf(w.DM, QStringLiteral("select count(*) from STUDENT")), students);
}

void TestPersonList::window()
{
    TImportWorld w(SampleXml(ListReplacements()), m_demo);
    QVERIFY(w.DM.Connect(false, true, m_demo, false, QStringLiteral("SYSDBA"), QString()));
    // The expected count repeats the first row's filters for day-time budget students, with entry
    // and leave dates bounding the year 2023. The window's list must return as many people.
    const QString expected = CountOf(w.DM, QStringLiteral(
        "select count(*) from STUDENT S join SPECIALITY SP on SP.ID = S.SPECIALITY_ID where S.FACULTY_ID = 11 and "
        "S.COURSE = 1 and SP.LEVEL_ID = 1 and S.CITIZENSHIP = 'UA' and S.FORM_ID = 1 and S.FIN = 'b' and "
        "S.ENTRY_DATE <= '2023-12-31' and (S.LEAVE_DATE is null or S.LEAVE_DATE >= '2023-01-01')"));
    // A zero count would let an empty list pass, so at least one person must match.
    QVERIFY(expected.toInt() > 0);
    // The request of the first row's day-time budget count, as the report window's command builds it.
    TMemDataSet& data = w.Session->Data();
    data.SetFiltered(false);
    data.First();
    const TPersonListRequest request = w.Session->PersonListRequest(QStringLiteral("cnt1_b"));
    QCOMPARE(request.Params, (FirstRowParams + QStringList{"form=1", "fin=b"}));
    // The window takes ownership of the list built from the request.
    TfmPopupVenlorList window(List(w, request.Params, request.Display, request.Kind, ssVenlor5));
    QCOMPARE(window.windowTitle(), QStringLiteral("Cписок Venlor по фамилиям"));
    const QStringList panel = window.mParams->toPlainText().split(QLatin1Char('\n'));
    // Each parameter line shows title, name, id and display. form and fin have no guide, so their
    // title is the name and their display is the id itself.
    QCOMPARE(panel.mid(0, 8), (QStringList{"Kind value = \"students\"", "[Факультет](faculty) = (11)\"Комп'ютерних наук\"",
                                           "[Курс](course) = (1)\"1 курс\"", "[Освітній рівень](level) = (1)\"Бакалавр\"",
                                           "[Громадянство](citizenship) = (UA)\"\"", "[form](form) = (1)\"1\"",
                                           "[fin](fin) = (b)\"b\"", " С: 01.01.2023"}));
    // The SQL follows the date range after its own header line, and the panel ends with the order
    // by clause.
    QCOMPARE(panel.mid(8, 3), (QStringList{"ПО: 31.12.2023", "SQL:", "select S.LAST_NAME, S.FIRST_NAME, S.MIDDLE_NAME, S.SEX, S.BIRTH_DATE, S.RECORD_BOOK"}));
    QCOMPARE(panel.last(), QStringLiteral("order by S.LAST_NAME, S.FIRST_NAME, S.MIDDLE_NAME"));
    // A successful run shows no message and fills the count label and the grid.
    window.RunList();
    QVERIFY(w.Ui().Shown.empty());
    QCOMPARE(window.lCount->text(), expected);
    QCOMPARE(window.gbCount->title(), QStringLiteral("Человек в списке"));
    auto* model = window.grSQL->model();
    QCOMPARE(model->rowCount(), expected.toInt());
    QStringList titles;
    QList<int> widths;
    for (int c = 0; c < model->columnCount(); ++c) {
        titles << model->headerData(c, Qt::Horizontal).toString();
        widths << window.grSQL->columnWidth(c);
    }
    // BIRTH_DATE has no title and a width that is no number; RECORD_BOOK has no settings at all.
    QCOMPARE(titles, (QStringList{"Прізвище", "Ім'я", "По батькові", "Стать", "BIRTH_DATE", "RECORD_BOOK"}));
    // The first four widths come from the column settings. BIRTH_DATE's "abc" width ends up as 30.
    QCOMPARE(widths.mid(0, 5), (QList<int>{130, 100, 130, 45, 30}));
    // The widths label starts with a space and separates the widths by spaces. The last column's
    // width is whatever the view gave it.
    QCOMPARE(window.lWidths->text(), QStringLiteral(" 130 100 130 45 30 %1").arg(widths[5]));
    QVERIFY(window.lWidths->isHidden());
    // Resizing a column rewrites the label, so it always mirrors the grid.
    window.grSQL->setColumnWidth(3, 60);
    QVERIFY(window.lWidths->text().startsWith(QLatin1String(" 130 100 130 60 30")));
    // Sorting by a heading orders the rows by that column.
    window.grSQL->sortByColumn(0, Qt::DescendingOrder);
    // After a descending sort, the first surname sorts no lower than the last.
    QVERIFY(model->index(0, 0).data().toString() >= model->index(model->rowCount() - 1, 0).data().toString());
    // The result keeps its transaction open while the window shows it, and Close ends it.
    QVERIFY(window.List().Result()->Transaction().Active());
    window.List().Close();
    QVERIFY(!window.List().Result()->Transaction().Active());
}

namespace {
// Counts paint events on the watched object. Returning false lets every paint go on as usual.
class TPaintCounter : public QObject
{
public:
    int Paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++Paints;
        return false;
    }
};
} // namespace

// Every line arrives, the list paints far less often than once per line, and the window cannot be closed
// before the work is finished.
void TestPersonList::processLogWindow()
{
    // The guard records what the window shows, checked through its Shown list below.
    TTestGuard guard;
    std::unique_ptr<IProcessLog> log = TfmListBox::Open(QStringLiteral("Імпорт"), nullptr);
    QPointer<TfmListBox> window;
    // Open returns only the log interface, so the window itself is found among the top-level
    // widgets.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<TfmListBox*>(widget))
            window = box;
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QStringLiteral("Імпорт"));
    QVERIFY(window->isVisible());
    TPaintCounter counter;
    // The filter goes on the viewport, where the list paints its rows.
    window->lbList->viewport()->installEventFilter(&counter);
    const int lines = 100000;
    // Events are processed every 1000 lines, 100 times in all. The paint count must stay below
    // lines / 100, that is 1000, so the list cannot repaint once per line.
    for (int i = 0; i < lines; ++i) {
        log->AddLine(QStringLiteral("Ключ: \"%1\" - Запись отсутствует. Будет добавлена.").arg(i));
        if (i % 1000 == 0)
            QCoreApplication::processEvents();
    }
    QVERIFY2(counter.Paints < lines / 100, qPrintable(QString::number(counter.Paints)));

    // Closing while the log is unfinished is refused and shows exactly one message.
    QVERIFY(!window->close());
    QCOMPARE(guard->Shown.size(), size_t(1));
    QCOMPARE(guard->Shown[0].Text, QStringLiteral("Закрыть нельзя. Процесс не завершен."));
    // Finish marks the work done, so a later close is allowed.
    log->Finish();
    const QStringList all = window->Lines();
    QCOMPARE(all.size(), lines);
    QCOMPARE(all.last(), QStringLiteral("Ключ: \"99999\" - Запись отсутствует. Будет добавлена."));
    QCOMPARE(window->lbList->model()->rowCount(), lines);
    // Releasing the log does not delete the window; only closing it does.
    log.reset();
    QVERIFY(window);
    QVERIFY(window->close());
    // Processing deferred deletes clears the QPointer, showing the window deleted itself on close.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!window);
}

// The main window's command and the database choice when a package opens both fill the package's guides from
// the database and mark its local data loaded.
void TestPersonList::mainWindowLoadsLocalData()
{
    TImportWorld w(SampleXml(), m_demo);
    QTemporaryDir dir;
    // The package copy holds faculty 11 with val and dean set to "old", so loading from the
    // database is seen when dean changes.
    const QByteArray old = "<item id=\"11\" val=\"Комп'ютерних наук\" dean=\"Сидоренко О. П.\"/>";
    const QString path = WritePackage(dir.filePath(QStringLiteral("faculty.pkg")),
                                      SampleXml({{old, "<item id=\"11\" val=\"old\" dean=\"old\"/>"}}));
    // Reads the dean attribute of item 11 in the package's faculties guide. xeRaise makes a
    // missing guide an error.
    auto dean = [](TTallixFile* package) {
        TGuide* guide = package->Guides()->FindGuide(QStringLiteral("faculties"), xeRaise);
        return GetAttr(FindChildByAttr(guide->ItemsNode(), QStringLiteral("id"), QStringLiteral("11")),
                       QStringLiteral("dean"), QString(), xeSilent);
    };
    // Expected process lines after the first: forms is skipped, and the log ends with the finished
    // marker.
    const QStringList lines{"Guide Process: faculties - Ok", "Guide Process: forms - Пропущен",
                            "Guide Process: levels - Ok", "|finished"};
    {
        TfmReports window;
        QVERIFY(w.DM.Connect(false, true, m_demo, false, QStringLiteral("SYSDBA"), QString()));
        // An empty choice opens the package without database data, so dean still reads "old" until
        // the command runs.
        w.Ui().LocalDataChoices.push_back(QString());
        window.OpenPackageFile(path);
        QVERIFY(window.CurrentPackage());
        QCOMPARE(dean(window.CurrentPackage()), QStringLiteral("old"));
        window.UpdateActions();
        QVERIFY(window.actLoadVenlorLocalization->isEnabled());
        window.actLoadVenlorLocalization->trigger();
        QVERIFY(w.Ui().Shown.empty());
        // mid(1) leaves out the first process line and compares the rest.
        QCOMPARE(w.Ui().ProcessLines.mid(1), lines);
        QCOMPARE(dean(window.CurrentPackage()), QStringLiteral("Сидоренко Олег Петрович"));
        QVERIFY(window.CurrentPackage()->Info()->IsLocalizationLoaded());
        QVERIFY(window.AnyPackageModified());
        // The answer is queued before close, because the filled package asks whether to quit
        // without saving.
        w.Ui().Answers.push_back(TAnswer::Yes); // quit without saving the filled package
        window.close();
    }
    // Cleared so the second window's lines are compared alone.
    w.Ui().ProcessLines.clear();
    {
        TfmReports window;
        QVERIFY(w.DM.Connect(false, true, m_demo, false, QStringLiteral("SYSDBA"), QString()));
        // This choice loads from the database while the package opens, with no command.
        w.Ui().LocalDataChoices.push_back(DatabaseLocalizationMarker());
        window.OpenPackageFile(path);
        // While the package opens its guides are still in document order.
        QCOMPARE(w.Ui().ProcessLines.mid(1), (QStringList{lines[1], lines[0], lines[2], lines[3]}));
        QCOMPARE(dean(window.CurrentPackage()), QStringLiteral("Сидоренко Олег Петрович"));
        QVERIFY(window.CurrentPackage()->Info()->IsLocalizationLoaded());
        // The answer is queued only if the window will ask, so VerifyConsumed does not find it
        // left over.
        if (window.AnyPackageModified())
            w.Ui().Answers.push_back(TAnswer::Yes);
        window.close();
    }
    // Every queued answer and choice must have been used.
    w.Ui().VerifyConsumed();
}

QTEST_MAIN(TestPersonList)
#include "TestPersonList.moc"
