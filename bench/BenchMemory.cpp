// The previous-period comparison and the explanation memory.
// - compare: two periods of a 100k-row report (key: faculty, course and speciality text; 10 number columns), the
//   earlier one with 5% of its rows gone, 5% new ones and other numbers. Ours is the comparison the window makes
//   (join on the row key, then the totals of every column over all rows); the baseline is a plain hash join of
//   the same two row sets on the same key text (std::unordered_map over std::string) with the same totals.
// - suggestions: the offers for 10,000 failures (half of them known) from a history of 1,000,000 notes.
// Figures are processor time of the process: the machine is shared and the work is on one thread.
#include "base/Helpers.h"
#include "editing/MemDataSet.h"
#include "editing/ReportComparison.h"
#include "validation/NoteHistory.h"
#include "validation/ValidationTree.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {
constexpr int Rows = 100000;
constexpr int Numbers = 10;
constexpr int HistoryNotes = 1000000;
constexpr int Failures = 10000;

double CpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

std::map<std::string, double> Seconds;

// One period's table: row i has faculty i % 20, course i / 20 % 6 and the speciality "Спеціальність <i / 120>",
// one key per row.
std::unique_ptr<TMemDataSet> Period(int first, int last, int factor)
{
    auto table = std::make_unique<TMemDataSet>(QStringLiteral("cdsData"));
    table->AddField({QStringLiteral("faculty"), QString(), dtInteger});
    table->AddField({QStringLiteral("course"), QString(), dtSmallInt});
    table->AddField({QStringLiteral("specialty"), QString(), dtString, 60});
    for (int n = 0; n < Numbers; ++n)
        table->AddField({QStringLiteral("n%1").arg(n), QString(), dtInteger});
    table->CreateDataSet();
    for (int i = first; i < last; ++i) {
        const int row = table->AppendRow();
        table->SetRowValue(row, 0, qlonglong(i % 20));
        table->SetRowValue(row, 1, qlonglong(i / 20 % 6));
        table->SetRowValue(row, 2, QStringLiteral("Спеціальність %1").arg(i / 120));
        for (int n = 0; n < Numbers; ++n)
            table->SetRowValue(row, 3 + n, qlonglong((i * (n + 1) * factor) % 997));
    }
    return table;
}

struct TFixture
{
    std::unique_ptr<TMemDataSet> Now = Period(Rows / 20, Rows + Rows / 20, 7);
    std::unique_ptr<TMemDataSet> Then = Period(0, Rows, 5);
    QStringList Keys{QStringLiteral("faculty"), QStringLiteral("course"), QStringLiteral("specialty")};
    std::vector<TReportComparison::TColumn> Columns()
    {
        std::vector<TReportComparison::TColumn> columns;
        for (int n = 0; n < Numbers; ++n)
            columns.push_back({QStringLiteral("n%1").arg(n), QString()});
        return columns;
    }
};

TFixture& Fixture()
{
    static TFixture fixture;
    return fixture;
}

void BM_Compare(benchmark::State& state)
{
    TFixture& f = Fixture();
    double total = 0;
    for (auto _ : state) {
        const double start = CpuSeconds();
        TReportComparison comparison(*f.Now, *f.Then, f.Keys, f.Columns());
        std::vector<int> all(size_t(comparison.RowCount()));
        for (int i = 0; i < comparison.RowCount(); ++i)
            all[size_t(i)] = i;
        const std::vector<TReportComparison::TTotal> totals = comparison.Totals(all);
        benchmark::DoNotOptimize(totals.data());
        total += CpuSeconds() - start;
        state.counters["rows"] = comparison.RowCount();
        state.counters["only now"] = comparison.OnlyNowCount();
        state.counters["only then"] = comparison.OnlyThenCount();
    }
    Seconds["compare"] = total / double(state.iterations());
}
BENCHMARK(BM_Compare)->Unit(benchmark::kMillisecond)->Iterations(5);

// The baseline: the key text of a row as std::string, a hash map of the earlier rows, a probe per row of now.
std::string KeyOf(const TMemDataSet& table, int row)
{
    std::string key;
    char digits[24];
    for (int field = 0; field < 3; ++field) {
        if (field > 0)
            key += '_';
        if (table.IsIntegerField(field)) {
            const auto end = std::to_chars(digits, digits + sizeof digits, table.RowInteger(row, field)).ptr;
            key.append(digits, end);
        } else {
            const QByteArrayView text = table.RowUtf8(row, field);
            key.append(text.data(), size_t(text.size()));
        }
    }
    return key;
}

