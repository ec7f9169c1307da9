// The Firebird access layer on real database files through the embedded engine.
#include "FirebirdSupport.h"
#include "TestSupport.h"

#include "db/Database.h"
#include "db/DatabaseError.h"
#include "db/DisplayResultSet.h"
#include "db/SqlParams.h"
#include "db/Statement.h"
#include "db/Transaction.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {
// Exact values of every kind the layer reads; row 2 holds NULLs only.
const char* const TypesScript = R"(
create table VALS (
  ID integer not null primary key,
  N4 numeric(18,4),
  N2 numeric(9,2),
  D2 decimal(18,2),
  SMALLN numeric(4,1),
  BIG bigint,
  DBL double precision,
  DT date,
  TM time,
  TS timestamp,
  TXT varchar(40),
  CH char(6),
  MEMO blob sub_type text,
  FLAG boolean
);
insert into VALS values (1, 12345678901234.5678, -0.05, 9999999999999999.99, -3.5, -9223372036854775808,
  0.1, '2023-09-01', '13:45:07.1230', '2024-02-29 23:59:58.9990', 'Ґанок, їжак і ЁЛКА: ok', 'абв',
  'Пояснення до звіту', true);
insert into VALS (ID) values (2);
create table PEOPLE (ID integer not null primary key, NAME varchar(40), BORN date, PAID numeric(18,2));
)";

// Runs the action and returns the TDatabaseError it throws; any other exception type passes
// through to the test. When nothing is thrown it returns an error with empty text and status -1,
// so a test can tell "no database error" apart from a real one by its status.
TDatabaseError DatabaseErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const TDatabaseError& e) {
        return e;
    }
    return TDatabaseError(QString(), -1);
}
} // namespace

// Each test slot gets a fresh connection and write transaction from init(), which cleanup()
// destroys again; the database file itself is created once for the whole run.
class TestDatabase : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void namedParameters_data();
    void namedParameters();
    void valuesAreExact();
    void parametersRoundTrip_data();
    void parametersRoundTrip();
    void rowsAndNames();
    void readOnlyTransactionRefusesChanges();
    void errorsCarryStatusAndText();
    void closingTheConnectionEndsEverything();
    void displayResultSetFetchesAll();

private:
    QTemporaryDir m_dir;
    QString m_file;
    // m_tr is built on *m_db, so it must be destroyed first; cleanup() resets them in that order.
    std::unique_ptr<TDatabase> m_db;
    // Installed as the database's default transaction: statements built from the database alone
    // run in it.
    std::unique_ptr<TTransaction> m_tr;
};

void TestDatabase::initTestCase()
{
    UsePrivateFirebirdEngine();
    m_file = m_dir.filePath(QStringLiteral("types.fdb"));
    // An empty result means the file was created and the script ran; a failure in initTestCase
    // stops every later slot from running.
    const QString error = CreateFirebirdDatabase(m_file, QString::fromUtf8(TypesScript));
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestDatabase::init()
{
    m_db = std::make_unique<TDatabase>();
    m_db->DBName = m_file;
    m_db->UserName = QStringLiteral("SYSDBA");
    m_tr = std::make_unique<TTransaction>(*m_db, TTransaction::tmWrite);
    // Statements built with only the database use this transaction; valuesAreExact sees m_tr
    // become active after a plain ExecQuery.
    m_db->DefaultTransaction = m_tr.get();
    m_db->Open();
}

void TestDatabase::cleanup()
{
    m_tr.reset();
    m_db.reset();
}

// Each row gives the SQL, the text with each parameter turned into "?", and the names in order of
// appearance, upper-cased. In "repeated", :X and :x both become "X" and take two positional slots.
// An existing "?" gets an empty name so names stay aligned with positions. Colons inside string
// literals, quoted identifiers and comments, and a colon with no name after it, are left
// untouched.
void TestDatabase::namedParameters_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("positional");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("plain") << "select * from T where A = :D1 and B <= :d2"
                           << "select * from T where A = ? and B <= ?" << QStringList{"D1", "D2"};
    QTest::newRow("repeated") << "where A = :X or B = :x" << "where A = ? or B = ?" << QStringList{"X", "X"};
    QTest::newRow("literal, quoted name, comments")
        << "select ':NO', \"a:b\", 'it''s :NO' -- :NO\n/* :NO */ from T where C = :YES"
        << "select ':NO', \"a:b\", 'it''s :NO' -- :NO\n/* :NO */ from T where C = ?" << QStringList{"YES"};
    QTest::newRow("question mark") << "where A = ? and B = :B" << "where A = ? and B = ?" << QStringList{"", "B"};
    QTest::newRow("names with digits, underscore, dollar") << "(:A_1,:b$2)" << "(?,?)" << QStringList{"A_1", "B$2"};
    QTest::newRow("colon without a name") << "select 1 : 2" << "select 1 : 2" << QStringList{};
}

