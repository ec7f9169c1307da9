/*
 * Checks the caps a report description puts on its own size: how many fields it expands to through
 * repeaters, how deep its groups nest, and a title format that cannot be applied. Documents are
 * built in memory or read from the hostile fixtures, then loaded inside a TTestGuard. An accepted
 * load is checked by the size of AllFields, and a refused one by the exact error text ErrorOf
 * captures.
 */
#include "TestSupport.h"

#include "base/Exception.h"
#include "model/Description.h"
#include "model/Report.h"
#include "model/TallixFile.h"

#include <QtTest>

namespace {
// A package whose one report nests levels repeaters, each over the same guide of items entries, around one field.
QByteArray NestedRepeaters(int levels, int items)
{
    // Guide g gets items entries with ids 0 to items-1, and each repeater runs over all of them,
    // so the field expands to items to the power levels.
    QByteArray guide;
    for (int i = 0; i < items; ++i)
        guide += "<item id=\"" + QByteArray::number(i) + "\" val=\"v\"/>";
    QByteArray name = "f";
    // One '_%s' is added per level, so the field name has as many placeholders as enclosing
    // repeaters; for levels 2 it is f_%s_%s.
    for (int level = 0; level < levels; ++level)
        name += "_%s";
    QByteArray members = "<field name=\"" + name + "\" datatype=\"dtInteger\"/>";
    // Wrapped from the inside out: p1 is wrapped last and so is outermost, and p{levels} holds the
    // field.
    for (int level = levels; level > 0; --level)
        members = "<repeater paramname=\"p" + QByteArray::number(level) +
                  "\"><source><items sourceguide=\"g\" fieldid=\"id\" fieldtitle=\"val\"/></source><content>" +
                  members + "</content></repeater>";
    return "<tallix><info><packagetype>request</packagetype><version>1.4</version></info><guides>"
           "<guide name=\"g\" key=\"g\" title=\"g\" version=\"1\" kind=\"global\"><columns/><items>" +
           guide +
           "</items></guide></guides><reports><report><info><reportid>5</reportid><title>Repeaters</title>"
           "<begindate>01.01.2023</begindate><enddate>31.12.2023</enddate><publicdate>01.01.2023</publicdate>"
           "<timelimit>1</timelimit><comment/></info><description><groupfield name=\"root\">" +
           members + "</groupfield></description></report></reports></tallix>";
}

// A package whose one report nests groups groups below its root group, one field in the innermost.
QByteArray NestedGroups(int groups)
{
    // groups opening tags, the field, then as many closing tags, all placed inside the root group
    // below.
    const QByteArray members = QByteArray("<groupfield name=\"g\">").repeated(groups) +
                               "<field name=\"f\" datatype=\"dtInteger\"/>" +
                               QByteArray("</groupfield>").repeated(groups);
    return "<tallix><info><packagetype>request</packagetype><version>1.4</version></info><reports><report><info>"
           "<reportid>5</reportid><title>Groups</title><begindate>01.01.2023</begindate>"
           "<enddate>31.12.2023</enddate><publicdate>01.01.2023</publicdate><timelimit>1</timelimit><comment/>"
           "</info><description><groupfield name=\"root\">" +
           members + "</groupfield></description></report></reports></tallix>";
}
} // namespace

class TestLimits : public QObject
{
    Q_OBJECT

private slots:
    void descriptionExpansion_data();
    void descriptionExpansion();
    void titleWidth();
    void groupNesting_data();
    void groupNesting();
};

void TestLimits::descriptionExpansion_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<int>("fields"); // -1: refused

    const int limit = int(TDescription::MaxFields);
    QTest::newRow("five levels over ten items") << ReadFileBytes(TestDataPath("hostile/nested-repeaters.xml")) << -1;
    // Four levels over ten items give 10 to the 4th, 10000 fields.
    QTest::newRow("four levels over ten items") << NestedRepeaters(4, 10) << 10000;
    // One level over limit items gives exactly limit fields, the largest count accepted.
    QTest::newRow("exactly the limit") << NestedRepeaters(1, limit) << limit;
    QTest::newRow("one past the limit") << NestedRepeaters(1, limit + 1) << -1;
    // Counted, not built: ten million fields are refused at once.
    QTest::newRow("seven levels") << NestedRepeaters(7, 10) << -1;
    // The count of a level does not wrap around.
    QTest::newRow("ten levels over a thousand items") << NestedRepeaters(10, 1000) << -1;
}

void TestLimits::descriptionExpansion()
{
    QFETCH(QByteArray, document);
    QFETCH(int, fields);
    TTestGuard guard;
    auto file = TTallixFile::Create(document, QString());
    TReport* report = file->Reports().at(0).get();
    if (fields >= 0) {
        report->Load();
        QCOMPARE(int(report->Description()->AllFields().size()), fields);
        return;
    }
    QCOMPARE(ErrorOf([&] { report->Load(); }),
             "Описание отчета \"Repeaters\" разворачивается более чем в " + QString::number(TDescription::MaxFields) +
                 " полей");
    // A refused load leaves the report with no description rather than a partly built one.
    QVERIFY(!report->Description());
}

void TestLimits::titleWidth()
{
    TTestGuard guard;
    // The hostile fixture must open, and only its report load must fail, with the formatting error
    // text below.
    auto file = TTallixFile::Create(ReadFileBytes(TestDataPath("hostile/title-width.xml")), QString());
    QCOMPARE(ErrorOf([&] { file->Reports().at(0)->Load(); }),
             QStringLiteral("Format '%s%0:999999s' invalid or incompatible with argument"));
}

void TestLimits::groupNesting_data()
{
    QTest::addColumn<int>("groups");
    QTest::addColumn<bool>("refused");
    // limit - 1 nested groups plus root reach a depth of exactly MaxNesting; limit nested groups
    // go one level deeper.
    const int limit = TDescription::MaxNesting;
    // The root group is the first level.
    QTest::newRow("at the limit") << limit - 1 << false;
    QTest::newRow("one past the limit") << limit << true;
    // Deep enough to run the recursive build out of stack: refused before it starts.
    QTest::newRow("a hundred thousand levels") << 100000 << true;
}

void TestLimits::groupNesting()
{
    QFETCH(int, groups);
    QFETCH(bool, refused);
    TTestGuard guard;
    auto file = TTallixFile::Create(NestedGroups(groups), QString());
    TReport* report = file->Reports().at(0).get();
    if (!refused) {
        report->Load();
        // The test expects one AllFields entry more than the number of nested groups; limit - 1
        // groups give limit entries.
        QCOMPARE(int(report->Description()->AllFields().size()), groups + 1);
        return;
    }
    QCOMPARE(ErrorOf([&] { report->Load(); }),
             "Описание отчета \"Groups\" вкладывает группы глубже " + QString::number(TDescription::MaxNesting) +
                 " уровней");
}

QTEST_GUILESS_MAIN(TestLimits)
#include "TestLimits.moc"
