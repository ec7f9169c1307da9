// Upload and download of a 50 MB package over loopback against the demo server: our server operations
// against a bare QNetworkAccessManager request carrying the same bytes, in the same run; peak memory of each.
// Then a 1 GiB package answer: ours (streamed into a work file) against a bare request writing the same file,
// with our peak memory growth; and archive bombs unpacked under a small cap: the bytes that reach the disk.
#include "DemoServer.h"
#include "TestSupport.h"

#include "base/Exception.h"
#include "base/Helpers.h"
#include "base/MainSettings.h"
#include "base/Settings.h"
#include "model/Archive.h"
#include "base/UiServices.h"
#include "net/MultipartDevice.h"
#include "net/ServerOperations.h"
#include "net/SignInState.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QDirIterator>
#include <QTemporaryDir>

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>

namespace {
// Each measured operation runs three times; the fastest time and the largest memory peak are kept.
constexpr int Runs = 3;
// The archive size wanted for the 50 MB transfer, in decimal bytes.
constexpr qint64 TargetArchive = 50 * 1000 * 1000;

// A server progress that ignores every call, so the operations run without output.
class TQuietProgress : public IServerProgress
{
public:
    void AddLine(const QString&) override {}
    void AppendToLastLine(const QString&) override {}
    void StartWaiting() override {}
    void Failed() override {}
    void Succeeded() override {}
};

// UI services whose server operations report to the silent progress above.
class TQuietServices : public THeadlessUiServices
{
public:
    std::unique_ptr<IServerProgress> BeginServerOperation() override { return std::make_unique<TQuietProgress>(); }
};

// A package document with one report whose rows hold random text: deflate gains little on it, so the archive
// stays about as large as the transfer the benchmark wants.
void WritePackage(const QString& fileName, qint64 textBytes)
{
    // The 64 symbols carry 6 bits per byte, so deflate can at best cut the text to about three
    // quarters; the fixed seed makes every run write the same package.
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::mt19937 random(11);
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(fileName));
    file.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<tallix><info><packagetype>request</packagetype><version>1.4</version><orgcode>1</orgcode><orgname>Bench</orgname>
</info><reports><report><info><reportid>9001</reportid><title>Bench</title><begindate>01.01.2024</begindate>
<enddate>31.12.2024</enddate><publicdate>01.01.2024</publicdate><timelimit>10</timelimit><comment/></info>
<description><groupfield name="root" title="R"><field name="note" title="N" datatype="dtString" datasize="4000"/>
</groupfield></description><data><DATAPACKET Version="2.0"><METADATA><FIELDS>
<FIELD attrname="note" fieldtype="string" WIDTH="4000"/></FIELDS><PARAMS/></METADATA><ROWDATA>
)");
    QByteArray row(4000, 'x');
    // Whole 4,000-byte rows are written until the target is reached or passed: for 66,666,666
    // bytes that is 16,667 rows, or 66,668,000 bytes.
    for (qint64 written = 0; written < textBytes; written += row.size()) {
        for (char& c : row)
            c = alphabet[random() % 64];
        file.write("<ROW note=\"" + row + "\"/>\n");
    }
    file.write("</ROWDATA></DATAPACKET></data></report></reports></tallix>\n");
}

// Peak resident memory since the last reset, in bytes.
qint64 PeakMemory()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

// The current resident size in bytes, read from the same file as the peak; -1 when it is not
// found.
qint64 CurrentMemory()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

// Writing 5 to clear_refs resets the process's VmHWM peak to its current resident size, so the
// next peak read reflects only what came after.
void ResetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Seconds starts at 1e9, so the first real run always becomes the minimum.
struct TMeasure
{
    double Seconds = 1e9;   // the best of the runs
    qint64 ExtraMemory = 0; // the largest peak above the memory in use before a run
};

// Times one run of the operation and measures how far the peak rose above the resident size before
// it, floored at zero, so a failed read of the peak (-1) shows as no growth.
TMeasure MeasureOnce(const std::function<void()>& run)
{
    TMeasure m;
    const qint64 before = CurrentMemory();
    ResetPeakMemory();
    QElapsedTimer timer;
    timer.start();
    run();
    m.Seconds = timer.nsecsElapsed() / 1e9;
    m.ExtraMemory = std::max<qint64>(0, PeakMemory() - before);
    return m;
}

// Runs the operation Runs times; unlike MeasureOnce the growth is not floored, but because it
// starts at 0 the kept maximum never falls below 0.
TMeasure Measure(const std::function<void()>& run)
{
    TMeasure m;
    for (int i = 0; i < Runs; ++i) {
        const qint64 before = CurrentMemory();
        ResetPeakMemory();
        QElapsedTimer timer;
        timer.start();
        run();
        m.Seconds = std::min(m.Seconds, timer.nsecsElapsed() / 1e9);
        m.ExtraMemory = std::max(m.ExtraMemory, PeakMemory() - before);
    }
    return m;
}

