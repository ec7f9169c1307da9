// Opening and saving a large package the way the program does (package list, work directory, document) against
// libzip + pugixml doing the same work directly. The two sides take turns within each iteration, and the ratios
// compare the fastest iteration of each side, the figure least disturbed by other work on the machine.
#include "base/Helpers.h"
#include "model/Archive.h"
#include "model/PackageList.h"
#include "model/TallixFile.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>

#include <benchmark/benchmark.h>
#include <pugixml.hpp>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <map>

namespace {
// A data.xml of about 50 MB: one report whose packet holds many rows of Cyrillic and numeric values.
QByteArray GenerateDataXml()
{
    QByteArray xml;
    xml.reserve(52 * 1024 * 1024);
    xml += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tallix><info><packagetype>request</packagetype>"
           "<version>1.4</version></info><reports><report><data><DATAPACKET Version=\"2.0\"><ROWDATA>";
    int row = 0;
    while (xml.size() < 50 * 1024 * 1024) {
        xml += "<ROW f1=\"" + QByteArray::number(row) + "\" f2=\"" + QByteArray::number(row % 97) +
               "\" f3=\"Факультет прикладной математики\" f4=\"" + QByteArray::number(row * 7 % 1000) +
               "\" f5=\"Дневная\" f6=\"" + QByteArray::number(row % 5) + "\"/>";
        ++row;
    }
    xml += "</ROWDATA></DATAPACKET></data></report></reports></tallix>\n";
    return xml;
}

struct TFixture
{
    TTempDir dir;
    QString pkg;
    QByteArray xml;
    TFixture()
    {
        xml = GenerateDataXml();
        QFile f(dir.FilePath("data.xml"));
        f.open(QIODevice::WriteOnly);
        f.write(xml);
        f.close();
        pkg = dir.FilePath("big.pkg");
        ZipFiles(pkg, "data.xml", dir.Path());
    }
};

TFixture& Fixture()
{
    static TFixture fixture;
    return fixture;
}

// The fastest iteration of each benchmark, in seconds.
std::map<std::string, double> Fastest;

class TIterationTimer
{
public:
    explicit TIterationTimer(const char* name) : m_name(name)
    {
        if (!Fastest.count(m_name))
            Fastest[m_name] = std::numeric_limits<double>::max();
    }
    void Start() { m_start = std::chrono::steady_clock::now(); }
    void Stop()
    {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
        Fastest[m_name] = std::min(Fastest[m_name], seconds);
    }

private:
    std::string m_name;
    std::chrono::steady_clock::time_point m_start;
};

void OursOpen(TIterationTimer& timer)
{
    timer.Start();
    TPackageList packages;
    TTallixFile* package = packages.Open(Fixture().pkg);
    benchmark::DoNotOptimize(package->Document()->DocumentElement());
    packages.CloseAll();
    timer.Stop();
}

void RawOpen(TIterationTimer& timer)
{
    const QByteArray path = Fixture().pkg.toLocal8Bit();
    timer.Start();
    int err = 0;
    zip_t* za = zip_open(path.constData(), ZIP_RDONLY, &err);
    zip_stat_t st;
    zip_stat(za, "data.xml", 0, &st);
    // The library's best: read into the parser's own buffer and parse it in place, with the options the
    // program uses (it keeps declarations, comments, processing instructions and the DOCTYPE).
    void* buffer = pugi::get_memory_allocation_function()(st.size);
    zip_file_t* zf = zip_fopen(za, "data.xml", 0);
    zip_fread(zf, buffer, st.size);
    zip_fclose(zf);
    zip_close(za);
    {
        pugi::xml_document doc;
        doc.load_buffer_inplace_own(buffer, st.size,
                                    pugi::parse_default | pugi::parse_declaration | pugi::parse_comments |
                                        pugi::parse_pi | pugi::parse_doctype | pugi::parse_ws_pcdata,
                                    pugi::encoding_utf8);
        benchmark::DoNotOptimize(doc.document_element());
    }
    timer.Stop();
}

void OursSave(TIterationTimer& timer, TTallixFile& package)
{
    TTempDir work;
    timer.Start();
    package.SaveAs(work.FilePath("out.pkg"));
    timer.Stop();
}

void RawSave(TIterationTimer& timer, const pugi::xml_document& doc)
{
    TTempDir work;
    const QByteArray out = work.FilePath("out.pkg").toLocal8Bit();
    timer.Start();
    struct TWriter : pugi::xml_writer
    {
        std::string s;
        void write(const void* data, size_t size) override { s.append(static_cast<const char*>(data), size); }
    } writer;
    doc.save(writer, "", pugi::format_raw);
    int err = 0;
    zip_t* za = zip_open(out.constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    zip_source_t* src = zip_source_buffer(za, writer.s.data(), writer.s.size(), 0);
    const zip_int64_t idx = zip_file_add(za, "data.xml", src, 0);
    zip_set_file_compression(za, zip_uint64_t(idx), ZIP_CM_DEFLATE, 6);
    zip_close(za);
    timer.Stop();
}

// Each iteration runs the program and the baseline once, in turns first, so that both meet the same bursts of
// other work on the machine.
void Open(benchmark::State& state)
{
    TIterationTimer ours("OursOpen"), raw("RawOpen");
    bool oursFirst = true;
    for (auto _ : state) {
        if (oursFirst) {
            OursOpen(ours);
            RawOpen(raw);
        } else {
            RawOpen(raw);
            OursOpen(ours);
        }
        oursFirst = !oursFirst;
    }
}

void Save(benchmark::State& state)
{
    TIterationTimer ours("OursSave"), raw("RawSave");
    TPackageList packages;
    TTallixFile* package = packages.Add(Fixture().xml, QString());
    pugi::xml_document doc;
    doc.load_buffer(Fixture().xml.constData(), size_t(Fixture().xml.size()),
                    pugi::parse_default | pugi::parse_ws_pcdata);
    bool oursFirst = true;
    for (auto _ : state) {
        if (oursFirst) {
            OursSave(ours, *package);
            RawSave(raw, doc);
        } else {
            RawSave(raw, doc);
            OursSave(ours, *package);
        }
        oursFirst = !oursFirst;
    }
}
} // namespace

BENCHMARK(Open)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(Save)->Unit(benchmark::kMillisecond)->Iterations(6);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Fixture(); // generated and packed before any timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const std::pair<const char*, const char*> pairs[] = {{"OursOpen", "RawOpen"}, {"OursSave", "RawSave"}};
    for (const auto& [ours, raw] : pairs)
        if (Fastest.count(ours) && Fastest.count(raw))
            std::printf("fastest %s %.0f ms, %s %.0f ms\n", ours, Fastest[ours] * 1000, raw, Fastest[raw] * 1000);
    // The ratios last, one per line, for scripts.
    if (Fastest.count("OursOpen") && Fastest.count("RawOpen"))
        std::printf("open: ours / libzip+pugixml = %.2f\n", Fastest["OursOpen"] / Fastest["RawOpen"]);
    if (Fastest.count("OursSave") && Fastest.count("RawSave"))
        std::printf("save: ours / libzip+pugixml = %.2f\n", Fastest["OursSave"] / Fastest["RawSave"]);
    return 0;
}
