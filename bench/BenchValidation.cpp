// Validation of the generated 100k-row report: one "fieldsnotnull" over 20 columns, 10 "fieldsequal" pairs and
// 200 "fieldsdata" checks over faculty and course subsets. Prints the whole run, the "fieldsdata" part with its
// grouped sums and with the table refiltered once per check, and a hand-written loop over the raw columns
// computing the same 200 sums. Figures are processor time of the process: the machine the benchmarks run on is
// shared, and the work is on one thread.
#include "base/Dialogs.h"
#include "editing/MemDataSet.h"
#include "editing/ReportSession.h"
#include "model/TallixFile.h"
#include "validation/ValidationMaster.h"

#include "GeneratedReport.h"

#include <QByteArray>

#include <benchmark/benchmark.h>

#include <ctime>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {
using namespace GeneratedReport;

// Every message is dropped and every question gets No, so the validation run can go ahead without
// anyone at the screen.
struct TQuietMessages : THeadlessUiServices
{
    void Show(TMessageKind, const QString&) override {}
    TAnswer Ask(const QString&, bool) override { return TAnswer::No; }
};

// One "fieldsdata" check: a column summed over a faculty (0: any) and a course (0: any).
struct TCheck
{
    QByteArray Field;
    int Faculty;
    int Course;
};

// Fields rotate by position in the list. In the first loop check 0 sums n0_1, check 5 sums c0 and
// check 7 sums n0_1 again. In the second loop faculty 1 with i = 0 sums fields[1], n1_2. The
// counts in the comments below hold when Faculties is 20.
std::vector<TCheck> Checks()
{
    std::vector<TCheck> checks;
    const char* fields[] = {"n0_1", "n1_2", "n2_3", "n3_4", "n4_5", "c0", "c3"};
    for (int faculty = 1; faculty <= Faculties; ++faculty)
        for (int course = 1; course <= 6; ++course)
            checks.push_back({fields[checks.size() % 7], faculty, course}); // 120 faculty and course subsets
    for (int faculty = 1; faculty <= Faculties; ++faculty)
        for (int i = 0; i < 4; ++i)
            checks.push_back({fields[(faculty + i) % 7], faculty, 0}); // 80 faculty subsets
    return checks;
}

// The raw columns the sums need, read out of the table once (not timed).
struct TRawColumns
{
    std::vector<qint64> Faculty, Course;
    std::map<QByteArray, std::vector<qint64>> Values;
};

// The hand-written loop: for every check, one pass over the rows.
std::vector<qint64> HandSums(const TRawColumns& raw, const std::vector<TCheck>& checks)
{
    std::vector<qint64> sums;
    sums.reserve(checks.size());
    for (const TCheck& check : checks) {
        const std::vector<qint64>& values = raw.Values.at(check.Field);
        qint64 sum = 0;
        for (size_t row = 0; row < values.size(); ++row)
            if ((check.Faculty == 0 || raw.Faculty[row] == check.Faculty) &&
                (check.Course == 0 || raw.Course[row] == check.Course))
                sum += values[row];
        sums.push_back(sum);
    }
    return sums;
}

struct TFixture
{
    QByteArray Xml;
    TRawColumns Raw;
    std::vector<qint64> Expected;

