// SQL that comes with a package against a Firebird server process: only plain selects run, whatever else is
// refused before it executes (the database's tables and generators stay as they were), and a long query stops
// from its process window with the connection still usable.
#include "ImportFixture.h"

#include "base/XMLHelpers.h"
#include "db/DataImport.h"
#include "db/DatabaseError.h"
#include "db/DatabaseGuides.h"
#include "db/PackageSql.h"
#include "db/PersonList.h"
#include "db/ui/FmListBox.h"
#include "editing/MemDataSet.h"
#include "model/Guide.h"
#include "model/GuideList.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {
const QByteArray ImportStart = "<sql order=\"aoByname\">";
const QByteArray ImportEnd = "group by 1, 2, 3, 4, 5, 6</sql>\n        </venlor5>";
const QByteArray GuideSql = "<venlor5>select L.ID, L.CODE from EDU_LEVEL L</venlor5>";

// What the statements below work on, added to the demo database: a table with rows, a generator and a
// procedure that moves it.
const char* const Schema = R"(
create table T (ID integer not null primary key, NAME varchar(20));
insert into T values (1, 'one');
insert into T values (2, 'two');
create sequence G;
alter sequence G restart with 40;
set term ^;
create procedure P returns (N bigint) as begin N = gen_id(G, 1); suspend; end^
set term ;^
)";

// Runs for minutes: every level multiplies the rows by the system types, ten levels deep.
const char* const LongQuery = "with recursive R (D) as (select 0 from RDB$DATABASE union all "
                              "select R.D + 1 from R join RDB$TYPES on 1 = 1 where R.D < 10) "
                              "select count(*) as TOTAL from R";

QByteArray XmlText(const QString& text)
{
    return text.toHtmlEscaped().toUtf8();
}

// Every other letter in the other case, outside nothing: the statements carry no string literals.
QString MixedCase(const QString& sql)
{
    QString result = sql;
    bool upper = true;
    for (QChar& c : result)
        if (c.isLetter()) {
            c = upper ? c.toUpper() : c.toLower();
            upper = !upper;
        }
    return result;
}

// The owner's view of the database: every user table's rows, the metadata the statements could touch, and every
// generator's value (the system's included).
QStringList DatabaseStateOf(const QString& database);

QStringList DatabaseState(const QString& database)
{
    QStringList state;
    const QString error = ErrorOf([&] { state = DatabaseStateOf(database); });
    if (!error.isEmpty())
        QTest::qFail(qPrintable(QStringLiteral("reading the database's state: ") + error), __FILE__, __LINE__);
    return state;
}

QStringList DatabaseStateOf(const QString& database)
{
    TDatabase db;
    db.DBName = database;
    db.UserName = QStringLiteral("SYSDBA");
    db.Password = QStringLiteral("masterkey");
    db.Open();
    TTransaction tr(db, TTransaction::tmReadOnly);
    TStatement q(db, &tr);
    auto column = [&](const QString& sql) {
        QStringList values;
        q.SetSQL(sql);
        for (q.ExecQuery(); !q.Eof(); q.Next())
            values << q.FieldText(0);
        q.Close();
        return values;
    };
    QStringList state;
    for (const QString& table :
         column(QStringLiteral("select trim(RDB$RELATION_NAME) from RDB$RELATIONS where RDB$SYSTEM_FLAG = 0 and "
                               "RDB$VIEW_BLR is null order by 1"))) {
        const QStringList fields = column(QStringLiteral("select trim(RDB$FIELD_NAME) from RDB$RELATION_FIELDS "
                                                         "where RDB$RELATION_NAME = '%1' order by RDB$FIELD_POSITION")
                                              .arg(table));
        QStringList parts;
        for (const QString& field : fields)
            parts << QStringLiteral("coalesce(cast(\"%1\" as varchar(100)), '~')").arg(field);
        state << table + QLatin1Char('=') +
                     column(QStringLiteral("select count(*) || ':' || coalesce(sum(mod(hash(%1), 1000000007)), 0) from \"%2\"")
                                .arg(parts.join(QStringLiteral(" || '|' || ")), table))
                         .value(0);
    }
    for (const char* meta : {"RDB$RELATION_FIELDS", "RDB$PROCEDURES", "RDB$USER_PRIVILEGES", "RDB$GENERATORS"})
        state << QString::fromLatin1(meta) + QLatin1Char('=') +
                     column(QStringLiteral("select count(*) from ") + QString::fromLatin1(meta)).value(0);
    for (const QString& generator : column(QStringLiteral("select trim(RDB$GENERATOR_NAME) from RDB$GENERATORS order by 1")))
        state << generator + QLatin1Char('=') +
                     column(QStringLiteral("select gen_id(\"%1\", 0) from RDB$DATABASE").arg(generator)).value(0);
    tr.Commit();
    db.Close();
    return state;
}

