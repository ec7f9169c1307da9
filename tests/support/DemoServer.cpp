/*
 * Runs the demo server as a child process and drives it through line commands on its standard
 * input and output. The constructor builds the arguments, starts the process and reads the port
 * from a line the server prints. SetFault and SetRequestList each write a command and then block
 * in WaitForLine until a matching output line appears. WaitForLine keeps any unread output in
 * m_output between calls. Recorded reads back the .head and .body files the server writes into the
 * record folder, and the destructor asks the server to quit before it kills it.
 */
#include "DemoServer.h"

#include <signal.h>
#include <sys/prctl.h>

#include "base/Settings.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

namespace {
// Returns an empty array when the file cannot be opened, so a request with no .body file gets an
// empty Body.
QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

// Splits the head on '\n' and trims each name and value, which also drops the '\r' of a CRLF
// ending. A line with no colon, or with a colon at index 0, is skipped. Example: the line
// "Content-Type: text/xml\r" with name "content-type" returns "text/xml".
QByteArray TDemoServerProcess::TRecorded::Header(const QByteArray& name) const
{
    for (const QByteArray& line : Head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return QByteArray();
}

// Matches names the same way as Header but also tells apart a header with an empty value from one
// that is missing.
bool TDemoServerProcess::TRecorded::HasHeader(const QByteArray& name) const
{
    for (const QByteArray& line : Head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

TDemoServerProcess::TDemoServerProcess() : TDemoServerProcess(TOptions()) {}

TDemoServerProcess::TDemoServerProcess(const TOptions& options) : m_recording(options.Record)
{
    QStringList args;
    // With no folders given, the one test package folder is used; each folder becomes its own
    // "--packages" pair.
    const QStringList folders = options.PackageFolders.isEmpty()
                                    ? QStringList{QStringLiteral(TALLIX_TEST_DATA "/package")}
                                    : options.PackageFolders;
    for (const QString& folder : folders)
        args << QStringLiteral("--packages") << folder;
    args << QStringLiteral("--store") << m_store.path() << QStringLiteral("--user") << options.User
         << QStringLiteral("--password") << options.Password;
    // Without recording the record folder stays empty, so Recorded returns an empty list.
    if (m_recording)
        args << QStringLiteral("--record") << m_record.path();
    // The server's error output goes to the test's own, which leaves standard output only for the
    // lines that WaitForLine parses.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A test that aborts or times out must not leave a server behind holding the caller's output open.
    m_process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_process.start(QStringLiteral(TALLIX_BIN_DIR "/tallix-demo-server"), args);
    if (!m_process.waitForStarted(10000))
        qFatal("cannot start the demo server: %s", qPrintable(m_process.errorString()));
    // The number follows the five-character "port " prefix; "port 41234" gives 41234. Text that is
    // not a number parses as 0, which is fatal.
    const QByteArray line = WaitForLine("port ");
    m_port = quint16(line.mid(5).trimmed().toUInt());
    if (m_port == 0)
        qFatal("the demo server did not say its port");
}

TDemoServerProcess::~TDemoServerProcess()
{
    // A server that has already ended needs no shutdown.
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Asks for an orderly quit first and kills the process only after 5 s without an exit.
    m_process.write("quit\n");
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

// Consumes complete lines from m_output and discards each one that does not begin with start. A
// trailing partial line stays buffered for the next call. The 15 s deadline covers the whole wait.
QByteArray TDemoServerProcess::WaitForLine(const QByteArray& start)
{
    QDeadlineTimer deadline(15000);
    for (;;) {
        m_output += m_process.readAllStandardOutput();
        qsizetype end;
        while ((end = m_output.indexOf('\n')) >= 0) {
            const QByteArray line = m_output.left(end);
            m_output.remove(0, end + 1);
            if (line.startsWith(start))
                return line;
        }
        // Checked only after the buffer is drained, so a line that arrived just before the process
        // ended is still found.
        if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
            qFatal("the demo server did not answer \"%s\"", start.constData());
        // Clamped to at least 1 ms because an expired deadline reports 0 and a forever deadline
        // reports -1, and Qt reads -1 as "wait forever".
        m_process.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
    }
}

QString TDemoServerProcess::Url(const QString& path) const
{
    return QStringLiteral("https://127.0.0.1:%1%2").arg(m_port).arg(path);
}

void TDemoServerProcess::SetFault(const QString& mode)
{
    // Waits for an output line that begins with the same command text, so the fault is in effect
    // when the call returns.
    const QByteArray line = "fault " + mode.toLatin1();
    m_process.write(line + '\n');
    WaitForLine(line);
}

void TDemoServerProcess::SetRequestList(const QByteArray& document)
{
    // An empty document sends "list default". Otherwise the document is written to
    // request-list.xml in the store folder, replacing any earlier one, and its path is sent.
    QByteArray line = "list default";
    if (!document.isEmpty()) {
        const QString file = m_store.filePath(QStringLiteral("request-list.xml"));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(document) != document.size())
            qFatal("cannot write %s", qPrintable(file));
        line = "list " + file.toLocal8Bit();
    }
    m_process.write(line + '\n');
    WaitForLine(line);
}

// Files are listed by name, and each .head is paired with the .body of the same base name. The
// five characters dropped are the ".head" suffix.
QList<TDemoServerProcess::TRecorded> TDemoServerProcess::Recorded() const
{
    QList<TRecorded> out;
    const QDir dir(m_record.path());
    for (const QString& head : dir.entryList({QStringLiteral("*.head")}, QDir::Files, QDir::Name)) {
        const QString base = dir.filePath(head.left(head.size() - 5));
        out.append({ReadBytes(base + QStringLiteral(".head")), ReadBytes(base + QStringLiteral(".body"))});
    }
    return out;
}

// Removes every file in the record folder, heads and bodies alike.
void TDemoServerProcess::ClearRecorded()
{
    const QDir dir(m_record.path());
    for (const QString& name : dir.entryList(QDir::Files))
        QFile::remove(dir.filePath(name));
}

QString TDemoServerProcess::CAFile()
{
    return QStringLiteral(TALLIX_BIN_DIR "/demo-server/ca.pem");
}

QString TDemoServerProcess::OtherCAFile()
{
    return QStringLiteral(TALLIX_BIN_DIR "/demo-server/other-ca.pem");
}

// Every address comes from Url, so the settings follow this server's port.
void TDemoServerProcess::WriteClientSettings(const QString& user, const QString& password) const
{
    WriteSetting(QStringLiteral("AuthorizationURL"), Url(QStringLiteral("/auth/page/login")));
    WriteSetting(QStringLiteral("RequestListURL"), Url(QStringLiteral("/tallix/requests/xml")));
    WriteSetting(QStringLiteral("RequestURL"), Url(QStringLiteral("/tallix/export/export/")));
    WriteSetting(QStringLiteral("ReportURL"), Url(QStringLiteral("/tallix/import/upload")));
    WriteSetting(QStringLiteral("User"), user);
    WritePasswordSetting(QStringLiteral("Password"), password);
    WriteSetting(QStringLiteral("UseProxy"), false);
    WriteSetting(QStringLiteral("TrustedCAFile"), CAFile());
}
