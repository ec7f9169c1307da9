/*
 * Runs a two-step upload. Upload takes a multipart body, pulls the zipped package out of its
 * "file" part and checks each report against the catalog. It answers with a windows-1251 result
 * document listing the errors of each report, the ids that passed and a random pending file name,
 * under which the archive is kept. Commit takes a form body with step 2, that file name and the
 * chosen ids, reopens the pending archive and checks each report again. It stores each one that
 * still passes as its own document, named by organisation code and request id, and marks that
 * request committed so it drops out of the request list.
 */
#include "UploadDesk.h"

#include "FormFields.h"
#include "RequestCatalog.h"

#include "base/Exception.h"
#include "base/Helpers.h"
#include "base/XMLDocument.h"
#include "model/Archive.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>

#include <sstream>

namespace {
QString Text(const pugi::xml_node& node, const char* child)
{
    return QString::fromUtf8(node.child(child).text().get()).trimmed();
}

// The match ignores case; anything else, the empty string included, counts as false.
bool IsTrue(const QString& text)
{
    static const QStringList yes = {QStringLiteral("-1"), QStringLiteral("1"), QStringLiteral("true"),
                                    QStringLiteral("yes"), QStringLiteral("y")};
    return yes.contains(text.toLower());
}

// The package file inside a multipart body: the part whose form field is "file".
QByteArray FilePart(const QByteArray& contentType, const QByteArray& body)
{
    // "boundary=" is 9 characters, hence the offset below; both the media type and the boundary
    // parameter must be present.
    const qsizetype at = contentType.indexOf("boundary=");
    if (!contentType.trimmed().toLower().startsWith("multipart/form-data") || at < 0)
        throw Exception(QStringLiteral("Очікувався multipart/form-data з межею (boundary)."));
    QByteArray boundary = contentType.mid(at + 9).trimmed();
    if (boundary.size() >= 2 && boundary.startsWith('"') && boundary.endsWith('"'))
        boundary = boundary.mid(1, boundary.size() - 2);
    const QByteArray delimiter = "--" + boundary;
    // A body that does not begin with the delimiter has no parts and falls through to the
    // exception. Example: boundary XY gives the delimiter "--XY".
    qsizetype pos = body.startsWith(delimiter) ? 0 : -1;
    while (pos >= 0) {
        const qsizetype after = pos + delimiter.size();
        // A delimiter followed by CRLF opens a part; one followed by "--" is the closing delimiter
        // and ends the search.
        if (body.mid(after, 2) != "\r\n")
            break; // "--" closes the body
        const qsizetype headEnd = body.indexOf("\r\n\r\n", after + 2);
        // A part's content runs from after its blank line up to the CRLF that comes before the
        // next delimiter.
        const qsizetype next = headEnd < 0 ? -1 : body.indexOf("\r\n" + delimiter, headEnd + 4);
        if (next < 0)
            break;
        if (body.mid(after + 2, headEnd - after - 2).toLower().contains("name=\"file\""))
            return body.mid(headEnd + 4, next - headEnd - 4);
        // Skipping the CRLF puts pos on the next delimiter, so the loop reads the following part.
        pos = next + 2;
    }
    throw Exception(QStringLiteral("У запиті немає частини \"file\" з пакетом."));
}

// Only letters, digits, "-" and "_" of an organisation code go into a file name.
QString SafeFilePart(const QString& text)
{
    // Example: "АБ-12/3" keeps only "-123", since Cyrillic letters and "/" are dropped; a code
    // with nothing left becomes "org".
    QString out;
    for (QChar ch : text)
        if ((ch.unicode() < 128 && ch.isLetterOrNumber()) || ch == QLatin1Char('-') || ch == QLatin1Char('_'))
            out += ch;
    return out.isEmpty() ? QStringLiteral("org") : out;
}

// What keeps a report from being accepted; "" when it is in order.
QString ReportErrors(const pugi::xml_node& report, const TRequestCatalog& catalog)
{
    // Every check runs, so one report may collect several errors, joined with blanks; an empty
    // result means the report is accepted.
    const pugi::xml_node info = report.child("info");
    QStringList errors;
    bool isNumber = false;
    const qint64 id = Text(info, "reportid").toLongLong(&isNumber);
    if (!isNumber)
        errors << QStringLiteral("Невірний ідентифікатор звіту.");
    else if (catalog.RequestOf(id, Text(info, "begindate")) == 0)
        errors << QStringLiteral("Звіт %1 за цей період не запитувався.").arg(id);
    for (const char* required : {"title", "begindate", "enddate"})
        if (!info.child(required))
            errors << QStringLiteral("Немає елемента \"%1\".").arg(QString::fromLatin1(required));
    if (!report.child("data").child("DATAPACKET"))
        errors << QStringLiteral("Немає даних звіту.");
    // The validation result is demanded only when the report carries at least one condition.
    const bool hasRules = report.child("validation").child("conditions").first_child();
    if (hasRules && !IsTrue(Text(info, "validresult")))
        errors << QStringLiteral("Звіт не пройшов валідацію.");
    return errors.join(QLatin1Char(' '));
}

// Only .xml entries are unpacked, and the package must be named data.xml; the caller owns the
// returned document.
TXMLDocumentPtr PackageFromArchive(const QByteArray& archive)
{
    TTempDir work;
    UnzipStream(archive, QStringLiteral("*.xml"), work.Path());
    QFile file(work.FilePath(QStringLiteral("data.xml")));
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("У пакеті немає data.xml."));
    auto doc = std::make_unique<TXMLDocument>();
    doc->LoadFromBytes(file.readAll());
    return doc;
}

