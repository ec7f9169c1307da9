#include "net/ServerOperations.h"

#include "base/Exception.h"
#include "base/Language.h"
#include "base/Settings.h"
#include "net/MultipartDevice.h"
#include "net/UrlConnect.h"

#include <QBuffer>

namespace {
QString Setting(const char* name)
{
    return ReadSetting(QString::fromLatin1(name)).toString();
}
} // namespace

QByteArray GetRequestList()
{
    TUrlConnect connect;
    QBuffer answer;
    answer.open(QIODevice::WriteOnly);
    const bool ok =
        connect.Run({Translate("Получение списка требований"), QStringLiteral("[TfmUrlConnect.GetRequestList]"),
                     QStringLiteral("GetRequestList...Ok"), QByteArrayLiteral("GET"), Setting("RequestListURL"),
                     QByteArray(), nullptr},
                    answer);
    return ok ? answer.data() : QByteArray();
}

bool GetPackage(const QString& ids, QIODevice& out)
{
    TUrlConnect connect;
    const QString address = QStringLiteral("%1?id=%2").arg(Setting("RequestURL").trimmed(), ids);
    return connect.Run({Translate("Получение пакета"), QStringLiteral("[TfmUrlConnect.GetPackage]"),
                        QStringLiteral("GetPackage...Ok"), QByteArrayLiteral("GET"), address, QByteArray(), nullptr},
                       out);
}

bool SendPackage(QIODevice& file, QIODevice& out)
{
    const QString boundary = TMultipartDevice::NewBoundary();
    TMultipartDevice body(boundary, file);
    if (!body.open(QIODevice::ReadOnly))
        throw Exception(Translate("Файл пакета для отправки не открыт для чтения."));
    TUrlConnect connect;
    return connect.Run({Translate("Отправка пакета"), QStringLiteral("[TfmUrlConnect.SendPackage]"),
                        QStringLiteral("SendPackage...Ok"), QByteArrayLiteral("POST"), Setting("ReportURL"),
                        QByteArrayLiteral("multipart/form-data; boundary=") + boundary.toLatin1(), &body},
                       out);
}

bool SendPackageCommit(QIODevice& body, QIODevice& out)
{
    TUrlConnect connect;
    return connect.Run({Translate("Отправка пакета"), QStringLiteral("[TfmUrlConnect.SendPackageCommit]"),
                        QStringLiteral("SendPackageCommit...Ok"), QByteArrayLiteral("POST"), Setting("ReportURL"),
                        QByteArray(), &body},
                       out);
}
