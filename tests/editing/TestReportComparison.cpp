/*
 * Tests for TReportComparison, which pairs the rows of a current ("now") and an earlier ("then")
 * period table by key fields, then gives each paired row per-column values, differences, percents
 * and totals. Table builds a period's in-memory table from text lines, and Describe turns one
 * comparison row into a single string so that whole results can be compared at once. Each test
 * gets a fresh TTestGuard and a comma decimal separator from init, and cleanup releases the guard.
 */
#include "TestSupport.h"

#include "editing/MemDataSet.h"
#include "editing/ReportComparison.h"
#include "expr/NumberText.h"

#include <QtTest>

#include <memory>

namespace {
// A period's table from lines "faculty;code;a;b" (an empty cell is no value).
std::unique_ptr<TMemDataSet> Table(const QStringList& lines)
{
    // The cell index doubles as the field index, so every line must give its cells in the order
    // faculty, code, a, b. Code keeps its text and the other cells are read with toLongLong; an
    // empty cell sets nothing, so that row keeps no value for the field.
    auto table = std::make_unique<TMemDataSet>(QStringLiteral("cdsData"));
    table->AddField({QStringLiteral("faculty"), QString(), dtInteger});
    table->AddField({QStringLiteral("code"), QString(), dtString, 20});
    table->AddField({QStringLiteral("a"), QString(), dtInteger});
    table->AddField({QStringLiteral("b"), QString(), dtLargeInt});
    table->CreateDataSet();
    for (const QString& line : lines) {
        const QStringList cells = line.split(QLatin1Char(';'));
        const int row = table->AppendRow();
        for (int field = 0; field < cells.size(); ++field)
            if (!cells.at(field).isEmpty())
                table->SetRowValue(row, field,
                                   field == 1 ? QVariant(cells.at(field)) : QVariant(cells.at(field).toLongLong()));
    }
    return table;
}

// Rows are paired on faculty and code together, and only a and b are compared.
const QStringList Keys = {QStringLiteral("faculty"), QStringLiteral("code")};

std::vector<TReportComparison::TColumn> Columns()
{
    return {{QStringLiteral("a"), QStringLiteral("A")}, {QStringLiteral("b"), QStringLiteral("B")}};
}

// A comparison row as "key fields|a now/then/difference/percent|b ...".
QString Describe(const TReportComparison& comparison, int row)
{
    QStringList parts;
    parts << comparison.KeyValue(row, QStringLiteral("faculty")).toString() + QLatin1Char('_') +
                 comparison.KeyValue(row, QStringLiteral("code")).toString();
    for (int column = 0; column < int(comparison.Columns().size()); ++column) {
        // Both values restart at 0 for every column, so a value that a period lacks reaches
        // PercentText as 0. For example, row 11_122 column a compares 0 with 20, which gives
        // "-100,0".
        qint64 now = 0, then = 0;
        const bool hasNow = comparison.NowValue(row, column, now);
        const bool hasThen = comparison.ThenValue(row, column, then);
        parts << QStringLiteral("%1/%2/%3/%4")
                     .arg(hasNow ? QString::number(now) : QStringLiteral("-"),
                          hasThen ? QString::number(then) : QStringLiteral("-"),
                          TReportComparison::DifferenceText(comparison.Difference(row, column)),
                          TReportComparison::PercentText(now, then));
    }
    return parts.join(QLatin1Char('|'));
}
} // namespace

class TestReportComparison : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_guard = std::make_unique<TTestGuard>();
        // The comma separator is why percents read "+20,0" rather than "+20.0".
        SetDecimalSeparator(QLatin1Char(','));
    }
    void cleanup() { m_guard.reset(); }

    void rowsAddedRemovedAndChanged();
    void keysIgnoreLetterCaseAndKeepTheFirstOfTwins();
    void missingKeyFieldIsAnError();
    void percentAndLargeChange_data();
    void percentAndLargeChange();

private:
    std::unique_ptr<TTestGuard> m_guard;
};

