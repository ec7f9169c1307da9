/*
 * Runs the demo HTTPS reporting server on loopback. Every accepted TLS socket gets a
 * TDemoConnection whose handler is Handle. Handle records each request, then serves sign-in, the
 * request list, package downloads and uploads through m_catalog and m_uploads, and requires a
 * session cookie issued by SignIn. A fault name chosen at start or changed by control lines on
 * stdin ("fault NAME [N]", "list FILE", "quit") makes the answers misbehave in set ways; the
 * certificate faults swap the TLS certificate. Control commands are confirmed by echoing them on
 * stdout.
 */
#include "DemoServer.h"

#include "DemoConnection.h"
#include "FormFields.h"

#include "base/Exception.h"
#include "base/Helpers.h"
#include "model/Archive.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>

#include <cstdio>
#include <unistd.h>

namespace {
// Session ids live in m_sessions for as long as the server runs; none is ever removed.
const QByteArray SessionCookie = "TALLIXSESSION";

// Throws on failure; inside Handle that exception becomes a 400 answer.
QByteArray ReadAll(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot read %1: %2").arg(fileName, file.errorString()));
    return file.readAll();
}

THttpResponse Xml(const QByteArray& document)
{
    THttpResponse r;
    r.Headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/xml; charset=windows-1251")));
    r.Body = document;
    return r;
}

// A sound archive whose only member is not "data.xml".
QByteArray ArchiveWithoutData()
{
    // The write check compares against 9, the length of "<readme/>".
    TTempDir work;
    QFile member(work.FilePath(QStringLiteral("readme.xml")));
    if (!member.open(QIODevice::WriteOnly) || member.write("<readme/>") != 9)
        throw Exception(QStringLiteral("Cannot write %1").arg(member.fileName()));
    member.close();
    // The mask picks up only readme.xml, not the archive being written into the same folder.
    ZipFiles(work.FilePath(QStringLiteral("other.zip")), QStringLiteral("*.xml"), work.Path());
    return ReadAll(work.FilePath(QStringLiteral("other.zip")));
}

// What a web server in front of the reporting server sends when it fails: an HTML page, not well-formed XML.
THttpResponse HtmlPage()
{
    THttpResponse r;
    r.Headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/html; charset=utf-8")));
    r.Body = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>502 Bad Gateway</title>"
                            "<style>body{font-family:sans-serif}</style></head>\n<body><h1>Помилка шлюзу</h1>\n"
                            "<p>Сервер звітності тимчасово недоступний.<br>Спробуйте пізніше.</p></body></html>\n")
                 .toUtf8();
    return r;
}

// A well-formed document that is no answer of the protocol: the sign-in page a proxy shows instead.
THttpResponse WrongRoot()
{
    return Xml("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html><head><title>Sign in</title></head>"
               "<body><p>Session expired. Sign in again.</p></body></html>\n");
}

// Downloads under the huge fault are 3 GiB unless "fault huge N" sets another size. The 1 MiB
// drip, at one byte every 250 ms, would take 262144 seconds to finish.
constexpr qint64 DefaultHugeSize = qint64(3) << 30;
constexpr qint64 DripLength = 1024 * 1024;