void BM_HashJoin(benchmark::State& state)
{
    TFixture& f = Fixture();
    double total = 0;
    for (auto _ : state) {
        const double start = CpuSeconds();
        const TMemDataSet& now = *f.Now;
        const TMemDataSet& then = *f.Then;
        std::unordered_map<std::string, int> index;
        index.reserve(size_t(then.RowCount()));
        for (int row = 0; row < then.RowCount(); ++row)
            index.emplace(KeyOf(then, row), row);
        std::vector<std::pair<int, int>> joined;
        joined.reserve(size_t(now.RowCount()));
        std::vector<char> matched(size_t(then.RowCount()), 0);
        for (int row = 0; row < now.RowCount(); ++row) {
            const auto it = index.find(KeyOf(now, row));
            const int other = it == index.end() ? -1 : it->second;
            if (other >= 0)
                matched[size_t(other)] = 1;
            joined.emplace_back(row, other);
        }
        for (int row = 0; row < then.RowCount(); ++row)
            if (!matched[size_t(row)])
                joined.emplace_back(-1, row);
        std::vector<qint64> nowTotals(Numbers), thenTotals(Numbers);
        for (int n = 0; n < Numbers; ++n)
            for (const auto& [a, b] : joined) {
                if (a >= 0 && !now.RowIsNull(a, 3 + n))
                    nowTotals[size_t(n)] += now.RowInteger(a, 3 + n);
                if (b >= 0 && !then.RowIsNull(b, 3 + n))
                    thenTotals[size_t(n)] += then.RowInteger(b, 3 + n);
            }
        benchmark::DoNotOptimize(nowTotals.data());
        benchmark::DoNotOptimize(thenTotals.data());
        total += CpuSeconds() - start;
    }
    Seconds["join"] = total / double(state.iterations());
}
BENCHMARK(BM_HashJoin)->Unit(benchmark::kMillisecond)->Iterations(5);

// A history of a million notes: 100 organisations, 10 reports, 1,000 keys per rule kind, and each of them in
// one of ten periods.
struct THistoryFixture
{
    TTempDir Dir;
    std::unique_ptr<TNoteHistory> History;
    TValidationTree Tree;

    THistoryFixture()
    {
        const QString file = Dir.FilePath(QStringLiteral("history.sqlite"));
        History = std::make_unique<TNoteHistory>(file);
        {
            // Filled directly: a million package saves would measure the packing, not the lookup.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
            db.setDatabaseName(file);
            db.open();
            db.transaction();
            QSqlQuery insert(db);
            insert.prepare(QStringLiteral(
                "INSERT INTO notes (orgcode, reportid, title, kind, notekey, note, arg1, arg2, begindate, enddate, "
                "packagefile, stored) VALUES (?, ?, 'Звіт', ?, ?, ?, ?, '', ?, ?, 'old.pkg', '')"));
            for (int i = 0; i < HistoryNotes; ++i) {
                // The first 10,000: the organisation and report validated below, 5,000 keys in two periods; the
                // rest spread over 100 other organisations and 10 reports.
                const bool ours = i < Failures;
                const int year = ours ? 2022 + i / (Failures / 2) : 2015 + i % 10;
                insert.addBindValue(ours ? QStringLiteral("org7") : QStringLiteral("other%1").arg(i % 100));
                insert.addBindValue(ours ? 1003 : 1000 + (i / 100) % 10);
                insert.addBindValue(ours || i % 3 ? QStringLiteral("fieldsnotnull") : QStringLiteral("fieldsdata"));
                if (ours) {
                    insert.addBindValue(QStringLiteral("_%1-cnt").arg(2 * (i % (Failures / 2)) + 1));
                } else {
                    insert.addBindValue(QStringLiteral("_%1-cnt").arg(i / 1000));
                }
                insert.addBindValue(QStringLiteral("Пояснення %1").arg(i));
                insert.addBindValue(QStringLiteral("Кількість: %1").arg(i % 50));
                insert.addBindValue(QStringLiteral("%1-01-01").arg(year));
                insert.addBindValue(QStringLiteral("%1-12-31").arg(year));
                insert.exec();
            }
            db.commit();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("fill"));
        // 10,000 failures of that organisation and report, each with a key of its own; the odd ones are known.
        Tree.BeginRun();
        const int group = Tree.AddGroup(QStringLiteral("fieldsnotnull"), QStringLiteral("Перевірка"));
        for (int i = 0; i < Failures; ++i) {
            TNodeData item;
            item.Kind = QStringLiteral("fieldsnotnull");
            item.IdKey = QString::number(i);
            item.Name1 = QStringLiteral("cnt");
            item.Title1 = QStringLiteral("Кількість");
            item.Value1 = QString::number(i % 50);
            Tree.AddItem(group, std::move(item));
        }
        Tree.EndRun();
    }
};

THistoryFixture& History()
{
    static THistoryFixture fixture;
    return fixture;
}

void BM_Suggestions(benchmark::State& state)
{
    THistoryFixture& f = History();
    double total = 0;
    int offered = 0;
    for (auto _ : state) {
        const double start = CpuSeconds();
        offered = OfferSuggestions(*f.History, f.Tree, QStringLiteral("org7"), 1003);
        total += CpuSeconds() - start;
    }
    state.counters["offered"] = offered;
    Seconds["suggest"] = total / double(state.iterations());
    if (offered == 0)
        state.SkipWithError("no note was found");
}
BENCHMARK(BM_Suggestions)->Unit(benchmark::kMillisecond)->Iterations(5);
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (Seconds.count("compare") && Seconds.count("join"))
        std::printf("compare %dk rows: ours / hash join = %.1f ms / %.1f ms = %.2f\n", Rows / 1000,
                    Seconds["compare"] * 1000, Seconds["join"] * 1000, Seconds["compare"] / Seconds["join"]);
    if (Seconds.count("suggest"))
        std::printf("suggestions for %d failures against %d notes: %.1f ms\n", Failures, HistoryNotes,
                    Seconds["suggest"] * 1000);
    return 0;
}
