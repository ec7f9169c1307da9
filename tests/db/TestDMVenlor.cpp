// The database module: connection from the settings or given values, sign-in, the user check, remembered
// credentials and the version, on the demo database (embedded engine) and through a private server process.
#include "DbFixture.h"

#include "base/MainSettings.h"
#include "base/Security.h"
#include "base/Settings.h"
#include "db/DMVenlor.h"
#include "db/Database.h"
#include "db/DatabaseError.h"
#include "db/DisplayResultSet.h"

#include <QTemporaryDir>
#include <QtTest>

#include <pugixml.hpp>

namespace {
// The exact message Connect shows for a rejected user or password, whether the user check on a
// local database rejects it or the server does.
const QString WrongLogin = QStringLiteral("Имя пользователя или пароль введены не верно.");
// The message Connect shows when the server cannot be reached; serverMode gets it by pointing at a
// loopback port with nothing listening.
const QString NetworkTrouble = QStringLiteral("Проблемы в работе сети. Обратитесь к администратору.");

// Writes the four connection settings the module reads: the database path, the connect mode (0
// local, 1 server, as the databaseString rows show), whether to ask for sign-in, and the server
// name.
void UseSettings(const QString& dbName, int dbConnect, bool askLogin, const QString& serverName = QString())
{
    WriteSetting(QStringLiteral("DBName"), dbName);
    WriteSetting(QStringLiteral("DBConnect"), dbConnect);
    WriteSetting(QStringLiteral("VenlorAutorisation"), askLogin);
    WriteSetting(QStringLiteral("ServerName"), serverName);
}

// Builds one scripted answer for the test sign-in dialog; pushed onto SignIns, it is what the next
// dialog returns.
TSignIn Answer(const QString& user, const QString& password, bool remember = false)
{
    TSignIn data;
    data.User = user;
    data.Password = password;
    data.Remember = remember;
    return data;
}

// Opens a bare TDatabase with no module around it and returns the engine status of the failure, or
// 0 on success. A test can then pin the raw code beside the message Connect makes of it.
long StatusOfOpen(const QString& dbName, const QString& user, const QString& password)
{
    TDatabase db;
    db.DBName = dbName;
    db.UserName = user;
    db.Password = password;
    try {
        db.Open();
    } catch (const TDatabaseError& e) {
        return e.Status();
    }
    return 0;
}
} // namespace

// Protected inheritance from TDbFixture lets the slots use m_dm, m_guard and m_settings directly;
// one demo copy serves every test, while each test gets a fresh module.
class TestDMVenlor : public QObject, protected TDbFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void databaseString_data();
    void databaseString();
    void emptyPathShowsTheConnectError();
    void userCheck_data();
    void userCheck();
    void cancelledSignInLeavesDisconnected();
    void rememberedCredentialsServeTheNextRun();
    void failedSignInRemembersNothing();
    void ensureConnectedOnAnOpenConnection();
    void failedCheckAsksAgainNextTime();
    void readVersion();
    void emptyVersionTable();
    void activeTransactionIsCommittedAtExit();
    void serverMode();
    void sampleSqlRunsOnTheDemo();
};

void TestDMVenlor::initTestCase()
{
    // Runs once for the class, so every test connects to the same copy of the demo database.
    MakeDemoCopy();
}

void TestDMVenlor::init()
{
    MakeWorld();
    // The fixture's new module must be the one that Instance returns.
    QCOMPARE(TDMVenlor::Instance(), m_dm.get());
}

void TestDMVenlor::cleanup()
{
    DropWorld();
    // Destroying the module must clear the instance, so the next test's module is the only one.
    QVERIFY(!TDMVenlor::Instance());
}

void TestDMVenlor::databaseString_data()
{
    QTest::addColumn<int>("dbConnect");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    // In local mode the server name is ignored and the path passes through unchanged.
    QTest::newRow("local") << 0 << "dbhost" << "/data/venlor.fdb" << "/data/venlor.fdb";
    QTest::newRow("server") << 1 << "dbhost" << "/data/venlor.fdb" << "dbhost:/data/venlor.fdb";
    QTest::newRow("server with port") << 1 << "10.0.0.5/3051" << "D:\\Venlor\\V.FDB" << "10.0.0.5/3051:D:\\Venlor\\V.FDB";
    // An empty path gives an empty string in either mode, never a bare server prefix.
    QTest::newRow("no path, local") << 0 << "dbhost" << "" << "";
    QTest::newRow("no path, server") << 1 << "dbhost" << "" << "";
}

