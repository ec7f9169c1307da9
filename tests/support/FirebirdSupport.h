#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// Real Firebird databases for tests: files made with isql-fb on the embedded engine, and a private server
// process on loopback for the server connection mode. Nothing here touches a system-wide server.

// Gives the embedded engine of this test program a lock folder of its own. Call before the first database use.
void UsePrivateFirebirdEngine();

// Runs isql-fb on the embedded engine with the script (UTF-8 text, connection character set UTF8). Returns
// "" on success, else what isql-fb printed.
QString RunIsql(const QString& script, const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
// Creates a database file (default character set WIN1251) and runs the script in it; "" on success.
QString CreateFirebirdDatabase(const QString& path, const QString& script);
// A copy of the demo student-records database the build made, placed in dir; fails the test without it.
QString CopyDemoDatabase(const QString& dir);
// The first column of the first row of a query on a database file, read as its owner outside the program's
// connection.
QString QueryText(const QString& database, const QString& sql);
// Points the program's settings at database as the demo user, with remembered credentials (no sign-in dialog)
// and the product version; the main window's settings (TMainSettings) must exist.
void WriteDemoDatabaseSettings(const QString& database, const QString& softSupport = QStringLiteral("ssVenlor5"));

// A Firebird server process of its own: its own configuration, security database and lock folder in a
// temporary folder, listening on a free loopback port. Stopped when the object goes.
class TFirebirdServer
{
public:
    TFirebirdServer();
    ~TFirebirdServer();
    TFirebirdServer(const TFirebirdServer&) = delete;
    TFirebirdServer& operator=(const TFirebirdServer&) = delete;

    // "" once the server listens, else why it could not start.
    QString Start();
    quint16 Port() const { return m_port; }
    // "127.0.0.1/<port>": the server part of a database string.
    QString Host() const;
    QString Dir() const { return m_dir.path(); }
    // A database the server can open (made before or while it runs), in the server's folder; "" on success.
    QString CreateDatabase(const QString& fileName, const QString& script);
    // The user and password the server accepts besides SYSDBA/masterkey.
    static QString User() { return QStringLiteral("VENLOR"); }
    static QString Password() { return QStringLiteral("venlor6pw"); }

private:
    QProcessEnvironment Environment() const;

    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
};

// A loopback port that nothing listens on (just released).
quint16 ClosedLoopbackPort();
