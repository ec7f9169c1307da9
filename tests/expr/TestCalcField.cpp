/*
 * Tests how calculated-field expressions are evaluated, both by the step-by-step EvaluateCalcField
 * and by the compiled TCalcFieldProgram, and how CalcResultToInteger turns a result into an
 * integer column's value. TDescriptionFake supplies the expression, the repeater ids and a member
 * tree that FindByName searches. TRowFake supplies the current record's values by column. Outcome
 * turns every evaluation into one comparable string: the text result, "<null>", "<not a text>", or
 * "error: " followed by the exception message. Tests change the global decimal separator, so
 * cleanup sets it back to a point after each one.
 */
#include "TestSupport.h"

#include "base/Exception.h"
#include "base/Format.h"
#include "expr/CalcFieldProgram.h"
#include "expr/ICalcDataset.h"
#include "expr/ICalcField.h"
#include "expr/NumberText.h"
#include "expr/ReportFunctions.h"

#include <QtTest>

#include <functional>
#include <vector>

namespace {

// Each value is a bit position that In tests against a TCalcKindSet; no member here uses 2.
enum TKind
{
    FilterParam = 0,
    Field = 1,
    GroupField = 3,
    Calc = 4,
};

// A node of the fake description tree; in Root only GroupField members have children.
struct TMember
{
    QString Name;
    TKind Kind;
    std::vector<TMember> Members;
};

// A report description cut down to what calculated fields read: a tree of named members, the calculated field's
// expression and its repeater ids.
class TDescriptionFake : public ICalcField
{
public:
    // Returned by Expression; each test sets it before evaluating.
    QString Text;
    // Values put into "%s" in member names, so "rate%s" becomes "rate10", as the "repeater ids"
    // row relies on.
    QStringList Ids = {QStringLiteral("10")};
    // root: p a b c s g{g1 gc h{h1}} rate10
    std::vector<TMember> Root = {
        {"p", FilterParam, {}},
        {"a", Field, {}},
        {"b", Field, {}},
        {"c", Field, {}},
        {"s", Field, {}},
        {"g", GroupField, {{"g1", Field, {}}, {"gc", Calc, {}}, {"h", GroupField, {{"h1", Field, {}}}}}},
        {"rate10", Field, {}},
    };

    QString Expression() const override { return Text; }

    // Throws when the name has more "%s" than there are ids. For example "rate%s_%s" has two
    // against the single id, which gives the message the "substitution error" row expects.
    QString SubstituteIds(const QString& name) const override
    {
        if (name.count(QStringLiteral("%s")) > Ids.size())
            throw Exception(Fmt(QStringLiteral("Format '%s' invalid or incompatible with argument"), name));
        return Fmt(name, Ids);
    }

    // Appends to the caller's list without clearing it, so names from several calls pile up.
    void FindByName(const QString& name, TCalcKindSet kinds, QStringList& names) const override
    {
        Find(Root, name, kinds, names);
    }

private:
    // Kind k is in the set when bit 1<<k is set, so Calc (4) tests the value 16.
    static bool In(TCalcKindSet kinds, TKind kind) { return (kinds & (1u << kind)) != 0; }

    // Depth first: a member's own name is added before its children's names, and children are
    // searched even when their parent's kind is excluded. For g's members with fields only, this
    // gives g1, then h1 through the excluded group h.
    static void Collect(const std::vector<TMember>& members, TCalcKindSet kinds, QStringList& names)
    {
        for (const TMember& m : members) {
            if (In(kinds, m.Kind))
                names.append(m.Name);
            Collect(m.Members, kinds, names);
        }
    }

    // Matches names case-insensitively. On a match, the children's names come before the member's
    // own name, so g with fkGroupField gives h and then g. Groups that do not match are searched
    // further down, so nested names such as h1 are found. An unknown name adds nothing.
    static void Find(const std::vector<TMember>& members, const QString& name, TCalcKindSet kinds, QStringList& names)
    {
        for (const TMember& m : members) {
            if (m.Name.compare(name, Qt::CaseInsensitive) == 0) {
                Collect(m.Members, kinds, names);
                if (In(kinds, m.Kind))
                    names.append(m.Name);
            } else if (m.Kind == GroupField) {
                Find(m.Members, name, kinds, names);
            }
        }
    }
};

// The current record of a dataset whose columns are the description's data and calculated fields.
class TRowFake : public ICalcDataset
{
public:
    // Only data and calculated fields have columns. The groups g and h have none, which is why the
    // fkGroupField rows fail with a missing-field error.
    QStringList Columns = {"p", "a", "b", "c", "s", "g1", "gc", "h1", "rate10"};
    // One slot per column, all null at first.
    std::vector<QVariant> Values = std::vector<QVariant>(Columns.size());

