#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// Everything the core asks of the user goes through one interface: message boxes and questions, file names,
// the local-data choice, the database sign-in, the progress of server operations and the process log of long
// database work. The GUI installs its implementation at start-up; tests install one that answers from queues.
// Without an installed implementation (tools, headless use) messages go to stderr and every question is
// answered No or Cancel.

enum class TMessageKind
{
    mkError,
    mkWarning,
    mkInformation,
    mkConfirmation,
    mkPlain, // a notice without icon, titled with the program name
};

enum class TAnswer
{
    Yes,
    No,
    Cancel,
};

// A file dialog: filters are written "description|pattern", several pairs joined with "|".
struct TFileRequest
{
    QString Title; // "" for the toolkit's own title
    QString Directory;
    QString Filter;
    QString DefaultSuffix;
    QString FileName; // the name proposed in a save dialog
};

// What the database sign-in dialog asks for and hands back.
struct TSignIn
{
    QString User;
    QString Password;
    bool Remember = false;
};

// The progress of one server operation, shown line by line in its own window.
class IServerProgress
{
public:
    virtual ~IServerProgress() = default;
    virtual void AddLine(const QString& line) = 0;
    virtual void AppendToLastLine(const QString& text) = 0;
    // The request is under way: the bar moves until Failed or Succeeded.
    virtual void StartWaiting() = 0;
    // The operation failed: the bar full and greyed, "Закрыть" enabled. Returns once the user closed the window.
    virtual void Failed() = 0;
    // The operation succeeded: the window closes. Returns once it is gone.
    virtual void Succeeded() = 0;
    // While the operation runs, "Прервать" (and Esc) calls cancel.
    virtual void SetCancel(std::function<void()> cancel) { (void)cancel; }
    // What went wrong, in the user's language, shown above the lines.
    virtual void ShowReason(const QString& reason) { (void)reason; }
    // Another operation was asked for while this one runs: the window comes to the front.
    virtual void Raise() {}
};

// The process log window of long database work: one line per step.
class IProcessLog
{
public:
    virtual ~IProcessLog() = default;
    virtual void AddLine(const QString& line) = 0;
    // The work is over: the window may be closed now. A window whose work was stopped closes itself.
    virtual void Finish() = 0;
    // Work that can be stopped says how: while busy, the window offers "Прервать" (also Esc and the window's
    // close button), which calls cancel once. Finish forgets it.
    virtual void SetCancel(std::function<void()> cancel) { (void)cancel; }
    // The work is over and its lines tell nothing more (a wait for a query): the window goes.
    virtual void Close() { Finish(); }
};

// What the local-data choice answers when the user picked the student-records database.
inline QString DatabaseLocalizationMarker()
{
    return QStringLiteral("_venlor_88767965-28C2-47D8-907F-9675B5502E54");
}

class IUiServices
{
public:
    virtual ~IUiServices() = default;

    virtual void Show(TMessageKind kind, const QString& text) = 0;
    virtual TAnswer Ask(const QString& text, bool withCancel) = 0;

    // "" (an empty list) when the user cancelled.
    virtual QStringList GetOpenFileNames(const TFileRequest& request) = 0;
    virtual QString GetOpenFileName(const TFileRequest& request) = 0;
    virtual QString GetSaveFileName(const TFileRequest& request) = 0;
    // A folder to read from; "" when the user cancelled (and without a window to ask in).
    virtual QString GetFolderName(const TFileRequest&) { return QString(); }

    // The local-data choice offered when a package opens: "" keeps the package as it is, the database marker
    // fills from the student-records database, anything else is a local-data file name.
    virtual QString SelectLocalization(const QString& packageFileName, bool loaded) = 0;

    // The database sign-in dialog, filled with data; false when the user cancelled.
    virtual bool SignIn(TSignIn& data) = 0;

    // The window of one server operation; it shows until Failed or Succeeded returns.
    virtual std::unique_ptr<IServerProgress> BeginServerOperation() = 0;

    // A process log window with its caption, busy until Finish.
    virtual std::unique_ptr<IProcessLog> OpenProcessLog(const QString& caption) = 0;
};

// While one lives, what the core shows on its thread is collected instead of shown, and every question is
// answered No or Cancel (and collected too): work that must not stop for the user, such as checking packages,
// many at a time, on several threads. Captures nest; the innermost one collects.
class TMessageCapture
{
public:
    TMessageCapture();
    ~TMessageCapture();
    TMessageCapture(const TMessageCapture&) = delete;
    TMessageCapture& operator=(const TMessageCapture&) = delete;

    // The texts shown and asked so far, in order.
    const QStringList& Messages() const;
    void Clear();

private:
    class TServices;
    std::unique_ptr<TServices> m_services;
    IUiServices* m_previous;
};

// Installs services and returns the previous ones (nullptr for the headless default).
std::unique_ptr<IUiServices> SetUiServices(std::unique_ptr<IUiServices> services);
// The services of the thread's message capture, else the installed ones, else the headless default; never null.
IUiServices& UiServices();

// The headless answers: what a program without windows does. Implementations may derive from it and override
// only what they show.
class THeadlessUiServices : public IUiServices
{
public:
    void Show(TMessageKind kind, const QString& text) override;
    TAnswer Ask(const QString& text, bool withCancel) override;
    QStringList GetOpenFileNames(const TFileRequest& request) override;
    QString GetOpenFileName(const TFileRequest& request) override;
    QString GetSaveFileName(const TFileRequest& request) override;
    QString SelectLocalization(const QString& packageFileName, bool loaded) override;
    bool SignIn(TSignIn& data) override;
    std::unique_ptr<IServerProgress> BeginServerOperation() override;
    std::unique_ptr<IProcessLog> OpenProcessLog(const QString& caption) override;
};
