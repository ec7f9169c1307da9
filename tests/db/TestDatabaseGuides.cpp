// Database-backed guides on the demo database: which guides are filled or skipped, what is written where, the
// log, errors, and that guide SQL never changes the database.
#include "ImportFixture.h"

#include "base/XMLHelpers.h"
#include "db/DatabaseGuides.h"
#include "model/Guide.h"
#include "model/GuideList.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {
using TReplacements = std::vector<std::pair<QByteArray, QByteArray>>;

// Data rows replace this exact text of the sample XML to swap the faculties guide's Venlor 5 SQL,
// so it must match the sample byte for byte.
const QByteArray FacultySql5 = "<venlor5>select F.ID, F.NAME as VAL, F.DEAN from FACULTY F</venlor5>";

// "id:attr=value" for the attribute of the package guide's item.
QString ItemAttr(TTallixFile& file, const QString& guide, const QString& id, const QString& attr)
{
    TGuide* g = file.Guides()->FindGuide(guide, xeRaise);
    const TXMLNode item = FindChildByAttr(g->ItemsNode(), QStringLiteral("id"), id);
    return GetAttr(item, attr, QStringLiteral("<none>"), xeSilent);
}
} // namespace

// Each test builds its own TImportWorld from the sample XML with text replacements. Guide filling
// writes to the item attributes in the package, not to the database, so the fill tests share one
// copy of the demo database.
class TestDatabaseGuides : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fillAll_data();
    void fillAll();
    void skippedGuidesNeverConnect();
    void errorStopsAtItsGuide_data();
    void errorStopsAtItsGuide();

private:
    QTemporaryDir m_dir;
    QString m_demo;
};

void TestDatabaseGuides::initTestCase()
{
    UsePrivateFirebirdEngine();
    m_demo = CopyDemoDatabase(m_dir.path());
}

// Rows give the expected process lines after the first line, the attribute checks, and whether the
// faculties guide ends up marked modified.
void TestDatabaseGuides::fillAll_data()
{
    QTest::addColumn<QString>("softSupport");
    QTest::addColumn<TReplacements>("replacements");
    QTest::addColumn<QStringList>("log");
    // Checks: "guide/id/attr=value".
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<bool>("facultiesModified");

    const QByteArray oldCode = "<item id=\"1\" val=\"Бакалавр\" code=\"old\"/>";
    const TReplacements oldLevel{{"<item id=\"1\" val=\"Бакалавр\" code=\"B\"/>", oldCode}};
    // The levels item's code is set to "old" beforehand, so "B" can only have come from the
    // database.
    QTest::newRow("Venlor 5")
        << "ssVenlor5" << oldLevel
        << QStringList{"Guide Process: faculties - Ok", "Guide Process: forms - Пропущен", "Guide Process: levels - Ok"}
        << QStringList{"faculties/11/val=Факультет комп'ютерних наук", "faculties/12/dean=Гончаренко Віра Андріївна",
                       "levels/1/code=B", "levels/1/val=Бакалавр"}
        << true;
    // Without level SQL for Venlor 6 the levels guide is skipped and "old" stays.
    QTest::newRow("Venlor 6 has no level SQL")
        << "ssVenlor6" << oldLevel
        << QStringList{"Guide Process: faculties - Ok", "Guide Process: forms - Пропущен", "Guide Process: levels - Пропущен"}
        << QStringList{"faculties/13/dean=Коваль Ігор Васильович", "levels/1/code=old"} << true;
    // An empty result skips the guide and leaves it unmodified, with the XML's own texts in place.
    QTest::newRow("no rows")
        << "ssVenlor5" << TReplacements{{FacultySql5, "<venlor5>select F.ID, F.NAME as VAL, F.DEAN from FACULTY F where 1 = 0</venlor5>"}}
        << QStringList{"Guide Process: faculties - Пропущен", "Guide Process: forms - Пропущен", "Guide Process: levels - Ok"}
        << QStringList{"faculties/11/val=Комп'ютерних наук", "faculties/12/dean="} << false;
    // When no column is of kind "local", no column is filled and the guide is skipped even though
    // its SQL exists.
    QTest::newRow("no local columns")
        << "ssVenlor5"
        << TReplacements{{"<column attr=\"val\" title=\"Назва\" ctrltype=\"ctEdit\" kind=\"local\"/>\n        <column attr=\"dean\" title=\"Декан\" ctrltype=\"ctEdit\" kind=\"local\"/>",
                          "<column attr=\"val\" title=\"Назва\" ctrltype=\"ctEdit\" kind=\"global\"/>\n        <column attr=\"dean\" title=\"Декан\" ctrltype=\"ctEdit\" kind=\"static\"/>"}}
        << QStringList{"Guide Process: faculties - Пропущен", "Guide Process: forms - Пропущен", "Guide Process: levels - Ok"}
        << QStringList{"faculties/11/val=Комп'ютерних наук"} << false;
    // Ids compare without letter case; rows of other ids and items without rows change nothing.
    QTest::newRow("unmatched and repeated ids, the later row wins")
        << "ssVenlor5"
        << TReplacements{{FacultySql5, "<venlor5>select '11' as ID, 'A' as VAL, 'a' as DEAN from RDB$DATABASE union all "
                                       "select '99', 'X', 'x' from RDB$DATABASE union all "
                                       "select '11', 'B', cast(null as varchar(5)) from RDB$DATABASE</venlor5>"}}
        << QStringList{"Guide Process: faculties - Ok", "Guide Process: forms - Пропущен", "Guide Process: levels - Ok"}
        << QStringList{"faculties/11/val=B", "faculties/11/dean=", "faculties/12/val=Математики і інформатики",
                       "faculties/14/dean=Мельник Т. С."}
        << true;
}