    // "a=3;b=;s='2,5'": numbers become integers, quoted values texts, empty values nulls.
    void Set(const QString& row)
    {
        // Clears every slot, so any column the row does not name stays null.
        Values.assign(Columns.size(), QVariant());
        // SkipEmptyParts means the empty row "" leaves every value null.
        for (const QString& cell : row.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            // The name is the text before the first '=' and the value is everything after it, so
            // "b=" gives an empty value and b stays null.
            const QString name = cell.section(QLatin1Char('='), 0, 0);
            const QString value = cell.section(QLatin1Char('='), 1);
            const int index = FieldIndex(name);
            // On an unknown name, QVERIFY2 fails the test, names the column, and leaves Set.
            QVERIFY2(index >= 0, qPrintable(name));
            // For a quoted value, the first and last characters are cut off, so "'2,5'" is stored
            // as the text 2,5. Any other non-empty value goes through toLongLong, which gives 0
            // for text that is not a number.
            if (value.startsWith(QLatin1Char('\'')))
                Values[size_t(index)] = value.mid(1, value.size() - 2);
            else if (!value.isEmpty())
                Values[size_t(index)] = value.toLongLong();
        }
    }

    // Matches the "cdsData:" prefix of the expected missing-field error.
    QString Name() const override { return QStringLiteral("cdsData"); }
    // Linear search that ignores case; returns -1 when no column has the name.
    int FieldIndex(const QString& name) const override
    {
        for (int i = 0; i < Columns.size(); ++i) {
            if (Columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    }
    // The index is expected to come from FieldIndex.
    QVariant FieldValue(int index) const override { return Values[size_t(index)]; }
    // Answers integers and nulls directly, as the in-memory dataset does for its integer columns.
    bool FieldInteger(int index, qint64& value, bool& null) const override
    {
        const QVariant& cell = Values[size_t(index)];
        // Text cells return false, so the caller has to read them through FieldValue instead.
        if (!cell.isNull() && cell.typeId() != QMetaType::LongLong)
            return false;
        // For a null cell, value is set to 0 and null is set to true.
        null = cell.isNull();
        value = cell.toLongLong();
        return true;
    }
};

// A whole-number result as text, so that Outcome can show it.
QVariant AsText(const QVariant& value)
{
    // Only non-null LongLong values become text; everything else passes through unchanged, so
    // Outcome can still report a null or some other type.
    return value.isNull() || value.typeId() != QMetaType::LongLong ? value : QVariant(value.toString());
}

// The value as text, "<null>", or the error message.
QString Outcome(const std::function<QVariant()>& evaluate)
{
    // Only Exception is turned into text; any other exception leaves the test function.
    try {
        const QVariant value = evaluate();
        if (value.isNull())
            return QStringLiteral("<null>");
        // A typed result is reported rather than converted, so a test that expects text notices
        // when it gets a number.
        if (value.typeId() != QMetaType::QString)
            return QStringLiteral("<not a text>");
        return value.toString();
    } catch (const Exception& e) {
        return QStringLiteral("error: ") + e.Message();
    }
}

} // namespace

// QTest runs each _data slot to produce the rows for the slot that has the same name without the
// suffix.
class TestCalcField : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every test function, because SetDecimalSeparator changes a global setting that
    // later tests would inherit.
    void cleanup() { SetDecimalSeparator(QLatin1Char('.')); }

    void evaluate_data();
    void evaluate();
    void errors_data();
    void errors();
    void programMatchesStepByStep();
    void programCompilesPlainSums();
    void integerColumnRoundsHalfAwayFromZero_data();
    void integerColumnRoundsHalfAwayFromZero();
};

// The row column uses TRowFake::Set syntax, and expected is the Outcome string.
void TestCalcField::evaluate_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("expected");
    const QChar point = QLatin1Char('.');
    const QChar comma = QLatin1Char(',');