QString RefusalPrefix(TSqlPlace place)
{
    switch (place) {
    case spImport:
        return QStringLiteral("Запрос импорта отчета \"");
    case spPersonList:
        return QStringLiteral("Запрос списка лиц отчета \"");
    case spGuide:
        return QStringLiteral("Запрос справочника \"Освітні рівні (levels)\" отклонен: ");
    }
    return QString();
}
} // namespace

class TestPackageSql : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void textCheck_data();
    void textCheck();
    void refusedBeforeItRuns_data();
    void refusedBeforeItRuns();
    void plainSelectsRun_data();
    void plainSelectsRun();
    void longQueryStopsFromItsWindow_data();
    void longQueryStopsFromItsWindow();
    void guideFillStops();
    void personListStops();

private:
    // One world on the server's database with the statement as the import, guide and person-list SQL; the
    // settings sign in to the server as the database's owner.
    std::unique_ptr<TImportWorld> World(const QString& sql, const QString& database);
    // What running sql at place gave: the message the user saw, "" when none.
    QString Run(TSqlPlace place, const QString& sql, const QString& database);

    TFirebirdServer m_server;
    QString m_database;
    QTemporaryDir m_localDir;
    QString m_local;
};

void TestPackageSql::initTestCase()
{
    UsePrivateFirebirdEngine();
    // The demo database gets its extra objects on the embedded engine before the server opens it.
    const QString path = CopyDemoDatabase(m_server.Dir());
    const QString error = RunIsql(QStringLiteral("connect '%1' user 'SYSDBA';\n").arg(path) +
                                  QString::fromLatin1(Schema) + QStringLiteral("\ncommit;\n"));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QString started = m_server.Start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    m_database = m_server.Host() + QLatin1Char(':') + path;
    m_local = CopyDemoDatabase(m_localDir.path());
}

std::unique_ptr<TImportWorld> TestPackageSql::World(const QString& sql, const QString& database)
{
    auto world = std::make_unique<TImportWorld>(
        SampleXml({{ImportStart, ImportStart + XmlText(sql) + "</sql><x>"},
                   {ImportEnd, "</x>\n        </venlor5>"},
                   {GuideSql, "<venlor5>" + XmlText(sql) + "</venlor5>"}}),
        database);
    if (database.startsWith(m_server.Host())) {
        WriteSetting(QStringLiteral("DBConnect"), 1);
        WriteSetting(QStringLiteral("ServerName"), m_server.Host());
        WriteSetting(QStringLiteral("DBName"), database.mid(m_server.Host().size() + 1));
        WriteSetting(QStringLiteral("VenlorUser"), QStringLiteral("SYSDBA"));
        WritePasswordSetting(QStringLiteral("VenlorPassword"), QStringLiteral("masterkey"));
    }
    return world;
}

QString TestPackageSql::Run(TSqlPlace place, const QString& sql, const QString& database)
{
    std::unique_ptr<TImportWorld> w = World(sql, database);
    QString message;
    switch (place) {
    case spImport:
        message = ErrorOf([&] { DataImport(w->Report, w->Session->Data()); });
        break;
    case spPersonList: {
        TPersonList list(w->Report, ssVenlor5, sql, {}, {}, QStringLiteral("students"), TXMLNode());
        message = ErrorOf([&] { list.Run(); });
        if (message.isEmpty() && !w->Ui().Shown.empty())
            message = w->Ui().Shown.back().Text;
        break;
    }
    case spGuide:
        message = ErrorOf([&] { FillFromDatabase(TGuideList::FindIn(w->File->Guides(), QStringLiteral("levels"), xeRaise)); });
        break;
    }
    // The connection outlives whatever was refused: a plain query runs on it.
    if (w->DM.DB.Connected()) {
        TStatement& q = w->DM.qrSQL;
        q.SetSQL(QStringLiteral("select count(*) from RDB$DATABASE"));
        q.ExecQuery();
        if (q.FieldText(0) != QLatin1String("1"))
            message += QStringLiteral(" | the connection is broken");
        q.Close();
        w->DM.TRRead.Commit();
    }
    return message;
}

