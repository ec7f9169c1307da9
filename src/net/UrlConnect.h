#pragma once

#include "base/UiServices.h"

#include <QByteArray>
#include <QString>

#include <memory>

class QIODevice;
class TTallixHTTPSend;

// One exchange with the reporting server in its progress window: the sign-in when the run has none yet, then
// the request, each step as a line of the window and an entry of the log. While it runs, "Прервать" ends it. A
// failure leaves the window open with one sentence saying why above its details until the user closes it;
// success closes it. Either way the exchange returns only after the window is gone, and only one exchange runs
// at a time.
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
        bool Transfer = false;   // a package download or upload: "TransferDeadline", else "RequestDeadline"
        qint64 AnswerLimit = 0;  // the largest answer taken into out; 0: DocumentLimit
        bool AnswerLimitSet = false; // AnswerLimit comes from the setting "DownloadLimitMB"
        bool MayHaveTaken = false; // a failure after sending may still have changed the server (the commit)
    };

    // The largest answer of a request other than the package download.
    static constexpr qint64 DocumentLimit = 16 * 1024 * 1024;

    // action names the exchange for a refusal of the next one. Raises Exception, and brings the running
    // exchange's window to the front, when another exchange runs.
    explicit TUrlConnect(const QString& action);
    ~TUrlConnect();
    TUrlConnect(const TUrlConnect&) = delete;
    TUrlConnect& operator=(const TUrlConnect&) = delete;

    static bool Busy();

    // True when the request was answered with status 200; its body is then in out.
    bool Run(const TRequest& request, QIODevice& out);

private:
    bool Auth();
    void ShowErrorDetails(const QString& prefix, const TTallixHTTPSend& http);
    void Fail(const QString& reason);
    void Cancel();
    int DeadlineOf(bool transfer) const;

    QString m_action;
    std::unique_ptr<IServerProgress> m_progress;
    TTallixHTTPSend* m_http = nullptr;
    bool m_cancelled = false;
};
