/*
 * Builds the catalogue of requests from package documents and zipped packages, keeping each loaded
 * document alive in m_packages because every TRequest points into it through Package and Report.
 * Requests stay in load order in m_requests, with m_byId mapping a request id to its index there,
 * and RequestOf matches on report id plus begin date. RequestList writes out the requests not yet
 * marked committed, while PackageArchive assembles a new package document from chosen requests,
 * zips it and caches the bytes per id list. PackageArchive does not look at m_committed, so a
 * committed request can still be downloaded.
 */
#include "RequestCatalog.h"

#include "base/Exception.h"
#include "base/Helpers.h"
#include "base/TextEncoding.h"
#include "model/Archive.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sstream>

namespace {
// A missing child gives an empty string, which callers treat as an absent value.
QString Text(const pugi::xml_node& node, const char* child)
{
    return QString::fromUtf8(node.child(child).text().get()).trimmed();
}

// The exception names the file and the reason the open failed.
QByteArray ReadAll(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot read %1: %2").arg(fileName, file.errorString()));
    return file.readAll();
}
} // namespace

QByteArray Windows1251Document(const pugi::xml_document& doc)
{
    std::ostringstream out;
    // The declaration is left out so the windows-1251 one can be put in front; pugixml writes
    // UTF-8, which is then re-encoded.
    doc.save(out, "  ", pugi::format_default | pugi::format_no_declaration, pugi::encoding_utf8);
    const QByteArray utf8 = QByteArray::fromStdString(out.str());
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n") +
           TTextEncoding(QStringLiteral("windows-1251")).EncodeFromUtf8(utf8);
}

TRequestCatalog::TRequestCatalog(const QStringList& folders)
{
    for (const QString& folder : folders) {
        const QDir dir(folder);
        // Files are read in name order, folder after folder, and that order decides which copy of
        // a report keeps the plain id and the order of the request list.
        const QStringList names =
            dir.entryList({QStringLiteral("*.xml"), QStringLiteral("*.pkg")}, QDir::Files, QDir::Name);
        for (const QString& name : names)
            AddPackage(dir.filePath(name));
    }
}

void TRequestCatalog::AddPackage(const QString& fileName)
{
    auto doc = std::make_unique<TXMLDocument>();
    if (fileName.endsWith(QStringLiteral(".pkg"), Qt::CaseInsensitive)) {
        TTempDir work;
        // Only data.xml of a .pkg is read; ReadAll raises when the archive holds none.
        UnzipFile(fileName, QStringLiteral("*.xml"), work.Path());
        doc->LoadFromBytes(ReadAll(work.FilePath(QStringLiteral("data.xml"))));
    } else {
        doc->LoadFromBytes(ReadAll(fileName));
    }
    // A document whose root is not tallix adds no requests and is not kept, since the return comes
    // before the push into m_packages.
    if (!SameTextAscii(QString::fromUtf8(doc->DocumentElement().name()), QStringLiteral("tallix")))
        return; // not a package document
    for (pugi::xml_node report : doc->DocumentElement().child("reports").children("report")) {
        const pugi::xml_node info = report.child("info");
        bool ok = false;
        const qint64 id = Text(info, "reportid").toLongLong(&ok);
        // A report whose id is not a number is skipped, and so is one with the same id and begin
        // date as one already catalogued; the first one met wins.
        if (!ok || RequestOf(id, Text(info, "begindate")) != 0)
            continue; // a report met before, of the same period
        qint64 requestId = id;
        // Example: report 17 first met gives request 17, the same report with another begin date
        // gives 100017 and a third gives 200017; the loop also steps past an id that a real report
        // already holds.
        while (m_byId.contains(requestId))
            requestId += 100000;
        // An unreadable "dd.MM.yyyy" date becomes an empty publicdate.
        const QDate published = QDate::fromString(Text(info, "publicdate"), QStringLiteral("dd.MM.yyyy"));
        // The index is taken before the push_back, so it equals the new element's position;
        // indices rather than pointers stay valid when the vector grows.
        m_byId.insert(requestId, m_requests.size());
        m_requests.push_back({requestId, id, Text(info, "begindate"), Text(info, "title"),
                              published.isValid() ? published.toString(QStringLiteral("yyyy-MM-dd")) : QString(),
                              doc.get(), report});
    }
    // The document has to outlive the requests whose Report nodes point into it; unique_ptr keeps
    // its address fixed while m_packages grows.
    m_packages.push_back(std::move(doc));
}