void AddText(pugi::xml_node parent, const char* name, const QString& text)
{
    parent.append_child(name).text().set(text.toUtf8().constData());
}

// Commit's answers are a single result element in windows-1251.
QByteArray Message(const QString& text)
{
    pugi::xml_document doc;
    AddText(doc, "result", text);
    return Windows1251Document(doc);
}
} // namespace

TUploadDesk::TUploadDesk(const QString& storeFolder, TRequestCatalog& catalog)
    : m_store(storeFolder), m_catalog(catalog)
{
    // The pending subfolder is made up front, so Upload can save into it directly.
    QDir().mkpath(QDir(m_store).filePath(QStringLiteral("pending")));
}

QString TUploadDesk::PendingPath(const QString& fileName) const
{
    return QDir(m_store).filePath(QStringLiteral("pending/") + fileName);
}

QByteArray TUploadDesk::Upload(const QByteArray& contentType, const QByteArray& body)
{
    // A malformed body or archive raises here, before anything is saved.
    const QByteArray archive = FilePart(contentType, body);
    const TXMLDocumentPtr package = PackageFromArchive(archive);
    const pugi::xml_node root = package->DocumentElement();
    const pugi::xml_node header = root.child("info");

    pugi::xml_document answer;
    pugi::xml_node result = answer.append_child("result");
    // The header fields are echoed back; a missing one becomes an empty element.
    for (const char* name : {"packagetype", "version", "orgcode", "orgname", "localizationversion"})
        AddText(result, name, Text(header, name));
    AddText(result, "title", QStringLiteral("Пакет організації %1").arg(Text(header, "orgcode")));
    pugi::xml_node reports = result.append_child("info_reports");
    QStringList valid;
    for (pugi::xml_node report : root.child("reports").children("report")) {
        const pugi::xml_node info = report.child("info");
        const QString errors = ReportErrors(report, m_catalog);
        pugi::xml_node entry = reports.append_child("report");
        for (const char* name : {"title", "begindate", "enddate", "publicdate", "timelimit", "comment"})
            AddText(entry, name, Text(info, name));
        // Every report gets an entry whether accepted or not, and for an accepted one the errors
        // element carries the acceptance message.
        AddText(entry, "errors", errors.isEmpty() ? QStringLiteral("Звіт прийнято до завантаження.") : errors);
        AddText(entry, "isReportValid", errors.isEmpty() ? QStringLiteral("1") : QStringLiteral("0"));
        // valid collects report ids, not request ids; Commit resolves the request again from each
        // report's begin date.
        if (errors.isEmpty())
            valid << Text(info, "reportid");
    }
    // 64 random bits as 16 lowercase hex digits, zero-padded, e.g. 0xabc gives
    // "upload-0000000000000abc.pkg", which is exactly the form Commit accepts.
    const QString fileName =
        QStringLiteral("upload-%1.pkg").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
    QSaveFile pending(PendingPath(fileName));
    // QSaveFile only puts the file in place at commit(), so a failed write leaves no pending file;
    // the archive is kept even when no report passed.
    if (!pending.open(QIODevice::WriteOnly) || pending.write(archive) != archive.size() || !pending.commit())
        throw Exception(QStringLiteral("Cannot keep the upload: %1").arg(pending.errorString()));
    // The ids are joined with commas, the form Commit splits on.
    AddText(result, "validreports", valid.join(QLatin1Char(',')));
    AddText(result, "filename", fileName);
    return Windows1251Document(answer);
}

