/*
 * Parses the server's XML answer to a package upload into display lines and report objects, reads
 * the server's answer to the commit, and sends the commit. Both parsers go through Load, which
 * hands a shape check to LoadServerDocument and logs the raw answer before passing its exception
 * on. The TUploadResult constructor walks the root's children once, so header lines keep the
 * server's order, then appends a report section built from the TRep objects it collected.
 * SendCommit builds its body from the file name and valid reports that walk stored.
 */
#include "net/UploadResult.h"

#include "base/Exception.h"
#include "base/Format.h"
#include "base/Language.h"
#include "base/Log.h"
#include "base/XMLDocument.h"
#include "base/XMLHelpers.h"
#include "net/FormBody.h"
#include "net/ServerDocument.h"
#include "net/ServerOperations.h"

#include <QBuffer>

namespace {
// The text of an element; one that holds elements as well keeps only its own text.
QString OwnText(TXMLNode node)
{
    return QString::fromUtf8(node.text().get());
}

// Logs only when logging is on, and the bare throw passes the caught exception on unchanged, so
// callers see the same Exception that LoadServerDocument raised.
void Load(TXMLDocument& doc, const QByteArray& answer, const QString& prefix, const QString& operation,
          const std::function<bool(TXMLNode)>& check)
{
    try {
        LoadServerDocument(doc, answer, operation, check);
    } catch (const Exception& e) {
        if (LoggingEnabled) {
            WriteLog(prefix + QStringLiteral(" Ошибка XML: "), e.Message());
            WriteLog(prefix + QStringLiteral(" Полученные данные: "), BytesToLogText(answer));
        }
        throw;
    }
}

// The child names IsUploadResult accepts as a sign of an upload result; each is compared without
// regard to case.
const char* const ResultElements[] = {"info_reports", "packagetype", "version",     "orgcode", "orgname",
                                      "localizationversion", "title", "validreports", "filename"};

// An upload result tells at least one thing about the package.
bool IsUploadResult(TXMLNode root)
{
    // Becomes true once any child element of the root matches any listed name; a root with only
    // unknown children, or with none, fails the check.
    bool known = false;
    ForEachElement(root, [&](TXMLNode child) {
        for (const char* name : ResultElements)
            known = known || SameNameNoCase(child, name);
    });
    return known;
}

// The commit answer is one text.
bool IsCommitAnswer(TXMLNode root)
{
    // Accepts only a root with no child elements at all, so an answer shaped like an upload result
    // is refused here.
    bool elements = false;
    ForEachElement(root, [&](TXMLNode) { elements = true; });
    return !elements;
}
} // namespace

TUploadResult::TUploadResult(const QByteArray& answer)
{
    TXMLDocument doc;
    Load(doc, answer, QStringLiteral("[TShowUploadResult.ShowResult]"), Translate("Отправка пакета"), IsUploadResult);
    const QString lineBreak = QStringLiteral("\n");
    // The heading comes first, and header lines follow in the order their elements appear.
    // Elements that match no case below are skipped.
    m_lines.push_back({Translate("Заголовок пакета:") + lineBreak, tsHeading});
    const std::pair<const char*, QString> headerLines[] = {
        {"packagetype", Translate("Тип пакета: %s")},
        {"version", Translate("Версия пакета: %s")},
        {"orgcode", Translate("Код организации: %s")},
        {"orgname", Translate("Название: %s")},
        {"localizationversion", Translate("Версия локальных данных: %s")},
        {"title", Translate("Название пакета: %s")},
    };
    ForEachElement(doc.DocumentElement(), [&](TXMLNode child) {
        if (SameNameNoCase(child, "info_reports")) {
            // Each child element of info_reports becomes one TRep, whatever its name; the report
            // lines at the end are built from these.
            ForEachElement(child, [&](TXMLNode report) { m_reports.push_back(std::make_unique<TRep>(report)); });
            return;
        }
        if (SameNameNoCase(child, "validreports")) {
            // A repeated element overwrites the earlier value, so the last one wins.
            m_validReports = OwnText(child);
            return;
        }
        if (SameNameNoCase(child, "filename")) {
            m_fileName = OwnText(child);
            return;
        }
        for (const auto& [name, format] : headerLines)
            if (SameNameNoCase(child, name)) {
                m_lines.push_back({Fmt(format, OwnText(child)) + lineBreak, tsNormal});
                return;
            }
    });
    // This heading is added even when no report came. Each report adds three lines, so two reports
    // give seven lines in this part, counting the heading.
    m_lines.push_back({Translate("Отчеты пакета:") + lineBreak, tsHeading});
    for (const auto& report : m_reports) {
        // A refused report's caption and message lines are tsAlert; its separator line stays
        // tsNormal.
        const TStyle style = report->IsReportValid ? tsNormal : tsAlert;
        m_lines.push_back({Fmt(Translate("  Отчет: %s"), report->Caption()) + lineBreak, style});
        m_lines.push_back({Fmt(Translate("  Сообщение: %s"), report->Errors) + lineBreak, style});
        m_lines.push_back({QStringLiteral("  ==") + lineBreak, tsNormal});
    }
}

QByteArray TUploadResult::CommitBody() const
{
    // The leading :: reaches the free CommitBody function, which the member of the same name would
    // otherwise hide.
    return ::CommitBody(m_fileName, m_validReports);
}

QString CommitMessage(const QByteArray& answer)
{
    TXMLDocument doc;
    Load(doc, answer, QStringLiteral("[TShowUploadResult.EndMessage]"), Translate("Подтверждение загрузки пакета"),
         IsCommitAnswer);
    return OwnText(doc.DocumentElement());
}

bool SendCommit(const TUploadResult& result, QByteArray& answer)
{
    QByteArray body = result.CommitBody();
    QBuffer in(&body);
    in.open(QIODevice::ReadOnly);
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    const bool ok = SendPackageCommit(in, out);
    // Copied whether or not the commit succeeded, so the caller must check the returned flag
    // before trusting answer.
    answer = out.data();
    return ok;
}
