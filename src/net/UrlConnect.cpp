/*
 * Runs one request against the reporting server inside a progress window, signing in first when
 * the shared sign-in state is not authorized, and turns every failure into one sentence for the
 * user. A process-wide pointer to the running TUrlConnect refuses a second exchange; the
 * constructor sets it and the destructor clears it. Run and Auth each create a local
 * TTallixHTTPSend and keep its address in m_http only while they wait, so Cancel, called from the
 * window, can abort it. m_cancelled carries a cancel that arrives between requests.
 */
#include "net/UrlConnect.h"

#include "base/Exception.h"
#include "base/Format.h"
#include "base/Language.h"
#include "base/Log.h"
#include "base/Settings.h"
#include "net/FormBody.h"
#include "net/ServerText.h"
#include "net/SignInState.h"
#include "net/TallixHTTPSend.h"

#include <QBuffer>
#include <QUrl>

#include <algorithm>
#include <limits>

namespace {
// A function-local static, so the pointer starts as null on first use; Busy, the constructor and
// the destructor are the only code in this file that reads or writes it.
TUrlConnect*& Current()
{
    static TUrlConnect* current = nullptr;
    return current;
}

QString HostOf(const QString& address)
{
    const QUrl url(address.trimmed());
    return url.host().isEmpty() ? address.trimmed() : url.host();
}

QString CertificateReason(const QSslError& error, const QString& address)
{
    // All issuer and trust errors share one sentence, so the deduplication in FailureReason shows
    // it once for a chain that fails in several ways.
    switch (error.error()) {
    case QSslError::CertificateExpired:
        return Translate("срок его действия истёк");
    case QSslError::CertificateNotYetValid:
        return Translate("срок его действия ещё не начался");
    case QSslError::HostNameMismatch:
        return Fmt(Translate("он выдан для другого имени, а не для \"%s\""), HostOf(address));
    case QSslError::UnableToGetIssuerCertificate:
    case QSslError::UnableToGetLocalIssuerCertificate:
    case QSslError::UnableToVerifyFirstCertificate:
    case QSslError::SelfSignedCertificate:
    case QSslError::SelfSignedCertificateInChain:
    case QSslError::CertificateUntrusted:
    case QSslError::InvalidCaCertificate:
        return Translate("он выдан неизвестным центром сертификации (доверенные центры задаются в настройках "
                         "подключения)");
    case QSslError::CertificateRevoked:
        return Translate("он отозван");
    default:
        return Translate("он не прошёл проверку");
    }
}

// The server's own words from the body of its answer, below the sentence.
QString WithServerReason(const QString& sentence, const TTallixHTTPSend& http)
{
    // With no lines from the server, the sentence stands alone.
    const QStringList lines = ServerReasonLines(http.ResultData(), http.ContentType());
    if (lines.isEmpty())
        return sentence;
    return sentence + QLatin1Char('\n') + Translate("Сообщение сервера:") + QLatin1Char('\n') +
           lines.join(QLatin1Char('\n'));
}

// One sentence in the user's language for a request that failed, and the server's reason when it gave one.
QString FailureReason(const TTallixHTTPSend& http, const QString& address, const TUrlConnect::TRequest* request)
{
    using F = TTallixHTTPSend::TFailure;
    const QUrl url(address.trimmed());
    QString sentence;
    bool mayHaveTaken = false;
    switch (http.Failure()) {
    case F::None: {
        const int code = http.ResultCode();
        // A complete answer with a redirect status arrives with failure None, because the client
        // follows no redirects. This case returns early, without the server's body text.
        if (code >= 300 && code < 400) {
            sentence = Fmt(Translate("Сервер перенаправляет запрос по адресу \"%s\"; программа не следует "
                                     "перенаправлениям. Проверьте адрес в настройках подключения."),
                           http.RedirectTarget());
            return sentence;
        }
        // For example, status 404 with reason "Not Found" gives the error sentence with both, then
        // the server's own lines, if any.
        sentence = Fmt(Translate("Сервер ответил ошибкой %d (%s)."), QString::number(code), http.ResultMessage());
        return WithServerReason(sentence, http);
    }
    case F::Refused:
        sentence = Fmt(Translate("Сервер недоступен: соединение с \"%s\" отклонено."),
                       url.port() > 0 ? QStringLiteral("%1:%2").arg(url.host()).arg(url.port()) : HostOf(address));
        break;
    case F::HostNotFound:
        sentence = Fmt(Translate("Сервер недоступен: имя \"%s\" не найдено."), HostOf(address));
        break;
    case F::NoNetwork:
        sentence = Translate("Сервер недоступен: нет подключения к сети.");
        break;
    case F::Certificate: {
        QStringList reasons;
        for (const QSslError& error : http.SslErrors()) {
            const QString reason = CertificateReason(error, address);
            // An expired certificate that also fails the host name gives two reasons joined by ";
            // "; several errors that map to one sentence give that sentence once.
            if (!reasons.contains(reason))
                reasons << reason;
        }
        sentence = Fmt(Translate("Сертификат сервера отклонён: %s."), reasons.join(QStringLiteral("; ")));
        break;
    }
    case F::Tls:
        sentence = Translate("Не удалось установить защищённое соединение с сервером.");
        break;
    case F::Closed:
        sentence = Translate("Сервер закрыл соединение, не передав ответ полностью.");
        mayHaveTaken = true;
        break;
    case F::Proxy:
        sentence = Translate("Прокси-сервер недоступен или не смог соединиться с сервером.");
        break;
    case F::ProxyAuth:
        sentence = Translate("Прокси-сервер не принял имя пользователя или пароль.");
        break;
    case F::Idle:
        sentence = Fmt(Translate("Время ожидания истекло: сервер не передал ни одного байта за %d с."),
                       QString::number(TTallixHTTPSend::NoDataTimeout() / 1000.0));
        mayHaveTaken = true;
        break;
    case F::Deadline:
        // Names the setting that DeadlineOf read: transfer requests use TransferDeadline, and the
        // sign-in passes no request, so it shows RequestDeadline, matching its DeadlineOf(false).
        sentence = Fmt(Translate("Время ожидания истекло: обмен не завершился за %d с (настройка \"%s\")."),
                       QString::number(http.Deadline() / 1000.0),
                       request && request->Transfer ? QStringLiteral("TransferDeadline")
                                                    : QStringLiteral("RequestDeadline"));
        mayHaveTaken = true;
        break;
    case F::Cancelled:
        sentence = Translate("Обмен прерван.");
        mayHaveTaken = true;
        break;
    case F::TooLarge:
        // Whole megabytes by integer division: the 16 MiB DocumentLimit shows as 16, and a limit
        // under 1 MiB shows as 0.
        sentence = request && request->AnswerLimitSet
                       ? Fmt(Translate("Ответ сервера больше допустимых %s МБ (настройка \"DownloadLimitMB\"); приём "
                                       "прерван."),
                             QString::number(http.AnswerLimit() / (1024 * 1024)))
                       : Fmt(Translate("Ответ сервера больше допустимых %s МБ; приём прерван."),
                             QString::number(http.AnswerLimit() / (1024 * 1024)));
        mayHaveTaken = true;
        break;
    case F::WriteFailed:
    case F::Other:
        sentence = Fmt(Translate("Обмен с сервером не удался: %s"), http.ResultMessage());
        mayHaveTaken = true;
        break;
    }
    // The warning is added only to failures after which the request may have reached the server,
    // and only for requests that set MayHaveTaken. The sign-in passes no request, so it never gets
    // the warning.
    if (mayHaveTaken && request && request->MayHaveTaken)
        sentence += QLatin1Char(' ') + Translate("Сервер мог принять пакет, а мог и не принять: проверьте это, "
                                                 "прежде чем отправлять пакет снова.");
    return sentence;
}
} // namespace