void PrintLine(const QByteArray& line)
{
    // Flushed at once, so a process reading stdout sees each reply line as soon as it is written.
    std::fputs(line.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
} // namespace

// The constructor rejects any name not in this list, and the control command ignores it.
QStringList TDemoServer::FaultNames()
{
    return {QStringLiteral("none"),
            QStringLiteral("wrong-signin"),
            QStringLiteral("signin-lowercase"),
            QStringLiteral("signin-newline"),
            QStringLiteral("status"),
            QStringLiteral("hang"),
            QStringLiteral("drop"),
            QStringLiteral("garbage"),
            QStringLiteral("no-data"),
            QStringLiteral("drip"),
            QStringLiteral("huge"),
            QStringLiteral("html"),
            QStringLiteral("wrong-root"),
            QStringLiteral("redirect"),
            QStringLiteral("other-name"),
            QStringLiteral("expired")};
}

// An empty fault option means "none".
TDemoServer::TDemoServer(const TOptions& options)
    : m_options(options), m_catalog(options.PackageFolders), m_uploads(options.StoreFolder, m_catalog),
      m_fault(options.Fault.isEmpty() ? QStringLiteral("none") : options.Fault), m_hugeSize(DefaultHugeSize)
{
    if (!FaultNames().contains(m_fault))
        throw Exception(QStringLiteral("Unknown fault \"%1\"").arg(m_fault));
    UseCertificate();
    // A client that never completes its handshake is dropped after 10000 ms.
    m_server.setHandshakeTimeout(10000);
    // Sockets that are not QSslSocket are skipped. Each connection is a child of the server and
    // deletes itself when its socket disconnects.
    connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (m_server.hasPendingConnections())
            if (auto* socket = qobject_cast<QSslSocket*>(m_server.nextPendingConnection()))
                new TDemoConnection(
                    socket, [this](const THttpRequest& request) { return Handle(request); }, this);
    });
    if (!m_server.listen(QHostAddress::LocalHost, options.Port))
        throw Exception(
            QStringLiteral("Cannot listen on 127.0.0.1:%1: %2").arg(options.Port).arg(m_server.errorString()));
    if (!options.RecordFolder.isEmpty())
        QDir().mkpath(options.RecordFolder);

    // Watches stdin so control lines are handled inside the event loop.
    m_control = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(m_control, &QSocketNotifier::activated, this, &TDemoServer::ReadControl);
}

QSslConfiguration TDemoServer::Certificate(const QString& certificateFile) const
{
    const QList<QSslCertificate> chain = QSslCertificate::fromData(ReadAll(certificateFile), QSsl::Pem);
    // The key is read as an EC key, so a key of another type leaves it null and the exception
    // below follows.
    const QSslKey key(ReadAll(m_options.KeyFile), QSsl::Ec, QSsl::Pem);
    if (chain.isEmpty() || key.isNull())
        throw Exception(
            QStringLiteral("Cannot use the certificate %1 with the key %2").arg(certificateFile, m_options.KeyFile));
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setLocalCertificateChain(chain);
    ssl.setPrivateKey(key);
    ssl.setPeerVerifyMode(QSslSocket::VerifyNone); // clients do not show certificates
    return ssl;
}

void TDemoServer::UseCertificate()
{
    // The certificate faults show another certificate of the same key, beside the server's own.
    QString file = m_options.CertificateFile;
    // "other-name" and "expired" load other-name.pem or expired.pem from the folder of the
    // server's certificate.
    if (m_fault == QLatin1String("other-name") || m_fault == QLatin1String("expired"))
        file = QFileInfo(file).dir().filePath(m_fault + QStringLiteral(".pem"));
    m_server.setSslConfiguration(Certificate(file));
}

void TDemoServer::ReadControl()
{
    char chunk[256];
    // One read may hold half a line or several lines; bytes wait in m_controlBuffer until a
    // newline arrives.
    const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (n <= 0) {
        // Left enabled, the notifier would keep firing on a stdin that has reached its end.
        m_control->setEnabled(false); // no control lines will come (started in the background)
        return;
    }
    m_controlBuffer.append(chunk, qsizetype(n));
    qsizetype end;
    while ((end = m_controlBuffer.indexOf('\n')) >= 0) {
        const QByteArray line = m_controlBuffer.left(end).trimmed();
        m_controlBuffer.remove(0, end + 1);
        const QList<QByteArray> words = line.split(' ');
        if (words.value(0) == "fault" && FaultNames().contains(QString::fromLatin1(words.value(1)))) {
            // "fault huge N" answers a download with N bytes.
            m_fault = QString::fromLatin1(words.value(1));
            // Every fault command sets the size: "fault huge 5000" gives 5000 bytes, no N restores
            // the default, and a word that is not a number gives 0.
            m_hugeSize = words.size() > 2 ? words.value(2).toLongLong() : DefaultHugeSize;
            try {
                UseCertificate();
            } catch (const Exception& e) {
                PrintLine("error " + e.Message().toUtf8());
                continue;
            }
            PrintLine(line);
        } else if (words.value(0) == "list" && words.size() >= 2) {
            // "list FILE" answers the request list with that file as it is; "list default" goes back.
            const QByteArray rest = line.mid(5).trimmed();
            m_requestListFile = rest == "default" ? QString() : QString::fromLocal8Bit(rest);
            PrintLine(line);
        } else if (line == "quit") {
            QCoreApplication::quit();
        } else if (!line.isEmpty()) {
            PrintLine("error unknown command: " + line);
        }
    }
}

