// Report data import on the demo database (embedded engine): the version bounds, the sections and the orders,
// skipped rows, the log, and that package SQL never changes the database.
#include "ImportFixture.h"

#include "db/DataImport.h"
#include "db/DatabaseError.h"
#include "editing/MemDataSet.h"
#include "model/UniqueFieldValueList.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {
using TReplacements = std::vector<std::pair<QByteArray, QByteArray>>;

// Exact text of the sample's Venlor 5 version bounds. SampleXml stops with qFatal when a text to
// replace is missing, so these strings must match the sample byte for byte.
const QByteArray Bounds5 = "<dbversion_venlor5 min=\"5.2.0.1200\" max=\"5.9.0.9999\"/>";
// Start of the Venlor 6 query; rows replace it to give the through-order query other columns.
const QByteArray Venlor6Sql = "<sql order=\"aoThrough\">select S.FACULTY_ID, S.COURSE, SP.ID, SP.LEVEL_ID, SP.CODE || ' ' || SP.NAME, S.CITIZENSHIP,";
// Opening tag of the Venlor 5 query, used to change or drop its order attribute.
const QByteArray Venlor5Order = "<sql order=\"aoByname\">";
// End of the Venlor 5 query, with the comparisons XML-escaped because the raw package text is
// matched.
const QByteArray ByNameWhere = "where S.ENTRY_DATE &lt;= :D2 and (S.LEAVE_DATE is null or S.LEAVE_DATE &gt;= :D1)\ngroup by 1, 2, 3, 4, 5, 6</sql>\n        </venlor5>";


// The report's caption, which replaces %c in expected errors.
QString Caption(TReport* report)
{
    return report->GetCaption();
}

} // namespace

class TestDataImport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void stopsBeforeTheLog_data();
    void stopsBeforeTheLog();
    void importsTheSampleRows_data();
    void importsTheSampleRows();
    void secondImportSkipsExistingKeys();
    void unknownGuideKeySkipsTheRow();
    void emptyResultLogsHeaderOnly_data();
    void emptyResultLogsHeaderOnly();
    void errorWhileFillingCancelsTheRow_data();
    void errorWhileFillingCancelsTheRow();
    void packageSqlCannotWrite_data();
    void packageSqlCannotWrite();

private:
    // One demo copy for the class; packageSqlCannotWrite makes its own, so a write it let through
    // would not reach the shared one.
    QTemporaryDir m_dir;
    QString m_demo;
};

void TestDataImport::initTestCase()
{
    // The same set-up as TDbFixture::MakeDemoCopy, which this class does not derive from.
    UsePrivateFirebirdEngine();
    m_demo = CopyDemoDatabase(m_dir.path());
}

void TestDataImport::stopsBeforeTheLog_data()
{
    QTest::addColumn<TReplacements>("replacements");
    QTest::addColumn<QString>("softSupport");
    QTest::addColumn<QString>("error");       // "%c" stands for the report's caption
    // Every row expects the module to be connected afterwards, so even these early failures come
    // after the connection is made.
    QTest::addColumn<bool>("connected");

    // A minimum with only three parts is a package error, raised before any comparison with the
    // build.
    QTest::newRow("min with three components")
        << TReplacements{{Bounds5, "<dbversion_venlor5 min=\"5.2.0\" max=\"5.9.0.9999\"/>"}} << "ssVenlor5"
        << "[TReport.DataImport1]Ошибка в пакете. Запрашивается некорректная версия БД:\"5.2.0\"" << true;
    // A minimum one build above the demo's 1251 fails, and the message quotes the found version
    // with its date.
    QTest::newRow("min above the build")
        << TReplacements{{Bounds5, "<dbversion_venlor5 min=\"5.3.1.1252\"/>"}} << "ssVenlor5"
        << "Ожидалась база данных Venlor 5 не меньше версии: 5.3.1.1252,\r\nнайдена версия: 5.3.1.1251 от 01.09.2023" << true;
    QTest::newRow("max below the build")
        << TReplacements{{Bounds5, "<dbversion_venlor5 min=\"5.2.0.1200\" max=\"5.3.0.1250\"/>"}} << "ssVenlor5"
        << "Ожидалась база данных Venlor 5 не больше версии: 5.3.0.1250,\r\nнайдена версия: 5.3.1.1251 от 01.09.2023" << true;
    // Removing the element leaves no Venlor 5 bounds at all, which is an error, unlike a missing
    // max.
    QTest::newRow("no bounds for the version")
        << TReplacements{{Bounds5, ""}} << "ssVenlor5"
        << "В отчете не удалось получить информацию о требуемой версии базы данных программы \"Venlor\"" << true;
    QTest::newRow("Venlor 6 above build 0")
        << TReplacements{{"<dbversion_venlor6 min=\"6.0.0.0\"/>", "<dbversion_venlor6 min=\"6.0.0.1\"/>"}}
        << "ssVenlor6" << "Ожидалась база данных Venlor 6 не меньше версии: 6.0.0.1,\r\nнайдена версия: " << true;
    // Renaming the venlor6 element leaves the package with no section for the chosen product.
    QTest::newRow("no Venlor 6 section")
        << TReplacements{{"<venlor6>\n          <sql order", "<other>\n          <sql order"},
                         {"</venlor6>\n      </import>", "</other>\n      </import>"}}
        << "ssVenlor6" << "В отчете \"%c\" нет возможности импортирования данных из \"Venlor6\"" << true;
    // The message gives the node's path from the document root, joined with backslashes.
    QTest::newRow("no order attribute")
        << TReplacements{{Venlor5Order, "<sql>"}} << "ssVenlor5"
        << "У ноды: \"#document\\tallix\\reports\\report\\import\\venlor5\\sql\" не найден атрибут: \"order\"" << true;
    // The product setting is checked as well, so no replacement is needed.
    QTest::newRow("unknown product version")
        << TReplacements{} << "ssVenlor7" << "Неизвестная версия программы \"Venlor\" в настройках: \"ssVenlor7\"" << true;
}