bool TUrlConnect::Busy()
{
    return Current() != nullptr;
}

TUrlConnect::TUrlConnect(const QString& action) : m_action(action)
{
    // A second exchange while the first one runs would share the sign-in half done.
    if (TUrlConnect* running = Current()) {
        // The running exchange's window comes to the front before the refusal is raised.
        if (running->m_progress)
            running->m_progress->Raise();
        throw Exception(Fmt(Translate("Уже выполняется обмен с сервером: \"%s\". Дождитесь его окончания или "
                                      "прервите его."),
                            running->m_action));
    }
    // The slot is claimed before the window is created, and the catch below gives the claim back,
    // so a failed start does not leave Busy() true.
    Current() = this;
    try {
        m_progress = UiServices().BeginServerOperation();
        // The window's cancel calls Cancel on this object; the destructor drops the window before
        // this object goes away.
        m_progress->SetCancel([this] { Cancel(); });
        const QString line = QStringLiteral("Start connection...");
        m_progress->AddLine(line);
        LogIfEnabled(QStringLiteral("[TfmUrlConnect.FormCreate]"), line);
    } catch (...) {
        m_progress.reset();
        Current() = nullptr;
        throw;
    }
}

TUrlConnect::~TUrlConnect()
{
    // The window is dropped first, then the slot is freed for the next exchange.
    m_progress.reset();
    Current() = nullptr;
}

void TUrlConnect::Cancel()
{
    // The flag outlasts the request. Run and Auth check it right after setting m_http, so a cancel
    // that arrives before either request, or between the sign-in and the request, still makes the
    // next request fail at once.
    m_cancelled = true;
    if (m_http)
        m_http->Abort();
}

int TUrlConnect::DeadlineOf(bool transfer) const
{
    const int seconds =
        ReadSetting(transfer ? QStringLiteral("TransferDeadline") : QStringLiteral("RequestDeadline")).toInt();
    // Converts seconds to milliseconds, capped at the int maximum: 120 gives 120000, and 3000000
    // gives 2147483647. Zero, negative values and text that is not a number (toInt gives 0) all
    // mean no limit.
    return seconds > 0 ? int(std::min<qint64>(qint64(seconds) * 1000, std::numeric_limits<int>::max())) : 0;
}