void TDemoServer::Record(const THttpRequest& request)
{
    if (m_options.RecordFolder.isEmpty())
        return;
    // Files are named 0001, 0002, and so on; the counter is raised first, so numbering starts at
    // 1.
    const QString base =
        QDir(m_options.RecordFolder).filePath(QStringLiteral("%1").arg(++m_recorded, 4, 10, QLatin1Char('0')));
    QFile head(base + QStringLiteral(".head"));
    QFile body(base + QStringLiteral(".body"));
    // The body first: a reader that sees the head finds the body complete.
    if (body.open(QIODevice::WriteOnly))
        body.write(request.Body);
    // A file that cannot be opened is skipped without any report.
    body.close();
    if (head.open(QIODevice::WriteOnly))
        head.write(request.Head);
}

bool TDemoServer::HasSession(const THttpRequest& request) const
{
    // E.g. "a=1; TALLIXSESSION=abc" matches on its second pair if abc was issued.
    for (const QByteArray& cookie : request.Header("Cookie").split(';')) {
        const QByteArray pair = cookie.trimmed();
        if (pair.startsWith(SessionCookie + '=') && m_sessions.contains(pair.mid(SessionCookie.size() + 1)))
            return true;
    }
    return false;
}

THttpResponse TDemoServer::SignIn(const THttpRequest& request)
{
    const TFormFields form(request.Body);
    const bool matches = form.Value(QStringLiteral("username")) == m_options.User &&
                         form.Value(QStringLiteral("password")) == m_options.Password;
    // Refused credentials still get status 200; only the body text differs from a success.
    if (m_fault == QLatin1String("wrong-signin") || !matches) {
        THttpResponse r = THttpResponse::Text(200, "OK", QStringLiteral("Невірне ім'я користувача або пароль."));
        return r;
    }
    // The session id is a random 64-bit number written in hex.
    const QByteArray session = QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    m_sessions.insert(session);
    THttpResponse r;
    r.Headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/plain")));
    r.Headers.append(qMakePair(QByteArray("Set-Cookie"),
                               QByteArray(SessionCookie + '=' + session + "; Path=/auth; Secure; HttpOnly")));
    r.Headers.append(qMakePair(QByteArray("Set-Cookie"), QByteArray("tallix_lang=ua; Path=/")));
    // The sign-in faults change only the success body, never the cookies.
    r.Body = m_fault == QLatin1String("signin-lowercase") ? QByteArray("ok")
             : m_fault == QLatin1String("signin-newline") ? QByteArray("OK\n")
                                                          : QByteArray("OK");
    return r;
}