void TestPackageSql::textCheck_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("refused"); // a part of the refusal; "" where the text may run

    QTest::newRow("select") << "select ID from T" << "";
    QTest::newRow("with") << "with X as (select 1 as N from RDB$DATABASE) select N from X" << "";
    QTest::newRow("leading comment, blanks, case") << "  -- list\n /* all */\n\tSeLeCt 1 from RDB$DATABASE" << "";
    QTest::newRow("zero step") << "select gen_id(G, 0), GEN_ID ( \"G\" , -0 ), gen_id(G,0.0) from RDB$DATABASE" << "";
    QTest::newRow("words in literals") << "select 'commit', 'gen_id(G, 1)', 'next value for G' from T" << "";
    QTest::newRow("doubled quotes") << "select 'it''s gen_id(G, 1)' as \"a\"\"gen_id(G, 1)\" from T" << "";
    QTest::newRow("q literal") << "select q'{gen_id(G, 1)'}', Q'!next value for G!' from T" << "";
    QTest::newRow("words in comments") << "select 1 /* gen_id(G, 1) */ from T -- next value for G" << "";
    QTest::newRow("quoted names") << "select \"NEXT\" \"VALUE\", 1 as \"GEN_ID\" from T" << "";

    QTest::newRow("step one") << "select gen_id(G, 1) from RDB$DATABASE" << "GEN_ID";
    QTest::newRow("step expression") << "select gen_id(G, 1 - 1) from RDB$DATABASE" << "GEN_ID";
    QTest::newRow("step parameter") << "select gen_id(G, :STEP) from RDB$DATABASE" << "GEN_ID";
    QTest::newRow("step in parentheses") << "select gen_id(G, (0)) from RDB$DATABASE" << "GEN_ID";
    QTest::newRow("step after comment") << "select gen_id(G, /* 0 */ 5) from RDB$DATABASE" << "GEN_ID";
    QTest::newRow("mixed case, deep") << "select * from (select Gen_Id(G, 2) as N from RDB$DATABASE)" << "GEN_ID";
    QTest::newRow("next value") << "select next value for G from RDB$DATABASE" << "NEXT VALUE FOR";
    QTest::newRow("next value, comments")
        << "select NeXt/**/VALUE -- x\n for G from RDB$DATABASE" << "NEXT VALUE FOR";
    // The q literal ends at "}'": the quote inside it starts nothing.
    QTest::newRow("after q literal") << "select q'{'}', gen_id(G, 1), '}' from RDB$DATABASE" << "GEN_ID";
    QTest::newRow("after doubled quote") << "select 'a'' b', gen_id(G, 1) from RDB$DATABASE" << "GEN_ID";
    QTest::newRow("comment ends at line feed") << "select 1 -- note\r gen_id(G, 1)\n from RDB$DATABASE" << "";
    QTest::newRow("after block comment") << "select /* a */ gen_id(G, 1) /* b */ from RDB$DATABASE" << "GEN_ID";
    QTest::newRow("execute block") << "/* select */ execute block returns (N int) as begin suspend; end"
                                   << "EXECUTE BLOCK";
    QTest::newRow("commit") << "commit" << "COMMIT";
    QTest::newRow("with lock") << "select ID from T where ID = 1 with /* no wait */ Lock" << "WITH LOCK";
    QTest::newRow("no statement") << " -- nothing\n" << "SELECT";
}

// The text check on its own: what it looks into and what it passes over.
void TestPackageSql::textCheck()
{
    QFETCH(QString, sql);
    QFETCH(QString, refused);
    const QString got = SqlTextRefusal(sql);
    if (refused.isEmpty())
        QCOMPARE(got, QString());
    else
        QVERIFY2(got.contains(refused), qPrintable(got));
}

void TestPackageSql::refusedBeforeItRuns_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("refused"); // a part of what the message names

    const QList<std::pair<const char*, const char*>> statements{
        {"commit", "COMMIT"},
        {"rollback", "ROLLBACK"},
        {"commit retain", "COMMIT"},
        {"set transaction read write", "SET TRANSACTION"},
        {"savepoint S1", "SAVEPOINT"},
        {"alter table T add X integer", "структуры"},
        {"create procedure Q as begin end", "структуры"},
        {"grant select on T to public", "структуры"},
        {"update T set NAME = NAME", "UPDATE"},
        {"delete from T", "DELETE"},
        {"insert into T (ID) values (99)", "INSERT"},
        {"merge into T using RDB$DATABASE on 1 = 0 when not matched then insert (ID) values (98)", "INSERT"},
        {"execute block returns (N bigint) as begin N = gen_id(G, 1); suspend; end", "EXECUTE BLOCK"},
        {"execute procedure P", "EXECUTE"},
        {"select ID from T with lock", "WITH LOCK"},
        {"select gen_id(G, 1) from RDB$DATABASE", "GEN_ID"},
        {"select next value for G from RDB$DATABASE", "NEXT VALUE FOR"},
        {"set generator G to 5", "SET GENERATOR"},
        {"alter sequence G restart with 5", "структуры"},
    };
    for (const auto& [sql, refused] : statements) {
        const QString plain = QString::fromLatin1(sql);
        const QString hidden = QStringLiteral("  \n\t/* select 1 from RDB$DATABASE */ -- select\n   ") + MixedCase(plain);
        QTest::newRow(sql) << plain << QString::fromUtf8(refused);
        QTest::newRow(qPrintable(QStringLiteral("hidden: ") + plain)) << hidden << QString::fromUtf8(refused);
    }
}

