// The report dataset over a generated report of 100k rows x 40 columns with 5 calculated fields: opening it
// (parse, build, load with keys and counters), filtering, the summary, 1,000 posted edits and saving the packet.
// Prints each figure and, last, the ratios: opening against pugixml parsing the same document alone, the summary
// against a plain hash aggregate of the same columns, and the memory the rows take against the packet's size.
// Timed ratios compare the fastest iteration of each side, the figure least disturbed by other work.
#include "base/Dialogs.h"
#include "editing/IReportView.h"
#include "editing/MemDataSet.h"
#include "editing/ReportDataSet.h"
#include "model/DataPacket.h"
#include "model/ILookupBox.h"
#include "model/LookupParam.h"
#include "model/ListLookupBox.h"
#include "model/TallixFile.h"

#include "GeneratedReport.h"

#include <QByteArray>

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {
using namespace GeneratedReport;


// Answers every box silently: the generated report has no duplicate keys and no stray values.
struct TQuietMessages : THeadlessUiServices
{
    void Show(TMessageKind, const QString&) override {}
    // Ask answers No to every question, so any prompt raised while loading takes its negative
    // branch instead of waiting for a user.
    TAnswer Ask(const QString&, bool) override { return TAnswer::No; }
};

// Stands in for the report window: its view callbacks do nothing, so the dataset runs headless.
// File is declared before DataSet, so it is destroyed after it; the dataset is handed a report
// that File owns.
struct TOpenReport : IReportView
{
    std::unique_ptr<TTallixFile> File;
    std::unique_ptr<TReportDataSet> DataSet;
    std::map<QString, std::unique_ptr<TListLookupBox>> Boxes;

    // Follows the window's order: load the first report, build the dataset, give every filter
    // parameter a list box and refresh it with key "1", and only then load the rows and start
    // filtering.
    explicit TOpenReport(const QByteArray& xml)
    {
        File = TTallixFile::Create(xml, QString());
        TReport* report = File->Reports().front().get();
        report->Load();
        DataSet = std::make_unique<TReportDataSet>(report, this);
        DataSet->BuildDataset();
        for (TLookupParam* param : DataSet->FilterParams()) {
            Boxes[param->Name()] = std::make_unique<TListLookupBox>();
            param->SetControl(Boxes[param->Name()].get());
            param->RefreshControl(QStringLiteral("1")); // the edit table, one faculty and course
        }
        DataSet->LoadRows();
        DataSet->StartFiltering();
    }

    void Select(const QString& param, const QString& key)
    {
        // Picks the box entry whose key matches; indexOf gives -1 for an unknown key. at() throws
        // std::out_of_range for a parameter without a box. ApplyView then refilters with the new
        // selection.
        Boxes.at(param)->Index = int(Boxes.at(param)->Keys.indexOf(key));
        DataSet->ApplyView();
    }

    void ShowDataSet(TMemDataSet&, bool) override {}
    void RefreshReportState() override {}
    void RebuildWindow() override {}
};

// Packet is declared before Xml, so it is generated first and Xml can wrap it. The constructor
// body runs after both, so the quiet UI services are installed once the data exists.
struct TFixture
{
    QByteArray Packet = ::Packet();
    QByteArray Xml = PackageXml(Packet);
    TFixture() { SetUiServices(std::make_unique<TQuietMessages>()); }
};

TFixture& Fixture()
{
    // Built on the first call; main calls Fixture() before running the benchmarks, so generation
    // is never inside a timed loop.
    static TFixture fixture;
    return fixture;
}

// /proc/self/statm gives total then resident size in pages. The product with 4 is KiB when pages
// are 4 KiB. The result is 0 if the file cannot be opened or both numbers cannot be read.
long ResidentKiB()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * 4;
}

// The fastest iteration of each timed figure, in seconds.
std::map<std::string, double> Seconds;

// Stays at -1 unless BM_Memory ran; main prints the memory ratio only when it is 0 or more.
double MemoryRatio = -1;

void Record(const char* name, double seconds)
{
    auto it = Seconds.find(name);
    if (it == Seconds.end())
        Seconds[name] = seconds;
    else
        it->second = std::min(it->second, seconds);
}

double Since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_PugixmlParse(benchmark::State& state)
{
    const QByteArray& xml = Fixture().Xml;
    for (auto _ : state) {
        // The document lives inside the inner block, so freeing it is timed along with the parse,
        // as in BM_OpenReport.
        const auto start = std::chrono::steady_clock::now();
        {
            pugi::xml_document doc;
            benchmark::DoNotOptimize(doc.load_buffer(xml.constData(), size_t(xml.size())));
        }
        Record("parse", Since(start));
    }
    state.SetBytesProcessed(qint64(state.iterations()) * xml.size());
}
BENCHMARK(BM_PugixmlParse)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_OpenReport(benchmark::State& state)
{
    const QByteArray& xml = Fixture().Xml;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        int rows = 0;
        {
            // Closing the block destroys the report before Record, so teardown counts toward the
            // open time. A short row count marks the run as an error.
            TOpenReport open(xml);
            rows = open.DataSet->Data().RowCount();
        }
        Record("open", Since(start));
        if (rows != RowCount)
            state.SkipWithError("rows missing");
    }
}
BENCHMARK(BM_OpenReport)->Unit(benchmark::kMillisecond)->Iterations(5);