void TestDMVenlor::databaseString()
{
    QFETCH(int, dbConnect);
    QFETCH(QString, server);
    QFETCH(QString, path);
    QFETCH(QString, expected);
    UseSettings(path, dbConnect, false, server);
    QCOMPARE(TDMVenlor::SettingsDatabaseString(), expected);
}

void TestDMVenlor::emptyPathShowsTheConnectError()
{
    UseSettings(QString(), 0, false);
    // With no path the connection fails, and the failure is reported once as an error message
    // rather than thrown.
    QVERIFY(!m_dm->EnsureConnected());
    QVERIFY(!m_dm->DB.Connected());
    QCOMPARE((*m_guard)->Shown.size(), size_t(1));
    QCOMPARE((*m_guard)->Shown[0].Kind, TMessageKind::mkError);
    QVERIFY(!(*m_guard)->Shown[0].Text.isEmpty());
}

void TestDMVenlor::userCheck_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("right") << "DEMO"
                           << "demo" << true;
    QTest::newRow("wrong password") << "DEMO"
                                    << "Demo" << false;
    QTest::newRow("unknown user") << "NOBODY"
                                  << "demo" << false;
    // The table holds the Base64 of the password's windows-1251 bytes.
    QTest::newRow("Cyrillic password") << "ОПЕРАТОР"
                                       << "пароль" << true;
    // The comparison is case-sensitive, because the upper-case form encodes to different bytes.
    QTest::newRow("Cyrillic password in other letter case") << "ОПЕРАТОР"
                                                               << "ПАРОЛЬ" << false;
    // ADMINS is a group, not a user that can sign in, so even an empty password is rejected.
    QTest::newRow("a group has no password") << "ADMINS"
                                             << "" << false;
}

void TestDMVenlor::userCheck()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, accepted);
    // False as the first argument skips the sign-in dialog, and true as the second makes failures
    // show a message. The fourth is true here and false where the tests connect as SYSDBA.
    QCOMPARE(m_dm->Connect(false, true, m_demo, true, user, password), accepted);
    // The result and the connection agree: a rejected check leaves the database closed, not only
    // unreported.
    QCOMPARE(m_dm->DB.Connected(), accepted);
    if (accepted) {
        QVERIFY((*m_guard)->Shown.empty());
        // A successful connection leaves the module's transaction started.
        QVERIFY(m_dm->TR.Active());
    } else {
        QCOMPARE((*m_guard)->Shown.size(), size_t(1));
        QCOMPARE((*m_guard)->Shown[0].Text, WrongLogin);
    }
    // Without showErrors the same attempt is silent.
    (*m_guard)->Shown.clear();
    // When the user is accepted this second call runs on an already open connection, and it must
    // still give the same answer.
    QCOMPARE(m_dm->Connect(false, false, m_demo, true, user, password), accepted);
    QVERIFY((*m_guard)->Shown.empty());
}

void TestDMVenlor::cancelledSignInLeavesDisconnected()
{
    UseSettings(m_demo, 0, true);
    (*m_guard)->SignIns.push_back(std::nullopt);
    // An empty optional in SignIns plays the dialog's Cancel, so EnsureConnected returns false and
    // never tries to connect.
    QVERIFY(!m_dm->EnsureConnected());
    QCOMPARE((*m_guard)->SignInsShown.size(), size_t(1));
    // With nothing remembered, the dialog opens with an empty user and Remember unticked.
    QCOMPARE((*m_guard)->SignInsShown[0].User, QString());
    QVERIFY(!(*m_guard)->SignInsShown[0].Remember);
    QVERIFY(!m_dm->DB.Connected());

    // A connection that was open is closed before the dialog shows.
    QVERIFY(m_dm->Connect(false, false, m_demo, false, QStringLiteral("SYSDBA"), QString()));
    (*m_guard)->SignIns.push_back(std::nullopt);
    // Asking for sign-in first closes the open connection, so after Cancel the module stays
    // disconnected; Cancel itself shows no message.
    QVERIFY(!m_dm->Connect(true, true, m_demo, true, QString(), QString()));
    QVERIFY(!m_dm->DB.Connected());
    QVERIFY((*m_guard)->Shown.empty());
}