void TestDatabase::namedParameters()
{
    QFETCH(QString, sql);
    QFETCH(QString, positional);
    QFETCH(QStringList, names);
    const TParsedSql parsed = ParseNamedParams(sql);
    QCOMPARE(parsed.Sql, positional);
    QCOMPARE(parsed.Names, names);
}

// FieldText formats dates as dd.MM.yyyy and cuts times to whole seconds, while FieldValue keeps
// milliseconds. For example, TM '13:45:07.1230' reads as the text "13:45:07" but as QTime(13, 45,
// 7, 123). The boolean true reads as the text "1".
void TestDatabase::valuesAreExact()
{
    TStatement st(*m_db);
    st.SetSQL(QStringLiteral("select * from VALS order by ID"));
    st.ExecQuery();
    // ExecQuery starts the default transaction by itself; no explicit start is made.
    QVERIFY(m_tr->Active());
    QVERIFY(!st.Eof());
    const QStringList texts{"1", "12345678901234.5678", "-0.05", "9999999999999999.99", "-3.5", "-9223372036854775808",
                            "0.1", "01.09.2023", "13:45:07", "29.02.2024 23:59:58", "Ґанок, їжак і ЁЛКА: ok", "абв",
                            "Пояснення до звіту", "1"};
    QCOMPARE(st.FieldCount(), int(texts.size()));
    for (int i = 0; i < st.FieldCount(); ++i)
        QCOMPARE(st.FieldText(i), texts[i]);
    // Scaled numbers stay decimal texts, never doubles; dates and times keep every digit the variant can hold.
    QCOMPARE(st.FieldValue(1).typeId(), QMetaType::QString);
    // The smallest bigint comes back unchanged as a qlonglong, with no overflow on the way.
    QCOMPARE(st.FieldValue(5), QVariant(qlonglong(std::numeric_limits<qint64>::min())));
    QCOMPARE(st.FieldValue(7), QVariant(QDate(2023, 9, 1)));
    QCOMPARE(st.FieldValue(8), QVariant(QTime(13, 45, 7, 123)));
    QCOMPARE(st.FieldValue(9), QVariant(QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 999))));
    QCOMPARE(st.FieldValue(13), QVariant(true));
    // The name lookup ignores letter case ("dt" finds DT), and a DATE read as a date-time is at
    // midnight.
    QCOMPARE(st.FieldByNameDateTime(QStringLiteral("dt")), QDateTime(QDate(2023, 9, 1), QTime(0, 0)));

    st.Next();
    QVERIFY(!st.Eof());
    // Starts at 1 because ID is never NULL. A NULL column reads as an empty string.
    for (int i = 1; i < st.FieldCount(); ++i) {
        QVERIFY2(st.FieldValue(i).isNull(), qPrintable(st.FieldName(i)));
        QCOMPARE(st.FieldText(i), QString());
    }
    st.Next();
    QVERIFY(st.Eof());
}

// The same three columns are set from texts, from typed variants and from nulls; the expected
// value is the read-back FieldText of each, joined with '|'. In "typed values", a midnight
// QDateTime stored in a date reads "31.12.1999", and qlonglong 42 in numeric(18,2) reads "42.00".
void TestDatabase::parametersRoundTrip_data()
{
    QTest::addColumn<QVariant>("name");
    QTest::addColumn<QVariant>("born");
    QTest::addColumn<QVariant>("paid");
    QTest::addColumn<QString>("expected");
    QTest::newRow("texts") << QVariant("Їжаченко Ґ.") << QVariant("2001-03-04") << QVariant("-12345678901234.56")
                           << "Їжаченко Ґ.|04.03.2001|-12345678901234.56";
    QTest::newRow("typed values") << QVariant("Ёлкин") << QVariant(QDateTime(QDate(1999, 12, 31), QTime(0, 0)))
                                  << QVariant(qlonglong(42)) << "Ёлкин|31.12.1999|42.00";
    QTest::newRow("date and double") << QVariant("x") << QVariant(QDate(2020, 2, 29)) << QVariant(0.25)
                                     << "x|29.02.2020|0.25";
    QTest::newRow("nulls") << QVariant() << QVariant() << QVariant() << "||";
}

