#include "net/TallixHTTPSend.h"

#include "base/Exception.h"
#include "base/Format.h"
#include "base/Helpers.h"
#include "base/Language.h"
#include "base/Settings.h"

#include <QBuffer>
#include <QDir>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QTimer>
#include <QUrl>

namespace {
int& NoDataTimeoutValue()
{
    static int value = TTallixHTTPSend::DefaultNoDataTimeout;
    return value;
}

QString TrustedCAFilePath()
{
    const QString name = ReadSetting(QStringLiteral("TrustedCAFile")).toString().trimmed();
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
    if (ReadSetting(QStringLiteral("UseProxy")).toBool())
        m_proxy = QNetworkProxy(QNetworkProxy::HttpProxy, ReadSetting(QStringLiteral("ProxyServer")).toString(),
                                quint16(ReadSetting(QStringLiteral("ProxyPort")).toInt()),
                                ReadSetting(QStringLiteral("ProxyUser")).toString(),
                                ReadPasswordSetting(QStringLiteral("ProxyPassword")));
    const QString caFile = TrustedCAFilePath();
    if (!caFile.isEmpty()) {
        const QList<QSslCertificate> authorities = QSslCertificate::fromPath(caFile, QSsl::Pem);
        if (authorities.isEmpty())
            throw Exception(
                Fmt(Translate("Файл доверенных сертификатов \"%s\" не найден или не содержит сертификатов."), caFile));
        m_ssl.addCaCertificates(authorities);
    }
    m_ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
}

bool TTallixHTTPSend::HTTPMethod(const QByteArray& method, const QString& url, QIODevice* body, QIODevice* out)
{
    m_resultCode = 0;
    m_resultMessage.clear();
    m_resultData.clear();
    m_answerCookies.clear();

    QNetworkAccessManager manager;
    manager.setProxy(m_proxy);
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
        request.setHeader(QNetworkRequest::ContentLengthHeader, body->size());
        body->seek(0);
    }

    auto* buffer = qobject_cast<QBuffer*>(out);
    const qint64 outStart = out ? out->pos() : 0;
    const qint64 bufferStart = buffer ? buffer->data().size() : 0;
    bool toOut = false;
    bool timedOut = false;
    QString writeError;

    QNetworkReply* reply = manager.sendCustomRequest(request, method, body);
    QEventLoop loop;
    QTimer idle;
    idle.setSingleShot(true);
    idle.setInterval(NoDataTimeout());
    const auto moved = [&idle] { idle.start(); };
    QObject::connect(reply, &QNetworkReply::uploadProgress, &idle, moved);
    QObject::connect(reply, &QNetworkReply::downloadProgress, &idle, moved);
    QObject::connect(reply, &QNetworkReply::encrypted, &idle, moved);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &idle, [&] {
        moved();
        toOut = out && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &idle, [&] {
        moved();
        const QByteArray chunk = reply->readAll();
        if (!toOut) {
            m_resultData += chunk;
        } else if (writeError.isEmpty() && out->write(chunk) != chunk.size()) {
            writeError = out->errorString();
            reply->abort();
        }
    });
    QObject::connect(&idle, &QTimer::timeout, reply, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    idle.start();
    if (!reply->isFinished())
        loop.exec();
    if (!reply->isFinished())
        reply->abort(); // the event loop was told to end: the program is quitting
    idle.stop();
    if (reply->bytesAvailable() > 0) {
        const QByteArray rest = reply->readAll();
        if (toOut && writeError.isEmpty()) {
            if (out->write(rest) != rest.size())
                writeError = out->errorString();
        } else if (!toOut) {
            m_resultData += rest;
        }
    }

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    // An error status is an answer (the network layer maps some statuses to protocol errors); a failure of the
    // connection, the proxy or the transfer means the answer did not come whole.
    const bool transferFailed = (error > QNetworkReply::NoError && error <= QNetworkReply::UnknownProxyError) ||
                                error == QNetworkReply::ProtocolUnknownError || error == QNetworkReply::ProtocolFailure;
    const bool answered = status.isValid() && writeError.isEmpty() && !timedOut && !transferFailed;
    if (answered) {
        m_resultCode = status.toInt();
        m_resultMessage =
            QString::fromLatin1(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
        for (const QNetworkCookie& cookie :
             reply->header(QNetworkRequest::SetCookieHeader).value<QList<QNetworkCookie>>())
            m_answerCookies << QString::fromLatin1(cookie.name() + '=' + cookie.value());
    } else {
        m_resultCode = int(error == QNetworkReply::NoError ? QNetworkReply::UnknownNetworkError : error);
        if (timedOut)
            m_resultMessage =
                Fmt(Translate("Сервер не передал ни одного байта за %d с."), QString::number(NoDataTimeout() / 1000.0));
        else if (!writeError.isEmpty())
            m_resultMessage = Fmt(Translate("Не удалось записать ответ сервера: %s"), writeError);
        else
            m_resultMessage = reply->errorString();
        if (toOut) {
            // Take back the part of the answer that went out before the failure.
            if (buffer) {
                buffer->buffer().truncate(bufferStart);
                buffer->seek(bufferStart);
            } else {
                out->seek(outStart);
            }
        }
    }
    reply->deleteLater();
    return answered;
}