void TestDMVenlor::rememberedCredentialsServeTheNextRun()
{
    UseSettings(m_demo, 0, true);
    (*m_guard)->SignIns.push_back(Answer(QStringLiteral("ОПЕРАТОР"), QStringLiteral("пароль"), true));
    // Remember stores the user and password and turns asking off, as the three reads below show.
    QVERIFY(m_dm->EnsureConnected());
    QCOMPARE(ReadSetting(QStringLiteral("VenlorUser")).toString(), QStringLiteral("ОПЕРАТОР"));
    QCOMPARE(ReadPasswordSetting(QStringLiteral("VenlorPassword")), QStringLiteral("пароль"));
    QCOMPARE(ReadSetting(QStringLiteral("VenlorAutorisation")).toBool(), false);

    // The program ends (settings written) and starts again: the next connection asks nothing.
    SaveSettings();
    // The module goes before its settings, as in DropWorld. The new TMainSettings with
    // RestoreSettings then sees only what SaveSettings wrote.
    m_dm.reset();
    m_settings.reset();
    m_settings = std::make_unique<TMainSettings>();
    RestoreSettings();
    m_dm = std::make_unique<TDMVenlor>();
    // The stored credentials, with asking off, connect without a dialog, so the dialog count stays
    // at the one from the first run.
    QVERIFY(m_dm->EnsureConnected());
    QVERIFY((*m_guard)->Shown.empty());
    QCOMPARE((*m_guard)->SignInsShown.size(), size_t(1));
}

void TestDMVenlor::failedSignInRemembersNothing()
{
    UseSettings(m_demo, 0, true);
    (*m_guard)->SignIns.push_back(Answer(QStringLiteral("DEMO"), QStringLiteral("nope"), true));
    // A failed check stores nothing even with Remember ticked, and asking stays on.
    QVERIFY(!m_dm->EnsureConnected());
    QCOMPARE((*m_guard)->Shown.size(), size_t(1));
    QCOMPARE(ReadSetting(QStringLiteral("VenlorUser")).toString(), QString());
    QCOMPARE(ReadPasswordSetting(QStringLiteral("VenlorPassword")), QString());
    // Asking stays on, so the next EnsureConnected shows the dialog again.
    QCOMPARE(ReadSetting(QStringLiteral("VenlorAutorisation")).toBool(), true);
}

void TestDMVenlor::ensureConnectedOnAnOpenConnection()
{
    UseSettings(m_demo, 0, false);
    WriteSetting(QStringLiteral("VenlorUser"), QStringLiteral("DEMO"));
    WritePasswordSetting(QStringLiteral("VenlorPassword"), QStringLiteral("demo"));
    // Connects from the stored user and password, with asking off.
    QVERIFY(m_dm->EnsureConnected());
    // Settings that would now fail the check (or the connection) are not looked at while connected.
    WritePasswordSetting(QStringLiteral("VenlorPassword"), QStringLiteral("wrong"));
    WriteSetting(QStringLiteral("VenlorAutorisation"), true);
    WriteSetting(QStringLiteral("DBName"), m_dir.filePath(QStringLiteral("missing.fdb")));
    QVERIFY(m_dm->EnsureConnected());
    QVERIFY(m_dm->DB.Connected());
    QVERIFY((*m_guard)->Shown.empty());
    // Neither a message nor a dialog appeared, so the second call did no sign-in work at all.
    QVERIFY((*m_guard)->SignInsShown.empty());
}

void TestDMVenlor::failedCheckAsksAgainNextTime()
{
    UseSettings(m_demo, 0, true);
    (*m_guard)->SignIns.push_back(Answer(QStringLiteral("DEMO"), QStringLiteral("bad")));
    // The failed check leaves the module disconnected and asking on, so the next call shows the
    // dialog again.
    QVERIFY(!m_dm->EnsureConnected());
    QVERIFY(!m_dm->DB.Connected());
    QCOMPARE((*m_guard)->Shown.at(0).Text, WrongLogin);
    (*m_guard)->SignIns.push_back(Answer(QStringLiteral("DEMO"), QStringLiteral("demo")));
    QVERIFY(m_dm->EnsureConnected());
    // Two dialogs in total, one for each call.
    QCOMPARE((*m_guard)->SignInsShown.size(), size_t(2));
}

