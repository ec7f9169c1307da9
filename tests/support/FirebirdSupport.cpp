/*
 * Makes Firebird databases for tests and runs a private Firebird server. isql-fb runs as a child
 * process and reads its script from standard input. TFirebirdServer fills a temporary folder with
 * its own firebird.conf, security database, lock folder and messages files, then starts the server
 * on a free loopback port. Environment sets FIREBIRD and FIREBIRD_LOCK to that folder, so the
 * server and every isql run made for it read the same configuration. Failures are returned as
 * text, and "" means success.
 */
#include "FirebirdSupport.h"

#include "base/Settings.h"
#include "db/Database.h"
#include "db/Statement.h"
#include "db/Transaction.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QtTest>

namespace {
// Returns "" on success or a message naming the path, following the string-result style of the
// other helpers.
QString WriteText(const QString& path, const QString& text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QStringLiteral("cannot write ") + path;
    file.write(text.toUtf8());
    return QString();
}

// Makes an SQL string literal by doubling each embedded quote: /tmp/a'b.fdb becomes
// '/tmp/a''b.fdb'.
QString Quoted(const QString& path)
{
    return QLatin1Char('\'') + QString(path).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}
} // namespace

// The static folder lives until the program exits, so the lock path stays valid for every later
// database use. The variable changes this process's environment only.
void UsePrivateFirebirdEngine()
{
    static QTemporaryDir lockDir;
    qputenv("FIREBIRD_LOCK", QFile::encodeName(lockDir.path()));
}

// -b stops at the first failing statement so the exit code reports it, and -ch UTF8 matches the
// UTF-8 bytes written. Merged channels put error text and normal output into one result.
QString RunIsql(const QString& script, const QProcessEnvironment& environment)
{
    QProcess isql;
    isql.setProcessEnvironment(environment);
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(QStringLiteral(TALLIX_ISQL), {QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-ch"),
                                              QStringLiteral("UTF8")});
    if (!isql.waitForStarted(10000))
        return QStringLiteral("isql-fb does not start: ") + isql.errorString();
    // The appended quit and the closed input let isql end even when the script has no quit of its
    // own.
    isql.write(script.toUtf8());
    isql.write("\nquit;\n");
    isql.closeWriteChannel();
    // After two minutes isql is killed and waited for, so no child process is left behind.
    if (!isql.waitForFinished(120000)) {
        isql.kill();
        isql.waitForFinished();
        return QStringLiteral("isql-fb does not finish");
    }
    const QString output = QString::fromUtf8(isql.readAll());
    // A failure with no output still returns a non-empty message, because "" would read as
    // success.
    if (isql.exitStatus() != QProcess::NormalExit || isql.exitCode() != 0)
        return output.isEmpty() ? QStringLiteral("isql-fb failed") : output;
    return QString();
}

QString CreateFirebirdDatabase(const QString& path, const QString& script)
{
    // Uses the system environment, so isql runs on the embedded engine. The final commit keeps
    // what the script did.
    return RunIsql(QStringLiteral("set sql dialect 3;\ncreate database ") + Quoted(path) +
                   QStringLiteral(" user 'SYSDBA' default character set WIN1251;\n") + script +
                   QStringLiteral("\ncommit;\n"));
}

QString CopyDemoDatabase(const QString& dir)
{
    // A missing source fails the current test and returns "".
    const QString source = QStringLiteral(TALLIX_BIN_DIR "/demo/venlor-demo.fdb");
    const QString target = QDir(dir).filePath(QStringLiteral("venlor-demo.fdb"));
    if (!QFile::exists(source)) {
        QTest::qFail("the demo database was not built (target venlor_demo_db)", __FILE__, __LINE__);
        return QString();
    }
    // The old copy is removed first because QFile::copy will not overwrite an existing file.
    QFile::remove(target);
    if (!QFile::copy(source, target))
        QTest::qFail("cannot copy the demo database", __FILE__, __LINE__);
    // Makes the copy readable and writable by its owner whatever the source's permissions were.
    QFile(target).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return target;
}

// Listening on port 0 lets the system pick a free port. The server is destroyed on return, which
// releases the port, so it is free only from that moment. Returns 0 if listen fails.
quint16 ClosedLoopbackPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

TFirebirdServer::TFirebirdServer() = default;

// Stops the server with terminate first and kills it only after 10 s.
TFirebirdServer::~TFirebirdServer()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
}

QString TFirebirdServer::Host() const
{
    return QStringLiteral("127.0.0.1/") + QString::number(m_port);
}

// Copies the whole system environment and overrides only the two Firebird variables.
QProcessEnvironment TFirebirdServer::Environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The server and the tools made for it read firebird.conf and keep their locks in the private folder.
    environment.insert(QStringLiteral("FIREBIRD"), m_dir.path());
    environment.insert(QStringLiteral("FIREBIRD_LOCK"), m_dir.filePath(QStringLiteral("lock")));
    return environment;
}

