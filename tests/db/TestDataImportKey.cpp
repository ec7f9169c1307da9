// The import's row key when the select lacks a key column: the import stops at the first row with the error,
// before any row is appended, and still closes its log and its transaction.
#include "ImportFixture.h"

#include "db/DataImport.h"
#include "editing/MemDataSet.h"
#include "model/UniqueFieldValueList.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {
using TReplacements = std::vector<std::pair<QByteArray, QByteArray>>;
} // namespace

class TestDataImportKey : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void missingKeyColumnStopsAtTheFirstRow_data();
    void missingKeyColumnStopsAtTheFirstRow();

private:
    QTemporaryDir m_dir;
    QString m_demo;
};

void TestDataImportKey::initTestCase()
{
    UsePrivateFirebirdEngine();
    m_demo = CopyDemoDatabase(m_dir.path());
}

void TestDataImportKey::missingKeyColumnStopsAtTheFirstRow_data()
{
    QTest::addColumn<QString>("softSupport");
    QTest::addColumn<TReplacements>("replacements");
    QTest::addColumn<QString>("error"); // the beginning of the error text

    QTest::newRow("by name, the database code under another name")
        << "ssVenlor5" << TReplacements{{"SP.ID as DBCODE", "SP.ID as DB_CODE"}}
        << "TReport.DataImport:GetKeyExpression: Поле \"dbcode\" не найдено в результате запроса.";
    // Faculty and course only: the database code's position is past the last column.
    QTest::newRow("through, fewer columns than the key needs")
        << "ssVenlor6"
        << TReplacements{{"<sql order=\"aoThrough\">select S.FACULTY_ID, S.COURSE, SP.ID,",
                          "<sql order=\"aoThrough\">select distinct S.FACULTY_ID, S.COURSE from STUDENT S</sql><x>"},
                         {"group by 1, 2, 3, 4, 5, 6</sql>\n        </venlor6>", "</x>\n        </venlor6>"}}
        << "TReport.DataImport:GetKeyExpression: [TStatement.FieldValue] No column ";
}

void TestDataImportKey::missingKeyColumnStopsAtTheFirstRow()
{
    QFETCH(QString, softSupport);
    QFETCH(TReplacements, replacements);
    QFETCH(QString, error);
    TImportWorld w(SampleXml(replacements), m_demo, softSupport);
    TMemDataSet& data = w.Session->Data();
    const int before = data.RecordCount();
    const int keys = w.Report->UniqueValues()->Count();
    const QString got = ErrorOf([&] { DataImport(w.Report, data); });
    QVERIFY2(got.startsWith(error), qPrintable(got));
    QCOMPARE(data.State(), dsBrowse);
    QCOMPARE(data.RecordCount(), before);
    QCOMPARE(w.Report->UniqueValues()->Count(), keys);
    const QStringList& log = w.Ui().ProcessLines;
    QVERIFY(log.filter(QStringLiteral("Ключ: ")).isEmpty());
    QCOMPARE(log.mid(log.size() - 4),
             (QStringList{"Импорт данных.", "==========================", "Импорт завершен", "|finished"}));
    QVERIFY(!w.DM.qrSQL.Transaction().Active());
}

QTEST_MAIN(TestDataImportKey)
#include "TestDataImportKey.moc"