    // SUM over the current record
    QTest::newRow("null skipped") << "SUM(a,b)"
                                  << "a=3" << point << "3";
    // A sum with only null inputs gives 0, not null.
    QTest::newRow("all null") << "SUM(a,b,c)"
                              << "" << point << "0";
    QTest::newRow("no such member") << "SUM(zzz)"
                                    << "a=3" << point << "0";
    // A name listed twice is added twice: 3+3=6.
    QTest::newRow("counted twice") << "SUM(a,a)"
                                   << "a=3" << point << "6";
    QTest::newRow("name in any case") << "sum(A,B)"
                                      << "a=3;b=4" << point << "7";
    // By default only data fields are summed, at any depth: g1+h1 = 1+2 = 3, and gc's 100 is
    // ignored.
    QTest::newRow("group: data fields at any depth") << "SUM(g)"
                                                     << "g1=1;gc=100;h1=2" << point << "3";
    // A kind list replaces the default, so only gc's 100 is counted.
    QTest::newRow("kind list replaces fkField") << "SUM(g[fkCalc])"
                                                << "g1=1;gc=100;h1=2" << point << "100";
    // Kinds add up from left to right. a counts 3 as a field, then g is summed with fields and
    // calculated fields together: 1+100+2. The total is 106.
    QTest::newRow("kinds grow for later names") << "SUM(a,g[fkCalc])"
                                                << "a=3;g1=1;gc=100;h1=2" << point << "106";
    // The kind list also holds for names after it, so a is not counted and only gc's 100 is left.
    QTest::newRow("kinds apply to later names") << "SUM(g[fkCalc],a)"
                                                << "a=3;g1=1;gc=100" << point << "100";
    // Kind names are matched in any case: p's 7 plus a's 3 is 10.
    QTest::newRow("two kinds") << "SUM(p[fkFilterParam,FKFIELD],a)"
                               << "p=7;a=3" << point << "10";
    // rate%s becomes rate10 = 4, and 4 times 2 is 8.
    QTest::newRow("repeater ids") << "SUM(rate%s)*2"
                                  << "rate10=4" << point << "8";
    QTest::newRow("blanks anywhere") << "  SUM ( a , b ) * 2 "
                                     << "a=3;b=4" << point << "14";
    // A negative sum after minus works: 10-(-5) = 15.
    QTest::newRow("negative sum after minus") << "10-SUM(a)"
                                              << "a=-5" << point << "15";
    QTest::newRow("negative sum after product") << "2*SUM(a)"
                                                << "a=-5" << point << "-10";
    // Sums are put in as text, so 3 next to 4 reads as 34.
    QTest::newRow("sums side by side join digits") << "SUM(a)SUM(b)"
                                                   << "a=3;b=4" << point << "34";
    QTest::newRow("number text sum") << "SUM(a,s)"
                                     << "a=1;s='1.5'" << point << "2.5";
    // A fractional sum under a comma locale ends its literal at the comma.
    QTest::newRow("comma sum in arithmetic") << "SUM(s)*2"
                                             << "s='2,5'" << comma << "2";
    // Fixed report functions
    QTest::newRow("VAL SCRIPT AVG") << "VAL(x)+SCRIPT(y)+AVG(z)"
                                    << "" << point << "7";
    // Names that only begin with SCRIPT, in any case, are still accepted.
    QTest::newRow("SCRIPT prefix") << "SCRIPTS(a)*script_x(q)"
                                   << "" << point << "4";
    // A word at the end is dropped, leaving 2*3 = 6.
    QTest::newRow("word at the end dropped") << "2*3x"
                                             << "" << point << "6";
    // Result text
    QTest::newRow("point fraction") << "SUM(a)/4"
                                    << "a=10" << point << "2.5";
    // The separator also decides how the result is written: 10/4 gives "2,5".
    QTest::newRow("comma fraction") << "SUM(a)/4"
                                    << "a=10" << comma << "2,5";
    // Results are written to 15 significant digits.
    QTest::newRow("15 digits") << "2/3"
                               << "" << point << "0.666666666666667";
    QTest::newRow("negative fraction") << "-1/8"
                                       << "" << point << "-0.125";
    // An integer longer than 15 digits is written in exponent form, rounded to 15 digits.
    QTest::newRow("long integer to 15 digits") << "SUM(a)"
                                               << "a=123456789012345678" << point << "1.23456789012346E17";
    QTest::newRow("fixed up to 15 digits") << "999999999999999"
                                           << "" << point << "999999999999999";
    // 10^15 has 16 digits, so it switches to exponent form, while 15 nines stay fixed.
    QTest::newRow("exponent from 15 digits") << "100000000*10000000"
                                             << "" << point << "1E15";
    QTest::newRow("small fixed") << "1/10000"
                                 << "" << comma << "0,0001";
    // 0.0001 stays fixed, while 0.0000015 is written with an exponent.
    QTest::newRow("small exponent") << "15/10000000"
                                    << "" << comma << "1,5E-6";
    // No value
    QTest::newRow("empty") << ""
                           << "" << point << "<null>";
    // A text of blanks only gives null, just as the empty text does.
    QTest::newRow("blanks only") << "   "
                                 << "" << point << "<null>";
}

