/*
 * Picks which IUiServices the core talks to and supplies the headless fallback. UiServices looks
 * first at the calling thread's innermost TMessageCapture, then at the process-wide services
 * SetUiServices installed, then at a static headless object that prints to stderr. Each
 * TMessageCapture saves the thread's previous capture in m_previous and puts it back when
 * destroyed, so captures on one thread must end in the reverse order of their creation.
 */
#include "base/UiServices.h"

#include <cstdio>

namespace {
// The message capture of this thread, if any.
thread_local IUiServices* Captured = nullptr;

std::unique_ptr<IUiServices>& Installed()
{
    static std::unique_ptr<IUiServices> services;
    return services;
}

void PrintLine(const QString& text)
{
    // The text goes through the local 8-bit codec, so characters that codec lacks may not print as
    // written.
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

class THeadlessProgress : public IServerProgress
{
public:
    void AddLine(const QString& line) override { PrintLine(line); }
    void AppendToLastLine(const QString& text) override { PrintLine(text); }
    void StartWaiting() override {}
    void Failed() override {}
    void Succeeded() override {}
};

class THeadlessProcessLog : public IProcessLog
{
public:
    void AddLine(const QString& line) override { PrintLine(line); }
    void Finish() override {}
};
} // namespace

std::unique_ptr<IUiServices> SetUiServices(std::unique_ptr<IUiServices> services)
{
    // The swap leaves the previous services in the argument, so the caller receives and owns them;
    // passing nullptr restores the headless default.
    std::swap(Installed(), services);
    return services;
}

IUiServices& UiServices()
{
    static THeadlessUiServices headless;
    if (Captured)
        return *Captured;
    if (IUiServices* services = Installed().get())
        return *services;
    return headless;
}

void THeadlessUiServices::Show(TMessageKind, const QString& text)
{
    PrintLine(text);
}

TAnswer THeadlessUiServices::Ask(const QString& text, bool withCancel)
{
    PrintLine(text);
    // Cancel is returned when it is offered, otherwise No, so a headless run never answers Yes.
    return withCancel ? TAnswer::Cancel : TAnswer::No;
}

QStringList THeadlessUiServices::GetOpenFileNames(const TFileRequest&)
{
    return {};
}

QString THeadlessUiServices::GetOpenFileName(const TFileRequest&)
{
    return QString();
}

QString THeadlessUiServices::GetSaveFileName(const TFileRequest&)
{
    return QString();
}

QString THeadlessUiServices::SelectLocalization(const QString&, bool)
{
    return QString();
}

bool THeadlessUiServices::SignIn(TSignIn&)
{
    return false;
}

std::unique_ptr<IServerProgress> THeadlessUiServices::BeginServerOperation()
{
    return std::make_unique<THeadlessProgress>();
}

std::unique_ptr<IProcessLog> THeadlessUiServices::OpenProcessLog(const QString&)
{
    return std::make_unique<THeadlessProcessLog>();
}

class TMessageCapture::TServices : public THeadlessUiServices
{
public:
    void Show(TMessageKind, const QString& text) override { Messages << text; }
    TAnswer Ask(const QString& text, bool withCancel) override
    {
        Messages << text;
        return withCancel ? TAnswer::Cancel : TAnswer::No;
    }

    QStringList Messages;
};

// m_previous keeps the thread's outer capture so the destructor can restore it; from here on, this
// capture collects what is shown on this thread.
TMessageCapture::TMessageCapture() : m_services(std::make_unique<TServices>()), m_previous(Captured)
{
    Captured = m_services.get();
}

TMessageCapture::~TMessageCapture()
{
    Captured = m_previous;
}

const QStringList& TMessageCapture::Messages() const
{
    return m_services->Messages;
}

void TMessageCapture::Clear()
{
    m_services->Messages.clear();
}