void TestDMVenlor::readVersion()
{
    QVERIFY(m_dm->Connect(false, true, m_demo, true, QStringLiteral("DEMO"), QStringLiteral("demo")));
    QString text;
    // ReadVersion returns the build number and fills text with the version and its date from the
    // demo's version table.
    QCOMPARE(m_dm->ReadVersion(text), 1251);
    QCOMPARE(text, QStringLiteral("5.3.1.1251 от 01.09.2023"));
    // After ReadVersion its transaction is ended and its query closed, so nothing stays open.
    QVERIFY(!m_dm->TR.Active());
    QVERIFY(!m_dm->quVersion.Open());
    // Again, with the transaction started by the statement itself.
    QCOMPARE(m_dm->ReadVersion(text), 1251);
}

void TestDMVenlor::emptyVersionTable()
{
    const QString file = m_dir.filePath(QStringLiteral("noversion.fdb"));
    QVERIFY(!QFile::exists(file));
    // A fresh database that has the version table but no row in it.
    const QString error = CreateFirebirdDatabase(
        file, QStringLiteral("create table CLIENT_UPDATES (UPD_BUILD integer, UPD_VERSION varchar(20), UPD_DATE date);"));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // SYSDBA with no password and the user check off, because this database holds only the version
    // table.
    QVERIFY(m_dm->Connect(false, true, file, false, QStringLiteral("SYSDBA"), QString()));
    QString text = QStringLiteral("unchanged");
    QCOMPARE(ErrorOf([&] { m_dm->ReadVersion(text); }),
             QStringLiteral("В базе данных \"Venlor\" нет сведений о ее версии (таблица CLIENT_UPDATES пуста)."));
    // ReadVersion throws before it touches text, and its transaction is still ended.
    QCOMPARE(text, QStringLiteral("unchanged"));
    QVERIFY(!m_dm->TR.Active());
}

void TestDMVenlor::activeTransactionIsCommittedAtExit()
{
    const QString file = m_dir.filePath(QStringLiteral("exit.fdb"));
    // Removes a file left from an earlier run, so CreateFirebirdDatabase starts from nothing.
    QFile::remove(file);
    const QString error = CreateFirebirdDatabase(file, QStringLiteral("create table T (N integer);"));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(m_dm->Connect(false, true, file, false, QStringLiteral("SYSDBA"), QString()));
    {
        // The statement goes before its database does.
        TStatement insert(m_dm->DB, &m_dm->TR);
        insert.SetSQL(QStringLiteral("insert into T values (7)"));
        insert.ExecQuery();
        // The insert started the module's transaction and left it open; nothing commits it before
        // the module is destroyed.
        QVERIFY(m_dm->TR.Active());
    }
    // Destroying the module must commit the open transaction; the separate connection below counts
    // the row to prove it.
    m_dm.reset();

    TDatabase db;
    db.DBName = file;
    // A read-only transaction as the default, so the check itself cannot change the file.
    TTransaction tr(db, TTransaction::tmReadOnly);
    db.DefaultTransaction = &tr;
    db.Open();
    TStatement select(db);
    select.SetSQL(QStringLiteral("select count(*) from T"));
    select.ExecQuery();
    // One row means the insert of 7 was committed at the module's exit rather than rolled back.
    QCOMPARE(select.FieldText(0), QStringLiteral("1"));
    // Restores the fixture's module, so cleanup finds the same state as after any other test.
    m_dm = std::make_unique<TDMVenlor>();
}

