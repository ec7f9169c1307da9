// Loading report descriptions that nest groups deeply: every group and field reads its absent optional
// attributes silently, which must cost a lookup and not a walk to the document root. Against pugixml reading
// the same attributes; prints the ratio at the end.

#include "model/Report.h"
#include "model/TallixFile.h"

#include <benchmark/benchmark.h>

#include <pugixml.hpp>

#include <cstdio>
#include <map>
#include <string>

namespace {

// A report whose description nests depth groups, each holding one field.
QByteArray DeepPackage(int depth)
{
    QByteArray members;
    for (int i = 0; i < depth; ++i)
        members += "<groupfield name=\"g" + QByteArray::number(i) + "\"><field name=\"f" + QByteArray::number(i) +
                   "\" datatype=\"dtInteger\"/>";
    for (int i = 0; i < depth; ++i)
        members += "</groupfield>";
    return "<tallix><info><packagetype>request</packagetype><version>1.4</version></info><reports><report><info>"
           "<reportid>1</reportid><title>t</title><begindate>01.01.2023</begindate><enddate>31.12.2023</enddate>"
           "<publicdate>01.01.2023</publicdate><timelimit>1</timelimit><comment/></info><description>"
           "<groupfield name=\"root\">" +
           members + "</groupfield></description></report></reports></tallix>";
}

void BM_LoadDeepDescription(benchmark::State& state)
{
    const QByteArray document = DeepPackage(int(state.range(0)));
    auto file = TTallixFile::Create(document, QString());
    for (auto _ : state)
        file->Reports()[0]->Load();
}
BENCHMARK(BM_LoadDeepDescription)->Arg(900)->Unit(benchmark::kMillisecond);

// The floor: pugixml visits the same elements and asks for the same optional attributes.
void WalkRaw(const pugi::xml_node& node, int& found)
{
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        for (const char* name : {"title", "nodekey", "datasize", "required", "readonly", "footer", "ctrltype",
                                 "componentwidth", "unique"})
            found += child.attribute(name) ? 1 : 0;
        WalkRaw(child, found);
    }
}

void BM_RawWalkDeepDescription(benchmark::State& state)
{
    const QByteArray document = DeepPackage(int(state.range(0)));
    pugi::xml_document doc;
    doc.load_buffer(document.constData(), size_t(document.size()));
    for (auto _ : state) {
        int found = 0;
        WalkRaw(doc.document_element(), found);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_RawWalkDeepDescription)->Arg(900)->Unit(benchmark::kMillisecond);

class TRatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration)
                Times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> Times;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double load = reporter.Times["BM_LoadDeepDescription/900"];
    const double raw = reporter.Times["BM_RawWalkDeepDescription/900"];
    if (load > 0 && raw > 0) {
        std::printf("900 nested groups: load %.2f ms, %.0fx the raw attribute walk\n", load, load / raw);
        std::printf("description load: ours / pugixml attribute walk = %.1f\n", load / raw);
    }
    benchmark::Shutdown();
    return 0;
}