// Sets the separator first because it is global, then builds new fakes for each row.
void TestCalcField::evaluate()
{
    QFETCH(QString, expression);
    QFETCH(QString, row);
    QFETCH(QChar, separator);
    QFETCH(QString, expected);
    SetDecimalSeparator(separator);
    TDescriptionFake field;
    field.Text = expression;
    TRowFake dataset;
    dataset.Set(row);
    QCOMPARE(Outcome([&] { return EvaluateCalcField(dataset, field); }), expected);
}

// Each message is compared after the "error: " prefix that Outcome adds.
void TestCalcField::errors_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("message");

    QTest::newRow("unknown function") << "1+FOO(a)"
                                      << ""
                                      << "Неизвестная функция: \"FOO\"";
    // ^ is not an operator here; it is read as the start of a function name.
    QTest::newRow("power starts a word") << "SUM(a)^2"
                                         << "a=1"
                                         << "Неизвестная функция: \"^\"";
    // Positions count from 1: S, U, M, then '2' at 4.
    QTest::newRow("digit after word") << "SUM2(a)"
                                      << ""
                                      << "Строка: \"SUM2(a)\"; Позиция: \"4\"; Найдено: \"2\"; Ожидалась \"(\"";
    // Blanks count toward the position: '*' is the 9th character of "1 + SUM *2".
    QTest::newRow("operator after word") << "1 + SUM *2"
                                         << ""
                                         << "Строка: \"1 + SUM *2\"; Позиция: \"9\"; Найдено: \"*\"; Ожидалась \"(\"";
    QTest::newRow("unclosed arguments") << "SUM(a"
                                        << ""
                                        << "Строка: \"SUM(a\"; Ожидалась \")\"";
    QTest::newRow("unbalanced inner") << "SUM((a)+1"
                                      << ""
                                      << "Строка: \"SUM((a)+1\"; Ожидалась \")\"";
    QTest::newRow("unknown kind") << "AVG(x[fkWrong])"
                                  << ""
                                  << "Тип поля не опознан: \"fkWrong\"";
    // An empty kind list is refused just like an unknown kind.
    QTest::newRow("empty kind") << "VAL(x[])"
                                << ""
                                << "Тип поля не опознан: \"\"";
    // g's nested group h comes before g itself; neither has a column.
    QTest::newRow("group has no column") << "SUM(g[fkGroupField])"
                                         << ""
                                         << "cdsData: Field 'h' not found";
    // The missing column is reported even though FOO comes later in the text.
    QTest::newRow("missing column before later error") << "SUM(g[fkGroupField])+FOO(x)"
                                                       << ""
                                                       << "cdsData: Field 'h' not found";
    // Text that is not a number fails when it is converted to a number, not when the field is
    // read.
    QTest::newRow("text that is no number") << "SUM(a,s)"
                                            << "a=1;s='x'"
                                            << "Could not convert variant of type (String) into type (Double)";
    QTest::newRow("substitution error") << "SUM(rate%s_%s)"
                                        << ""
                                        << "Format 'rate%s_%s' invalid or incompatible with argument";
    // Dropping x leaves "1+", which then fails as a number.
    QTest::newRow("word at the end leaves a sign") << "1+x"
                                                   << ""
                                                   << "'1+' is not a valid floating point value";
    // Unlike "10-SUM(a)", a leading minus in front of a negative sum is refused.
    QTest::newRow("sign before negative sum") << "-SUM(a)"
                                              << "a=-5"
                                              << "Неожидаемый символ \"-\"";
    // Dropping the only word leaves nothing, and the message ends with a NUL character.
    QTest::newRow("only a word") << "x"
                                 << "" << QStringLiteral("Неожидаемый символ \"") + QChar(0) + "\"";
    // Division by zero raises an error; it does not give an infinite result.
    QTest::newRow("division by zero") << "SUM(a)/SUM(b)"
                                      << "a=1;b=0"
                                      << "Деление на ноль";
}