void TestDatabase::parametersRoundTrip()
{
    QFETCH(QVariant, name);
    QFETCH(QVariant, born);
    QFETCH(QVariant, paid);
    QFETCH(QString, expected);
    TStatement insert(*m_db);
    insert.SetSQL(QStringLiteral("insert into PEOPLE values (:ID, :NAME, :BORN, :PAID)"));
    // Parameter names match without regard to letter case, as "id" and "Name" show.
    insert.SetParamValue(QStringLiteral("id"), QTest::currentDataTag() == QByteArray("nulls") ? 99 : 1);
    insert.SetParamValue(QStringLiteral("Name"), name);
    insert.SetParamValue(QStringLiteral("BORN"), born);
    insert.SetParamValue(QStringLiteral("PAID"), paid);
    insert.ExecQuery();

    TStatement select(*m_db);
    // :N appears twice and one SetParamValue fills both positions. ":N is null" lets the nulls row
    // find its row, which is the only one in PEOPLE because every row rolls back its insert.
    select.SetSQL(QStringLiteral("select NAME, BORN, PAID from PEOPLE where NAME = :N or :N is null"));
    select.SetParamValue(QStringLiteral("N"), name);
    select.ExecQuery();
    QVERIFY(!select.Eof());
    QCOMPARE(QStringList({select.FieldText(0), select.FieldText(1), select.FieldText(2)}).join(QLatin1Char('|')),
             expected);
    select.Close();
    // Undoes the insert, so the next data row can reuse ID 1 and PEOPLE stays empty for the other
    // tests.
    m_tr->Rollback();
}

void TestDatabase::rowsAndNames()
{
    TStatement st(*m_db);
    // The list of lines forms one statement.
    st.SetSQL(QStringList{QStringLiteral("select ID as \"Num\", TXT from VALS"),
                          QStringLiteral("where ID >= :FROM_ID order by ID")});
    QVERIFY(st.HasParam(QStringLiteral("from_id")));
    // HasParam matches whole names only: "FROM" is a prefix of FROM_ID and is not found.
    QVERIFY(!st.HasParam(QStringLiteral("FROM")));
    // Before any execution the statement is not open and reports Eof.
    QVERIFY(!st.Open() && st.Eof());
    st.SetParamText(QStringLiteral("FROM_ID"), QStringLiteral("1"));
    st.ExecQuery();
    // A quoted alias keeps its case in FieldName, but lookups by name ignore case.
    QCOMPARE(st.FieldName(0), QStringLiteral("Num"));
    QCOMPARE(st.FieldByNameInt(QStringLiteral("NUM")), 1);
    QCOMPARE(st.FieldIndex(QStringLiteral("txt")), 1);
    QCOMPARE(st.FieldIndex(QStringLiteral("MISSING")), -1);
    int rows = 0;
    for (; !st.Eof(); st.Next())
        ++rows;
    QCOMPARE(rows, 2);
    // After the last row has been passed, field values read as NULL.
    QVERIFY(st.FieldValue(0).isNull());

    // Executing again gives the rows again; committing the transaction closes the result.
    st.ExecQuery();
    QVERIFY(!st.Eof());
    m_tr->Commit();
    // Commit ends the transaction and closes the open result with it.
    QVERIFY(!st.Open() && st.Eof());
    st.ExecQuery();
    // Executing again restarts the same default transaction.
    QVERIFY(m_tr->Active());
    QCOMPARE(st.FieldByNameText(QStringLiteral("num")), QStringLiteral("1"));
}

void TestDatabase::readOnlyTransactionRefusesChanges()
{
    TTransaction readOnly(*m_db, TTransaction::tmReadOnly);
    // Bound to an explicit transaction instead of the database's default one.
    TStatement st(*m_db, &readOnly);
    st.SetSQL(QStringLiteral("select count(*) from VALS"));
    st.ExecQuery();
    QCOMPARE(st.FieldText(0), QStringLiteral("2"));
    for (const char* sql : {"delete from VALS", "update VALS set TXT = 'x'", "insert into PEOPLE (ID) values (5)"}) {
        st.SetSQL(QString::fromLatin1(sql));
        const TDatabaseError error = DatabaseErrorOf([&] { st.ExecQuery(); });
        QCOMPARE(error.Status(), 335544361L); // attempted update during read-only transaction
    }
    // After the refused changes, the count through the default transaction is still 2, which shows
    // that nothing was changed.
    readOnly.Rollback();
    TStatement check(*m_db);
    check.SetSQL(QStringLiteral("select count(*) from VALS"));
    check.ExecQuery();
    QCOMPARE(check.FieldText(0), QStringLiteral("2"));
}

