/*
 * Reads the server's list of open requests and downloads the chosen ones. FetchRequestList takes
 * the list answer from GetRequestList and hands it to FillRequestList. FillRequestList checks the
 * answer with LoadServerDocument, turns each request element into a TRequestEntry, and reports
 * errors in message boxes instead of raising them. DownloadRequests streams the package archive
 * from GetPackage into a work folder, unpacks only data.xml and returns its bytes; it raises
 * Exception on a file or archive error. JoinRequestIds builds the id text that both the download
 * address and the unpack message use.
 */
#include "net/RequestList.h"

#include "base/Dialogs.h"
#include "base/Exception.h"
#include "base/Format.h"
#include "base/Helpers.h"
#include "base/Language.h"
#include "base/Log.h"
#include "base/TextEncoding.h"
#include "base/XMLDocument.h"
#include "base/XMLHelpers.h"
#include "model/Archive.h"
#include "net/ServerDocument.h"
#include "net/ServerOperations.h"

#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {
// The start of a received archive that the log keeps when it cannot be unpacked.
constexpr qint64 LoggedAnswerBytes = 64 * 1024;
// This is only quoted in the bad-date message as the form the server should send; no parsing uses
// it.
const QString DateFormat = QStringLiteral("yyyy-mm-dd");

// Year, month and day separated by "-"; a two-digit year falls within fifty years of today.
QDate ServerDate(const QString& text)
{
    // Leading and trailing whitespace is allowed. The year may have one to four digits, and the
    // month and day one or two.
    static const QRegularExpression pattern(QStringLiteral("^\\s*(\\d{1,4})-(\\d{1,2})-(\\d{1,2})\\s*$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return QDate();
    int year = match.captured(1).toInt();
    // A year of one or two digits is put into today's century, then moved by a hundred years to
    // lie within fifty years of today. In 2025, "25" gives 2025; "80" gives 2080, which is over
    // 2075, so it becomes 1980; "75" gives 2075, which is kept.
    if (match.captured(1).size() <= 2) {
        const int now = QDate::currentDate().year();
        year += now / 100 * 100;
        if (year > now + 50)
            year -= 100;
        else if (year <= now - 50)
            year += 100;
    }
    // A month or day out of range, such as "2024-13-01", gives an invalid QDate, which the caller
    // reports.
    return QDate(year, match.captured(2).toInt(), match.captured(3).toInt());
}

// The answer as text for the message: the server writes its documents in the encoding they declare.
QString AnswerText(const QByteArray& answer)
{
    const QString declared = DeclaredXmlEncoding(answer);
    // Without a declared encoding, or with one that TTextEncoding rejects, the bytes are shown
    // through BytesToLogText.
    if (declared.isEmpty())
        return BytesToLogText(answer);
    try {
        return TTextEncoding(declared).Decode(answer);
    } catch (const Exception&) {
        return BytesToLogText(answer);
    }
}
} // namespace

void FillRequestList(const QByteArray& answer, std::vector<TRequestEntry>& entries)
{
    TXMLDocument doc;
    try {
        // A page of another kind (an error page, a sign-in form) is no list: "no new requests" would hide it.
        LoadServerDocument(doc, answer, Translate("Получение списка требований"), [](TXMLNode root) {
            // The check accepts a root with at least one request child, or a root without text. An
            // empty list, such as a bare root element, is therefore a valid answer with no
            // requests.
            bool requests = false;
            ForEachElement(root, [&](TXMLNode child) { requests = requests || NodeName(child) == QLatin1String("request"); });
            return requests || QString::fromUtf8(root.text().get()).trimmed().isEmpty();
        });
    } catch (const Exception& e) {
        // A refused answer is logged and shown, and entries stay unchanged.
        LogIfEnabled(QStringLiteral("[TfmGetRequests.actGetRequestListExecute]"), e.Message());
        ShowError(e.Message());
        return;
    }
    try {
        const TXMLNode root = doc.DocumentElement();
        int added = 0;
        ForEachElement(root, [&](TXMLNode child) {
            // Other children are skipped and not counted.
            if (NodeName(child) != QLatin1String("request"))
                return;
            const QString published = GetAttr(child, QStringLiteral("publicdate"), QString(), xeRaise);
            const QString title = GetAttr(child, QStringLiteral("title"), QString(), xeRaise);
            const QString idText = GetAttr(child, QStringLiteral("id"), QString(), xeRaise);
            const QDate date = ServerDate(published);
            // A bad date is shown on its own and then thrown, which stops the walk; entries added
            // before it stay.
            if (!date.isValid()) {
                const QString message =
                    Fmt(Translate("Ошибка формата даты.\r\nОжидалось: \"%s\".\r\nПолучено: \"%s\""), DateFormat,
                        published);
                ShowError(message);
                throw Exception(message);
            }
            bool isNumber = false;
            // The id is read as a base-10 integer after trimming: " 12 " gives 12 and "A7" gives
            // -1.
            const int id = idText.trimmed().toInt(&isNumber, 10);
            // For example, publicdate "2024-03-05" with title "Отчёт" gives the text "05.03.2024
            // Отчёт".
            entries.push_back({date.toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char(' ') + title,
                               isNumber ? id : -1});
            ++added;
        });
        // This is reached only when the walk finished, so a valid document whose root has no
        // request children ends here.
        if (added == 0)
            ShowInformation(Translate("На сервере нет новых требований."));
    } catch (const std::exception& e) {
        LogIfEnabled(QStringLiteral("[TfmGetRequests.actGetRequestListExecute]"), QString::fromUtf8(e.what()));
        // The message quotes the whole answer as decoded by AnswerText, so the clerk sees what the
        // server actually sent.
        ShowError(Translate("Ошибка XML!") + QStringLiteral("\r\n\"") + AnswerText(answer) + QLatin1Char('"'));
    }
}

void FetchRequestList(std::vector<TRequestEntry>& entries)
{
    const QByteArray answer = GetRequestList();
    // The raw list is logged before parsing, so a refused document can still be read in the log.
    if (LoggingEnabled)
        WriteLog(QStringLiteral("[TfmGetRequests.actGetRequestListExecute] Список выбранных требований:"),
                 AnswerText(answer));
    // An empty answer means the exchange failed and its window already showed why, so nothing is
    // parsed.
    if (!answer.isEmpty())
        FillRequestList(answer, entries);
}

QString JoinRequestIds(const std::vector<int>& ids)
{
    // For {12, 15} this gives "12,15"; an empty vector gives an empty string.
    QStringList parts;
    for (int id : ids)
        parts << QString::number(id);
    return parts.join(QLatin1Char(','));
}

QByteArray DownloadRequests(const QString& ids)
{
    TTempDir work;
    // The answer goes to a work file as it arrives: a package of any size costs no memory of its size.
    const QString archiveName = work.FilePath(QStringLiteral("package.zip"));
    QFile archive(archiveName);
    // The file is opened for reading too, so the log below can read back the start of an archive
    // that fails to unpack.
    if (!archive.open(QIODevice::ReadWrite | QIODevice::Truncate))
        throw Exception(Fmt(Translate("Не удалось записать файл \"%s\": %s"), archiveName, FileErrorText(archive)));
    // A failed exchange and an empty answer both return an empty result.
    if (!GetPackage(ids, archive) || archive.size() == 0)
        return QByteArray();
    // Buffered bytes must reach the file before UnzipReceived reads it by its name.
    if (!archive.flush())
        throw Exception(Fmt(Translate("Не удалось записать файл \"%s\": %s"), archiveName, FileErrorText(archive)));
    if (LoggingEnabled)
        WriteLog(QStringLiteral("[TfmGetRequests.actOkExecute]Получен пакет c требованиями, длина: "),
                 QString::number(archive.size()));
    const QString unpacked = work.FilePath(QStringLiteral("data"));
    try {
        // Only the package document: nothing else of the archive is ever read.
        UnzipReceived(archiveName, QStringLiteral("data.xml"), unpacked,
                      Fmt(Translate("требований %s с сервера"), ids));
    } catch (const Exception& e) {
        if (LoggingEnabled) {
            WriteLog(QStringLiteral("[TfmGetRequests.actOkExecute]Ошибка разархивирования: "), e.Message());
            // Rewinds over the written archive so the log gets its first LoggedAnswerBytes bytes.
            archive.seek(0);
            WriteLog(QStringLiteral("[TfmGetRequests.actOkExecute]Полученные данные: "),
                     BytesToLogText(archive.read(LoggedAnswerBytes)));
        }
        // After logging, the exception goes on to the caller.
        throw;
    }
    archive.close();
    const QString dataFile = QDir(unpacked).filePath(QStringLiteral("data.xml"));
    // Saying "done" and opening nothing would hide that the server sent something else.
    if (!QFileInfo(dataFile).isFile())
        throw Exception(Translate("Полученный с сервера архив не содержит документа \"data.xml\"."));
    QFile file(dataFile);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(Fmt(Translate("Не удалось открыть файл \"%s\": %s"), dataFile, FileErrorText(file)));
    // The whole document is read into memory; only the archive was streamed to disk.
    return file.readAll();
}