// The bare request: the same address, cookies, certificate check and body, all in memory.
QByteArray BareRequest(const QByteArray& method, const QString& url, const QByteArray& contentType,
                       const QByteArray& body)
{
    // Each call builds its own manager with no proxy, so the loopback traffic goes straight to the
    // demo server.
    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request{QUrl(url)};
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.addCaCertificates(QSslCertificate::fromPath(TDemoServerProcess::CAFile()));
    request.setSslConfiguration(ssl);
    // HTTP/2 is turned off, and the session cookies of the current sign-in are sent by hand,
    // joined with "; " into one Cookie header.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setRawHeader("Cookie", TSignInState::Instance().SessionCookies.join(QStringLiteral("; ")).toUtf8());
    if (!contentType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    QNetworkReply* reply = manager.sendCustomRequest(request, method, body);
    QByteArray answer;
    // The answer grows in memory on each readyRead; the readAll after finished picks up whatever
    // arrived after the last signal.
    QObject::connect(reply, &QNetworkReply::readyRead, [&] { answer += reply->readAll(); });
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    answer += reply->readAll();
    // Any reply error aborts the benchmark through qFatal.
    if (reply->error() != QNetworkReply::NoError)
        qFatal("bare request failed: %s", qPrintable(reply->errorString()));
    return answer;
}

// The bare request of a large answer: straight into a file as it arrives, nothing else.
void BareDownload(const QString& url, const QString& fileName)
{
    QFile file(fileName);
    // The file is truncated, so each run starts from an empty file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(fileName));
    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request{QUrl(url)};
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.addCaCertificates(QSslCertificate::fromPath(TDemoServerProcess::CAFile()));
    request.setSslConfiguration(ssl);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setRawHeader("Cookie", TSignInState::Instance().SessionCookies.join(QStringLiteral("; ")).toUtf8());
    QNetworkReply* reply = manager.get(request);
    // Every chunk is written to the file as it arrives, so the answer is never gathered in memory
    // here.
    QObject::connect(reply, &QNetworkReply::readyRead, [&] { file.write(reply->readAll()); });
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    file.write(reply->readAll());
    if (reply->error() != QNetworkReply::NoError)
        qFatal("bare request failed: %s", qPrintable(reply->errorString()));
}

// An archive whose data.xml unpacks to size zero bytes (deflated from a sparse file: it costs no disk), its
// headers then claiming declared bytes instead.
QByteArray Bomb(const QString& dir, qint64 size, quint32 declared)
{
    const QString sparse = QDir(dir).filePath(QStringLiteral("zeros"));
    const QString zipName = QDir(dir).filePath(QStringLiteral("bomb.zip"));
    {
        QFile f(sparse);
        if (!f.open(QIODevice::WriteOnly) || !f.resize(size))
            qFatal("cannot make %s", qPrintable(sparse));
    }
    QFile::remove(zipName);
    int error = 0;
    zip_t* za = zip_open(QFile::encodeName(zipName).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    zip_source_t* source = za ? zip_source_file(za, QFile::encodeName(sparse).constData(), 0, -1) : nullptr;
    const zip_int64_t index = source ? zip_file_add(za, "data.xml", source, 0) : -1;
    // The member is deflated at level 1; a failure at any step, from opening the archive to
    // writing it on close, is fatal.
    if (index < 0 || zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_DEFLATE, 1) != 0 || zip_close(za) != 0)
        qFatal("cannot make the bomb");
    // The zero file is removed only after zip_close, because libzip reads the source file while it
    // writes the archive.
    QFile::remove(sparse);
    QFile f(zipName);
    f.open(QIODevice::ReadOnly);
    QByteArray archive = f.readAll();
    // With declared 0 the honest sizes stay. Otherwise the four bytes at offset 22 after the first
    // "PK\x03\x04" and at offset 24 after the first "PK\x01\x02" get declared, lowest byte first:
    // 32 MiB, 0x02000000, becomes 00 00 00 02.
    if (declared != 0) {
        for (const auto& [signature, offset] : {std::pair<const char*, int>{"PK\x03\x04", 22}, {"PK\x01\x02", 24}}) {
            const qsizetype at = archive.indexOf(QByteArray(signature, 4));
            for (int i = 0; i < 4; ++i)
                archive[at + offset + i] = char((declared >> (8 * i)) & 0xFF);
        }
    }
    return archive;
}

// Adds up the sizes of all files below dir, including hidden ones and those in subfolders, which
// is what an unpacking left on disk.
qint64 TreeBytes(const QString& dir)
{
    qint64 total = 0;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

// Decimal megabytes: 50,000,000 bytes gives 50.0.
double Mb(qint64 bytes)
{
    return bytes / 1e6;
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    SetUiServices(std::make_unique<TQuietServices>());
    QTemporaryDir packages;
    std::printf("generating the package...\n");
    std::fflush(stdout);
    // 50,000,000 * 4 / 3 = 66,666,666 text bytes, which at the three-quarters rate compress to
    // about the 50 MB wanted.
    WritePackage(packages.filePath(QStringLiteral("bench.xml")), TargetArchive * 4 / 3);

    TDemoServerProcess::TOptions options;
    options.PackageFolders = {packages.path()};
    options.Record = false;
    TDemoServerProcess server(options);
    TProgramDirScope program;
    TMainSettings settings;
    server.WriteClientSettings(QStringLiteral("demo"), QStringLiteral("demo"));
    // An empty request list is taken as a failed sign-in.
    if (GetRequestList().isEmpty())
        qFatal("cannot sign in to the demo server");

    // First, while the program is as idle as it gets: its growth is what the download itself costs.
    // A 1 GiB package answer, streamed by the server.
    constexpr qint64 Huge = qint64(1) << 30;
    server.SetFault(QStringLiteral("huge %1").arg(Huge));
    const QString hugeFile = packages.filePath(QStringLiteral("huge.zip"));
    // The two take turns, so that the machine's other work weighs on both alike.
    TMeasure oursHuge, bareHuge;
    for (int i = 0; i < Runs; ++i) {
        const TMeasure ours = MeasureOnce([&] {
            QFile file(hugeFile);
            file.open(QIODevice::ReadWrite | QIODevice::Truncate);
            // Our download goes to a truncated file that must end up at exactly 1 GiB; any other
            // size is fatal.
            if (!GetPackage(QStringLiteral("9001"), file) || file.size() != Huge)
                qFatal("the 1 GiB download failed");
        });
        const TMeasure bare = MeasureOnce(
            [&] { BareDownload(server.Url(QStringLiteral("/tallix/export/export/?id=9001")), hugeFile); });
        oursHuge.Seconds = std::min(oursHuge.Seconds, ours.Seconds);
        oursHuge.ExtraMemory = std::max(oursHuge.ExtraMemory, ours.ExtraMemory);
        bareHuge.Seconds = std::min(bareHuge.Seconds, bare.Seconds);
        bareHuge.ExtraMemory = std::max(bareHuge.ExtraMemory, bare.ExtraMemory);
    }
    // The file is removed and the fault is reset to "none" before the 50 MB measurements.
    QFile::remove(hugeFile);
    server.SetFault(QStringLiteral("none"));

    // The first download makes the server build and keep the archive.
    QByteArray archive;
    {
        QBuffer first;
        first.open(QIODevice::ReadWrite);
        if (!GetPackage(QStringLiteral("9001"), first))
            qFatal("the download failed");
        // The archive is kept in memory only to report its size and to be written once as the
        // upload file.
        archive = first.data();
    }
    const QString packageUrl = server.Url(QStringLiteral("/tallix/export/export/?id=9001"));
    std::printf("package archive: %.1f MB\n", Mb(archive.size()));

    // Our download lands in a memory buffer, like the bare request's answer, so the two peaks
    // compare the same kind of work.
    const TMeasure oursDown = Measure([] {
        QBuffer out;
        out.open(QIODevice::ReadWrite);
        if (!GetPackage(QStringLiteral("9001"), out))
            qFatal("the download failed");
    });
    const TMeasure bareDown = Measure([&] { BareRequest("GET", packageUrl, QByteArray(), QByteArray()); });

    const QString archiveFile = packages.filePath(QStringLiteral("upload.pkg"));
    {
        QFile f(archiveFile);
        if (!f.open(QIODevice::WriteOnly) || f.write(archive) != archive.size())
            qFatal("cannot write the upload file");
    }
    // The boundary and its content type are made once and used by every bare upload run.
    const QString boundary = TMultipartDevice::NewBoundary();
    const QByteArray contentType = "multipart/form-data; boundary=" + boundary.toLatin1();
    // The in-memory copy is freed and its capacity released before the upload runs, which read the
    // archive from the file.
    archive.clear();
    archive.squeeze();
    const TMeasure oursUp = Measure([&] {
        QFile file(archiveFile);
        file.open(QIODevice::ReadOnly);
        QBuffer answer;
        answer.open(QIODevice::ReadWrite);
        if (!SendPackage(file, answer))
            qFatal("the upload failed");
    });
    const TMeasure bareUp = Measure([&] {
        QFile file(archiveFile);
        file.open(QIODevice::ReadOnly);
        // The bare body joins the head, the whole file and the tail in memory, so its peak holds
        // at least one full copy of the package.
        const QByteArray body = TMultipartDevice::Head(boundary) + file.readAll() + TMultipartDevice::Tail(boundary);
        BareRequest("POST", server.Url(QStringLiteral("/tallix/import/upload")), contentType, body);
    });

    // The upload file's size stands for the package size in both lines: the rates and the memory
    // shares are divided by it.
    const qint64 size = QFile(archiveFile).size();
    std::printf("download: ours %.3f s (%.0f MB/s), bare %.3f s; peak memory above start: ours %.1f MB, bare %.1f MB "
                "(%.2f and %.2f package sizes)\n",
                oursDown.Seconds, Mb(size) / oursDown.Seconds, bareDown.Seconds, Mb(oursDown.ExtraMemory),
                Mb(bareDown.ExtraMemory), double(oursDown.ExtraMemory) / size, double(bareDown.ExtraMemory) / size);
    std::printf("upload:   ours %.3f s (%.0f MB/s), bare %.3f s; peak memory above start: ours %.1f MB, bare %.1f MB "
                "(%.2f and %.2f package sizes)\n",
                oursUp.Seconds, Mb(size) / oursUp.Seconds, bareUp.Seconds, Mb(oursUp.ExtraMemory),
                Mb(bareUp.ExtraMemory), double(oursUp.ExtraMemory) / size, double(bareUp.ExtraMemory) / size);
    // Archive bombs under a cap of 64 MiB: an honest 1 GiB member, and the same member whose headers claim
    // 32 MiB or 1 MiB.
    constexpr int CapMiB = 64;
    // The unpack limit setting is 64 here; the cap printed at the end is 64 << 20 = 67,108,864
    // bytes.
    WriteSetting(QStringLiteral("UnpackLimitMB"), CapMiB);
    qint64 bombWritten = 0;
    // Three bombs: 0 leaves the honest 1 GiB header, while 32u << 20 = 33,554,432 and 1u << 20 =
    // 1,048,576 are the sizes written into it.
    for (const quint32 declared : {0u, 32u << 20, 1u << 20}) {
        QTemporaryDir dir;
        const QString bomb = dir.filePath(QStringLiteral("bomb.pkg"));
        {
            const QByteArray bytes = Bomb(dir.path(), qint64(1) << 30, declared);
            QFile f(bomb);
            f.open(QIODevice::WriteOnly);
            f.write(bytes);
        }
        const QString out = dir.filePath(QStringLiteral("out"));
        QDir().mkpath(out);
        QString refusal;
        try {
            // An Exception counts as the refusal, and only the first line of its message, up to
            // "\r\n", is kept; other exception types are not caught here.
            UnzipFile(bomb, QStringLiteral("*.xml"), out);
        } catch (const Exception& e) {
            refusal = e.Message().section(QStringLiteral("\r\n"), 0, 0);
        }
        // Bytes are counted whether or not the unpack was refused, so output written before a
        // refusal counts too; the largest of the three is reported.
        const qint64 written = TreeBytes(out);
        bombWritten = std::max(bombWritten, written);
        std::printf("unpack bomb (1 GiB member, header %s): %lld bytes written, %s\n",
                    declared ? qPrintable(QStringLiteral("%1 MiB").arg(declared >> 20)) : "honest",
                    (long long)written, refusal.isEmpty() ? "unpacked!" : qPrintable(refusal));
    }

    // The 1 GiB rates use decimal MB, so 1,073,741,824 bytes count as 1,073.7 MB, while the memory
    // growth is shifted down to whole MiB.
    std::printf("download 1 GiB: ours %.2f s (%.0f MB/s), bare %.2f s (%.0f MB/s); peak memory growth of the bare "
                "request %lld MiB\n",
                oursHuge.Seconds, Mb(Huge) / oursHuge.Seconds, bareHuge.Seconds, Mb(Huge) / bareHuge.Seconds,
                (long long)(bareHuge.ExtraMemory >> 20));
    std::printf("download 1 GiB: peak memory growth = %lld MiB\n", (long long)(oursHuge.ExtraMemory >> 20));
    std::printf("unpack bomb: bytes written = %lld (cap %lld)\n", (long long)bombWritten,
                (long long)(qint64(CapMiB) << 20));
    // A ratio above 1 means ours took longer than the bare request.
    std::printf("download: ours / bare request = %.2f\n", oursHuge.Seconds / bareHuge.Seconds);
    std::printf("download: ours / bare QNetworkAccessManager = %.2f\n", oursDown.Seconds / bareDown.Seconds);
    std::printf("upload: ours / bare QNetworkAccessManager = %.2f\n", oursUp.Seconds / bareUp.Seconds);
    // The transfer ratio compares the summed download and upload times, not the mean of the two
    // separate ratios.
    std::printf("transfer: ours / bare QNetworkAccessManager = %.2f\n",
                (oursDown.Seconds + oursUp.Seconds) / (bareDown.Seconds + bareUp.Seconds));
    return 0;
}
