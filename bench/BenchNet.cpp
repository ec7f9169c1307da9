// Upload and download of a 50 MB package over loopback against the demo server: our server operations
// against a bare QNetworkAccessManager request carrying the same bytes, in the same run; peak memory of each.
#include "DemoServer.h"
#include "TestSupport.h"

#include "base/Helpers.h"
#include "base/MainSettings.h"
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
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>

namespace {
constexpr int Runs = 3;
constexpr qint64 TargetArchive = 50 * 1000 * 1000;

class TQuietProgress : public IServerProgress
{
public:
    void AddLine(const QString&) override {}
    void AppendToLastLine(const QString&) override {}
    void StartWaiting() override {}
    void Failed() override {}
    void Succeeded() override {}
};

class TQuietServices : public THeadlessUiServices
{
public:
    std::unique_ptr<IServerProgress> BeginServerOperation() override { return std::make_unique<TQuietProgress>(); }
};

// A package document with one report whose rows hold random text: deflate gains little on it, so the archive
// stays about as large as the transfer the benchmark wants.
void WritePackage(const QString& fileName, qint64 textBytes)
{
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

void ResetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

struct TMeasure
{
    double Seconds = 1e9;   // the best of the runs
    qint64 ExtraMemory = 0; // the largest peak above the memory in use before a run
};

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
    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request{QUrl(url)};
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.addCaCertificates(QSslCertificate::fromPath(TDemoServerProcess::CAFile()));
    request.setSslConfiguration(ssl);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setRawHeader("Cookie", TSignInState::Instance().SessionCookies.join(QStringLiteral("; ")).toUtf8());
    if (!contentType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    QNetworkReply* reply = manager.sendCustomRequest(request, method, body);
    QByteArray answer;
    QObject::connect(reply, &QNetworkReply::readyRead, [&] { answer += reply->readAll(); });
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    answer += reply->readAll();
    if (reply->error() != QNetworkReply::NoError)
        qFatal("bare request failed: %s", qPrintable(reply->errorString()));
    return answer;
}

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
    WritePackage(packages.filePath(QStringLiteral("bench.xml")), TargetArchive * 4 / 3);

    TDemoServerProcess::TOptions options;
    options.PackageFolders = {packages.path()};
    options.Record = false;
    TDemoServerProcess server(options);
    TProgramDirScope program;
    TMainSettings settings;
    server.WriteClientSettings(QStringLiteral("demo"), QStringLiteral("demo"));
    if (GetRequestList().isEmpty())
        qFatal("cannot sign in to the demo server");

    // The first download makes the server build and keep the archive.
    QByteArray archive;
    {
        QBuffer first;
        first.open(QIODevice::ReadWrite);
        if (!GetPackage(QStringLiteral("9001"), first))
            qFatal("the download failed");
        archive = first.data();
    }
    const QString packageUrl = server.Url(QStringLiteral("/tallix/export/export/?id=9001"));
    std::printf("package archive: %.1f MB\n", Mb(archive.size()));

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
    const QString boundary = TMultipartDevice::NewBoundary();
    const QByteArray contentType = "multipart/form-data; boundary=" + boundary.toLatin1();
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
        const QByteArray body = TMultipartDevice::Head(boundary) + file.readAll() + TMultipartDevice::Tail(boundary);
        BareRequest("POST", server.Url(QStringLiteral("/tallix/import/upload")), contentType, body);
    });

    const qint64 size = QFile(archiveFile).size();
    std::printf("download: ours %.3f s (%.0f MB/s), bare %.3f s; peak memory above start: ours %.1f MB, bare %.1f MB "
                "(%.2f and %.2f package sizes)\n",
                oursDown.Seconds, Mb(size) / oursDown.Seconds, bareDown.Seconds, Mb(oursDown.ExtraMemory),
                Mb(bareDown.ExtraMemory), double(oursDown.ExtraMemory) / size, double(bareDown.ExtraMemory) / size);
    std::printf("upload:   ours %.3f s (%.0f MB/s), bare %.3f s; peak memory above start: ours %.1f MB, bare %.1f MB "
                "(%.2f and %.2f package sizes)\n",
                oursUp.Seconds, Mb(size) / oursUp.Seconds, bareUp.Seconds, Mb(oursUp.ExtraMemory),
                Mb(bareUp.ExtraMemory), double(oursUp.ExtraMemory) / size, double(bareUp.ExtraMemory) / size);
    std::printf("download: ours / bare QNetworkAccessManager = %.2f\n", oursDown.Seconds / bareDown.Seconds);
    std::printf("upload: ours / bare QNetworkAccessManager = %.2f\n", oursUp.Seconds / bareUp.Seconds);
    std::printf("transfer: ours / bare QNetworkAccessManager = %.2f\n",
                (oursDown.Seconds + oursUp.Seconds) / (bareDown.Seconds + bareUp.Seconds));
    return 0;
}
