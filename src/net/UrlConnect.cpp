#include "net/UrlConnect.h"

#include "base/Exception.h"
#include "base/Format.h"
#include "base/Language.h"
#include "base/Log.h"
#include "base/Settings.h"
#include "net/FormBody.h"
#include "net/SignInState.h"
#include "net/TallixHTTPSend.h"

#include <QBuffer>

namespace {
bool& BusyFlag()
{
    static bool busy = false;
    return busy;
}
} // namespace

bool TUrlConnect::Busy()
{
    return BusyFlag();
}

TUrlConnect::TUrlConnect()
{
    // A second exchange while the first one waits for its window would share the sign-in half done.
    if (BusyFlag())
        throw Exception(Translate("Обмен с сервером уже выполняется. Дождитесь его окончания и закройте его окно."));
    BusyFlag() = true;
    try {
        m_progress = UiServices().BeginServerOperation();
        const QString line = QStringLiteral("Start connection...");
        m_progress->AddLine(line);
        LogIfEnabled(QStringLiteral("[TfmUrlConnect.FormCreate]"), line);
    } catch (...) {
        m_progress.reset();
        BusyFlag() = false;
        throw;
    }
}

TUrlConnect::~TUrlConnect()
{
    m_progress.reset();
    BusyFlag() = false;
}

bool TUrlConnect::Run(const TRequest& request, QIODevice& out)
{
    try {
        if (!TSignInState::Instance().Authorized && !Auth()) {
            m_progress->Failed();
            return false;
        }
        const QString line = request.Action + QStringLiteral(" (") + request.Address.trimmed() + QStringLiteral(")...");
        m_progress->AddLine(line);
        LogIfEnabled(request.Prefix, line);

        TTallixHTTPSend http;
        http.SetCookies(TSignInState::Instance().SessionCookies);
        if (!request.MimeType.isEmpty())
            http.SetMimeType(request.MimeType);
        m_progress->StartWaiting();
        if (!http.HTTPMethod(request.Method, request.Address, request.Body, &out) || http.ResultCode() != 200) {
            ShowErrorDetails(request.Prefix, http);
            m_progress->Failed();
            return false;
        }
        m_progress->AppendToLastLine(QStringLiteral("Ok"));
        LogIfEnabled(request.Prefix, request.SuccessText);
        m_progress->Succeeded();
        return true;
    } catch (const std::exception& e) {
        // An error of the client itself (an unreadable certificate file, a log that cannot be written) ends the
        // exchange like a failed request: its text in the window, which the user can close.
        m_progress->AddLine(QString::fromUtf8(e.what()));
        m_progress->Failed();
        return false;
    }
}

bool TUrlConnect::Auth()
{
    TSignInState& state = TSignInState::Instance();
    state.Authorized = false;
    const QString address = ReadSetting(QStringLiteral("AuthorizationURL")).toString();
    QByteArray bodyBytes =
        SignInBody(ReadSetting(QStringLiteral("User")).toString(), ReadPasswordSetting(QStringLiteral("Password")));
    QBuffer body(&bodyBytes);
    body.open(QIODevice::ReadOnly);

    const QString line = Translate("Авторизация") + QStringLiteral(" (") + address.trimmed() + QStringLiteral(")...");
    m_progress->AddLine(line);
    LogIfEnabled(QStringLiteral("[TfmUrlConnect.Auth] Auth started..."), line);

    const QString answerPrefix = QStringLiteral("[TfmUrlConnect.Auth] Answer: ");
    bool ok = false;
    // Cleared before the request: whatever goes wrong from here on leaves no cookies of an earlier attempt.
    state.SessionCookies.clear();
    try {
        TTallixHTTPSend http;
        m_progress->StartWaiting();
        if (http.HTTPMethod(QByteArrayLiteral("POST"), address, &body)) {
            LogIfEnabled(answerPrefix, QStringLiteral("ResultCode = %1; ").arg(http.ResultCode()));
            if (http.ResultCode() == 200) {
                LogIfEnabled(answerPrefix, QStringLiteral("ResultData = %1; ").arg(BytesToLogText(http.ResultData())));
                ok = http.ResultData() == "OK";
            }
        }
        if (ok) {
            state.Authorized = true;
            state.SessionCookies = http.Cookies();
            m_progress->AppendToLastLine(QStringLiteral("Ok"));
            LogIfEnabled(QStringLiteral("[TfmUrlConnect.Auth]"), QStringLiteral("Auth Ok"));
            return true;
        }
        m_progress->AppendToLastLine(QStringLiteral("Fail"));
        ShowErrorDetails(QStringLiteral("[TfmUrlConnect.Auth] Error"), http);
    } catch (...) {
        state.Authorized = false;
        state.SessionCookies.clear();
        throw;
    }
    return false;
}

void TUrlConnect::ShowErrorDetails(const QString& prefix, const TTallixHTTPSend& http)
{
    const QString code = QStringLiteral("ResultCode = %1").arg(http.ResultCode());
    const QString message = QStringLiteral("ResultMessage = %1").arg(http.ResultMessage());
    m_progress->AddLine(code);
    LogIfEnabled(prefix, code);
    m_progress->AddLine(message);
    LogIfEnabled(prefix, message);
    LogIfEnabled(prefix, QStringLiteral("ResultData = \"%1\"").arg(BytesToLogText(http.ResultData())));
}
