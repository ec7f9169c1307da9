// Evaluations per second of calculated fields over a 100k-row dataset: the prepared program that the report
// dataset uses, the step-by-step evaluation it must agree with, and a hand-written loop doing the same sum as the
// floor. Prints the ratios at the end.

#include "expr/CalcFieldProgram.h"
#include "expr/ICalcDataset.h"
#include "expr/ICalcField.h"
#include "expr/MathParser.h"
#include "expr/NumberText.h"
#include "expr/ReportFunctions.h"

#include <benchmark/benchmark.h>

#include <QStringList>
#include <QVariant>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// With NextRow's wraparound, every benchmark cycles through these rows.
constexpr int RowCount = 100000;
constexpr int ColumnCount = 10;

// Ten integer columns f0..f9 (also reachable as a, b, c), a tenth of the cells empty, values of both signs.
class TBenchDataset : public ICalcDataset, public ICalcField
{
public:
    // The columns end up named a, b, c, f3 to f9: the first three f names are overwritten. Seed 42
    // gives the same cells each run; a draw of 0 from 0 to 9 leaves about one cell in ten null,
    // and the others lie in -1000 to 100000.
    TBenchDataset()
    {
        for (int i = 0; i < ColumnCount; ++i)
            m_columns.append(QStringLiteral("f%1").arg(i));
        m_columns[0] = QStringLiteral("a");
        m_columns[1] = QStringLiteral("b");
        m_columns[2] = QStringLiteral("c");
        std::mt19937 random(42);
        std::uniform_int_distribution<int> value(-1000, 100000);
        std::uniform_int_distribution<int> empty(0, 9);
        m_rows.resize(RowCount);
        for (auto& row : m_rows) {
            row.resize(ColumnCount);
            for (auto& cell : row)
                cell = empty(random) == 0 ? QVariant() : QVariant(value(random));
        }
    }

    // Text is returned by Expression() as the formula to evaluate; Row is the row that FieldValue
    // reads.
    QString Text;
    int Row = 0;

    QString Name() const override { return QStringLiteral("cdsData"); }
    // Returns -1 for an unknown name, and the match is case-sensitive, unlike FindByName.
    int FieldIndex(const QString& name) const override
    {
        return static_cast<int>(m_columns.indexOf(name));
    }
    QVariant FieldValue(int index) const override { return m_rows[size_t(Row)][size_t(index)]; }

    QString Expression() const override { return Text; }
    QString SubstituteIds(const QString& name) const override { return name; }
    // Offers a name only when bit value 2 is set in kinds and a column matches regardless of case.
    void FindByName(const QString& name, TCalcKindSet kinds, QStringList& names) const override
    {
        if ((kinds & 2u) != 0 && m_columns.contains(name, Qt::CaseInsensitive))
            names.append(name);
    }

    // Wraps after the last row: 99999 goes to 0.
    void NextRow() { Row = Row + 1 == RowCount ? 0 : Row + 1; }

private:
    QStringList m_columns;
    std::vector<std::vector<QVariant>> m_rows;
};

const char* const Sum3 = "SUM(a,b,c)*2";
const char* const Sum10 = "SUM(a,b,c,f3,f4,f5,f6,f7,f8,f9)";

TBenchDataset& Data()
{
    static TBenchDataset data;
    return data;
}

void Report(benchmark::State& state, int64_t evaluations)
{
    // kIsRate divides the count by the run's time, so the counter reads as evaluations per second.
    state.counters["evals/s"] = benchmark::Counter(double(evaluations), benchmark::Counter::kIsRate);
}

void BM_Program(benchmark::State& state, const char* expression)
{
    SetDecimalSeparator(QLatin1Char(','));
    TBenchDataset& data = Data();
    data.Text = QString::fromLatin1(expression);
    // Prepared once from data.Text outside the loop, after the comma separator is set; each
    // iteration evaluates only the current row.
    TCalcFieldProgram program(data, data);
    int64_t n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(program.Evaluate(data));
        data.NextRow();
        ++n;
    }
    Report(state, n);
}

