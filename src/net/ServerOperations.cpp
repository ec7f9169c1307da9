/*
 * Builds one TUrlConnect request per server exchange from the settings and runs it. Each function
 * names its action, log prefix and success text, takes the address from a setting, and returns
 * what TUrlConnect::Run reports. The list answer is collected in memory, the package download is
 * written to the caller's device, and the uploads send a body device.
 */
#include "net/ServerOperations.h"

#include "base/Exception.h"
#include "base/Language.h"
#include "base/Settings.h"
#include "net/MultipartDevice.h"
#include "net/UrlConnect.h"

#include <QBuffer>

#include <algorithm>

namespace {
// Reads a setting by its ASCII name as text.
QString Setting(const char* name)
{
    return ReadSetting(QString::fromLatin1(name)).toString();
}
} // namespace

QByteArray GetRequestList()
{
    const QString action = Translate("Получение списка требований");
    TUrlConnect connect(action);
    QBuffer answer;
    // The buffer must be open for writing before Run fills it; its bytes are returned only on
    // success.
    answer.open(QIODevice::WriteOnly);
    TUrlConnect::TRequest request;
    request.Action = action;
    request.Prefix = QStringLiteral("[TfmUrlConnect.GetRequestList]");
    request.SuccessText = QStringLiteral("GetRequestList...Ok");
    request.Method = QByteArrayLiteral("GET");
    request.Address = Setting("RequestListURL");
    return connect.Run(request, answer) ? answer.data() : QByteArray();
}

qint64 DownloadLimit()
{
    // A negative setting counts as 0. Megabytes become bytes in 64-bit arithmetic, so 50 gives
    // 52428800.
    return qint64(std::max(0, ReadSetting(QStringLiteral("DownloadLimitMB")).toInt())) * 1024 * 1024;
}

bool GetPackage(const QString& ids, QIODevice& out)
{
    const QString action = Translate("Получение пакета");
    TUrlConnect connect(action);
    TUrlConnect::TRequest request;
    request.Action = action;
    request.Prefix = QStringLiteral("[TfmUrlConnect.GetPackage]");
    request.SuccessText = QStringLiteral("GetPackage...Ok");
    request.Method = QByteArrayLiteral("GET");
    // The ids follow "?id=" as given, for example "<RequestURL>?id=12,15".
    request.Address = QStringLiteral("%1?id=%2").arg(Setting("RequestURL").trimmed(), ids);
    request.Transfer = true;
    request.AnswerLimit = DownloadLimit();
    request.AnswerLimitSet = true;
    return connect.Run(request, out);
}

bool SendPackage(QIODevice& file, QIODevice& out)
{
    // The content type must carry the same boundary the body uses to split its parts, so both come
    // from this one NewBoundary call.
    const QString boundary = TMultipartDevice::NewBoundary();
    TMultipartDevice body(boundary, file);
    // The multipart body is opened before connecting, so a package that cannot be read stops the
    // upload here.
    if (!body.open(QIODevice::ReadOnly))
        throw Exception(Translate("Файл пакета для отправки не открыт для чтения."));
    const QString action = Translate("Отправка пакета");
    TUrlConnect connect(action);
    TUrlConnect::TRequest request;
    request.Action = action;
    request.Prefix = QStringLiteral("[TfmUrlConnect.SendPackage]");
    request.SuccessText = QStringLiteral("SendPackage...Ok");
    request.Method = QByteArrayLiteral("POST");
    request.Address = Setting("ReportURL");
    request.MimeType = QByteArrayLiteral("multipart/form-data; boundary=") + boundary.toLatin1();
    request.Body = &body;
    request.Transfer = true;
    return connect.Run(request, out);
}

bool SendPackageCommit(QIODevice& body, QIODevice& out)
{
    const QString action = Translate("Отправка пакета");
    TUrlConnect connect(action);
    TUrlConnect::TRequest request;
    request.Action = action;
    request.Prefix = QStringLiteral("[TfmUrlConnect.SendPackageCommit]");
    request.SuccessText = QStringLiteral("SendPackageCommit...Ok");
    request.Method = QByteArrayLiteral("POST");
    request.Address = Setting("ReportURL");
    request.Body = &body;
    request.MayHaveTaken = true;
    return connect.Run(request, out);
}
