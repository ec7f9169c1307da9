/*
 * Parses a package's data.xml, from bytes or text, into an owned XML document. It then lays info,
 * guide, report and tree-node objects over the elements, and every object announces through the
 * package's single event hub. Saving first runs PrepareReports, which refreshes open validation
 * windows, checks each report and writes modified reports' rows into the document. It then zips
 * the document into the package file and clears the modified flags. The package's modified state
 * is computed from its info, reports and guides. Loading localization fills the guides, then
 * rebuilds the open report sessions.
 */
#include "model/TallixFile.h"

#include "model/ValidationWindowLink.h"

#include "base/Exception.h"
#include "base/Format.h"
#include "base/Helpers.h"
#include "base/Language.h"
#include "base/Log.h"
#include "model/Archive.h"
#include "model/ReportSessionLink.h"
#include "base/XMLHelpers.h"

#include <QDir>

#include <algorithm>

namespace {
const QString DataXml = QStringLiteral("data.xml");

// A document that does not parse is logged whole, for whoever looks into the failure.
void LogParseError(const Exception& e, const QByteArray& data)
{
    WriteLog(QStringLiteral("[TTallixFile.Create] Ошибка XML: "), e.Message());
    WriteLog(QStringLiteral("[TTallixFile.Create] Полученные данные: "), BytesToLogText(data));
}

std::unique_ptr<TXMLDocument> ParseDocument(const QByteArray& data)
{
    auto document = std::make_unique<TXMLDocument>();
    try {
        // On failure the data is logged, then the same exception is rethrown unchanged to the
        // caller.
        document->LoadFromBytes(data);
    } catch (const Exception& e) {
        if (LoggingEnabled)
            LogParseError(e, data);
        throw;
    }
    return document;
}

std::unique_ptr<TXMLDocument> ParseDocument(TXMLText text)
{
    // The parse uses the text up: the log, when it is on, needs its own copy.
    const QByteArray forLog = LoggingEnabled ? text.ToBytes() : QByteArray();
    auto document = std::make_unique<TXMLDocument>();
    try {
        document->LoadFromText(std::move(text));
    } catch (const Exception& e) {
        if (LoggingEnabled)
            LogParseError(e, forLog);
        throw;
    }
    return document;
}
} // namespace

// The base reads the root element through the parameter before the document is moved into
// m_document; the move does not relocate the document.
TTallixFile::TTallixFile(std::unique_ptr<TXMLDocument> document, const QString& fileName)
    : TReportNode(GetDocumentElement(*document, xeRaise)), m_document(std::move(document)), m_fileName(fileName)
{
    // Points at this object's own member, so the root node announces through its package.
    SetEvents(&m_packageEvents);
}

TTallixFile::~TTallixFile() = default;

std::unique_ptr<TTallixFile> TTallixFile::Create(const QByteArray& data, const QString& fileName)
{
    return Build(ParseDocument(data), fileName);
}

std::unique_ptr<TTallixFile> TTallixFile::Create(TXMLText text, const QString& fileName)
{
    return Build(ParseDocument(std::move(text)), fileName);
}

std::unique_ptr<TTallixFile> TTallixFile::Build(std::unique_ptr<TXMLDocument> document, const QString& fileName)
{
    // Plain new, because the constructor is private and make_unique cannot reach it.
    std::unique_ptr<TTallixFile> file(new TTallixFile(std::move(document), fileName));
    TXMLNode root = file->m_node;
    // The base constructor accepts any known element name (an "info" root, for example), so the
    // package needs its own root check.
    if (!SameNameNoCase(root, "tallix"))
        throw Exception(Fmt(Translate("Ожидался документ-элемент: \"%s\". Найден: \"%s\""), QStringLiteral("tallix"),
                            NodeName(root)));
    TXMLNode info = root.child("info");
    // Only info is required; the "guides" and "reports" sections may be absent.
    if (!info)
        throw Exception(Fmt(Translate("Не найден раздел: %s"), QStringLiteral("info")));
    TPackageEvents* events = &file->m_packageEvents;
    file->m_info = std::make_unique<TInfo>(info);
    file->m_info->SetEvents(events);
    file->m_info->CheckPackage();
    // Built before the loop because LoadGuides fills it, and it needs the localization version
    // from info.
    file->m_guides = std::make_unique<TGuideList>(file->m_info->LocalizationVersion(), nullptr, events);

    ForEachElement(root, [&](TXMLNode child) {
        if (SameNameNoCase(child, "guides")) {
            file->m_guidesNode = std::make_unique<TReportNode>(child);
            file->m_guidesNode->SetEvents(events);
            file->m_guides->LoadGuides(child);
        } else if (SameNameNoCase(child, "reports")) {
            file->m_reportsNode = std::make_unique<TReportNode>(child);
            file->m_reportsNode->SetEvents(events);
            ForEachElement(child, [&](TXMLNode report) {
                // Elements under "reports" other than "report" are skipped.
                if (SameNameNoCase(report, "report")) {
                    file->m_reports.push_back(std::make_unique<TReport>(report, file.get()));
                    file->m_reports.back()->SetEvents(events);
                }
            });
        }
    });
    return file;
}

