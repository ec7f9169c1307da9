// Opening and saving a large package through our layers against libzip + pugixml doing the same work directly.
#include "base/Helpers.h"
#include "model/Archive.h"
#include "base/XMLDocument.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>

#include <benchmark/benchmark.h>
#include <pugixml.hpp>
#include <zip.h>

#include <cstdio>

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

void OursOpen(benchmark::State& state)
{
    for (auto _ : state) {
        TTempDir work;
        UnzipFile(Fixture().pkg, "*.xml", work.Path());
        QFile f(work.FilePath("data.xml"));
        f.open(QIODevice::ReadOnly);
        TXMLDocument doc;
        doc.LoadFromBytes(f.readAll());
        benchmark::DoNotOptimize(doc.DocumentElement());
    }
}

void RawOpen(benchmark::State& state)
{
    const QByteArray path = Fixture().pkg.toLocal8Bit();
    for (auto _ : state) {
        int err = 0;
        zip_t* za = zip_open(path.constData(), ZIP_RDONLY, &err);
        zip_stat_t st;
        zip_stat(za, "data.xml", 0, &st);
        std::string buffer(st.size, '\0');
        zip_file_t* zf = zip_fopen(za, "data.xml", 0);
        zip_fread(zf, buffer.data(), st.size);
        zip_fclose(zf);
        zip_close(za);
        pugi::xml_document doc;
        doc.load_buffer(buffer.data(), buffer.size(), pugi::parse_default | pugi::parse_ws_pcdata);
        benchmark::DoNotOptimize(doc.document_element());
    }
}

void OursSave(benchmark::State& state)
{
    TXMLDocument doc;
    doc.LoadFromBytes(Fixture().xml);
    for (auto _ : state) {
        TTempDir work;
        doc.SaveToFile(work.FilePath("data.xml"));
        ZipFiles(work.FilePath("out.pkg"), "data.xml", work.Path());
    }
}

void RawSave(benchmark::State& state)
{
    pugi::xml_document doc;
    doc.load_buffer(Fixture().xml.constData(), size_t(Fixture().xml.size()), pugi::parse_default | pugi::parse_ws_pcdata);
    for (auto _ : state) {
        TTempDir work;
        const QByteArray out = work.FilePath("out.pkg").toLocal8Bit();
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
    }
}
} // namespace

BENCHMARK(OursOpen)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(RawOpen)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(OursSave)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(RawSave)->Unit(benchmark::kMillisecond)->Iterations(3);

// Prints the ratio of our operation to the raw libraries after the usual table.
class TRatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("open: ours / libzip+pugixml = %.2f\n", m_times["OursOpen/iterations:3"] / m_times["RawOpen/iterations:3"]);
        std::printf("save: ours / libzip+pugixml = %.2f\n", m_times["OursSave/iterations:3"] / m_times["RawSave/iterations:3"]);
    }

private:
    std::map<std::string, double> m_times;
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    return 0;
}
