#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkProxy>
#include <QSslConfiguration>
#include <QSslError>
#include <QString>
#include <QStringList>

class QIODevice;
class QNetworkReply;

// The HTTP client of one request, made new for every request and discarded afterwards. It takes the proxy
// and the trusted certificate authorities from the settings, verifies the server's certificate, follows no
// redirects and gives up when no byte moves for NoDataTimeout(), when the request outlasts its deadline, when
// the answer grows beyond its limit or when Abort() is called. Waiting for the answer keeps the event loop
// running, so windows repaint and the rest of the interface stays usable.
class TTallixHTTPSend
{
public:
    // Why no complete answer came.
    enum class TFailure
    {
        None,
        Refused,      // nothing listens at the address
        HostNotFound, // the name does not resolve
        NoNetwork,
        Certificate, // the server's certificate was refused: SslErrors() say why
        Tls,         // the secure connection failed otherwise
        Closed,      // the server closed the connection before the answer was whole
        Proxy,
        ProxyAuth,
        Idle,      // no byte moved for NoDataTimeout()
        Deadline,  // the request outlasted its deadline
        Cancelled, // Abort()
        TooLarge,  // the answer outgrew its limit
        WriteFailed,
        Other,
    };

    // Raises Exception when the settings name a certificate file that cannot be read.
    TTallixHTTPSend();

    // "application/x-www-form-urlencoded" unless set otherwise; sent with requests that have a body.
    void SetMimeType(const QByteArray& type) { m_mimeType = type; }
    // Cookies sent with the request, one "name=value" line each.
    void SetCookies(const QStringList& cookies) { m_cookies = cookies; }
    // How long the whole request may take, in milliseconds; 0 for no limit.
    void SetDeadline(int milliseconds) { m_deadline = milliseconds; }
    int Deadline() const { return m_deadline; }
    // The largest 200 answer that goes to out; a larger one is refused as soon as it is seen to be larger.
    void SetAnswerLimit(qint64 bytes) { m_answerLimit = bytes; }
    qint64 AnswerLimit() const { return m_answerLimit; }
    // Ends the running request as cancelled; a request started afterwards fails at once.
    void Abort();

    // Sends the request (body may be null) and waits for its end. While the status is 200 the answer body goes
    // to out (when given); otherwise its first MaxResultData bytes stay in ResultData. Returns true when a
    // complete answer came, whatever its status; false when none did (Failure, ResultCode and ResultMessage then
    // tell why). A failure after part of a 200 answer went to out takes those bytes back when out is a buffer or
    // a file.
    bool HTTPMethod(const QByteArray& method, const QString& url, QIODevice* body, QIODevice* out = nullptr);

    // The status, or the network layer's error number when no answer came.
    int ResultCode() const { return m_resultCode; }
    // The status line's reason, or the network layer's description of what went wrong.
    const QString& ResultMessage() const { return m_resultMessage; }
    // The answer body that did not go to out, at most MaxResultData bytes of it.
    const QByteArray& ResultData() const { return m_resultData; }
    static constexpr qsizetype MaxResultData = 64 * 1024;
    TFailure Failure() const { return m_failure; }
    // The certificate problems of a Certificate failure.
    const QList<QSslError>& SslErrors() const { return m_sslErrors; }
    // Where a redirect answer pointed.
    const QString& RedirectTarget() const { return m_redirect; }
    // The answer's content type, "" when it gave none.
    const QString& ContentType() const { return m_contentType; }
    // The cookies the answer set, one "name=value" line each.
    const QStringList& Cookies() const { return m_answerCookies; }

    // How long a request may go without any byte sent or received: 30 seconds. Tests shorten it.
    static int NoDataTimeout();
    static void SetNoDataTimeout(int milliseconds);
    static constexpr int DefaultNoDataTimeout = 30000;

private:
    QByteArray m_mimeType = QByteArrayLiteral("application/x-www-form-urlencoded");
    QStringList m_cookies;
    QNetworkProxy m_proxy;
    QSslConfiguration m_ssl;
    int m_deadline = 0;
    qint64 m_answerLimit = -1;
    bool m_cancelled = false;
    QNetworkReply* m_reply = nullptr;
    TFailure m_failure = TFailure::None;
    QList<QSslError> m_sslErrors;
    QString m_redirect;
    QString m_contentType;
    int m_resultCode = 0;
    QString m_resultMessage;
    QByteArray m_resultData;
    QStringList m_answerCookies;
};
