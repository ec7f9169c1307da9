#pragma once

#include <QByteArray>
#include <QNetworkProxy>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>

class QIODevice;

// The HTTP client of one request, made new for every request and discarded afterwards. It takes the proxy
// and the trusted certificate authorities from the settings, verifies the server's certificate, follows no
// redirects and gives up when no byte moves for NoDataTimeout(). Waiting for the answer keeps the event
// loop running, so windows repaint and the rest of the interface stays usable.
class TTallixHTTPSend
{
public:
    // Raises Exception when the settings name a certificate file that cannot be read.
    TTallixHTTPSend();

    // "application/x-www-form-urlencoded" unless set otherwise; sent with requests that have a body.
    void SetMimeType(const QByteArray& type) { m_mimeType = type; }
    // Cookies sent with the request, one "name=value" line each.
    void SetCookies(const QStringList& cookies) { m_cookies = cookies; }

    // Sends the request (body may be null) and waits for its end. While the status is 200 the answer body goes
    // to out (when given); otherwise it stays in ResultData. Returns true when a complete answer came, whatever
    // its status; false when none did (ResultCode and ResultMessage then tell why). A failure after part of a
    // 200 answer went to out takes those bytes back when out is a buffer.
    bool HTTPMethod(const QByteArray& method, const QString& url, QIODevice* body, QIODevice* out = nullptr);

    // The status, or the network layer's error number when no answer came.
    int ResultCode() const { return m_resultCode; }
    // The status line's reason, or the network layer's description of what went wrong.
    const QString& ResultMessage() const { return m_resultMessage; }
    // The answer body that did not go to out.
    const QByteArray& ResultData() const { return m_resultData; }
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
    int m_resultCode = 0;
    QString m_resultMessage;
    QByteArray m_resultData;
    QStringList m_answerCookies;
};
