// The package check over a folder of generated packages, each of 9 reports: one of 100k rows x 40 columns with
// rules (the text columns not empty, 10 column pairs, 200 subset sums that all fail), and 8 of 100
// rows with one rule. Prints the check against opening the same packages and loading every report's rows as the
// report window does (processor time, package by package in turns, so that both see the same machine), then the
// packages per second of the whole folder with 1 and 2 jobs (wall time).
//   TALLIX_BENCH_PACKAGES=N   packages in the folder (default 200; the folder holds copies of one package)
//   TALLIX_BENCH_FOLDER=DIR   make the folder there and keep it (for runs of tallix-check), else a work folder
#include "app/CheckCommand.h"
#include "base/Helpers.h"
#include "base/UiServices.h"
#include "editing/ReportSession.h"
#include "model/Archive.h"
#include "model/DataPacket.h"
#include "model/PackageList.h"
#include "model/TallixFile.h"
#include "validation/PackageCheck.h"

#include "GeneratedReport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>

namespace {
using namespace GeneratedReport;

struct TQuietMessages : THeadlessUiServices
{
    void Show(TMessageKind, const QString&) override {}
    TAnswer Ask(const QString&, bool) override { return TAnswer::No; }
};

double CpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// A small report of the generated description: rows rows, one rule.
QByteArray SmallReport(int id, int rows)
{
    TDataPacket packet;
    packet.AddField(QStringLiteral("dbcode"), dtLargeInt);
    packet.AddField(QStringLiteral("faculty"), dtInteger);
    packet.AddField(QStringLiteral("course"), dtSmallInt);
    packet.AddField(QStringLiteral("level"), dtInteger);
    packet.AddField(QStringLiteral("citizenship"), dtString, 2);
    for (int t = 0; t < TextFields; ++t)
        packet.AddField(QStringLiteral("s%1").arg(t), dtString, 40);
    for (int g = 0; g < Groups; ++g)
        for (int f = 0; f < GroupFields; ++f)
            packet.AddField(QStringLiteral("n%1_%2").arg(g).arg(f), dtInteger);
    for (int r = 0; r < rows; ++r) {
        const int row = packet.AppendRow();
        packet.SetInteger(row, 0, r);
        packet.SetInteger(row, 1, 1 + r % Faculties);
        packet.SetInteger(row, 2, 1 + (r / Faculties) % 6);
        packet.SetInteger(row, 3, 1 + r % 5);
        packet.SetString(row, 4, QStringLiteral("UA"));
        for (int t = 0; t < TextFields; ++t)
            packet.SetString(row, 5 + t, QStringLiteral("Рядок %1").arg(r));
        for (int c = 5 + TextFields; c < packet.FieldCount(); ++c)
            packet.SetInteger(row, c, r % 10);
    }
    const QByteArray bytes = packet.SaveToBytes();
    return "<report><info><reportid>" + QByteArray::number(id) +
           "</reportid><title>Малий звіт</title><begindate>01.01.2023</begindate><enddate>31.12.2023</enddate>"
           "<publicdate>01.10.2023</publicdate><timelimit>30</timelimit><comment/><validresult>-1</validresult>"
           "</info>" +
           Description() + "<data>" + bytes.mid(bytes.indexOf("<DATAPACKET")) +
           "</data><validation><conditions><fieldsnotnull><field>s0</field></fieldsnotnull></conditions>"
           "</validation></report>";
}

QByteArray BenchPackageXml()
{
    QByteArray xml = PackageXml(Packet());
    xml.replace("<filterparam name=\"faculty\" title=\"Факультет\" datatype=\"dtInteger\" unique=\"True\">",
                "<filterparam name=\"faculty\" title=\"Факультет\" datatype=\"dtInteger\" unique=\"True\" "
                "nodekey=\"fac\">");
    xml.replace("<filterparam name=\"course\" title=\"Курс\" datatype=\"dtSmallInt\" unique=\"True\">",
                "<filterparam name=\"course\" title=\"Курс\" datatype=\"dtSmallInt\" unique=\"True\" nodekey=\"crs\">");
    // The rules find the key fields' guides by the fields' names.
    QByteArray guides = "<guides><guide name=\"faculty\" key=\"kf\" title=\"Ф\" version=\"1\" kind=\"global\"><columns/>"
                        "<items>";
    for (int f = 1; f <= Faculties; ++f)
        guides += "<item id=\"" + QByteArray::number(f) + "\" val=\"Факультет " + QByteArray::number(f) + "\"/>";
    guides += "</items></guide><guide name=\"course\" key=\"kc\" title=\"К\" version=\"1\" kind=\"global\"><columns/>"
              "<items>";
    for (int c = 1; c <= 6; ++c)
        guides += "<item id=\"" + QByteArray::number(c) + "\" val=\"" + QByteArray::number(c) + " курс\"/>";
    guides += "</items></guide><guide name=\"level\" key=\"kl\" title=\"Р\" version=\"1\" kind=\"global\"><columns/>"
              "<items>";
    for (int l = 1; l <= 5; ++l)
        guides += "<item id=\"" + QByteArray::number(l) + "\" val=\"Рівень " + QByteArray::number(l) + "\"/>";
    guides += "</items></guide><guide name=\"citizenship\" key=\"kz\" title=\"Г\" version=\"1\" kind=\"global\">"
              "<columns/><items><item id=\"UA\" val=\"Україна\"/><item id=\"XX\" val=\"Іноземці\"/></items></guide>";
    xml.replace("<guides>", guides);

    QByteArray rules = "<validation><conditions><fieldsnotnull><field>s</field></fieldsnotnull><fieldsequal>";
    for (int g = 0; g < Groups; ++g)
        for (int f = 0; f < 2; ++f) {
            const QByteArray name = "n" + QByteArray::number(g) + "_" + QByteArray::number(f);
            rules += "<equal field1=\"" + name + "\" field2=\"" + name.toUpper() + "\"/>";
        }
    rules += "</fieldsequal><fieldsdata><plan title=\"План\">";
    const char* fields[] = {"n0_1", "n1_2", "n2_3", "n3_4", "n4_5", "c0", "c3"};
    // Sums the rows never give: every check fails, 200 failures waiting for their notes.
    int check = 0;
    for (int faculty = 1; faculty <= Faculties; ++faculty)
        for (int course = 0; course <= 6 && check < 200; ++course, ++check)
            rules += "<check fieldname=\"" + QByteArray(fields[check % 7]) + "\" fac=\"" + QByteArray::number(faculty) +
                     "\"" + (course ? " crs=\"" + QByteArray::number(course) + "\"" : QByteArray()) + ">" +
                     "-1</check>";
    rules += "</plan></fieldsdata></conditions></validation>";
    QByteArray reports = rules + "</report>";
    for (int id = 2; id <= 9; ++id)
        reports += SmallReport(id, 100);
    xml.replace("</report></reports>", reports + "</reports>");
    return xml;
}

// Opening only: the package read and every report's rows loaded into a session, as its window would.
void OpenOnly(const QString& file)
{
    std::unique_ptr<TTallixFile> package = TPackageList::Read(file);
    for (const auto& report : package->Reports()) {
        TReportSession session(report.get());
        session.Build();
        session.Close(false);
    }
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    SetUiServices(std::make_unique<TQuietMessages>());
    const int count = std::max(1, qEnvironmentVariableIntValue("TALLIX_BENCH_PACKAGES") > 0
                                      ? qEnvironmentVariableIntValue("TALLIX_BENCH_PACKAGES")
                                      : 200);
    TTempDir work;
    const QString keep = qEnvironmentVariable("TALLIX_BENCH_FOLDER");
    const QString folder = keep.isEmpty() ? work.Path() : IncludePathDelimiter(keep);
    if (!keep.isEmpty() && !QDir().mkpath(keep))
        return 1;
    {
        TTempDir document;
        QFile data(document.FilePath(QStringLiteral("data.xml")));
        if (!data.open(QIODevice::WriteOnly) || data.write(BenchPackageXml()) < 0)
            return 1;
        data.close();
        ZipFiles(folder + QStringLiteral("p0000.pkg"), QStringLiteral("data.xml"), document.Path());
    }
    QStringList files{folder + QStringLiteral("p0000.pkg")};
    for (int i = 1; i < count; ++i) {
        files << folder + QStringLiteral("p%1.pkg").arg(i, 4, 10, QLatin1Char('0'));
        QFile::copy(files.front(), files.back());
    }
    std::printf("%d packages of %lld bytes each\n", count, qlonglong(QFile(files.front()).size()));

    // A first pass of each, untimed: the pages of the program and of the file are in memory for both.
    OpenOnly(files.front());
    const TPackageVerdict first = CheckPackageFile(files.front());
    std::printf("verdict: %d reports, %d ready, big report %d rows, %d failures without note\n",
                int(first.Reports.size()), first.ReadyCount(), first.Reports.empty() ? 0 : first.Reports[0].Rows,
                first.Reports.empty() ? 0 : first.Reports[0].FailuresWithoutNote);

    double open = 0, check = 0;
    for (const QString& file : files) {
        double start = CpuSeconds();
        OpenOnly(file);
        open += CpuSeconds() - start;
        start = CpuSeconds();
        CheckPackageFile(file);
        check += CpuSeconds() - start;
    }
    std::printf("open-only %.2f s, check %.2f s (processor time, %.0f / %.0f ms per package)\n", open, check,
                open * 1000 / count, check * 1000 / count);

    double perSecond[3] = {};
    for (int jobs : {1, 2}) {
        QElapsedTimer timer;
        timer.start();
        const double start = CpuSeconds();
        CheckPackageFiles(files, jobs);
        perSecond[jobs] = count * 1000.0 / std::max<qint64>(1, timer.elapsed());
        // Processor time per package shows whether the threads slow each other down; the wall time also shows
        // how many cores the machine had free.
        std::printf("check --jobs %d: %.2f packages/s (wall time), %.0f ms processor time per package\n", jobs,
                    perSecond[jobs], (CpuSeconds() - start) * 1000 / count);
    }
    std::printf("check %d packages: ours / open-only = %.2f\n", count, check / open);
    std::printf("check %d packages: --jobs 2 / --jobs 1 throughput = %.2f\n", count, perSecond[2] / perSecond[1]);
    return 0;
}