qint64 TRequestCatalog::RequestOf(qint64 reportId, const QString& beginDate) const
{
    for (const TRequest& request : m_requests)
        if (request.ReportId == reportId && request.BeginDate == beginDate)
            return request.Id;
    return 0;
}

QByteArray TRequestCatalog::RequestList() const
{
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("requests");
    for (const TRequest& request : m_requests) {
        // Committed requests stay known to Knows and PackageArchive; they are only left out of the
        // list.
        if (m_committed.contains(request.Id))
            continue;
        pugi::xml_node node = root.append_child("request");
        node.append_attribute("id").set_value(QByteArray::number(request.Id).constData());
        node.append_attribute("publicdate").set_value(request.PublicDate.toUtf8().constData());
        node.append_attribute("title").set_value(request.Title.toUtf8().constData());
    }
    return Windows1251Document(doc);
}

// Example: ids {5, 7} build an archive whose data.xml holds reports 5 and 7 under the header of
// request 5's package.
QByteArray TRequestCatalog::PackageArchive(const QList<qint64>& ids)
{
    QStringList key;
    for (qint64 id : ids)
        key << QString::number(id);
    // The key is the ids as given, joined by commas, e.g. "5,7". "7,5" and "5,5,7" are separate
    // keys even though "5,5,7" builds the same content as "5,7".
    const auto cached = m_archives.constFind(key.join(QLatin1Char(',')));
    if (cached != m_archives.constEnd())
        return *cached;

    std::vector<const TRequest*> chosen;
    for (qint64 id : ids) {
        // One unknown id aborts the whole archive, and the message names that id.
        if (!m_byId.contains(id))
            throw Exception(QStringLiteral("Вимогу %1 не знайдено.").arg(id));
        const TRequest* request = &m_requests[m_byId.value(id)];
        // Repeated ids are kept once, in the order of their first appearance.
        if (std::find(chosen.begin(), chosen.end(), request) == chosen.end())
            chosen.push_back(request);
    }
    if (chosen.empty())
        throw Exception(QStringLiteral("Не вказано жодної вимоги."));

    // The header of the first request's package; the guides of every package involved, each name once.
    pugi::xml_document doc;
    // The declaration states UTF-8, unlike the windows-1251 request list.
    doc.append_child(pugi::node_declaration).append_attribute("version").set_value("1.0");
    doc.first_child().append_attribute("encoding").set_value("UTF-8");
    pugi::xml_node root = doc.append_child("tallix");
    // Only the first chosen request's package contributes its header; the info of the other
    // packages is dropped.
    root.append_copy(chosen.front()->Package->DocumentElement().child("info"));
    pugi::xml_node guides = root.append_child("guides");
    QSet<QString> guideNames;
    std::vector<const TXMLDocument*> packages;
    for (const TRequest* request : chosen)
        if (std::find(packages.begin(), packages.end(), request->Package) == packages.end())
            packages.push_back(request->Package);
    // Guides are merged by their name attribute across the packages involved; for a name found in
    // several, the copy from the earliest package in choice order is kept.
    for (const TXMLDocument* package : packages)
        for (pugi::xml_node guide : package->DocumentElement().child("guides").children("guide")) {
            const QString name = QString::fromUtf8(guide.attribute("name").value());
            if (!guideNames.contains(name)) {
                guideNames.insert(name);
                guides.append_copy(guide);
            }
        }
    pugi::xml_node reports = root.append_child("reports");
    for (const TRequest* request : chosen)
        reports.append_copy(request->Report);

    // data.xml is written into a temporary folder, zipped there as package.zip and read back as
    // bytes, because ZipFiles works on files.
    TTempDir work;
    {
        std::ostringstream out;
        doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
        const std::string text = out.str();
        QFile file(work.FilePath(QStringLiteral("data.xml")));
        if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), qint64(text.size())) != qint64(text.size()))
            throw Exception(QStringLiteral("Cannot write %1").arg(file.fileName()));
    }
    ZipFiles(work.FilePath(QStringLiteral("package.zip")), QStringLiteral("data.xml"), work.Path());
    const QByteArray archive = ReadAll(work.FilePath(QStringLiteral("package.zip")));
    // Only an archive that was built in full is cached; a failure raises before this line, so the
    // next call tries again.
    m_archives.insert(key.join(QLatin1Char(',')), archive);
    return archive;
}