    // The steps depend on each other in this order. The quiet services are set first. Next come
    // the node keys and guides. Then the report is loaded to read the true sums. Only after that
    // are the rules added, since their expected values come from those sums.
    TFixture()
    {
        SetUiServices(std::make_unique<TQuietMessages>());
        Xml = PackageXml(Packet());
        // The key fields' node keys, and guides named like the key fields.
        Xml.replace("<filterparam name=\"faculty\" title=\"Факультет\" datatype=\"dtInteger\" unique=\"True\">",
                    "<filterparam name=\"faculty\" title=\"Факультет\" datatype=\"dtInteger\" unique=\"True\" "
                    "nodekey=\"fac\">");
        Xml.replace("<filterparam name=\"course\" title=\"Курс\" datatype=\"dtSmallInt\" unique=\"True\">",
                    "<filterparam name=\"course\" title=\"Курс\" datatype=\"dtSmallInt\" unique=\"True\" "
                    "nodekey=\"crs\">");
        QByteArray guides =
            "<guides><guide name=\"faculty\" key=\"kf\" title=\"Ф\" version=\"1\" kind=\"global\"><columns/><items>";
        for (int f = 1; f <= Faculties; ++f)
            guides += "<item id=\"" + QByteArray::number(f) + "\" val=\"Факультет " + QByteArray::number(f) + "\"/>";
        guides += "</items></guide><guide name=\"course\" key=\"kc\" title=\"К\" version=\"1\" "
                  "kind=\"global\"><columns/><items>";
        for (int c = 1; c <= 6; ++c)
            guides += "<item id=\"" + QByteArray::number(c) + "\" val=\"" + QByteArray::number(c) + " курс\"/>";
        guides += "</items></guide><guide name=\"level\" key=\"kl\" title=\"Р\" version=\"1\" "
                  "kind=\"global\"><columns/><items>";
        for (int l = 1; l <= 5; ++l)
            guides += "<item id=\"" + QByteArray::number(l) + "\" val=\"Рівень " + QByteArray::number(l) + "\"/>";
        guides += "</items></guide><guide name=\"citizenship\" key=\"kz\" title=\"Г\" version=\"1\" "
                  "kind=\"global\"><columns/><items>"
                  "<item id=\"UA\" val=\"Україна\"/><item id=\"XX\" val=\"Іноземці\"/></items></guide>";
        // The new block begins with its own opening tag. Whatever followed the original <guides>
        // stays after it, including the closing tag.
        Xml.replace("<guides>", guides);

        // The true sums, from the table as the program loads it; every second check expects one more.
        {
            auto file = TTallixFile::Create(Xml, QString());
            TReport* report = file->Reports().front().get();
            TReportSession session(report);
            session.Build();
            TMemDataSet& data = session.Data();
            const int faculty = data.FieldIndex(QStringLiteral("faculty"));
            const int course = data.FieldIndex(QStringLiteral("course"));
            for (int row = 0; row < data.RowCount(); ++row) {
                Raw.Faculty.push_back(data.RowValue(row, faculty).toLongLong());
                Raw.Course.push_back(data.RowValue(row, course).toLongLong());
            }
            // Each of the seven distinct columns is read once. Later checks naming the same field
            // find its vector already filled.
            for (const TCheck& check : Checks()) {
                std::vector<qint64>& values = Raw.Values[check.Field];
                if (!values.empty())
                    continue;
                const int field = data.FieldIndex(QString::fromLatin1(check.Field));
                for (int row = 0; row < data.RowCount(); ++row)
                    values.push_back(data.RowValue(row, field).toLongLong());
            }
        }
        // Expected is indexed like Checks(), which the rule loop below also uses, so entry i
        // belongs to the i-th check element.
        Expected = HandSums(Raw, Checks());

        QByteArray rules = "<validation><conditions><fieldsnotnull><field>n0_</field><field>n1_</field>"
                           "<field>n2_</field><field>n3_0</field><field>n3_1</field></fieldsnotnull><fieldsequal>";
        // Each column against itself: the walk is measured, not a million failures of random columns.
        for (int g = 0; g < Groups; ++g)
            for (int f = 0; f < 2; ++f) {
                // Group 0 gives n0_0 against N0_0 and n0_1 against N0_1, making Groups × 2 pairs
                // in all.
                const QByteArray name = "n" + QByteArray::number(g) + "_" + QByteArray::number(f);
                rules += "<equal field1=\"" + name + "\" field2=\"" + name.toUpper() + "\"/>";
            }
        rules += "</fieldsequal><fieldsdata><plan title=\"План\">";
        const std::vector<TCheck> checks = Checks();
        for (size_t i = 0; i < checks.size(); ++i) {
            // The fac and crs attributes use the node keys added to the filter parameters above.
            // Omitting crs for course 0 makes the check cover all courses.
            rules +=
                "<check fieldname=\"" + checks[i].Field + "\" fac=\"" + QByteArray::number(checks[i].Faculty) + "\"";
            if (checks[i].Course)
                rules += " crs=\"" + QByteArray::number(checks[i].Course) + "\"";
            // Odd-numbered checks expect one more than the true sum. Check 3 with a sum of 500
            // states 501, so exactly half of the checks fail.
            rules += ">" + QByteArray::number(Expected[i] + qint64(i % 2)) + "</check>";
        }
        rules += "</plan></fieldsdata></conditions></validation>";
        Xml.replace("</report></reports>", rules + "</report></reports>");
    }
};

TFixture& Fixture()
{
    static TFixture fixture;
    return fixture;
}

// The report open in its session, as the report window holds it.
struct TOpened
{
    std::unique_ptr<TTallixFile> File;
    std::unique_ptr<TReportSession> Session;
    std::unique_ptr<TValidationMaster> Master;

    // The session is built before the master exists. Run hands both the report and this session to
    // Execute.
    explicit TOpened(const QByteArray& xml)
    {
        File = TTallixFile::Create(xml, QString());
        Session = std::make_unique<TReportSession>(File->Reports().front().get());
        Session->Build();
        Master = std::make_unique<TValidationMaster>();
    }
    // The master goes first, then the session, and the file goes last as a member. This is the
    // same order the declarations would give.
    ~TOpened()
    {
        Master.reset();
        Session.reset();
    }
};