// Leaves the separator unset, so these rows run with the point that cleanup restored.
void TestCalcField::errors()
{
    QFETCH(QString, expression);
    QFETCH(QString, row);
    QFETCH(QString, message);
    TDescriptionFake field;
    field.Text = expression;
    TRowFake dataset;
    dataset.Set(row);
    QCOMPARE(Outcome([&] { return EvaluateCalcField(dataset, field); }), QStringLiteral("error: ") + message);
}

// Each program is compiled under one separator and then run under both. Its text result and its
// integer result must equal the step-by-step ones for every record, errors included, since Outcome
// turns errors into strings.
void TestCalcField::programMatchesStepByStep()
{
    // Expressions whose SUM texts meet every kind of neighbour, over records that make the sums positive,
    // negative, zero, fractional, huge or failing, under both separators.
    const QStringList expressions = {
        "SUM(a,b,c)*2",
        "SUM(a)",
        "-SUM(a)",
        "+SUM(a)",
        "(-SUM(a))",
        "2*-SUM(a)",
        "1--SUM(a)",
        "1-SUM(a)",
        "1+SUM(a)",
        "SUM(a)-SUM(b)",
        "SUM(a)*-SUM(b)",
        "SUM(a)SUM(b)",
        "SUM(a).5",
        "1.SUM(a)",
        "1SUM(a)",
        "SUM(a)1",
        "(1)SUM(a)",
        "(1)-SUM(a)",
        "SUM(a)-",
        "SUM(a)+",
        "SUM(a)-1",
        "SUM(a)-(1)",
        "SUM(a):3",
        "3:SUM(a)",
        "3:-SUM(a)",
        "SUM(a)/SUM(b)",
        "(SUM(a)+SUM(b))/(SUM(c)-1)",
        "VAL(x)SUM(a)",
        "SUM(a)VAL(x)",
        "SUM(a)+AVG(x)-SCRIPT(y)",
        "SUM(a)+FOO(x)",
        "SUM(g[fkGroupField])+FOO(x)",
        "SUM(a,s)",
        "SUM(s)*2",
        "2,5+SUM(a)",
        "2.5+SUM(a)",
        "SUM(a)*0.5",
        "SUM(a)/3",
        "SUM(a)*",
        "*SUM(a)",
        "SUM(zzz)-SUM(a)",
        "SUM(rate%s)-SUM(g)",
        "1E2-SUM(a)",
        "1+x",
        "x",
        "",
        "SUM(a",
        "SUM(a)+SUM(b)+SUM(c)+SUM(p[fkFilterParam])",
        "((SUM(a)))",
        "-(-SUM(a))",
        "1/(SUM(a)-SUM(a))",
    };
    // The records reach the edges of the 64-bit range, mixed signs, nulls, number texts in both
    // separators, and text that is not a number.
    const QStringList rows = {
        "a=3;b=4;c=5",
        "a=-5;b=-2;c=-1",
        "a=0;b=0;c=0",
        "",
        "a=9223372036854775807;b=1;c=-9223372036854775807",
        "a=-9223372036854775807;b=-9223372036854775807",
        "a=7;s='2.5';g1=1;h1=-3;rate10=4;p=-8",
        "a=7;s='2,5'",
        "a=1;s='x'",
        "a=123456789012345678;b=-1",
    };
    const QList<QChar> separators = {QLatin1Char('.'), QLatin1Char(',')};
    // One dataset is refilled for every record, and each program is built against it.
    TRowFake dataset;
    int compared = 0;
    for (const QChar madeWith : separators) {
        for (const QString& expression : expressions) {
            // The separator in force when the program is built.
            SetDecimalSeparator(madeWith);
            TDescriptionFake field;
            field.Text = expression;
            TCalcFieldProgram program(dataset, field);
            for (const QChar separator : separators) {
                // The separator in force when it runs, which may differ from the one above.
                SetDecimalSeparator(separator);
                for (const QString& row : rows) {
                    dataset.Set(row);
                    const QString expected = Outcome([&] { return EvaluateCalcField(dataset, field); });
                    const QString actual = Outcome([&] { return program.Evaluate(dataset); });
                    QVERIFY2(actual == expected,
                             qPrintable(QStringLiteral("%1 | %2 | %3 (made with %4): %5, expected %6")
                                            .arg(expression, row, separator, madeWith, actual, expected)));
                    // An integer column's value, which skips the text where the number is whole.
                    const QString expectedInteger = Outcome(
                        [&] { return AsText(CalcResultToInteger(EvaluateCalcField(dataset, field))); });
                    // The program's own integer path is compared with converting the step-by-step
                    // result.
                    const QString actualInteger = Outcome([&] { return AsText(program.EvaluateInteger(dataset)); });
                    QVERIFY2(actualInteger == expectedInteger,
                             qPrintable(QStringLiteral("integer %1 | %2 | %3 (made with %4): %5, expected %6")
                                            .arg(expression, row, separator, madeWith, actualInteger,
                                                 expectedInteger)));
                    ++compared;
                }
            }
        }
    }
    // Confirms that every combination of separators, expressions and records was compared.
    QCOMPARE(compared, int(2 * expressions.size() * 2 * rows.size()));
}