void TestReportComparison::rowsAddedRemovedAndChanged()
{
    // Trace: 11_121 pairs now 36 with then 30, a difference of +6 and 6/30 = "+20,0". 12_111 has
    // no b value then, so its b reads "+4" with no percent. 14_141 exists only now, and 13_113
    // exists only then, so it comes last.
    const auto then = Table({"11;121;30;100", "11;122;20;5", "12;111;15;", "13;113;8;8"});
    const auto now = Table({"12;111;15;4", "11;121;36;100", "14;141;3;3", "11;122;;5"});
    const TReportComparison comparison(*now, *then, Keys, Columns());
    QStringList rows;
    for (int row = 0; row < comparison.RowCount(); ++row)
        rows << Describe(comparison, row);
    // The rows of now in their order, then what only the earlier period has; a missing value counts 0 in the
    // difference and gives no percent of nothing.
    QCOMPARE(rows,
             (QStringList{"12_111|15/15/0/0,0|4/-/+4/", "11_121|36/30/+6/+20,0|100/100/0/0,0", "14_141|3/-/+3/|3/-/+3/",
                          "11_122|-/20/-20/-100,0|5/5/0/0,0", "13_113|-/8/-8/-100,0|-/8/-8/-100,0"}));
    QCOMPARE(comparison.OnlyNowCount(), 1);
    QCOMPARE(comparison.OnlyThenCount(), 1);
    QCOMPARE(comparison.Row(2).ThenRow, -1);
    QCOMPARE(comparison.Row(4).NowRow, -1);

    // Totals of all rows, and of the rows a filter shows.
    std::vector<int> all = {0, 1, 2, 3, 4};
    // Column a: now 15+36+3+0 = 54, then 15+30+0+20+8 = 73. Column b: now 4+100+3+5 = 112, then
    // 0+100+0+5+8 = 113. Missing values count as 0.
    std::vector<TReportComparison::TTotal> totals = comparison.Totals(all);
    QCOMPARE(totals[0].Now, qint64(54));
    QCOMPARE(totals[0].Then, qint64(73));
    QCOMPARE(totals[1].Now, qint64(112));
    QCOMPARE(totals[1].Then, qint64(113));
    // Only rows 1 (11_121) and 3 (11_122) are summed: a now 36+0 = 36, then 30+20 = 50.
    totals = comparison.Totals({1, 3});
    QCOMPARE(totals[0].Now, qint64(36));
    QCOMPARE(totals[0].Then, qint64(50));
    // Neither table was touched.
    QCOMPARE(now->RowCount(), 4);
    QCOMPARE(then->RowText(2, 3), QString());
}

void TestReportComparison::keysIgnoreLetterCaseAndKeepTheFirstOfTwins()
{
    // "Спец-A" and "спец-a" differ only in letter case, so both match now's "СПЕЦ-a", and now's
    // "x" matches then's "X".
    const auto then = Table({"11;Спец-A;1;1", "11;спец-a;2;2", "11;X;5;5"});
    const auto now = Table({"11;СПЕЦ-a;10;10", "11;x;6;6"});
    const TReportComparison comparison(*now, *then, Keys, Columns());
    QCOMPARE(comparison.RowCount(), 3);
    QCOMPARE(comparison.Row(0).ThenRow, 0);
    // Now's second row pairs with then row 2, which skips then row 1, the twin already passed
    // over.
    QCOMPARE(comparison.Row(1).ThenRow, 2);
    // The second of the twins is a row of its own, only in the earlier period.
    QCOMPARE(comparison.Row(2).ThenRow, 1);
    QCOMPARE(comparison.Row(2).NowRow, -1);
}

void TestReportComparison::missingKeyFieldIsAnError()
{
    const auto table = Table({"11;121;1;1"});
    QCOMPARE(ErrorOf([&] {
                 TReportComparison(*table, *table, {QStringLiteral("faculty"), QStringLiteral("level")}, Columns());
             }),
             QStringLiteral("В отчете нет ключевого поля \"level\"."));
    // A number column one period lacks has no values there.
    const TReportComparison comparison(*table, *table, Keys, {{QStringLiteral("c"), QString()}});
    qint64 value = 0;
    QVERIFY(!comparison.NowValue(0, 0, value));
    QCOMPARE(comparison.Difference(0, 0), qint64(0));
}

void TestReportComparison::percentAndLargeChange_data()
{
    QTest::addColumn<qint64>("now");
    QTest::addColumn<qint64>("then");
    QTest::addColumn<QString>("percent");
    // LargeChange counts the threshold itself as large: 120 against 100 is exactly +20 and is
    // marked large.
    QTest::addColumn<bool>("large"); // at a threshold of 20 %
    QTest::newRow("same") << qint64(7) << qint64(7) << "0,0" << false;
    QTest::newRow("just below") << qint64(119) << qint64(100) << "+19,0" << false;
    QTest::newRow("at the threshold") << qint64(120) << qint64(100) << "+20,0" << true;
    QTest::newRow("down") << qint64(75) << qint64(100) << "-25,0" << true;
    // The change is divided by the size of then: (-5 - -10) / 10 = +50.
    QTest::newRow("from a negative") << qint64(-5) << qint64(-10) << "+50,0" << true;
    // (1 - 3) / 3 = -66.67 %, printed with one decimal as "-66,7".
    QTest::newRow("rounded") << qint64(1) << qint64(3) << "-66,7" << true;
    // Against 0 there is no percent, yet a change from 0 to 5 still counts as large; staying at 0
    // does not.
    QTest::newRow("from nothing") << qint64(5) << qint64(0) << "" << true;
    QTest::newRow("nothing both times") << qint64(0) << qint64(0) << "" << false;
}

void TestReportComparison::percentAndLargeChange()
{
    QFETCH(qint64, now);
    QFETCH(qint64, then);
    QFETCH(QString, percent);
    QFETCH(bool, large);
    QCOMPARE(TReportComparison::PercentText(now, then), percent);
    QCOMPARE(TReportComparison::LargeChange(now, then, 20), large);
}

QTEST_MAIN(TestReportComparison)
#include "TestReportComparison.moc"