THttpResponse TDemoServer::Handle(const THttpRequest& request)
{
    // Every request is recorded before it is handled, including refused ones.
    Record(request);
    const QByteArray path = request.Path();
    try {
        // Sign-in is checked before any fault, so only the requests after it misbehave.
        if (path == "/auth/page/login") {
            if (request.Method != "POST")
                return THttpResponse::Text(405, "Method Not Allowed", QStringLiteral("Потрібен POST."));
            return SignIn(request);
        }
        // The faults hang, status, drip and redirect hit every other path before the session is
        // checked.
        if (m_fault == QLatin1String("hang")) {
            THttpResponse r;
            r.Fault = THttpResponse::TFault::Hang;
            return r;
        }
        if (m_fault == QLatin1String("status"))
            return THttpResponse::Text(500, "Internal Server Error", QStringLiteral("Внутрішня помилка сервера."));
        if (m_fault == QLatin1String("drip")) {
            THttpResponse r;
            r.Headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/zip")));
            r.Fault = THttpResponse::TFault::Drip;
            r.StreamLength = DripLength;
            return r;
        }
        if (m_fault == QLatin1String("redirect")) {
            THttpResponse r = THttpResponse::Text(302, "Found", QStringLiteral("Moved."));
            r.Headers.append(qMakePair(QByteArray("Location"), "https://reports.example.org" + request.Target));
            return r;
        }

        THttpResponse answer;
        if (!HasSession(request)) {
            answer = THttpResponse::Text(403, "Forbidden", QStringLiteral("Потрібна авторизація."));
        } else if (path == "/tallix/requests/xml" && request.Method == "GET") {
            // The list comes either from the catalog or, after "list FILE", from that file served
            // as it is.
            answer = Xml(m_requestListFile.isEmpty() ? m_catalog.RequestList() : ReadAll(m_requestListFile));
        } else if (path.startsWith("/tallix/export/export") && request.Method == "GET") {
            QList<qint64> ids;
            const QByteArray query = request.Query();
            // E.g. "id=12%2C15" decodes to "12,15", giving ids 12 and 15. A missing or empty id
            // fails to parse and gives 400.
            const QByteArray idText =
                query.startsWith("id=") ? QByteArray::fromPercentEncoding(query.mid(3)) : QByteArray();
            for (const QByteArray& id : idText.split(',')) {
                bool ok = false;
                const qint64 value = id.trimmed().toLongLong(&ok);
                if (!ok)
                    return THttpResponse::Text(
                        400, "Bad Request",
                        QStringLiteral("Невірний перелік вимог \"%1\".").arg(QString::fromUtf8(idText)));
                if (!m_catalog.Knows(value))
                    return THttpResponse::Text(404, "Not Found", QStringLiteral("Вимогу %1 не знайдено.").arg(value));
                ids << value;
            }
            answer.Headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/zip")));
            // The huge stream is sent only after every id has passed the checks.
            if (m_fault == QLatin1String("huge")) {
                answer.Fault = THttpResponse::TFault::Stream;
                answer.StreamLength = m_hugeSize;
                return answer;
            }
            // The garbage body starts with a ZIP local-file signature but is not an archive.
            answer.Body = m_fault == QLatin1String("garbage")   ? QByteArray("PK\x03\x04 not an archive")
                          : m_fault == QLatin1String("no-data") ? ArchiveWithoutData()
                                                                : m_catalog.PackageArchive(ids);
        } else if (path == "/tallix/import/upload" && request.Method == "POST") {
            const QByteArray type = request.Header("Content-Type");
            // Multipart bodies go to Upload; any other body goes to Commit.
            answer = type.toLower().startsWith("multipart/form-data") ? Xml(m_uploads.Upload(type, request.Body))
                                                                      : Xml(m_uploads.Commit(request.Body));
        } else {
            answer = THttpResponse::Text(404, "Not Found", QStringLiteral("Сторінку не знайдено."));
        }
        // The html and wrong-root faults replace only successful answers from the list and upload
        // paths.
        const bool document = path == "/tallix/requests/xml" || path == "/tallix/import/upload";
        if (document && answer.Status == 200 && m_fault == QLatin1String("html"))
            return HtmlPage();
        if (document && answer.Status == 200 && m_fault == QLatin1String("wrong-root"))
            return WrongRoot();
        // The drop fault also hits the 403, 404 and 400 answers that reach this point.
        if (m_fault == QLatin1String("drop"))
            answer.Fault = THttpResponse::TFault::DropBody;
        return answer;
    } catch (const Exception& e) {
        // Exceptions thrown by the catalog, the uploads or the file reads become a 400 answer
        // carrying their message.
        return THttpResponse::Text(400, "Bad Request", e.Message());
    }
}
