#pragma once

#include "base/UiServices.h"

#include <QByteArray>
#include <QString>

#include <memory>

class QIODevice;
class TTallixHTTPSend;

// One exchange with the reporting server in its progress window: the sign-in when the run has none yet, then
// the request, each step as a line of the window and an entry of the log. A failure leaves the window open
// with its details until the user closes it; success closes it. Either way the exchange returns only after
// the window is gone, and only one exchange runs at a time.
class TUrlConnect
{
public:
    struct TRequest
    {
        QString Action;      // the window's line: "Получение пакета"
        QString Prefix;      // the log prefix: "[TfmUrlConnect.GetPackage]"
        QString SuccessText; // the log entry of success: "GetPackage...Ok"
        QByteArray Method;   // "GET" or "POST"
        QString Address;
        QByteArray MimeType; // empty: the client's default
        QIODevice* Body = nullptr;
    };

    // Raises Exception when another exchange is still waiting for its window.
    TUrlConnect();
    ~TUrlConnect();
    TUrlConnect(const TUrlConnect&) = delete;
    TUrlConnect& operator=(const TUrlConnect&) = delete;

    static bool Busy();

    // True when the request was answered with status 200; its body is then in out.
    bool Run(const TRequest& request, QIODevice& out);

private:
    bool Auth();
    void ShowErrorDetails(const QString& prefix, const TTallixHTTPSend& http);

    std::unique_ptr<IServerProgress> m_progress;
};
