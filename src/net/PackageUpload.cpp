/*
 * Prepares the package's reports for upload, packs its document into a temporary zip and sends the
 * opened archive through SendPackage. The server's reply is collected in an in-memory buffer.
 */
#include "net/PackageUpload.h"

#include "base/Exception.h"
#include "base/Format.h"
#include "base/Helpers.h"
#include "base/Language.h"
#include "base/Log.h"
#include "model/TallixFile.h"
#include "net/ServerOperations.h"

#include <QBuffer>
#include <QFile>

bool UploadFile(TTallixFile& package, QByteArray& answer)
{
    // Cleared first, so a false return or an exception leaves the answer empty.
    answer.clear();
    LogIfEnabled(QStringLiteral("[TTallixFile.UploadFile]"), Translate("Отправка пакета на сайт"));
    package.PrepareReports(true);
    TTempDir work;
    const QString archiveName = package.PackInto(work.Path(), work.FilePath(QStringLiteral("tmp.zip")));
    QFile archive(archiveName);
    if (!archive.open(QIODevice::ReadOnly))
        throw Exception(Fmt(Translate("Не удалось открыть файл \"%s\": %s"), archiveName, FileErrorText(archive)));
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    // A failed send returns false and leaves the answer empty; the temporary directory still holds
    // the archive until the function returns.
    if (!SendPackage(archive, out))
        return false;
    answer = out.data();
    return true;
}