// Evaluates each case once and then reads UsedCompiledArithmetic; the result itself is discarded.
void TestCalcField::programCompilesPlainSums()
{
    // The comparison above is only worth something if the compiled arithmetic is actually used.
    struct TCase
    {
        const char* Expression;
        const char* Row;
        bool Compiled;
    };
    // Negative sums after a sign, sums side by side, number texts and trailing operators are
    // expected to bypass the compiled path.
    const TCase cases[] = {
        {"SUM(a,b,c)*2", "a=3;b=4;c=5", true},
        {"SUM(a,b,c)*2", "a=-3", true},
        {"10-SUM(a)", "a=-5", true},
        {"(SUM(a)+SUM(b))/2", "a=1;b=-4", true},
        {"VAL(x)+SUM(a)", "a=2", true},
        {"1+2", "", true},
        {"-SUM(a)", "a=5", true},
        {"-SUM(a)", "a=-5", false},
        {"SUM(a)SUM(b)", "a=1;b=2", false},
        {"SUM(a,s)", "a=1;s='1.5'", false},
        {"SUM(a)+", "a=1", false},
    };
    TRowFake dataset;
    for (const TCase& c : cases) {
        TDescriptionFake field;
        field.Text = QString::fromUtf8(c.Expression);
        dataset.Set(QString::fromUtf8(c.Row));
        TCalcFieldProgram program(dataset, field);
        // Outcome absorbs errors, so failing cases such as "SUM(a)+" still reach the flag check.
        Outcome([&] { return program.Evaluate(dataset); });
        QVERIFY2(program.UsedCompiledArithmetic() == c.Compiled, c.Expression);
    }
}

// Each expected value is the integer as text, "<null>", or an error string.
void TestCalcField::integerColumnRoundsHalfAwayFromZero_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");
    QTest::newRow("half up") << "5/2"
                             << "3";
    QTest::newRow("half down") << "-5/2"
                               << "-3";
    QTest::newRow("below half") << "12/5"
                                << "2";
    // Half away from zero: -0.5 becomes -1, not 0.
    QTest::newRow("negative half to -1") << "-1/2"
                                         << "-1";
    QTest::newRow("whole") << "7"
                           << "7";
    // Rounding works on the 15-digit text: 2.4999999999999999 reads as 2.5.
    QTest::newRow("rounded text") << "24999999999999999/10000000000000000"
                                  << "3";
    QTest::newRow("no value") << ""
                              << "<null>";
    // 10^20 does not fit in 64 bits, so an overflow error is expected.
    QTest::newRow("beyond 64 bits") << "100000000000*1000000000"
                                    << "error: Арифметическое переполнение";
}

void TestCalcField::integerColumnRoundsHalfAwayFromZero()
{
    QFETCH(QString, expression);
    QFETCH(QString, expected);
    // Each expression is checked under both separators, because the rounding reads the result
    // text.
    for (const QChar separator : {QLatin1Char('.'), QLatin1Char(',')}) {
        SetDecimalSeparator(separator);
        TDescriptionFake field;
        field.Text = expression;
        // A new dataset with every value null; these expressions read no fields.
        TRowFake dataset;
        TCalcFieldProgram program(dataset, field);
        QString actual;
        try {
            const QVariant value = CalcResultToInteger(program.Evaluate(dataset));
            // A value that is neither null nor LongLong is reported, so a fractional result cannot
            // pass as an integer.
            actual = value.isNull()                          ? QStringLiteral("<null>")
                     : value.typeId() == QMetaType::LongLong ? value.toString()
                                                             : QStringLiteral("<not an integer>");
        } catch (const Exception& e) {
            actual = QStringLiteral("error: ") + e.Message();
        }
        QCOMPARE(actual, expected);
    }
}

// Runs the tests without creating a GUI application.
QTEST_GUILESS_MAIN(TestCalcField)
#include "TestCalcField.moc"