void TestDatabaseGuides::fillAll()
{
    QFETCH(QString, softSupport);
    QFETCH(TReplacements, replacements);
    QFETCH(QStringList, log);
    QFETCH(QStringList, values);
    QFETCH(bool, facultiesModified);
    TImportWorld w(SampleXml(replacements), m_demo, softSupport);
    QCOMPARE(ErrorOf([&] { FillAllFromDatabase(w.File->Guides()); }), QString());
    // mid(1) drops the first log line; the dump of the whole log shows what differed.
    QVERIFY2(w.Ui().ProcessLines.mid(1) == log + QStringList{"|finished"}, qPrintable(w.Ui().ProcessLines.join(QLatin1Char('|'))));
    for (const QString& check : values) {
        // Only the part before '=' is split on '/', so values may hold any characters.
        const QStringList parts = check.section(QLatin1Char('='), 0, 0).split(QLatin1Char('/'));
        QCOMPARE(parts.size(), 3);
        // The check string is rebuilt from the actual attribute, so a failure prints the value
        // that was found next to the one expected.
        QCOMPARE(parts[0] + QLatin1Char('/') + parts[1] + QLatin1Char('/') + parts[2] + QLatin1Char('=') +
                     ItemAttr(*w.File, parts[0], parts[1], parts[2]),
                 check);
    }
    QCOMPARE(w.File->Guides()->FindGuide(QStringLiteral("faculties"), xeRaise)->GetModified(), facultiesModified);
    // Items are never added or removed.
    QCOMPARE(w.File->Guides()->FindGuide(QStringLiteral("faculties"), xeRaise)->ItemsNode().select_nodes("item").size(),
             size_t(4));
}

void TestDatabaseGuides::skippedGuidesNeverConnect()
{
    // The settings name no database: any attempt to connect would show an error.
    // forms has no SQL, faculties and levels none for Venlor 6.
    TImportWorld w(SampleXml({{"<venlor6>select F.ID, F.NAME as VAL, F.DEAN from FACULTY F</venlor6>", ""}}), QString(),
                   QStringLiteral("ssVenlor6"));
    QCOMPARE(ErrorOf([&] { FillAllFromDatabase(w.File->Guides()); }), QString());
    QCOMPARE(w.Ui().ProcessLines.mid(1), (QStringList{"Guide Process: faculties - Пропущен", "Guide Process: forms - Пропущен",
                                                      "Guide Process: levels - Пропущен", "|finished"}));
    // No message was shown and the connection stayed closed.
    QVERIFY(w.Ui().Shown.empty());
    QVERIFY(!w.DM.DB.Connected());
}

void TestDatabaseGuides::errorStopsAtItsGuide_data()
{
    QTest::addColumn<QByteArray>("sql");
    QTest::addColumn<QString>("error");
    // For "no id column" nothing is written. For "no attribute column" VAL is written from the
    // first row before the missing DEAN fails.
    QTest::addColumn<QString>("written"); // item 11's "val" afterwards
    QTest::newRow("no id column") << QByteArray("select F.NAME as VAL, F.DEAN from FACULTY F") << "ID" << "Комп'ютерних наук";
    // Values written before the error stay.
    QTest::newRow("no attribute column") << QByteArray("select F.ID, F.NAME as VAL from FACULTY F") << "DEAN"
                                         << "Факультет комп'ютерних наук";
    // Guide SQL that would write is refused before it runs, even for the database owner.
    QTest::newRow("writing block")
        << QByteArray("execute block returns (ID integer, VAL varchar(20), DEAN varchar(20)) as begin "
                      "update FACULTY set NAME = 'Hijacked'; ID = 11; VAL = 'x'; DEAN = 'y'; suspend; end")
        << "\" отклонен: оператор EXECUTE BLOCK" << "Комп'ютерних наук";
}

void TestDatabaseGuides::errorStopsAtItsGuide()
{
    QFETCH(QByteArray, sql);
    QFETCH(QString, error);
    QFETCH(QString, written);
    // Each row uses its own copy of the database, so the writing block cannot touch the shared
    // copy.
    QTemporaryDir dir;
    const QString db = CopyDemoDatabase(dir.path());
    TImportWorld w(SampleXml({{FacultySql5, "<venlor5>" + sql + "</venlor5>"}}), db);
    // Connects as the database owner, so the refusal cannot come from missing rights.
    QVERIFY(w.DM.Connect(false, true, db, false, QStringLiteral("SYSDBA"), QString()));
    const QString got = ErrorOf([&] { FillAllFromDatabase(w.File->Guides()); });
    // The expected text is matched as a fragment, ignoring case.
    QVERIFY2(got.contains(error, Qt::CaseInsensitive), qPrintable(got));
    // The log is finished; the failing guide (the first in the list) and those after it are not logged.
    QCOMPARE(w.Ui().ProcessLines.mid(1), (QStringList{"|finished"}));
    QCOMPARE(ItemAttr(*w.File, QStringLiteral("faculties"), QStringLiteral("11"), QStringLiteral("val")), written);
    // Ends the SQL transaction, then reads through the read transaction; a count of 0 means no
    // faculty carries the name the block would have written.
    w.DM.qrSQL.Transaction().Rollback();
    TStatement q(w.DM.DB, &w.DM.TRRead);
    q.SetSQL(QStringLiteral("select count(*) from FACULTY where NAME = 'Hijacked'"));
    q.ExecQuery();
    QCOMPARE(q.FieldText(0), QStringLiteral("0"));
    q.Close();
}

QTEST_MAIN(TestDatabaseGuides)
#include "TestDatabaseGuides.moc"