// One report shared by Filter, Summary, Post1000Edits and SavePacket. The selections each of them
// leaves behind are the starting state of the next.
TOpenReport& Opened()
{
    static TOpenReport open(Fixture().Xml);
    return open;
}

void BM_Filter(benchmark::State& state)
{
    TOpenReport& open = Opened();
    int faculty = 1;
    for (auto _ : state) {
        // The course is reset every iteration, then the faculty steps through 1 to Faculties and
        // wraps: at Faculties, faculty % Faculties + 1 gives 1.
        open.Select(QStringLiteral("course"), QStringLiteral("0"));
        open.Select(QStringLiteral("faculty"), QString::number(faculty));
        faculty = faculty % Faculties + 1;
        benchmark::DoNotOptimize(open.DataSet->Data().RecordCount());
    }
    state.counters["visible"] = open.DataSet->Data().RecordCount();
}
BENCHMARK(BM_Filter)->Unit(benchmark::kMillisecond);

void BM_Summary(benchmark::State& state)
{
    TOpenReport& open = Opened();
    // Sets the course box to its first entry without applying the view; the Select below applies
    // both boxes at once.
    open.Boxes.at(QStringLiteral("course"))->Index = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        open.Select(QStringLiteral("faculty"), QStringLiteral("0")); // every row into level x citizenship groups
        benchmark::DoNotOptimize(open.DataSet->PivotData().RecordCount());
        Record("summary", Since(start));
    }
    state.counters["groups"] = open.DataSet->PivotData().RecordCount();
    // Puts faculty 1 back, so later benchmarks do not start from the full summary view.
    open.Select(QStringLiteral("faculty"), QStringLiteral("1"));
}
BENCHMARK(BM_Summary)->Unit(benchmark::kMillisecond);

// The same summary as plain code over plain columns: a hash of the group columns' values to a group, the first
// row's values copied, the other 32-bit integer columns added up.
void BM_HashAggregate(benchmark::State& state)
{
    // Setup is untimed: the packet is copied into plain vectors, leaving out column 0, so indices
    // in columns and keys are one less than the packet's field numbers.
    TDataPacket packet;
    packet.LoadFromBytes(Fixture().Packet);
    struct TColumn
    {
        bool Text = false;
        bool Summed = false;
        std::vector<qint64> Numbers;
        std::vector<std::string> Texts;
        std::vector<char> Null;
    };
    std::vector<TColumn> columns; // the summary's columns: everything but the database code
    std::vector<size_t> keys;     // level and citizenship
    for (int c = 1; c < packet.FieldCount(); ++c) {
        TColumn column;
        const TDataPacket::TField& field = packet.Field(c);
        column.Text = field.Type == dtString;
        // Only 32-bit integer columns are added up, and level is left out because it is a group
        // key.
        column.Summed = field.Type == dtInteger && field.Name != QLatin1String("level");
        for (int r = 0; r < packet.RowCount(); ++r) {
            column.Null.push_back(packet.IsNull(r, c));
            if (column.Text)
                column.Texts.push_back(packet.AsUtf8(r, c).toByteArray().toStdString());
            else
                column.Numbers.push_back(packet.AsInteger(r, c));
        }
        if (field.Name == QLatin1String("level") || field.Name == QLatin1String("citizenship"))
            keys.push_back(columns.size());
        columns.push_back(std::move(column));
    }
    const size_t rows = size_t(packet.RowCount());
    size_t groupCount = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::unordered_map<std::string, size_t> groups;
        std::vector<std::vector<qint64>> numbers(columns.size());
        std::vector<std::vector<std::string>> texts(columns.size());
        std::vector<std::vector<char>> nulls(columns.size());
        std::string key;
        for (size_t r = 0; r < rows; ++r) {
            key.clear();
            // Each key column adds its value and then 0x1f. A null adds byte 1, text adds its
            // UTF-8 bytes, and a number adds its 8 raw bytes. Level 3 and citizenship UA give the
            // 8 bytes of 3, 0x1f, U, A, 0x1f.
            for (size_t k : keys) {
                const TColumn& column = columns[k];
                if (column.Null[r])
                    key += '\1';
                else if (column.Text)
                    key += column.Texts[r];
                else
                    key.append(reinterpret_cast<const char*>(&column.Numbers[r]), sizeof(qint64));
                key += '\x1f';
            }
            // The argument is evaluated before insertion, so new groups are numbered 0, 1, 2 in
            // order of first appearance, matching the push_back positions below.
            const auto [it, added] = groups.try_emplace(key, groups.size());
            const size_t g = it->second;
            for (size_t c = 0; c < columns.size(); ++c) {
                const TColumn& column = columns[c];
                // The first row of a group supplies every column's value and null flag. Later rows
                // only add non-null summed values, and each addition clears the group's null flag.
                if (added) {
                    nulls[c].push_back(column.Null[r]);
                    if (column.Text)
                        texts[c].push_back(column.Texts[r]);
                    else
                        numbers[c].push_back(column.Numbers[r]);
                } else if (column.Summed && !column.Null[r]) {
                    numbers[c][g] += column.Numbers[r];
                    nulls[c][g] = 0;
                }
            }
        }
        benchmark::DoNotOptimize(numbers.data());
        groupCount = groups.size();
        Record("aggregate", Since(start));
    }
    state.counters["groups"] = double(groupCount);
}
BENCHMARK(BM_HashAggregate)->Unit(benchmark::kMillisecond);