bool TTallixFile::GetModified() const
{
    if (m_info && m_info->GetModified())
        return true;
    // The file's own base flag is not consulted: only info, reports and guides decide.
    if (std::any_of(m_reports.begin(), m_reports.end(), [](const auto& r) { return r->GetModified(); }))
        return true;
    return m_guides && m_guides->GetModified();
}

QString TTallixFile::GetCaption() const
{
    // For example, the kind caption followed by " (C:\data\pkg.zip)", using the platform's
    // separators.
    return m_caption + Fmt(QStringLiteral(" (%s)"), QDir::toNativeSeparators(m_fileName));
}

QString TTallixFile::PackageTitle()
{
    return Translate("Пакет программы \"Tallix\"");
}

TReport* TTallixFile::FindReport(qint64 id) const
{
    // A linear scan that returns the first report with this id, or nullptr.
    for (const auto& r : m_reports)
        if (r->ReportID() == id)
            return r.get();
    return nullptr;
}

void TTallixFile::PrepareReports(bool forUpload)
{
    for (const auto& report : m_reports) {
        // An open validation window re-checks and stores its notes first: the result decides the upload.
        if (IValidationWindow* validation = report->ValidationWindow())
            validation->RefreshView();
        // Every report is checked, but only modified reports write their rows into the document.
        report->CheckValid(forUpload);
        if (report->GetModified())
            report->SaveData();
    }
}

QString TTallixFile::PackInto(const QString& dir, const QString& zipName)
{
    // The trailing delimiter lets base + "data.xml" form a valid path.
    const QString base = IncludePathDelimiter(dir);
    m_document->SaveToWorkFile(base + DataXml);
    // The archive holds the single entry data.xml, taken from base.
    ZipFiles(zipName, DataXml, base);
    return zipName;
}

void TTallixFile::Save()
{
    PrepareReports(false);
    TTempDir work;
    // The archive is written straight to m_fileName; the temporary directory only holds data.xml
    // while it is zipped.
    PackInto(work.Path(), m_fileName);
    // Reached only after packing succeeds, so a failure leaves the modified flags set.
    ClearModified();
}

void TTallixFile::SaveAs(const QString& fileName)
{
    // A failed save must not leave the package pointing at a file that was never written.
    const QString previous = m_fileName;
    // Set before Save, because Save writes to m_fileName.
    m_fileName = fileName;
    try {
        Save();
    } catch (...) {
        m_fileName = previous;
        throw;
    }
}

void TTallixFile::MarkReportsModified()
{
    // Forces each report to write its rows on the next save.
    for (const auto& report : m_reports)
        report->SetModified(true);
}

void TTallixFile::ClearModified()
{
    if (m_info)
        m_info->SetModified(false);
    for (const auto& report : m_reports)
        report->SetModified(false);
    if (m_guides)
        m_guides->ClearModified();
}

void TTallixFile::RefreshReportWindows()
{
    for (const auto& report : m_reports)
        if (IReportSessionLink* session = report->Session())
            session->Rebuild();
}

void TTallixFile::LoadLocalization(const QString& fileName)
{
    // The guides load first, so if this raises, the loaded flag and the open sessions stay as they
    // were.
    m_guides->LoadLocalization(fileName);
    m_info->SetLocalizationLoaded(true);
    RefreshReportWindows();
}

void TTallixFile::SaveLocalization(const QString& fileName) const
{
    m_guides->SaveLocalization(fileName);
}
