/*
 * Provides test doubles for the program's UI services and the process-wide reset they depend on.
 * TTestUiServices records each message, question and dialog in public lists and answers from
 * queues the test fills in advance. Asking when a queue is empty fails the test through Unasked,
 * and VerifyConsumed fails it when queued answers remain. TTestGuard installs these services and
 * resets shared state when it is built and again when it is destroyed, while TProgramDirScope
 * points the program path into a temporary folder. The free functions read, write, zip, list and
 * inspect test files.
 */
#include "TestSupport.h"

#include "base/Exception.h"
#include "base/Helpers.h"
#include "base/Language.h"
#include "base/Log.h"
#include "base/Messager.h"
#include "expr/NumberText.h"
#include "model/Archive.h"
#include "base/XMLDocument.h"
#include "net/SignInState.h"
#include "net/TallixHTTPSend.h"
#include "validation/NoteHistory.h"

#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>
#include <QtTest>

namespace {
// Writes through references into the service's ServerLines, ServerReasons and
// CancelServerOperation. The destructor clears the stored cancel callback so a test cannot call
// into a finished operation.
class TTestProgress : public IServerProgress
{
public:
    TTestProgress(QStringList& lines, QStringList& reasons, std::function<void()>& cancel)
        : m_lines(lines), m_reasons(reasons), m_cancel(cancel)
    {
    }
    ~TTestProgress() override { m_cancel = nullptr; }
    void AddLine(const QString& line) override { m_lines << line; }
    // An append before any line exists starts a new line instead.
    void AppendToLastLine(const QString& text) override
    {
        if (m_lines.isEmpty())
            m_lines << text;
        else
            m_lines.last() += text;
    }
    void StartWaiting() override {}
    // The '|' prefix marks state changes apart from the progress text.
    void Failed() override { m_lines << QStringLiteral("|failed"); }
    void Succeeded() override { m_lines << QStringLiteral("|done"); }
    void SetCancel(std::function<void()> cancel) override { m_cancel = std::move(cancel); }
    void ShowReason(const QString& reason) override { m_reasons << reason; }

private:
    QStringList& m_lines;
    QStringList& m_reasons;
    std::function<void()>& m_cancel;
};

// Both Finish and Close clear the cancel callback and add a marker line, and the destructor clears
// it once more.
class TTestProcessLog : public IProcessLog
{
public:
    TTestProcessLog(QStringList& lines, std::function<void()>& cancel) : m_lines(lines), m_cancel(cancel) {}
    ~TTestProcessLog() override { m_cancel = nullptr; }
    void AddLine(const QString& line) override { m_lines << line; }
    void Finish() override
    {
        m_cancel = nullptr;
        m_lines << QStringLiteral("|finished");
    }
    void SetCancel(std::function<void()> cancel) override { m_cancel = std::move(cancel); }
    void Close() override
    {
        m_cancel = nullptr;
        m_lines << QStringLiteral("|closed");
    }

private:
    QStringList& m_lines;
    std::function<void()>& m_cancel;
};
} // namespace

// qFail marks the test failed but returns, so each caller still returns a fallback value.
void TTestUiServices::Unasked(const QString& what)
{
    Unexpected << what;
    const QByteArray text = (QStringLiteral("Not expected by the test: ") + what).toUtf8();
    QTest::qFail(text.constData(), __FILE__, __LINE__);
}

void TTestUiServices::Show(TMessageKind kind, const QString& text)
{
    Shown.push_back({kind, text});
}

// Each question is also stored in Shown as a confirmation. Answers are taken oldest first. With
// the queue empty the test fails, and the answer is Cancel when cancel is offered, else No.
TAnswer TTestUiServices::Ask(const QString& text, bool withCancel)
{
    Shown.push_back({TMessageKind::mkConfirmation, text});
    if (Answers.empty()) {
        Unasked(QStringLiteral("question \"") + text + QLatin1Char('"'));
        return withCancel ? TAnswer::Cancel : TAnswer::No;
    }
    const TAnswer answer = Answers.front();
    Answers.pop_front();
    return answer;
}

// All four file dialogs share the FileNames queue and LastFileRequest. The single-name forms take
// the first name of the queued list, or "" when that list is empty.
QStringList TTestUiServices::GetOpenFileNames(const TFileRequest& request)
{
    LastFileRequest = request;
    if (FileNames.empty()) {
        Unasked(QStringLiteral("file dialog in ") + request.Directory);
        return {};
    }
    const QStringList names = FileNames.front();
    FileNames.pop_front();
    return names;
}