QString TFirebirdServer::Start()
{
    if (!m_dir.isValid())
        return QStringLiteral("no temporary folder");
    if (!QFile::exists(QStringLiteral(TALLIX_FIREBIRD_SERVER)))
        return QStringLiteral("no Firebird server program at " TALLIX_FIREBIRD_SERVER
                              " (Debian package firebird3.0-server, installed by scripts/install-deps)");
    // The lock folder must exist before isql or the server uses FIREBIRD_LOCK.
    QDir(m_dir.path()).mkpath(QStringLiteral("lock"));
    // The port is chosen before the configuration is written, because RemoteServicePort must name
    // it.
    m_port = ClosedLoopbackPort();
    const QString security = m_dir.filePath(QStringLiteral("security3.fdb"));
    QString error = WriteText(m_dir.filePath(QStringLiteral("firebird.conf")),
                              QStringLiteral("RemoteServicePort = %1\nRemoteBindAddress = 127.0.0.1\n"
                                             "SecurityDatabase = %2\nAuthServer = Srp\nUserManager = Srp\n"
                                             "WireCrypt = Enabled\n")
                                  .arg(m_port)
                                  .arg(security));
    if (!error.isEmpty())
        return error;
    // The messages file and the character sets module are found beside the configuration the server reads;
    // the module must be a real file there (a link to it fails to load).
    const QFileInfo messages(QStringLiteral(TALLIX_FIREBIRD_MSG));
    // A symbolic link is enough for the messages file, unlike the character sets module below.
    QFile::link(messages.filePath(), m_dir.filePath(QStringLiteral("firebird.msg")));
    QDir(m_dir.path()).mkpath(QStringLiteral("intl"));
    if (!QFile::copy(messages.dir().filePath(QStringLiteral("intl/libfbintl.so")),
                     m_dir.filePath(QStringLiteral("intl/libfbintl.so"))))
        return QStringLiteral("cannot copy the character sets module");
    // The security database is its own security database, so users can be made in it on the embedded engine.
    error = RunIsql(QStringLiteral("create database ") + Quoted(security) +
                        QStringLiteral(" user 'SYSDBA';\ncommit;\nconnect ") + Quoted(security) +
                        QStringLiteral(" user 'SYSDBA';\ncreate user SYSDBA password 'masterkey' using plugin Srp;\n"
                                       "create user %1 password '%2' using plugin Srp;\ncommit;\n")
                            .arg(User(), Password()),
                    Environment());
    // The script creates SYSDBA with password masterkey and the User()/Password() pair, both
    // through Srp.
    if (!error.isEmpty())
        return QStringLiteral("security database: ") + error;

    // The server gets the same environment as the isql runs and runs in its own folder. Merged
    // output lets readAll report why it ended early.
    m_process.setProcessEnvironment(Environment());
    m_process.setWorkingDirectory(m_dir.path());
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(QStringLiteral(TALLIX_FIREBIRD_SERVER), {});
    if (!m_process.waitForStarted(10000))
        return QStringLiteral("the server does not start: ") + m_process.errorString();
    // Polls for up to 20 s. Each try makes a TCP connection with a 500 ms wait, and success means
    // the server listens. An ended process stops the wait at once, and the loop pauses 100 ms
    // between tries.
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, m_port);
        if (probe.waitForConnected(500))
            return QString();
        if (m_process.state() == QProcess::NotRunning)
            return QStringLiteral("the server ended: ") + QString::fromLocal8Bit(m_process.readAll());
        QThread::msleep(100);
    }
    return QStringLiteral("the server does not listen on port ") + QString::number(m_port);
}

QString TFirebirdServer::CreateDatabase(const QString& fileName, const QString& script)
{
    // fileName is relative to the server folder. Running with Environment makes the embedded isql
    // read the private configuration.
    const QString path = m_dir.filePath(fileName);
    return RunIsql(QStringLiteral("set sql dialect 3;\ncreate database ") + Quoted(path) +
                       QStringLiteral(" user 'SYSDBA' default character set WIN1251;\n") + script +
                       QStringLiteral("\ncommit;\n"),
                   Environment());
}

// Opens a separate SYSDBA connection in a read-only transaction, reads column 0 of the current
// row, then commits and closes so nothing stays open.
QString QueryText(const QString& database, const QString& sql)
{
    TDatabase db;
    db.DBName = database;
    db.UserName = QStringLiteral("SYSDBA");
    db.Open();
    TTransaction tr(db, TTransaction::tmReadOnly);
    TStatement q(db, &tr);
    q.SetSQL(sql);
    q.ExecQuery();
    const QString text = q.FieldText(0);
    q.Close();
    tr.Commit();
    db.Close();
    return text;
}

void WriteDemoDatabaseSettings(const QString& database, const QString& softSupport)
{
    // The password goes through WritePasswordSetting, not plain WriteSetting.
    WriteSetting(QStringLiteral("DBName"), database);
    WriteSetting(QStringLiteral("DBConnect"), 0);
    WriteSetting(QStringLiteral("VenlorAutorisation"), false);
    WriteSetting(QStringLiteral("VenlorUser"), QStringLiteral("DEMO"));
    WritePasswordSetting(QStringLiteral("VenlorPassword"), QStringLiteral("demo"));
    WriteSetting(QStringLiteral("SoftSupport"), softSupport);
}