void TestDMVenlor::serverMode()
{
    TFirebirdServer server;
    // Start returns an empty string on success and the error text otherwise; CreateDatabase
    // follows the same rule.
    const QString started = server.Start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    // The script adds one version row and grants select to public, so the server user can read it.
    QString error = server.CreateDatabase(
        QStringLiteral("venlor.fdb"),
        QStringLiteral("create table CLIENT_UPDATES (UPD_BUILD integer, UPD_VERSION varchar(20), UPD_DATE date);\n"
                       "insert into CLIENT_UPDATES values (1251, '5.3.1.1251', '2023-09-01');\n"
                       "grant select on CLIENT_UPDATES to public;"));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QString path = QDir(server.Dir()).filePath(QStringLiteral("venlor.fdb"));

    // Stored credentials of a server user; the user is not in SEC_USERSGROUPS (the database has no such table),
    // so success also shows that no user check runs for a database on a server.
    UseSettings(path, 1, false, server.Host());
    WriteSetting(QStringLiteral("VenlorUser"), TFirebirdServer::User());
    WritePasswordSetting(QStringLiteral("VenlorPassword"), TFirebirdServer::Password());
    // Server mode joins the host and the path into the connection string, and connects with the
    // remembered credentials and no dialog.
    QVERIFY(m_dm->EnsureConnected());
    QString text;
    QCOMPARE(m_dm->ReadVersion(text), 1251);
    QCOMPARE(text, QStringLiteral("5.3.1.1251 от 01.09.2023"));
    QVERIFY((*m_guard)->Shown.empty());

    // The same host:path string that server mode builds, written out here to open the database
    // directly.
    const QString remote = server.Host() + QLatin1Char(':') + path;
    // The raw status for a wrong password on the server, which Connect below turns into
    // WrongLogin.
    QCOMPARE(StatusOfOpen(remote, TFirebirdServer::User(), QStringLiteral("wrong")), 335544472L);
    QVERIFY(!m_dm->Connect(false, true, remote, false, TFirebirdServer::User(), QStringLiteral("wrong")));
    QVERIFY(!m_dm->DB.Connected());
    QCOMPARE((*m_guard)->Shown.back().Text, WrongLogin);

    // A loopback port with nothing listening, so the connection fails before any sign-in.
    const QString closed = QStringLiteral("127.0.0.1/") + QString::number(ClosedLoopbackPort()) + QLatin1Char(':') + path;
    // The raw status for this case, which Connect below reports as NetworkTrouble.
    QCOMPARE(StatusOfOpen(closed, TFirebirdServer::User(), TFirebirdServer::Password()), 335544721L);
    QVERIFY(!m_dm->Connect(false, true, closed, false, TFirebirdServer::User(), TFirebirdServer::Password()));
    QCOMPARE((*m_guard)->Shown.back().Text, NetworkTrouble);
    // Exactly two messages, one per failed Connect; the successful steps showed none.
    QCOMPARE((*m_guard)->Shown.size(), size_t(2));
}

