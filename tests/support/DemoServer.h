#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The demo reporting server as a process on a free loopback port, for tests and benchmarks. It serves the
// test packages, keeps uploads and committed reports in a temporary folder and records every request.
class TDemoServerProcess
{
public:
    struct TOptions
    {
        QStringList PackageFolders; // empty: the test packages
        QString User = QStringLiteral("demo");
        QString Password = QStringLiteral("demo");
        bool Record = true;
    };

    // One request as the server received it.
    struct TRecorded
    {
        QByteArray Head;
        QByteArray Body;
        QByteArray RequestLine() const { return Head.left(Head.indexOf("\r\n")); }
        // The value of the first header of this name; "" when missing.
        QByteArray Header(const QByteArray& name) const;
        bool HasHeader(const QByteArray& name) const;
    };

    // Starts the server and waits until it listens; fails the program when it cannot start.
    explicit TDemoServerProcess(const TOptions& options);
    TDemoServerProcess();
    ~TDemoServerProcess();
    TDemoServerProcess(const TDemoServerProcess&) = delete;
    TDemoServerProcess& operator=(const TDemoServerProcess&) = delete;

    quint16 Port() const { return m_port; }
    QString Url(const QString& path) const;
    // Committed reports land here ("<orgcode>_<reportid>.xml").
    QString StoreFolder() const { return m_store.path(); }

    // Switches a fault ("none", "wrong-signin", "signin-lowercase", "signin-newline", "status", "hang", "drop",
    // "garbage", "no-data") and waits until the server has taken it.
    void SetFault(const QString& mode);
    // Answers the request list with this document as it is from now on; an empty one goes back to the list of
    // the packages.
    void SetRequestList(const QByteArray& document);
    // The requests received since the start or the last ClearRecorded, in order.
    QList<TRecorded> Recorded() const;
    void ClearRecorded();

    static QString CAFile();
    // An authority that signed nothing the server shows.
    static QString OtherCAFile();

    // Points the four addresses of the client's settings at this server, sets the user and password and
    // trusts the demo authority; no proxy. The main window's settings (TMainSettings) must exist.
    void WriteClientSettings(const QString& user, const QString& password) const;

private:
    QByteArray WaitForLine(const QByteArray& start);

    QTemporaryDir m_store;
    QTemporaryDir m_record;
    QProcess m_process;
    QByteArray m_output;
    quint16 m_port = 0;
    bool m_recording = true;
};