QString TTestUiServices::GetOpenFileName(const TFileRequest& request)
{
    return GetOpenFileNames(request).value(0);
}

QString TTestUiServices::GetFolderName(const TFileRequest& request)
{
    return GetOpenFileNames(request).value(0);
}

QString TTestUiServices::GetSaveFileName(const TFileRequest& request)
{
    return GetOpenFileNames(request).value(0);
}

// Unlike the other queues, an empty one is not a failure here: the offer is recorded and "" is
// returned.
QString TTestUiServices::SelectLocalization(const QString& packageFileName, bool loaded)
{
    LocalDataOffers.emplace_back(packageFileName, loaded);
    if (LocalDataChoices.empty())
        return QString();
    const QString choice = LocalDataChoices.front();
    LocalDataChoices.pop_front();
    return choice;
}

// A queued empty optional stands for a cancelled sign-in and returns false with data unchanged. A
// queued value replaces data completely.
bool TTestUiServices::SignIn(TSignIn& data)
{
    SignInsShown.push_back(data);
    if (SignIns.empty()) {
        Unasked(QStringLiteral("sign-in for ") + data.User);
        return false;
    }
    const std::optional<TSignIn> answer = SignIns.front();
    SignIns.pop_front();
    if (!answer)
        return false;
    data = *answer;
    return true;
}

// A test may supply its own factory; otherwise the recording double is used.
std::unique_ptr<IServerProgress> TTestUiServices::BeginServerOperation()
{
    if (ServerProgressWindow)
        return ServerProgressWindow();
    return std::make_unique<TTestProgress>(ServerLines, ServerReasons, CancelServerOperation);
}

std::unique_ptr<IProcessLog> TTestUiServices::OpenProcessLog(const QString& caption)
{
    if (ProcessLogWindow)
        return ProcessLogWindow(caption);
    // The caption is recorded as a '|' line before any of the log's own lines.
    ProcessLines << QStringLiteral("|") + caption;
    return std::make_unique<TTestProcessLog>(ProcessLines, ProcessCancel);
}

// Names each queue that still holds entries with its count; two unused answers give "2 answer(s)".
// The queues are cleared before the failure so the leftovers are reported once.
void TTestUiServices::VerifyConsumed()
{
    QStringList left;
    if (!Answers.empty())
        left << QStringLiteral("%1 answer(s)").arg(Answers.size());
    if (!FileNames.empty())
        left << QStringLiteral("%1 file name(s)").arg(FileNames.size());
    if (!LocalDataChoices.empty())
        left << QStringLiteral("%1 local-data choice(s)").arg(LocalDataChoices.size());
    if (!SignIns.empty())
        left << QStringLiteral("%1 sign-in(s)").arg(SignIns.size());
    if (left.isEmpty())
        return;
    Answers.clear();
    FileNames.clear();
    LocalDataChoices.clear();
    SignIns.clear();
    const QByteArray text = (QStringLiteral("Queued but never asked for: ") + left.join(QStringLiteral(", "))).toUtf8();
    QTest::qFail(text.constData(), __FILE__, __LINE__);
}

// Puts process-wide state that tests share back to fixed values, so no test inherits settings from
// the one before it.
void ResetProcessState()
{
    LoggingEnabled = false;
    Messager().Clear();
    ResetLanguage();
    SetDecimalSeparator(QLatin1Char('.'));
    TSignInState::Instance().Reset();
    InstallNoteHistory(nullptr);
    // The user data folder of a test run is a test folder of Qt's, never the user's own.
    QStandardPaths::setTestModeEnabled(true);
    TTallixHTTPSend::SetNoDataTimeout(TTallixHTTPSend::DefaultNoDataTimeout);
}

// Keeps a raw pointer to the services while their ownership passes to SetUiServices, and keeps the
// services it replaced so they can be restored.
TTestGuard::TTestGuard() : m_services(new TTestUiServices)
{
    ResetProcessState();
    m_previous = SetUiServices(std::unique_ptr<IUiServices>(m_services));
}

TTestGuard::~TTestGuard()
{
    // Runs before the previous services are put back, while m_services still points at the
    // installed ones.
    m_services->VerifyConsumed();
    SetUiServices(std::move(m_previous));
    ResetProcessState();
}