void TUrlConnect::Fail(const QString& reason)
{
    // The reason is shown before the window is switched to its failed state.
    m_progress->ShowReason(reason);
    m_progress->Failed();
}

bool TUrlConnect::Run(const TRequest& request, QIODevice& out)
{
    try {
        // Auth has already shown why it failed, so only the failed state is set here.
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
        http.SetDeadline(DeadlineOf(request.Transfer));
        // A request without its own limit may take no more than DocumentLimit, 16 MiB.
        http.SetAnswerLimit(request.AnswerLimit > 0 ? request.AnswerLimit : DocumentLimit);
        // m_http points at a local client, so it is set only around the wait and cleared right
        // after; otherwise Cancel would reach a destroyed client.
        m_http = &http;
        // A cancel that came before the client existed is passed on now, so HTTPMethod fails at
        // once as Cancelled.
        if (m_cancelled)
            http.Abort();
        m_progress->StartWaiting();
        const bool answered = http.HTTPMethod(request.Method, request.Address, request.Body, &out);
        m_http = nullptr;
        // A complete answer with any status other than 200 also fails the exchange; FailureReason
        // then takes its None branch.
        if (!answered || http.ResultCode() != 200) {
            ShowErrorDetails(request.Prefix, http);
            Fail(FailureReason(http, request.Address, &request));
            return false;
        }
        m_progress->AppendToLastLine(QStringLiteral("Ok"));
        LogIfEnabled(request.Prefix, request.SuccessText);
        m_progress->Succeeded();
        return true;
    } catch (const std::exception& e) {
        // An error of the client itself (an unreadable certificate file, a log that cannot be written) ends the
        // exchange like a failed request: its text in the window, which the user can close.
        m_http = nullptr;
        const QString text = QString::fromUtf8(e.what());
        m_progress->AddLine(text);
        Fail(text);
        return false;
    }
}

bool TUrlConnect::Auth()
{
    TSignInState& state = TSignInState::Instance();
    // Cleared first, so a refusal or a throw from here on leaves the run signed out, and the next
    // Run signs in again.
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
    bool answered = false;
    bool ok = false;
    // Cleared before the request: whatever goes wrong from here on leaves no cookies of an earlier attempt.
    state.SessionCookies.clear();
    try {
        TTallixHTTPSend http;
        http.SetDeadline(DeadlineOf(false));
        m_http = &http;
        if (m_cancelled)
            http.Abort();
        m_progress->StartWaiting();
        // With no out device, the answer body stays in ResultData (at most MaxResultData bytes),
        // which the check below compares.
        answered = http.HTTPMethod(QByteArrayLiteral("POST"), address, &body);
        m_http = nullptr;
        if (answered) {
            LogIfEnabled(answerPrefix, QStringLiteral("ResultCode = %1; ").arg(http.ResultCode()));
            if (http.ResultCode() == 200) {
                LogIfEnabled(answerPrefix, QStringLiteral("ResultData = %1; ").arg(BytesToLogText(http.ResultData())));
                // The comparison is byte-exact: "OK\n" or "ok" counts as a refusal.
                ok = http.ResultData() == "OK";
            }
        }
        if (ok) {
            state.Authorized = true;
            // These cookies come from the sign-in answer, and every later Run sends them through
            // SetCookies.
            state.SessionCookies = http.Cookies();
            m_progress->AppendToLastLine(QStringLiteral("Ok"));
            LogIfEnabled(QStringLiteral("[TfmUrlConnect.Auth]"), QStringLiteral("Auth Ok"));
            return true;
        }
        m_progress->AppendToLastLine(QStringLiteral("Fail"));
        ShowErrorDetails(QStringLiteral("[TfmUrlConnect.Auth] Error"), http);
        // The sign-in rule: anything but exactly "OK" with status 200 is a refusal of the name or password.
        const QString reason =
            answered && http.ResultCode() == 200
                ? WithServerReason(Translate("Неверное имя пользователя или пароль: сервер не подтвердил вход."), http)
                : FailureReason(http, address, nullptr);
        m_progress->ShowReason(reason);
    } catch (...) {
        // Leaves no half-finished sign-in behind before passing the exception on; Run catches
        // those derived from std::exception.
        m_http = nullptr;
        state.Authorized = false;
        state.SessionCookies.clear();
        throw;
    }
    return false;
}

void TUrlConnect::ShowErrorDetails(const QString& prefix, const TTallixHTTPSend& http)
{
    // The status and message go to both the window and the log; the body goes to the log only.
    const QString code = QStringLiteral("ResultCode = %1").arg(http.ResultCode());
    const QString message = QStringLiteral("ResultMessage = %1").arg(http.ResultMessage());
    m_progress->AddLine(code);
    LogIfEnabled(prefix, code);
    m_progress->AddLine(message);
    LogIfEnabled(prefix, message);
    LogIfEnabled(prefix, QStringLiteral("ResultData = \"%1\"").arg(BytesToLogText(http.ResultData())));
}