QByteArray TUploadDesk::Commit(const QByteArray& formBody)
{
    const TFormFields form(formBody);
    const QString fileName = form.Value(QStringLiteral("filename"));
    // Only names of the form Upload makes get through, which also keeps names with path parts out
    // of PendingPath.
    static const QRegularExpression safeName(QStringLiteral("^upload-[0-9a-f]{16}\\.pkg$"));
    // The step is checked before the file name is even looked at.
    if (form.Value(QStringLiteral("step")) != QLatin1String("2"))
        return Message(QStringLiteral("Невідомий крок завантаження."));
    if (!safeName.match(fileName).hasMatch() || !QFile::exists(PendingPath(fileName)))
        return Message(QStringLiteral("Завантажений пакет \"%1\" не знайдено.").arg(fileName));

    QFile file(PendingPath(fileName));
    if (!file.open(QIODevice::ReadOnly))
        return Message(QStringLiteral("Завантажений пакет \"%1\" не знайдено.").arg(fileName));
    // An unreadable archive raises here and leaves the pending file where it is.
    const TXMLDocumentPtr package = PackageFromArchive(file.readAll());
    file.close();
    const pugi::xml_node root = package->DocumentElement();
    // Empty entries from ",," or a trailing comma are dropped; an empty field asks for nothing, so
    // nothing is stored.
    const QStringList wanted = form.Value(QStringLiteral("validreports")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    QStringList stored;
    for (pugi::xml_node report : root.child("reports").children("report")) {
        const QString id = Text(report.child("info"), "reportid");
        // A report is stored only when it was asked for, still passes the checks at commit time,
        // and its report id has not been stored already in this commit; of two reports sharing an
        // id, only the first one that passes is stored, even when their periods differ.
        if (!wanted.contains(id) || !ReportErrors(report, m_catalog).isEmpty() || stored.contains(id))
            continue;
        // Each stored document holds the package header and this single report.
        pugi::xml_document one;
        pugi::xml_node tallix = one.append_child("tallix");
        tallix.append_copy(root.child("info"));
        tallix.append_child("reports").append_copy(report);
        std::ostringstream out;
        one.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
        const std::string text = out.str();
        // Under the request's id: the report's own for its first period.
        const qint64 request = m_catalog.RequestOf(id.toLongLong(), Text(report.child("info"), "begindate"));
        // Example: org code "A1" and request 100017 give "A1_100017.xml"; a later commit for the
        // same org and request replaces that file.
        QSaveFile target(QDir(m_store).filePath(SafeFilePart(Text(root.child("info"), "orgcode")) + QLatin1Char('_') +
                                                QString::number(request) + QStringLiteral(".xml")));
        if (!target.open(QIODevice::WriteOnly) ||
            target.write(text.data(), qint64(text.size())) != qint64(text.size()) || !target.commit())
            throw Exception(QStringLiteral("Cannot store report %1: %2").arg(id, target.errorString()));
        // Marking the request committed removes it from RequestList.
        m_catalog.MarkCommitted(request);
        stored << id;
    }
    // The pending file is removed whether or not anything was stored, so a second commit of the
    // same name answers "not found".
    QFile::remove(PendingPath(fileName));
    if (stored.isEmpty())
        return Message(QStringLiteral("Жодного звіту не прийнято."));
    return Message(
        QStringLiteral("Прийнято звітів: %1 (%2).").arg(stored.size()).arg(stored.join(QStringLiteral(", "))));
}
