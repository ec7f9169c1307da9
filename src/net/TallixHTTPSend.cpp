/*
 * Runs one HTTP exchange at a time on a local event loop and records its outcome in members that
 * the caller reads afterwards. The constructor fixes the proxy and TLS settings from the program
 * settings. HTTPMethod then sends the request with the stored cookies and content type, streams a
 * 200 answer into the caller's device, and keeps any other answer in memory up to a cap. Timers,
 * the answer limit, a write error or Abort can end the exchange early; the first such reason
 * becomes the failure and its message. One idle timeout is shared by all instances.
 */
#include "net/TallixHTTPSend.h"

#include "base/Exception.h"
#include "base/Format.h"
#include "base/Helpers.h"
#include "base/Language.h"
#include "base/Settings.h"

#include <QBuffer>
#include <QDir>
#include <QEventLoop>
#include <QFileDevice>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QTimer>
#include <QUrl>

namespace {
// This value is process-wide: a value set through SetNoDataTimeout applies to every instance's
// later exchanges.
int& NoDataTimeoutValue()
{
    static int value = TTallixHTTPSend::DefaultNoDataTimeout;
    return value;
}

QString TrustedCAFilePath()
{
    const QString name = ReadSetting(QStringLiteral("TrustedCAFile")).toString().trimmed();
    // An empty setting means no extra authorities; a relative name is taken from the program's
    // folder.
    if (name.isEmpty() || QDir::isAbsolutePath(name))
        return name;
    return QDir(ProgramDir()).filePath(name);
}
} // namespace

int TTallixHTTPSend::NoDataTimeout()
{
    return NoDataTimeoutValue();
}

void TTallixHTTPSend::SetNoDataTimeout(int milliseconds)
{
    NoDataTimeoutValue() = milliseconds;
}

TTallixHTTPSend::TTallixHTTPSend() : m_proxy(QNetworkProxy::NoProxy), m_ssl(QSslConfiguration::defaultConfiguration())
{
    // Without UseProxy the manager uses no proxy at all, not the system one.
    if (ReadSetting(QStringLiteral("UseProxy")).toBool())
        m_proxy = QNetworkProxy(QNetworkProxy::HttpProxy, ReadSetting(QStringLiteral("ProxyServer")).toString(),
                                quint16(ReadSetting(QStringLiteral("ProxyPort")).toInt()),
                                ReadSetting(QStringLiteral("ProxyUser")).toString(),
                                ReadPasswordSetting(QStringLiteral("ProxyPassword")));
    const QString caFile = TrustedCAFilePath();
    if (!caFile.isEmpty()) {
        // The authorities are added to the default configuration's list, so the usual ones still
        // count. A file that gives none stops construction with Exception.
        const QList<QSslCertificate> authorities = QSslCertificate::fromPath(caFile, QSsl::Pem);
        if (authorities.isEmpty())
            throw Exception(
                Fmt(Translate("Файл доверенных сертификатов \"%s\" не найден или не содержит сертификатов."), caFile));
        m_ssl.addCaCertificates(authorities);
    }
    // Peer verification is set on, whatever the default configuration held.
    m_ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
}

void TTallixHTTPSend::Abort()
{
    // While the flag is set, any HTTPMethod that starts fails at once as cancelled; a running
    // reply is aborted, which ends its loop.
    m_cancelled = true;
    if (m_reply)
        m_reply->abort();
}

namespace {
TTallixHTTPSend::TFailure FailureOf(QNetworkReply::NetworkError error, bool certificateErrors)
{
    using F = TTallixHTTPSend::TFailure;
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return F::Refused;
    case QNetworkReply::HostNotFoundError:
        return F::HostNotFound;
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
        return F::NoNetwork;
    case QNetworkReply::SslHandshakeFailedError:
        // A handshake failure counts as a certificate failure when sslErrors reported errors, and
        // as a TLS failure otherwise.
        return certificateErrors ? F::Certificate : F::Tls;
    case QNetworkReply::RemoteHostClosedError:
        return F::Closed;
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return F::ProxyAuth;
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::UnknownProxyError:
        return F::Proxy;
    default:
        return F::Other;
    }
}