// Failures before the log window opens leave no log and no row.
void TestDataImport::stopsBeforeTheLog()
{
    QFETCH(TReplacements, replacements);
    QFETCH(QString, softSupport);
    QFETCH(QString, error);
    QFETCH(bool, connected);
    TImportWorld w(SampleXml(replacements), m_demo, softSupport);
    // Counted before the import, so the check below shows no row was added.
    const int before = w.Session->Data().RecordCount();
    const QString got = ErrorOf([&] { DataImport(w.Report, w.Session->Data()); });
    // %c becomes the caption at run time, because the caption comes from the package.
    QCOMPARE(got, QString(error).replace(QLatin1String("%c"), Caption(w.Report)));
    QCOMPARE(w.DM.DB.Connected(), connected);
    // No log line and no shown message: the error is only thrown.
    QVERIFY(w.Ui().ProcessLines.isEmpty());
    QVERIFY(w.Ui().Shown.empty());
    QCOMPARE(w.Session->Data().RecordCount(), before);
}

void TestDataImport::importsTheSampleRows_data()
{
    QTest::addColumn<QString>("softSupport");
    QTest::addColumn<TReplacements>("replacements");
    QTest::newRow("Venlor 5 by name") << "ssVenlor5" << TReplacements{};
    // Build 0 meets a minimum of build 0; no maximum means no upper bound.
    QTest::newRow("Venlor 6 through") << "ssVenlor6" << TReplacements{};
    // A minimum equal to the build passes, so the bound is inclusive.
    QTest::newRow("min equal to the build, no max")
        << "ssVenlor5" << TReplacements{{Bounds5, "<dbversion_venlor5 min=\"5.3.1.1251\"/>"}};
    // In by-name order, an extra result column that matches no field is ignored rather than
    // failing the import.
    QTest::newRow("by name ignores unknown columns")
        << "ssVenlor5" << TReplacements{{"as CNT2_K\nfrom STUDENT S", "as CNT2_K, 'x' as NOT_A_FIELD\nfrom STUDENT S"}};
}