void TestDatabase::errorsCarryStatusAndText()
{
    TStatement st(*m_db);
    st.SetSQL(QStringLiteral("select NOPE from VALS"));
    TDatabaseError error = DatabaseErrorOf([&] { st.ExecQuery(); });
    // The message names the unknown column, so a user can locate the mistake.
    QCOMPARE(error.Status(), 335544569L); // dynamic SQL error
    QVERIFY2(error.Message().contains(QStringLiteral("NOPE")), qPrintable(error.Message()));

    // The server's message comes back in the connection's code page and reads as it was written.
    st.SetSQL(QStringLiteral("select cast('Вісім' as integer) from VALS"));
    error = DatabaseErrorOf([&] { st.ExecQuery(); });
    QVERIFY2(error.Message().contains(QStringLiteral("Вісім")), qPrintable(error.Message()));

    st.SetSQL(QStringLiteral("select ID from VALS where ID = :ID"));
    // Setting an unknown parameter throws and names it; the statement stays usable afterwards.
    error = DatabaseErrorOf([&] { st.SetParamText(QStringLiteral("OTHER"), QStringLiteral("1")); });
    QVERIFY(error.Message().contains(QStringLiteral("OTHER")));
    st.ExecQuery();
    // ID = NULL matches no row.
    QVERIFY(st.Eof()); // an unset parameter is NULL
    error = DatabaseErrorOf([&] { st.FieldByNameText(QStringLiteral("NAME")); });
    QVERIFY(error.Message().contains(QStringLiteral("NAME")));

    // This connection has no default transaction and no user; its Open fails before either would
    // matter.
    TDatabase missing;
    missing.DBName = m_dir.filePath(QStringLiteral("no such.fdb"));
    error = DatabaseErrorOf([&] { missing.Open(); });
    // The status is neither 0 nor the -1 that DatabaseErrorOf returns when nothing is thrown, so
    // it comes from the engine. The message keeps the file name, including its space.
    QVERIFY(error.Status() != 0 && error.Status() != -1);
    QVERIFY2(error.Message().contains(QStringLiteral("no such.fdb")), qPrintable(error.Message()));
    QVERIFY(!missing.Connected());
}

void TestDatabase::closingTheConnectionEndsEverything()
{
    TStatement st(*m_db);
    st.SetSQL(QStringLiteral("select ID from VALS"));
    st.ExecQuery();
    // Closing the connection also ends its transaction and the statement's open result.
    m_db->Close();
    QVERIFY(!m_db->Connected());
    QVERIFY(!m_tr->Active());
    QVERIFY(!st.Open());
    // Executing against a closed connection throws; ErrorOf returns its non-empty text.
    QVERIFY(!ErrorOf([&] { st.ExecQuery(); }).isEmpty());
    // After reopening, the same statement runs again with the SQL it already holds.
    m_db->Open();
    st.ExecQuery();
    QCOMPARE(st.FieldText(0), QStringLiteral("1"));
}

void TestDatabase::displayResultSetFetchesAll()
{
    // Open fetches the whole result into memory: RowCount, and Text or Value addressed by (row,
    // column), work without stepping through the rows.
    TDisplayResultSet rs(*m_db);
    rs.SetSQL(QStringLiteral("select ID, TXT as \"Текст\", N2 from VALS where ID <= :MAXID order by ID"));
    QVERIFY(rs.HasParam(QStringLiteral("maxid")));
    rs.SetParamText(QStringLiteral("MAXID"), QStringLiteral("2"));
    rs.Open();
    QVERIFY(rs.Active());
    QVERIFY(rs.Transaction().Active());
    QCOMPARE(rs.RowCount(), 2);
    QCOMPARE(rs.ColumnCount(), 3);
    // The display label is the column's alias, not the field name.
    QCOMPARE(rs.DisplayLabel(1), QStringLiteral("Текст"));
    // Row 0, column 2 is N2 of ID 1; row 1, column 1 is the NULL TXT of ID 2.
    QCOMPARE(rs.Text(0, 2), QStringLiteral("-0.05"));
    QVERIFY(rs.Value(1, 1).isNull());
    // Its transaction is read-only: SQL from a package must not change the database.
    rs.SetSQL(QStringLiteral("update VALS set TXT = 'x' returning ID"));
    QVERIFY(!ErrorOf([&] { rs.Open(); }).isEmpty());
    // Ends the result set's own transaction, which is separate from m_tr.
    rs.Transaction().Commit();
}

QTEST_GUILESS_MAIN(TestDatabase)
#include "TestDatabase.moc"