// Built on first use. Run's argument is evaluated before its clock starts, so loading and building
// are never timed.
TOpened& Opened()
{
    static TOpened opened(Fixture().Xml);
    return opened;
}

// The same document with only the "fieldsdata" rule.
TOpened& OpenedDataOnly()
{
    // Everything from <fieldsnotnull> up to <fieldsdata> is cut. That drops the not-null and
    // equality rules and leaves only the sums.
    static TOpened opened([] {
        QByteArray xml = Fixture().Xml;
        const qsizetype from = xml.indexOf("<fieldsnotnull>");
        xml.remove(from, xml.indexOf("<fieldsdata>") - from);
        return xml;
    }());
    return opened;
}

std::map<std::string, double> Seconds;

// Measures the processor time of the whole process, summed over all its threads, rather than wall
// time.
double CpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Detaching and clearing the tree happen before the clock starts. Only Execute is measured. The
// items counter reports how many failure entries that one run left in the tree.
double Run(TOpened& opened, TSumMode mode, benchmark::State& state)
{
    opened.Master->SetSumMode(mode);
    // The run alone: storing the previous run's notes is not part of it.
    opened.Master->Detach();
    opened.Master->Tree().Clear();
    const double start = CpuSeconds();
    opened.Master->Execute(opened.File->Reports().front().get(), *opened.Session);
    const double seconds = CpuSeconds() - start;
    state.counters["items"] = opened.Master->Tree().TotalItemCount();
    return seconds;
}

// Sums the processor time of each run and stores the mean per iteration for main to report.
void BM_WholeRun(benchmark::State& state)
{
    double total = 0;
    for (auto _ : state)
        total += Run(Opened(), smGrouped, state);
    Seconds["run"] = total / double(state.iterations());
}
BENCHMARK(BM_WholeRun)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FieldsDataGrouped(benchmark::State& state)
{
    double total = 0;
    for (auto _ : state)
        total += Run(OpenedDataOnly(), smGrouped, state);
    Seconds["grouped"] = total / double(state.iterations());
    // Two hundred checks with every odd one off by one should leave exactly 100 items. Any other
    // count means the sums were wrong, and the figure is reported as an error.
    if (OpenedDataOnly().Master->Tree().TotalItemCount() != 100)
        state.SkipWithError("every second check should fail");
}
BENCHMARK(BM_FieldsDataGrouped)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FieldsDataRefiltered(benchmark::State& state)
{
    double total = 0;
    for (auto _ : state)
        total += Run(OpenedDataOnly(), smRefilter, state);
    Seconds["refiltered"] = total / double(state.iterations());
}
// One iteration only, as refiltering the table per check is the slow path being compared.
BENCHMARK(BM_FieldsDataRefiltered)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_HandWrittenSums(benchmark::State& state)
{
    // Raw was filled during fixture construction, outside any timing. This loop measures only the
    // summing.
    const TFixture& fixture = Fixture();
    const std::vector<TCheck> checks = Checks();
    double total = 0;
    for (auto _ : state) {
        const double start = CpuSeconds();
        std::vector<qint64> sums = HandSums(fixture.Raw, checks);
        // Keeps the compiler from discarding the sums as unused.
        benchmark::DoNotOptimize(sums.data());
        total += CpuSeconds() - start;
    }
    Seconds["hand"] = total / double(state.iterations());
}
BENCHMARK(BM_HandWrittenSums)->Unit(benchmark::kMillisecond)->Iterations(5);
} // namespace

// Each line is printed only if the benchmarks it needs actually ran. A filtered run leaves the
// matching Seconds entries absent, and the count checks skip those lines.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (Seconds.count("run"))
        std::printf("whole run (20 columns not null, 10 pairs, 200 sums) over %d rows: %.3f s, %d failure items\n",
                    RowCount, Seconds["run"], Opened().Master->Tree().TotalItemCount());
    if (Seconds.count("refiltered") && Seconds.count("grouped"))
        std::printf("200 subset sums, refiltered per check / grouped: %.3f s / %.3f s = %.1f\n", Seconds["refiltered"],
                    Seconds["grouped"], Seconds["refiltered"] / Seconds["grouped"]);
    if (Seconds.count("grouped") && Seconds.count("hand"))
        std::printf("200 subset sums of the fieldsdata rule: ours / hand-written loop = %.3f s / %.3f s = %.1f\n",
                    Seconds["grouped"], Seconds["hand"], Seconds["grouped"] / Seconds["hand"]);
    return 0;
}
