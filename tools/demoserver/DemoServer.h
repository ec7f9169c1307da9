#pragma once

#include "HttpMessage.h"
#include "RequestCatalog.h"
#include "UploadDesk.h"

#include <QObject>
#include <QSet>
#include <QSslConfiguration>
#include <QSslServer>
#include <QString>

class QSocketNotifier;

// The demo reporting server: HTTPS on 127.0.0.1, sign-in with a session cookie, the request list, package
// download, upload with a per-report answer and commit. Faults for tests are switched with --fault or with a
// line "fault <mode>" on standard input, which is answered with the same line on standard output ("fault huge N"
// makes a download answer N bytes); a line "list <file>" makes the request list that file's content as it is
// ("list default" goes back). The certificate faults need "other-name.pem" and "expired.pem" beside the
// server's certificate, made for the same key.
class TDemoServer : public QObject
{
    Q_OBJECT

public:
    struct TOptions
    {
        quint16 Port = 0;
        QStringList PackageFolders;
        QString StoreFolder;
        QString RecordFolder; // every request's head and body, numbered; "" records nothing
        QString CertificateFile;
        QString KeyFile;
        QString User;
        QString Password;
        QString Fault;
    };

    // Raises Exception when the certificate, the packages or the port cannot be had.
    explicit TDemoServer(const TOptions& options);

    quint16 Port() const { return m_server.serverPort(); }
    static QStringList FaultNames();

private:
    THttpResponse Handle(const THttpRequest& request);
    THttpResponse SignIn(const THttpRequest& request);
    bool HasSession(const THttpRequest& request) const;
    void Record(const THttpRequest& request);
    void ReadControl();
    QSslConfiguration Certificate(const QString& certificateFile) const;
    void UseCertificate();

    TOptions m_options;
    QSslServer m_server;
    TRequestCatalog m_catalog;
    TUploadDesk m_uploads;
    QSet<QByteArray> m_sessions;
    QString m_fault;
    qint64 m_hugeSize = 0;
    QString m_requestListFile; // "" for the list of the packages
    int m_recorded = 0;
    QSocketNotifier* m_control = nullptr;
    QByteArray m_controlBuffer;
};