// Takes back what a failed answer wrote into out.
void TakeBack(QIODevice* out, qint64 start)
{
    // A buffer loses the bytes after start, and a file is cut back to start. Any other device can
    // only move back, so what it received stays in it.
    if (auto* buffer = qobject_cast<QBuffer*>(out)) {
        buffer->buffer().truncate(start);
        buffer->seek(start);
    } else if (auto* file = qobject_cast<QFileDevice*>(out)) {
        file->resize(start);
        file->seek(start);
    } else {
        out->seek(start);
    }
}
} // namespace

bool TTallixHTTPSend::HTTPMethod(const QByteArray& method, const QString& url, QIODevice* body, QIODevice* out)
{
    // Every result of the previous exchange is cleared first, so the members never mix two
    // exchanges.
    m_resultCode = 0;
    m_resultMessage.clear();
    m_resultData.clear();
    m_answerCookies.clear();
    m_failure = TFailure::None;
    m_sslErrors.clear();
    m_redirect.clear();
    m_contentType.clear();
    if (m_cancelled) {
        m_failure = TFailure::Cancelled;
        m_resultCode = int(QNetworkReply::OperationCanceledError);
        m_resultMessage = Translate("Обмен прерван.");
        return false;
    }

    QNetworkAccessManager manager;
    manager.setProxy(m_proxy);
    // Redirects are not followed; the Location of a redirect answer is kept in m_redirect.
    manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    QNetworkRequest request{QUrl(url.trimmed())};
    request.setSslConfiguration(m_ssl);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // The cookies are exactly the ones given, whatever their domain and path.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    if (!m_cookies.isEmpty())
        request.setRawHeader("Cookie", m_cookies.join(QStringLiteral("; ")).toUtf8());
    if (body) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, m_mimeType);
        // The length is the body's whole size. The body is rewound, so a device that was read
        // before is still sent from its start.
        request.setHeader(QNetworkRequest::ContentLengthHeader, body->size());
        body->seek(0);
    }

    // This marks where the answer starts in out: the end of a buffer's data, or otherwise the
    // current position. TakeBack cuts back to it.
    const qint64 outStart = out ? (qobject_cast<QBuffer*>(out) ? qobject_cast<QBuffer*>(out)->data().size() : out->pos())
                                : 0;
    bool toOut = false;
    qint64 written = 0;
    TFailure abortedFor = TFailure::None;
    QString writeError;

    QNetworkReply* reply = manager.sendCustomRequest(request, method, body);
    m_reply = reply;
    // The network layer stops reading from the connection while this much waits: a fast server cannot fill memory.
    reply->setReadBufferSize(4 * 1024 * 1024);
    // Only the first reason is kept; a later abort for another reason does not replace it.
    const auto abortFor = [&](TFailure why) {
        if (abortedFor == TFailure::None)
            abortedFor = why;
        reply->abort();
    };
    QEventLoop loop;
    QTimer idle;
    idle.setSingleShot(true);
    // The idle timer restarts on every sign of progress and fires only after NoDataTimeout ms
    // without any. The deadline bounds the whole exchange when m_deadline is positive.
    idle.setInterval(NoDataTimeout());
    QTimer deadline;
    deadline.setSingleShot(true);
    const auto moved = [&idle] { idle.start(); };
    QObject::connect(reply, &QNetworkReply::uploadProgress, &idle, moved);
    QObject::connect(reply, &QNetworkReply::downloadProgress, &idle, moved);
    QObject::connect(reply, &QNetworkReply::encrypted, &idle, moved);
    QObject::connect(reply, &QNetworkReply::sslErrors, &idle,
                     [this](const QList<QSslError>& errors) { m_sslErrors = errors; });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &idle, [&] {
        moved();
        // Only a 200 answer goes to out; any other status is kept in m_resultData. A declared
        // Content-Length over the limit aborts before the body arrives: with a 50 MiB limit, 60
        // MiB declared ends the exchange at once.
        toOut = out && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (toOut && m_answerLimit >= 0 && length.isValid() && length.toLongLong() > m_answerLimit)
            abortFor(TFailure::TooLarge);
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &idle, [&] {
        moved();
        const QByteArray chunk = reply->readAll();
        if (!toOut) {
            // A non-200 body is capped at MaxResultData; the rest is dropped without counting as a
            // failure.
            if (m_resultData.size() < MaxResultData)
                m_resultData += chunk.left(MaxResultData - m_resultData.size());
            return;
        }
        written += chunk.size();
        // The limit also counts bytes as they arrive, which covers answers whose length was not
        // declared or was wrong.
        if (m_answerLimit >= 0 && written > m_answerLimit) {
            abortFor(TFailure::TooLarge);
        } else if (writeError.isEmpty() && out->write(chunk) != chunk.size()) {
            writeError = out->errorString();
            abortFor(TFailure::WriteFailed);
        }
    });
    QObject::connect(&idle, &QTimer::timeout, reply, [&] { abortFor(TFailure::Idle); });
    QObject::connect(&deadline, &QTimer::timeout, reply, [&] { abortFor(TFailure::Deadline); });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    idle.start();
    if (m_deadline > 0)
        deadline.start(m_deadline);
    // The loop is entered only while the reply still runs, since its finished signal may already
    // have been sent.
    if (!reply->isFinished())
        loop.exec();
    if (!reply->isFinished())
        reply->abort(); // the event loop was told to end: the program is quitting
    idle.stop();
    deadline.stop();
    m_reply = nullptr;
    // An Abort that ended the loop counts as cancelled when no other reason came first.
    if (abortedFor == TFailure::None && m_cancelled)
        abortedFor = TFailure::Cancelled;
    // Bytes left after finished are taken under the same cap, limit and write rules as in
    // readyRead.
    if (reply->bytesAvailable() > 0 && abortedFor == TFailure::None) {
        const QByteArray rest = reply->readAll();
        if (!toOut) {
            if (m_resultData.size() < MaxResultData)
                m_resultData += rest.left(MaxResultData - m_resultData.size());
        } else if (m_answerLimit >= 0 && written + rest.size() > m_answerLimit) {
            abortedFor = TFailure::TooLarge;
        } else if (out->write(rest) != rest.size()) {
            writeError = out->errorString();
            abortedFor = TFailure::WriteFailed;
        }
    }

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    // An error status is an answer (the network layer maps some statuses to protocol errors); a failure of the
    // connection, the proxy or the transfer means the answer did not come whole.
    const bool transferFailed = (error > QNetworkReply::NoError && error <= QNetworkReply::UnknownProxyError) ||
                                error == QNetworkReply::ProtocolUnknownError || error == QNetworkReply::ProtocolFailure;
    // An answer needs a status, no abort and no transfer failure; m_resultCode is then the HTTP
    // status.
    const bool answered = status.isValid() && abortedFor == TFailure::None && !transferFailed;
    if (answered) {
        m_resultCode = status.toInt();
        m_resultMessage =
            QString::fromLatin1(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
        m_contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString();
        m_redirect = QString::fromUtf8(reply->rawHeader("Location"));
        // Each Set-Cookie becomes one "name=value" line, with its attributes dropped.
        for (const QNetworkCookie& cookie :
             reply->header(QNetworkRequest::SetCookieHeader).value<QList<QNetworkCookie>>())
            m_answerCookies << QString::fromLatin1(cookie.name() + '=' + cookie.value());
    } else {
        // A failure keeps a network error code and never 0: NoError without an answer becomes
        // UnknownNetworkError.
        m_failure = abortedFor != TFailure::None ? abortedFor : FailureOf(error, !m_sslErrors.isEmpty());
        m_resultCode = int(error == QNetworkReply::NoError ? QNetworkReply::UnknownNetworkError : error);
        switch (m_failure) {
        case TFailure::Idle:
            m_resultMessage =
                Fmt(Translate("Сервер не передал ни одного байта за %d с."), QString::number(NoDataTimeout() / 1000.0));
            break;
        case TFailure::Deadline:
            m_resultMessage =
                Fmt(Translate("Обмен не завершился за %d с."), QString::number(m_deadline / 1000.0));
            break;
        case TFailure::Cancelled:
            m_resultMessage = Translate("Обмен прерван.");
            break;
        case TFailure::TooLarge:
            m_resultMessage = Fmt(Translate("Ответ сервера больше %s МБ."),
                                  QString::number(double(m_answerLimit) / (1024 * 1024)));
            break;
        case TFailure::WriteFailed:
            m_resultMessage = Fmt(Translate("Не удалось записать ответ сервера: %s"), writeError);
            break;
        default:
            m_resultMessage = reply->errorString();
        }
        if (toOut)
            TakeBack(out, outStart); // nothing of a broken answer stays with the caller
    }
    reply->deleteLater();
    return answered;
}