// Each statement as an import, a guide and a person-list query on the server: refused with a message naming
// the place and what it would have done; the tables and every generator as before; the connection usable.
void TestPackageSql::refusedBeforeItRuns()
{
    QFETCH(QString, sql);
    QFETCH(QString, refused);
    const QStringList before = DatabaseState(m_database);
    for (TSqlPlace place : {spImport, spGuide, spPersonList}) {
        const QString message = Run(place, sql, m_database);
        QVERIFY2(message.contains(RefusalPrefix(place)) && message.contains(QStringLiteral(" отклонен: ")) &&
                     message.contains(refused) && !message.contains(QStringLiteral("the connection is broken")),
                 qPrintable(QString::number(place) + QStringLiteral(": ") + message));
        QCOMPARE(DatabaseState(m_database), before);
    }
}

void TestPackageSql::plainSelectsRun_data()
{
    QTest::addColumn<QString>("sql");

    // None returns a row, so that each runs to its end in every place.
    QTest::newRow("join") << "select T.ID, R.RDB$RELATION_ID from T join RDB$DATABASE R on 1 = 1 where T.ID < 0";
    QTest::newRow("recursive CTE")
        << "with recursive C (N) as (select 1 from RDB$DATABASE union all select N + 1 from C where N < 10) "
           "select N from C where N > 100";
    QTest::newRow("zero step") << "select gen_id(G, 0) as N from RDB$DATABASE where gen_id(G, 0) < 0";
    QTest::newRow("literals") << "select 'commit; next value for G' as \"gen_id(G, 1)\" from RDB$DATABASE where 1 = 0";
    QTest::newRow("comments, case") << "  /* gen_id(G, 1) */ SeLeCt ID -- next value for G\n from T where ID < 0";
}

void TestPackageSql::plainSelectsRun()
{
    QFETCH(QString, sql);
    const QStringList before = DatabaseState(m_database);
    for (TSqlPlace place : {spImport, spGuide, spPersonList})
        QCOMPARE(Run(place, sql, m_database), QString());
    QCOMPARE(DatabaseState(m_database), before);
}

void TestPackageSql::longQueryStopsFromItsWindow_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<bool>("escape"); // else a click on "Прервать"

    QTest::newRow("server, Esc") << true << true;
    QTest::newRow("server, Прервать") << true << false;
    QTest::newRow("database file, Esc") << false << true;
}