TProgramDirScope::TProgramDirScope()
{
    // The program file lives inside the temporary folder, so paths the program derives from it
    // land there.
    SetProgramFilePath(m_dir.filePath(QStringLiteral("tallix")));
}

TProgramDirScope::~TProgramDirScope()
{
    SetProgramFilePath(QString());
}

namespace {
// Copies a folder built beside the program (catalogues, help pages) into the test's program folder.
int CopyBuiltFolder(const QString& programDir, const QString& name)
{
    // Walks every file under the built folder and its subfolders and keeps each relative path. A
    // failed copy fails the test but is still counted.
    const QDir source(QStringLiteral(TALLIX_BIN_DIR "/") + name);
    QDirIterator it(source.path(), QDir::Files, QDirIterator::Subdirectories);
    int copied = 0;
    while (it.hasNext()) {
        const QString from = it.next();
        const QString to = programDir + QLatin1Char('/') + name + QLatin1Char('/') + source.relativeFilePath(from);
        QDir().mkpath(QFileInfo(to).path());
        if (!QFile::copy(from, to))
            QTest::qFail(qPrintable(QStringLiteral("cannot copy ") + from), __FILE__, __LINE__);
        ++copied;
    }
    return copied;
}
} // namespace

void TProgramDirScope::CopyCatalogues() const
{
    // Fewer than three files is taken to mean the catalogues were not built.
    if (CopyBuiltFolder(Path(), QStringLiteral("locale")) < 3)
        QTest::qFail("the catalogues are built with the program (target tallix_locale)", __FILE__, __LINE__);
}

void TProgramDirScope::CopyHelpPages() const
{
    // Fewer than two files is taken to mean the help pages were not copied.
    if (CopyBuiltFolder(Path(), QStringLiteral("help")) < 2)
        QTest::qFail("the help pages are copied with the program (target tallix_help)", __FILE__, __LINE__);
}

QString TestDataPath(const QString& name)
{
    return QStringLiteral(TALLIX_TEST_DATA "/") + name;
}

QByteArray ReadFileBytes(const QString& path)
{
    // An unreadable file gives "", the same as an empty file.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

void WriteFileBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // Stops the program rather than failing one test, since callers go on as if the file exists.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

QStringList ListTree(const QString& dir)
{
    // Lists folders as well as files, including hidden and system entries, as paths relative to
    // dir. The result is sorted so comparisons do not depend on walk order.
    QStringList out;
    QDir base(dir);
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = base.relativeFilePath(it.next());
        // The lock every work folder holds while it is in use is not part of what the code under test wrote.
        if (path != QLatin1String(WorkDirLockName))
            out << path;
    }
    out.sort();
    return out;
}

QString WritePackage(const QString& path, const QByteArray& document)
{
    TTempDir work;
    // The document goes into the archive root as data.xml, and the work folder is deleted on
    // return.
    WriteFileBytes(work.FilePath(QStringLiteral("data.xml")), document);
    ZipFiles(path, QStringLiteral("data.xml"), work.Path());
    return path;
}

QByteArray ReadPackageDocument(const QString& path)
{
    TTempDir out;
    // Every .xml entry is extracted, but only data.xml is read; "" when it is absent.
    UnzipFile(path, QStringLiteral("*.xml"), out.Path());
    return ReadFileBytes(out.FilePath(QStringLiteral("data.xml")));
}

// Only Exception is caught, so other exception types propagate. "" means no throw, or a throw with
// an empty message.
QString ErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QString();
}

// Takes each report whose info/reportid equals id and turns every ROW under
// data/DATAPACKET/ROWDATA into "name=value" pairs joined by spaces, in attribute order. <ROW A="1"
// B="x"/> gives "A=1 B=x". Rows from several matching reports are appended in document order.
QStringList ReportRows(const QByteArray& document, const char* id)
{
    TXMLDocument doc;
    doc.LoadFromBytes(document);
    QStringList rows;
    for (pugi::xml_node report : doc.DocumentElement().child("reports").children("report")) {
        if (QByteArray(report.child("info").child("reportid").text().get()) != id)
            continue;
        for (pugi::xml_node row : report.child("data").child("DATAPACKET").child("ROWDATA").children("ROW")) {
            QStringList attributes;
            for (pugi::xml_attribute a : row.attributes())
                attributes << QString::fromUtf8(a.name()) + QLatin1Char('=') + QString::fromUtf8(a.value());
            rows << attributes.join(QLatin1Char(' '));
        }
    }
    return rows;
}