void TestDMVenlor::sampleSqlRunsOnTheDemo()
{
    // The sample package's import, person-list and guide SQL, as the demo set-up runs them.
    pugi::xml_document doc;
    // Reads the sample package straight from its XML, apart from the model classes.
    QVERIFY(doc.load_file(TALLIX_TEST_DATA "/../../samples/faculty.xml"));
    const pugi::xml_node report = doc.select_node("/tallix/reports/report[info/reportid='1051']").node();
    QVERIFY(report);
    // The whole of 2023; D1 and D2 bound the entry and leave dates in every query below.
    const QDateTime d1(QDate(2023, 1, 1), QTime(0, 0)), d2(QDate(2023, 12, 31), QTime(0, 0));
    QVERIFY(m_dm->Connect(false, true, m_demo, true, QStringLiteral("DEMO"), QStringLiteral("demo")));
    TStatement& q = m_dm->qrSQL;

    QStringList importRows;
    // Both product sections must run on the demo, but only the first one's rows are kept for the
    // checks below.
    for (const char* section : {"venlor5", "venlor6"}) {
        q.SetSQL(QString::fromUtf8(report.child("import").child(section).child_value("sql")));
        q.SetParamDateTime(QStringLiteral("D1"), d1);
        q.SetParamDateTime(QStringLiteral("D2"), d2);
        q.ExecQuery();
        QStringList rows;
        for (; !q.Eof(); q.Next()) {
            QStringList values;
            for (int i = 0; i < q.FieldCount(); ++i)
                values << q.FieldText(i);
            // Each row is kept as its fields joined with a pipe, and later checks split it back by
            // column position.
            rows << values.join(QLatin1Char('|'));
        }
        q.Close();
        QVERIFY(rows.size() > 20);
        if (importRows.isEmpty()) {
            importRows = rows;
            // The speciality is column 5 and the first count column is 6, so the four counts sit
            // at positions 6 to 9 of each row.
            QCOMPARE(q.FieldIndex(QStringLiteral("specialty")), 5);
            QCOMPARE(q.FieldIndex(QStringLiteral("cnt1_b")), 6);
        }
    }
    // Counts over every row add up to the students of the year.
    q.SetSQL(QStringLiteral("select count(*) from STUDENT where ENTRY_DATE <= :D2 and (LEAVE_DATE is null or LEAVE_DATE >= :D1)"));
    q.SetParamDateTime(QStringLiteral("D1"), d1);
    q.SetParamDateTime(QStringLiteral("D2"), d2);
    q.ExecQuery();
    // Students present at any time in the year: entered by D2 and not gone before D1.
    const qint64 students = q.FieldByNameInt(QStringLiteral("COUNT"));
    q.Close();
    qint64 counted = 0;
    // The same students limited to forms 1 and 2, which the four imported count columns must add
    // up to.
    q.SetSQL(QStringLiteral("select count(*) from STUDENT where ENTRY_DATE <= :D2 and (LEAVE_DATE is null or LEAVE_DATE >= :D1) and FORM_ID in (1, 2)"));
    q.SetParamDateTime(QStringLiteral("D1"), d1);
    q.SetParamDateTime(QStringLiteral("D2"), d2);
    q.ExecQuery();
    const qint64 dayAndDistance = q.FieldText(0).toLongLong();
    q.Close();
    for (const QString& row : importRows) {
        const QStringList v = row.split(QLatin1Char('|'));
        // Adds the four count columns of this row, v[6] to v[9].
        counted += v[6].toLongLong() + v[7].toLongLong() + v[8].toLongLong() + v[9].toLongLong();
    }
    // Keeps the comparison below from passing trivially on a nearly empty demo.
    QVERIFY(students > 250);
    QCOMPARE(counted, dayAndDistance);

    // The person list behind a budget day-time cell takes the row's filter and group values (not the
    // speciality), so it lists the students of every imported row that shares them.
    QStringList first;
    // Takes the first row with more than one student in column 6 (cnt1_b), so the list below has
    // something to count.
    for (const QString& row : importRows)
        if (first.isEmpty() && row.split(QLatin1Char('|'))[6].toInt() > 1)
            first = row.split(QLatin1Char('|'));
    QVERIFY(!first.isEmpty());
    int expected = 0;
    for (const QString& row : importRows) {
        const QStringList v = row.split(QLatin1Char('|'));
        // Rows sharing faculty, course, level and citizenship, the same four values passed as
        // parameters below.
        if (v[0] == first[0] && v[1] == first[1] && v[3] == first[3] && v[4] == first[4])
            expected += v[6].toInt();
    }
    TDisplayResultSet list(m_dm->DB);
    list.SetSQL(QString::fromUtf8(
        report.select_node("guides/guide[@name='kind']/items/item[@id='students']/venlor5/sqlvenlorlist").node().child_value()));
    list.SetParamText(QStringLiteral("faculty"), first[0]);
    list.SetParamText(QStringLiteral("course"), first[1]);
    list.SetParamText(QStringLiteral("level"), first[3]);
    list.SetParamText(QStringLiteral("citizenship"), first[4]);
    // Form 1 with fin b picks the same cell as cnt1_b, the column that expected sums.
    list.SetParamText(QStringLiteral("form"), QStringLiteral("1"));
    list.SetParamText(QStringLiteral("fin"), QStringLiteral("b"));
    list.SetParamDateTime(QStringLiteral("D1"), d1);
    list.SetParamDateTime(QStringLiteral("D2"), d2);
    list.Open();
    // The person list has exactly six columns.
    QCOMPARE(list.ColumnCount(), 6);
    QCOMPARE(list.RowCount(), expected);
    QVERIFY(!list.Text(0, 0).isEmpty());
    // The list runs in a transaction of its own, which the test ends here.
    list.Transaction().Commit();

    // Every guide with SQL yields its id and its local columns.
    for (const pugi::xpath_node& node : doc.select_nodes("/tallix/guides/guide[sql]")) {
        const pugi::xml_node guide = node.node();
        q.SetSQL(QString::fromUtf8(guide.child("sql").child_value("venlor5")));
        q.ExecQuery();
        // Each guide's SQL must return at least one row; the guide's name labels a failure.
        QVERIFY2(!q.Eof(), guide.attribute("name").value());
        QVERIFY(q.FieldIndex(QStringLiteral("id")) >= 0);
        // Only the columns of kind local must appear in the result, under their attr name.
        for (const pugi::xml_node column : guide.child("columns").children("column"))
            if (QString::fromUtf8(column.attribute("kind").value()) == QLatin1String("local"))
                QVERIFY2(q.FieldIndex(QString::fromUtf8(column.attribute("attr").value())) >= 0,
                         column.attribute("attr").value());
        q.Close();
    }
}

QTEST_GUILESS_MAIN(TestDMVenlor)
#include "TestDMVenlor.moc"