// The import of a query that would run for minutes, in its real process window: Esc or "Прервать" stops it
// within two seconds, the window closes, the report keeps no half row, and the next import on the same
// connection works.
void TestPackageSql::longQueryStopsFromItsWindow()
{
    QFETCH(bool, server);
    QFETCH(bool, escape);
    const QString database = server ? m_database : m_local;
    std::unique_ptr<TImportWorld> w = World(QString::fromLatin1(LongQuery), database);
    QPointer<TfmListBox> window;
    w->Ui().ProcessLogWindow = [&](const QString& caption) {
        std::unique_ptr<IProcessLog> log = TfmListBox::Open(caption, nullptr);
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* candidate = qobject_cast<TfmListBox*>(widget); candidate && candidate->Busy())
                window = candidate;
        return log;
    };
    QElapsedTimer sinceStop;
    QString buttonText;
    QTimer stop;
    stop.setSingleShot(true);
    connect(&stop, &QTimer::timeout, this, [&] {
        sinceStop.start();
        if (!window || !window->Busy()) {
            w->DM.qrSQL.Cancel();
            return;
        }
        buttonText = window->btnClose->text();
        if (escape)
            QTest::keyClick(window, Qt::Key_Escape);
        else
            QTest::mouseClick(window->btnClose, Qt::LeftButton);
    });
    stop.start(1500);
    // Should the window not stop it, the test must still end.
    QTimer rescue;
    rescue.setSingleShot(true);
    connect(&rescue, &QTimer::timeout, this, [&] { w->DM.qrSQL.Cancel(); });
    rescue.start(30000);
    w->Session->Data().SetFiltered(false);
    const int before = w->Session->Data().RecordCount();
    QCOMPARE(ErrorOf([&] { DataImport(w->Report, w->Session->Data()); }), QString());
    QVERIFY(sinceStop.isValid());
    QVERIFY2(sinceStop.elapsed() < 2000, qPrintable(QString::number(sinceStop.elapsed())));
    QCOMPARE(buttonText, QStringLiteral("Прервать"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!window);
    QCOMPARE(w->Session->Data().RecordCount(), before);
    QCOMPARE(w->Session->Data().State(), dsBrowse);
    QCOMPARE(w->Ui().Shown.size(), size_t(1));
    QVERIFY2(w->Ui().Shown.front().Text.contains(QStringLiteral("прерван")), qPrintable(w->Ui().Shown.front().Text));

    // The same connection imports the sample's own query.
    w->Ui().ProcessLogWindow = nullptr;
    std::unique_ptr<TTallixFile> sample = TTallixFile::Create(SampleXml(), QString());
    TReport* report = sample->FindReport(1051);
    TReportSession session(report);
    session.Build();
    session.Data().SetFiltered(false);
    const int sampleRows = session.Data().RecordCount();
    QCOMPARE(ErrorOf([&] { DataImport(report, session.Data()); }), QString());
    QVERIFY(session.Data().RecordCount() > sampleRows + 20);
    QVERIFY(w->DM.DB.Connected());
}

// The local-data fill stopped while it reads the second guide: the first keeps its new values, the second is as
// it was, and the user is told.
void TestPackageSql::guideFillStops()
{
    std::unique_ptr<TImportWorld> w = World(QString::fromLatin1(LongQuery), m_local);
    TGuide* levels = TGuideList::FindIn(w->File->Guides(), QStringLiteral("levels"), xeRaise);
    QTimer stop;
    stop.setSingleShot(true);
    connect(&stop, &QTimer::timeout, this, [&] {
        QVERIFY(w->Ui().ProcessCancel);
        w->Ui().ProcessCancel();
    });
    stop.start(1500);
    QTimer rescue;
    rescue.setSingleShot(true);
    connect(&rescue, &QTimer::timeout, this, [&] { w->DM.qrSQL.Cancel(); });
    rescue.start(30000);
    QElapsedTimer took;
    took.start();
    const QString error = ErrorOf([&] { FillAllFromDatabase(w->File->Guides()); });
    QVERIFY2(took.elapsed() < 3500, qPrintable(QString::number(took.elapsed())));
    QVERIFY2(error.contains(QStringLiteral("прервана")), qPrintable(error));
    QVERIFY(TGuideList::FindIn(w->File->Guides(), QStringLiteral("faculties"), xeRaise)->GetModified());
    QVERIFY(!levels->GetModified());
    QCOMPARE(w->Ui().ProcessLines.mid(w->Ui().ProcessLines.size() - 2),
             (QStringList{QStringLiteral("Прервано пользователем"), QStringLiteral("|finished")}));
}

// A person list whose query takes a while shows a window that stops it; the list stays empty, without an error.
void TestPackageSql::personListStops()
{
    std::unique_ptr<TImportWorld> w = World(QStringLiteral("select 1 from RDB$DATABASE"), m_local);
    TPersonList list(w->Report, ssVenlor5, QString::fromLatin1(LongQuery), {}, {}, QStringLiteral("students"), TXMLNode());
    QTimer stop;
    stop.setSingleShot(true);
    connect(&stop, &QTimer::timeout, this, [&] {
        // Without a window to stop it from, the rescue below ends the query and the lines below fail.
        if (w->Ui().ProcessCancel)
            w->Ui().ProcessCancel();
    });
    stop.start(1500);
    QTimer rescue;
    rescue.setSingleShot(true);
    connect(&rescue, &QTimer::timeout, this, [&] {
        if (list.Result())
            list.Result()->Cancel();
    });
    rescue.start(30000);
    QCOMPARE(ErrorOf([&] { list.Run(); }), QString());
    QVERIFY(w->Ui().Shown.empty());
    QCOMPARE(w->Ui().ProcessLines,
             (QStringList{QStringLiteral("|Cписок Venlor по фамилиям"), QStringLiteral("Выполнение запроса..."),
                          QStringLiteral("|closed")}));
    QVERIFY(!list.Result()->Active());
}

QTEST_MAIN(TestPackageSql)
#include "TestPackageSql.moc"