void BM_StepByStep(benchmark::State& state, const char* expression)
{
    SetDecimalSeparator(QLatin1Char(','));
    TBenchDataset& data = Data();
    data.Text = QString::fromLatin1(expression);
    int64_t n = 0;
    for (auto _ : state) {
        // Works from the expression text on every call, with nothing kept between rows.
        benchmark::DoNotOptimize(EvaluateCalcField(data, data));
        data.NextRow();
        ++n;
    }
    Report(state, n);
}

// The floor: the same columns summed and formatted by a loop that knows the expression.
void BM_HandWritten(benchmark::State& state, int columns, long double factor)
{
    SetDecimalSeparator(QLatin1Char(','));
    TBenchDataset& data = Data();
    int64_t n = 0;
    // Sums the first columns cells while skipping nulls, then scales the sum. For sum3, a = 5, b
    // null and c = 7 give 12, times 2 gives 24, then formatted with a comma.
    for (auto _ : state) {
        qint64 sum = 0;
        for (int i = 0; i < columns; ++i) {
            const QVariant v = data.FieldValue(i);
            if (!v.isNull())
                sum += v.toLongLong();
        }
        benchmark::DoNotOptimize(QVariant(FloatToText(sum * factor, QLatin1Char(','))));
        data.NextRow();
        ++n;
    }
    Report(state, n);
}

void BM_MathParserEvaluate(benchmark::State& state)
{
    // Compiled once outside the loop, so only Evaluate is timed; BM_MathParserCompile times a
    // fresh parser compiling the same text.
    TMathParser parser;
    parser.Compile(QStringLiteral("(12+3)*2/5-max(1,sqr(2))"), QString());
    for (auto _ : state)
        benchmark::DoNotOptimize(parser.Evaluate());
}

void BM_MathParserCompile(benchmark::State& state)
{
    for (auto _ : state) {
        TMathParser parser;
        benchmark::DoNotOptimize(parser.Compile(QStringLiteral("(12+3)*2/5-max(1,sqr(2))"), QString()));
    }
}

// The capture names produce BM_Program/sum3 and the like, which main looks up in Rates.
BENCHMARK_CAPTURE(BM_Program, sum3, Sum3);
BENCHMARK_CAPTURE(BM_StepByStep, sum3, Sum3);
BENCHMARK_CAPTURE(BM_HandWritten, sum3, 3, 2.0L);
BENCHMARK_CAPTURE(BM_Program, sum10, Sum10);
BENCHMARK_CAPTURE(BM_StepByStep, sum10, Sum10);
BENCHMARK_CAPTURE(BM_HandWritten, sum10, 10, 1.0L);
BENCHMARK(BM_MathParserEvaluate);
BENCHMARK(BM_MathParserCompile);

// Remembers each run's rate so the ratios can be printed after the table.
class TRatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // Only iteration runs are kept, not the mean or median rows of repetitions; a later run
        // with the same name overwrites an earlier one.
        for (const Run& run : runs) {
            const auto it = run.counters.find("evals/s");
            if (it != run.counters.end() && run.run_type == Run::RT_Iteration)
                Rates[run.benchmark_name()] = it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> Rates;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* name : {"sum3", "sum10"}) {
        const double program = reporter.Rates["BM_Program/" + std::string(name)];
        const double steps = reporter.Rates["BM_StepByStep/" + std::string(name)];
        const double hand = reporter.Rates["BM_HandWritten/" + std::string(name)];
        if (program > 0 && steps > 0 && hand > 0)
            std::printf("%s: program %.2fM evals/s, %.1fx the step-by-step evaluation, %.2fx the hand-written loop\n",
                        name, program / 1e6, program / steps, program / hand);
    }
    // The ratios last, one per line, for scripts: time per evaluation, so lower is better.
    for (const char* name : {"sum3", "sum10"}) {
        const double program = reporter.Rates["BM_Program/" + std::string(name)];
        const double hand = reporter.Rates["BM_HandWritten/" + std::string(name)];
        // Rates are evaluations per second, so hand/program equals program time over hand time; a
        // hand loop at 4M/s and a program at 2M/s print 2.00.
        if (program > 0 && hand > 0)
            std::printf("%s evaluation: ours / hand-written loop = %.2f\n", name, hand / program);
    }
    benchmark::Shutdown();
    return 0;
}