// The rows of the demo database land in the report without a skipped row; existing sample rows (other database
// codes) stay.
void TestDataImport::importsTheSampleRows()
{
    QFETCH(QString, softSupport);
    QFETCH(TReplacements, replacements);
    TImportWorld w(SampleXml(replacements), m_demo, softSupport);
    TMemDataSet& data = w.Session->Data();
    // Unfiltered, so RecordCount counts every row, including any a filter would hide.
    data.SetFiltered(false);
    const int before = data.RecordCount();
    QCOMPARE(ErrorOf([&] { DataImport(w.Report, data); }), QString());
    const QStringList& log = w.Ui().ProcessLines;
    // The first log line names the product chosen in the settings.
    QCOMPARE(log.first(), softSupport == QLatin1String("ssVenlor5") ? QStringLiteral("|Импорт данных из: Venlor 5")
                                                                    : QStringLiteral("|Импорт данных из: Venlor 6"));
    // On failure, the message shows up to three of the skipped lines.
    QVERIFY2(log.filter(QStringLiteral("пропущена")).isEmpty(), qPrintable(log.filter(QStringLiteral("пропущена")).mid(0, 3).join(QLatin1Char('|'))));
    // Ends with the separator, the plain finish line (no errors) and the closing marker.
    QCOMPARE(log.mid(log.size() - 3), (QStringList{"==========================", "Импорт завершен", "|finished"}));
    // Each added row writes one such line, so their number is the number of new records.
    const int added = int(log.filter(QStringLiteral(" - Запись отсутствует. Будет добавлена.")).size());
    QVERIFY(added > 20);
    QCOMPARE(data.RecordCount(), before + added);
    // Each added row also enters the report's unique key list.
    QCOMPARE(w.Report->UniqueValues()->Count(), before + added);

    // Counts imported into the day-time budget column add up to the database's own count.
    const QString students = QueryText(m_demo, QStringLiteral(
        "select count(*) from STUDENT where ENTRY_DATE <= '2023-12-31' and (LEAVE_DATE is null or LEAVE_DATE >= "
        "'2023-01-01') and FORM_ID = 1 and FIN = 'b'"));
    const int field = data.FieldByName(QStringLiteral("cnt1_b"));
    const int dbcode = data.FieldByName(QStringLiteral("dbcode"));
    const int specialty = data.FieldByName(QStringLiteral("specialty"));
    qint64 sum = 0;
    // Rows with database code -1 are left out of the sum; every other row must have a speciality
    // text.
    for (int r = 0; r < data.RecordCount(); ++r)
        if (data.RecordValue(r, dbcode).toLongLong() != -1) {
            sum += data.RecordValue(r, field).toLongLong();
            QVERIFY(!data.RecordValue(r, specialty).toString().isEmpty());
        }
    // QueryText returns text, so the sum is compared as text.
    QCOMPARE(QString::number(sum), students);
    QVERIFY(w.DM.DB.Connected());
    QVERIFY(!w.DM.qrSQL.Transaction().Active());
}

void TestDataImport::secondImportSkipsExistingKeys()
{
    TImportWorld w(SampleXml(), m_demo);
    TMemDataSet& data = w.Session->Data();
    data.SetFiltered(false);
    QCOMPARE(ErrorOf([&] { DataImport(w.Report, data); }), QString());
    const int count = data.RecordCount();
    // Clears the first import's log, so the checks below see only the second import.
    w.Ui().ProcessLines.clear();
    QCOMPARE(ErrorOf([&] { DataImport(w.Report, data); }), QString());
    // The second import adds no row.
    QCOMPARE(data.RecordCount(), count);
    const QStringList& log = w.Ui().ProcessLines;
    QVERIFY(log.filter(QStringLiteral("Будет добавлена")).isEmpty());
    const QStringList skipped = log.filter(QStringLiteral(" уже присутствует, будет пропущена. "));
    QVERIFY(skipped.size() > 20);
    // The line names the key and the record number the unique key list holds for it.
    const QString line = skipped.first();
    // The key is the text between the first pair of quotes in the line.
    const QString key = line.section(QLatin1Char('"'), 1, 1);
    const int recNo = w.Report->UniqueValues()->IndexOf(key);
    QVERIFY(recNo >= 0);
    QCOMPARE(line, QStringLiteral("Ключ: \"%1\" - Запись \"%2\" уже присутствует, будет пропущена. ").arg(key).arg(recNo));
    // Skipped rows make the import end with errors, yet nothing is thrown.
    QCOMPARE(log.mid(log.size() - 2), (QStringList{"Импорт завершен с ошибками", "|finished"}));
}

void TestDataImport::unknownGuideKeySkipsTheRow()
{
    // Faculty 14 is not in the package's guide: its rows are new but cannot be imported.
    TImportWorld w(SampleXml({{"<item id=\"14\" val=\"Економічний\" dean=\"Мельник Т. С.\"/>", ""}}), m_demo);
    TMemDataSet& data = w.Session->Data();
    data.SetFiltered(false);
    // Rows skipped for unknown guide values do not make DataImport throw.
    QCOMPARE(ErrorOf([&] { DataImport(w.Report, data); }), QString());
    const QStringList& log = w.Ui().ProcessLines;
    const QStringList skipped = log.filter(QStringLiteral(" - Ошибка. Значения не соответствуют справочникам. Запись пропущена."));
    QVERIFY(!skipped.isEmpty());
    // The key starts with the faculty (the log gives the key order as faculty_course_...), so
    // every skipped line is for faculty 14.
    for (const QString& line : skipped)
        QVERIFY2(line.startsWith(QStringLiteral("Ключ: \"14_")), qPrintable(line));
    const int faculty = data.FieldByName(QStringLiteral("faculty"));
    // No record has faculty 14, neither from the sample nor from the import.
    for (int r = 0; r < data.RecordCount(); ++r)
        QVERIFY(data.RecordValue(r, faculty).toInt() != 14);
    QCOMPARE(log.at(log.size() - 2), QStringLiteral("Импорт завершен с ошибками"));
}