void BM_Post1000Edits(benchmark::State& state)
{
    TOpenReport& open = Opened();
    // All courses of faculty 3, so the edits land on rows of one faculty.
    open.Select(QStringLiteral("course"), QStringLiteral("0"));
    open.Select(QStringLiteral("faculty"), QStringLiteral("3"));
    TMemDataSet& data = open.DataSet->Data();
    const int field = data.FieldByName(QStringLiteral("n0_0"));
    // The fixed seed repeats the same record positions on every run. Written values cycle 1 to 999
    // and then 0; for example, value 1001 writes 1.
    std::mt19937 random(3);
    int value = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            data.MoveTo(int(random() % unsigned(data.RecordCount())));
            data.Edit();
            data.SetValue(field, ++value % 1000);
            data.Post();
        }
    }
}
BENCHMARK(BM_Post1000Edits)->Unit(benchmark::kMillisecond);

void BM_SavePacket(benchmark::State& state)
{
    TOpenReport& open = Opened();
    qint64 bytes = 0;
    for (auto _ : state) {
        // Serialises the rows of the shared report. The byte rate uses the size of the last
        // packet.
        const QByteArray packet = open.DataSet->SaveRowsToPacket();
        bytes = packet.size();
        benchmark::DoNotOptimize(packet.constData());
    }
    state.SetBytesProcessed(qint64(state.iterations()) * bytes);
}
BENCHMARK(BM_SavePacket)->Unit(benchmark::kMillisecond);

void BM_Memory(benchmark::State& state)
{
    // The rows' share of memory: resident size with the dataset loaded minus without it.
    const QByteArray& xml = Fixture().Xml;
    for (auto _ : state) {
        // The file is created and its report loaded before the first reading, so the difference
        // covers only building the dataset and loading its rows.
        auto file = TTallixFile::Create(xml, QString());
        TReport* report = file->Reports().front().get();
        report->Load();
        const long before = ResidentKiB();
        TReportDataSet dataSet(report, nullptr);
        dataSet.BuildDataset();
        dataSet.LoadRows();
        const long after = ResidentKiB();
        state.counters["rows_MiB"] = double(after - before) / 1024;
        state.counters["packet_MiB"] = double(Fixture().Packet.size()) / 1024 / 1024;
        // The KiB difference is turned into bytes and divided by the packet's bytes; 200 MiB of
        // rows from a 50 MiB packet gives 4.00.
        state.counters["ratio"] = double(after - before) * 1024 / double(Fixture().Packet.size());
        MemoryRatio = double(after - before) * 1024 / double(Fixture().Packet.size());
    }
}
BENCHMARK(BM_Memory)->Unit(benchmark::kMillisecond)->Iterations(1);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    Fixture(); // generated before any timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Called only after a count check, so Seconds[name] never inserts a zero. A filter that skips
    // one side of a pair prints nothing for that pair.
    auto ms = [](const char* name) { return Seconds[name] * 1000; };
    if (Seconds.count("parse") && Seconds.count("open"))
        std::printf("fastest open report %.0f ms, pugixml parse %.0f ms\n", ms("open"), ms("parse"));
    if (Seconds.count("summary") && Seconds.count("aggregate"))
        std::printf("fastest summary %.1f ms, hash aggregate %.1f ms\n", ms("summary"), ms("aggregate"));
    // The ratios last, one per line, for scripts.
    if (Seconds.count("parse") && Seconds.count("open"))
        std::printf("open report (parse + build + load + calculated values): ours / pugixml parse = %.2f\n",
                    Seconds["open"] / Seconds["parse"]);
    if (Seconds.count("summary") && Seconds.count("aggregate"))
        std::printf("summary of %d rows: ours / hash aggregate = %.2f\n", RowCount,
                    Seconds["summary"] / Seconds["aggregate"]);
    if (MemoryRatio >= 0)
        std::printf("rows in memory: ours / packet size = %.2f\n", MemoryRatio);
    return 0;
}
