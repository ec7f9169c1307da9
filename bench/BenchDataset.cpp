// The report dataset over a generated report of 100k rows x 40 columns with 5 calculated fields: opening it
// (parse, build, load with keys and counters), filtering, the summary, 1,000 posted edits and saving the packet.
// Prints each figure, the ratio of opening to pugixml parsing the same document alone, and the memory the rows
// take against the packet's size.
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

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <random>

namespace {
using namespace GeneratedReport;


// Answers every box silently: the generated report has no duplicate keys and no stray values.
struct TQuietMessages : THeadlessUiServices
{
    void Show(TMessageKind, const QString&) override {}
    TAnswer Ask(const QString&, bool) override { return TAnswer::No; }
};

struct TOpenReport : IReportView
{
    std::unique_ptr<TTallixFile> File;
    std::unique_ptr<TReportDataSet> DataSet;
    std::map<QString, std::unique_ptr<TListLookupBox>> Boxes;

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
        Boxes.at(param)->Index = int(Boxes.at(param)->Keys.indexOf(key));
        DataSet->ApplyView();
    }

    void ShowDataSet(TMemDataSet&, bool) override {}
    void RefreshReportState() override {}
    void RebuildWindow() override {}
};

struct TFixture
{
    QByteArray Packet = ::Packet();
    QByteArray Xml = PackageXml(Packet);
    TFixture() { SetUiServices(std::make_unique<TQuietMessages>()); }
};

TFixture& Fixture()
{
    static TFixture fixture;
    return fixture;
}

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

std::map<std::string, double> Seconds;

void BM_PugixmlParse(benchmark::State& state)
{
    const QByteArray& xml = Fixture().Xml;
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        pugi::xml_document doc;
        benchmark::DoNotOptimize(doc.load_buffer(xml.constData(), size_t(xml.size())));
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    Seconds["parse"] = total / double(state.iterations());
    state.SetBytesProcessed(qint64(state.iterations()) * xml.size());
}
BENCHMARK(BM_PugixmlParse)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_OpenReport(benchmark::State& state)
{
    const QByteArray& xml = Fixture().Xml;
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        TOpenReport open(xml);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (open.DataSet->Data().RowCount() != RowCount)
            state.SkipWithError("rows missing");
    }
    Seconds["open"] = total / double(state.iterations());
}
BENCHMARK(BM_OpenReport)->Unit(benchmark::kMillisecond)->Iterations(3);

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
    open.Boxes.at(QStringLiteral("course"))->Index = 0;
    for (auto _ : state) {
        open.Select(QStringLiteral("faculty"), QStringLiteral("0")); // every row into level x citizenship groups
        benchmark::DoNotOptimize(open.DataSet->PivotData().RecordCount());
    }
    state.counters["groups"] = open.DataSet->PivotData().RecordCount();
    open.Select(QStringLiteral("faculty"), QStringLiteral("1"));
}
BENCHMARK(BM_Summary)->Unit(benchmark::kMillisecond);

void BM_Post1000Edits(benchmark::State& state)
{
    TOpenReport& open = Opened();
    open.Select(QStringLiteral("course"), QStringLiteral("0"));
    open.Select(QStringLiteral("faculty"), QStringLiteral("3"));
    TMemDataSet& data = open.DataSet->Data();
    const int field = data.FieldByName(QStringLiteral("n0_0"));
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
        state.counters["ratio"] = double(after - before) * 1024 / double(Fixture().Packet.size());
    }
}
BENCHMARK(BM_Memory)->Unit(benchmark::kMillisecond)->Iterations(1);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (Seconds.count("parse") && Seconds.count("open"))
        std::printf("open report (parse + build + load) / pugixml parse of the same document: %.2f s / %.2f s = %.1f\n",
                    Seconds["open"], Seconds["parse"], Seconds["open"] / Seconds["parse"]);
    return 0;
}