void TestDataImport::emptyResultLogsHeaderOnly_data()
{
    QTest::addColumn<TReplacements>("replacements");
    QTest::addColumn<QStringList>("dates");
    // Adding 1 = 0 makes the query return nothing while it still uses D1 and D2.
    QTest::newRow("with dates")
        << TReplacements{{ByNameWhere, "where S.ENTRY_DATE &lt;= :D2 and (S.LEAVE_DATE is null or S.LEAVE_DATE &gt;= :D1) and 1 = 0\ngroup by 1, 2, 3, 4, 5, 6</sql>\n        </venlor5>"}}
        << QStringList{"Дата1: 01.01.2023", "Дата2: 31.12.2023"};
    // Without the parameters, the log leaves out the two date lines.
    QTest::newRow("without dates")
        << TReplacements{{ByNameWhere, "where 1 = 0\ngroup by 1, 2, 3, 4, 5, 6</sql>\n        </venlor5>"}} << QStringList{};
}

void TestDataImport::emptyResultLogsHeaderOnly()
{
    QFETCH(TReplacements, replacements);
    QFETCH(QStringList, dates);
    TImportWorld w(SampleXml(replacements), m_demo);
    const int before = w.Session->Data().RecordCount();
    QCOMPARE(ErrorOf([&] { DataImport(w.Report, w.Session->Data()); }), QString());
    // The whole log line by line: header, method, dates when used, key order, then the closing
    // lines with no row lines between them.
    QStringList expected{"|Импорт данных из: Venlor 5", "Подготовка к импорту данных из \"Venlor 5\"", "Метод импорта: \"aoByname\""};
    expected << dates
             << QStringList{"Порядок полей ключа:", "faculty_course_dbcode_level_citizenship", "", "Выполнение запроса.", "Импорт данных.",
                            "==========================", "Импорт завершен", "|finished"};
    QCOMPARE(w.Ui().ProcessLines, expected);
    QCOMPARE(w.Session->Data().RecordCount(), before);
}

void TestDataImport::errorWhileFillingCancelsTheRow_data()
{
    QTest::addColumn<QString>("softSupport");
    QTest::addColumn<TReplacements>("replacements");
    QTest::addColumn<QString>("error"); // the beginning of the error text
    QTest::addColumn<bool>("atKey");      // the first row's key already fails: no row line in the log
    // Six columns give the key and the speciality, the counts are missing.
    QTest::newRow("through with too few columns")
        << "ssVenlor6"
        << TReplacements{{Venlor6Sql, "<sql order=\"aoThrough\">select distinct S.FACULTY_ID, S.COURSE, SP.ID, SP.LEVEL_ID, SP.NAME, "
                                      "S.CITIZENSHIP from "
                                      "STUDENT S join SPECIALITY SP on SP.ID = S.SPECIALITY_ID</sql><x>"},
                         {"group by 1, 2, 3, 4, 5, 6</sql>\n        </venlor6>", "</x>\n        </venlor6>"}}
        << "(14)TReport.DataImport: " << false;
    // An unknown order is not refused up front; it fails at the first new row, after that row's
    // log line.
    QTest::newRow("unknown order")
        << "ssVenlor5" << TReplacements{{Venlor5Order, "<sql order=\"aoSomehow\">"}}
        << "(20)TReport.DataImport: Параметр \"order\" в теге <sql order=\"...\"> ожидается \"aoThrough\"/\"aoByname\""
        << false;
    // Renaming the key column makes by-name order fail while building the first key.
    QTest::newRow("by name, the database code under another name")
        << "ssVenlor5" << TReplacements{{"SP.ID as DBCODE", "SP.ID as DB_CODE"}}
        << "TReport.DataImport:GetKeyExpression: Поле \"dbcode\" не найдено в результате запроса." << true;
    // Faculty and course only: the database code's position is past the last column.
    QTest::newRow("through, fewer columns than the key needs")
        << "ssVenlor6"
        << TReplacements{{Venlor6Sql, "<sql order=\"aoThrough\">select distinct S.FACULTY_ID, S.COURSE from STUDENT S</sql><x>"},
                         {"group by 1, 2, 3, 4, 5, 6</sql>\n        </venlor6>", "</x>\n        </venlor6>"}}
        << "TReport.DataImport:GetKeyExpression: [TStatement.FieldValue] No column " << true;
}

// The error stops the import at its first new row: the log shows that row (none when the key already fails)
// and the closing lines, the row is gone and the statement's transaction is ended.
void TestDataImport::errorWhileFillingCancelsTheRow()
{
    QFETCH(QString, softSupport);
    QFETCH(TReplacements, replacements);
    QFETCH(QString, error);
    QFETCH(bool, atKey);
    TImportWorld w(SampleXml(replacements), m_demo, softSupport);
    TMemDataSet& data = w.Session->Data();
    const int before = data.RecordCount();
    const int keys = w.Report->UniqueValues()->Count();
    const QString got = ErrorOf([&] { DataImport(w.Report, data); });
    QVERIFY2(got.startsWith(error), qPrintable(got));
    // dsBrowse means the row being inserted was cancelled, not left in insert.
    QCOMPARE(data.State(), dsBrowse);
    QCOMPARE(data.RecordCount(), before);
    // The failed row's key does not stay in the unique key list.
    QCOMPARE(w.Report->UniqueValues()->Count(), keys);
    const QStringList& log = w.Ui().ProcessLines;
    // Counted from the end: the failing row's line, or the line before any row, comes just before
    // the three closing lines.
    if (atKey)
        QCOMPARE(log.at(log.size() - 4), QStringLiteral("Импорт данных."));
    else
        QVERIFY2(log.at(log.size() - 4).endsWith(QStringLiteral(" - Запись отсутствует. Будет добавлена.")),
                 qPrintable(log.mid(log.size() - 6).join(QLatin1Char('|'))));
    QCOMPARE(log.mid(log.size() - 3), (QStringList{"==========================", "Импорт завершен", "|finished"}));
    // The statement's transaction is ended even though the import threw.
    QVERIFY(!w.DM.qrSQL.Transaction().Active());
}

void TestDataImport::packageSqlCannotWrite_data()
{
    QTest::addColumn<QByteArray>("sql");
    QTest::newRow("update") << QByteArray("update STUDENT set COURSE = 5");
    QTest::newRow("delete") << QByteArray("delete from STUDENT");
    // A write that also returns a column named like a key field.
    QTest::newRow("insert returning")
        << QByteArray("insert into FACULTY values (99, 'XX', 'Hijacked', 'Nobody') returning ID as FACULTY");
    // A block that deletes while also returning a row.
    QTest::newRow("writing block")
        << QByteArray("execute block returns (FACULTY integer) as begin delete from STUDENT; FACULTY = 1; suspend; end");
}

// Package SQL that would write is refused before it runs, even for the database owner, and the file is as
// before.
void TestDataImport::packageSqlCannotWrite()
{
    QFETCH(QByteArray, sql);
    QTemporaryDir dir;
    // A copy of its own, so a write let through would not reach the copy the other tests share.
    const QString db = CopyDemoDatabase(dir.path());
    // The count and the course sum act as a fingerprint of STUDENT, so an update or a delete would
    // change it.
    const QString students = QueryText(db, QStringLiteral("select count(*) || '/' || sum(COURSE) from STUDENT"));
    const QString faculties = QueryText(db, QStringLiteral("select count(*) from FACULTY"));
    // Puts the given statement in place of the by-name query and wraps the rest of the old query
    // in an x element, so it is not read as the section's SQL.
    TImportWorld w(SampleXml({{Venlor5Order, "<sql order=\"aoByname\">" + sql + "</sql><x>"},
                              {"group by 1, 2, 3, 4, 5, 6</sql>\n        </venlor5>", "</x>\n        </venlor5>"}}),
                   db);
    // Connects as SYSDBA, the owner, without the user check, so the statement could write if it
    // ran.
    QVERIFY(w.DM.Connect(false, true, db, false, QStringLiteral("SYSDBA"), QString()));
    const int before = w.Session->Data().RecordCount();
    const QString error = ErrorOf([&] { DataImport(w.Report, w.Session->Data()); });
    QVERIFY2(error.startsWith(QStringLiteral("Запрос импорта отчета \"") + w.Report->GetCaption() + QStringLiteral("\" отклонен: ")),
             qPrintable(error));
    // Closes the module's connection before QueryText opens the file on its own.
    w.DM.DB.Close();
    QCOMPARE(QueryText(db, QStringLiteral("select count(*) || '/' || sum(COURSE) from STUDENT")), students);
    QCOMPARE(QueryText(db, QStringLiteral("select count(*) from FACULTY")), faculties);
    QCOMPARE(w.Session->Data().RecordCount(), before);
}

QTEST_MAIN(TestDataImport)
#include "TestDataImport.moc"
