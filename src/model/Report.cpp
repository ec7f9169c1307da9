/*
 * Holds one report of a package inside its XML node. The constructor reads the "info" header,
 * whether validation rules exist and the "addinfo" items. Load builds the guides, description and
 * unique-value list and locates the "data", "params" and "import" elements. SaveData takes rows
 * from the attached session back into "data", writes parameters when they are missing and stores
 * the validation result. The session and validation window attach by pointer and are told when the
 * report is destroyed; the upload refusal depends on whether rules exist and on the stored result.
 */
#include "model/Report.h"

#include "base/Dialogs.h"
#include "base/Exception.h"
#include "base/Format.h"
#include "base/Helpers.h"
#include "base/Language.h"
#include "base/Log.h"
#include "base/Messager.h"
#include "model/DataPacket.h"
#include "model/Description.h"
#include "model/GuideList.h"
#include "model/LookupParam.h"
#include "model/PackageEvents.h"
#include "model/ReportSessionLink.h"
#include "model/TallixFile.h"
#include "model/UniqueFieldValueList.h"
#include "model/ValidationWindowLink.h"
#include "base/XMLHelpers.h"

namespace {
const QString DateFormat = QStringLiteral("dd.MM.yyyy");
const QString Crlf = QStringLiteral("\r\n");

// Child nodes other than the line breaks and indentation between elements.
bool HasContent(TXMLNode node)
{
    // Any element, comment or other non-text child counts as content. A text child counts only
    // when it has a character other than space, tab, CR or LF, so "\n  " alone gives false.
    for (TXMLNode child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_pcdata)
            return true;
        for (const char* p = child.value(); *p; ++p)
            if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n')
                return true;
    }
    return false;
}

void RemoveChildren(TXMLNode node)
{
    // Only child nodes go; the node's own attributes stay.
    while (TXMLNode child = node.first_child())
        node.remove_child(child);
}

TXMLNode AppendEmpty(TXMLNode parent, const QString& name)
{
    // The name is checked before appending, so an unusable name raises instead of producing a
    // malformed element.
    if (!IsXMLName(name))
        throw Exception(Fmt(Translate("Имя \"%s\" недопустимо в XML"), name));
    return parent.append_child(name.toUtf8().constData());
}

bool ConditionsPresent(TXMLNode report)
{
    // Only the first "validation" child (any letter case) is looked at. "conditions" below it is
    // found by its exact name.
    TXMLNode validation;
    ForEachElement(report, [&](TXMLNode child) {
        if (!validation && SameNameNoCase(child, "validation"))
            validation = child;
    });
    if (!validation)
        return false;
    // Indentation inside an empty "conditions" is not a rule.
    TXMLNode conditions = validation.child("conditions");
    return conditions && HasContent(conditions);
}
} // namespace

TReport::TReport(TXMLNode node, TTallixFile* package) : TReportNode(node), m_package(package)
{
    // Computed once here; Load does not recompute it.
    m_hasValidation = ConditionsPresent(node);
    if (TXMLNode info = node.child("info"))
        ReadInfo(info);
    if (TXMLNode addInfo = node.child("addinfo")) {
        // Each element child of "addinfo" becomes one TAddInfo, in document order.
        ForEachElement(addInfo, [this](TXMLNode item) { m_addInfo.push_back(std::make_unique<TAddInfo>(item)); });
    }
}

TReport::~TReport()
{
    // The window and the session are told first, while the report still exists.
    if (m_validationWindow)
        m_validationWindow->CloseWindow();
    if (m_session)
        m_session->ReportDestroyed();
    // A repeater's rebuild entry refers to this report; the session normally removes it when it closes.
    try {
        // Exceptions are swallowed so that the destructor never throws.
        Messager().Unregister(HubName());
    } catch (...) {
    }
}

QString TReport::HubName() const
{
    return TPackageEvents::HubName(m_events, QString::number(m_reportId));
}

void TReport::SetSession(IReportSessionLink* session)
{
    // Setting the same session again, or clearing it with nullptr, is always accepted. A different
    // session while one is set raises with the report's title.
    if (session && m_session && m_session != session)
        throw Exception(Fmt(Translate("Отчет \"%s\" уже открыт."), m_title));
    m_session = session;
}

void TReport::RequestRebuild()
{
    if (m_session)
        m_session->RequestRebuild();
}

QDate TReport::ParseDate(const QString& text)
{
    // "d.M.yyyy" also takes the two-digit form that files carry.
    const QDate date = QDate::fromString(text.trimmed(), QStringLiteral("d.M.yyyy"));
    // An impossible day or month, or leftover text, fails the parse and raises.
    if (!date.isValid())
        throw Exception(Fmt(TranslateToolkit(QStringLiteral("'%s' is not a valid date")), text));
    return date;
}

int TReport::ParseInteger(const QString& text)
{
    bool ok = false;
    // Surrounding spaces are dropped, so " 7 " gives 7, while "7a" or "" raises.
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        throw Exception(Fmt(TranslateToolkit(QStringLiteral("'%s' is not a valid integer value")), text));
    return value;
}

void TReport::ReadInfo(TXMLNode info)
{
    bool ok = false;
    // A missing "reportid" raises, while text that is not a number leaves the id at 0. The title,
    // the three dates, "timelimit" and "comment" are required; "requestnodekey" and "validresult"
    // may be absent and then read as "".
    m_reportId = GetChildText(info, QStringLiteral("reportid"), QString(), xeRaise).trimmed().toLongLong(&ok);
    if (!ok)
        m_reportId = 0;
    m_title = GetChildText(info, QStringLiteral("title"), QString(), xeRaise);
    m_beginDate = ParseDate(GetChildText(info, QStringLiteral("begindate"), QString(), xeRaise));
    m_endDate = ParseDate(GetChildText(info, QStringLiteral("enddate"), QString(), xeRaise));
    m_publicDate = ParseDate(GetChildText(info, QStringLiteral("publicdate"), QString(), xeRaise));
    m_timeLimit = ParseInteger(GetChildText(info, QStringLiteral("timelimit"), QString(), xeRaise));
    m_requestNodeKey = GetChildText(info, QStringLiteral("requestnodekey"), QString(), xeSilent);
    m_comment = GetChildText(info, QStringLiteral("comment"), QString(), xeRaise);
    const QString valid = GetChildText(info, QStringLiteral("validresult"), QString(), xeSilent).trimmed();
    // "-1", "1" and "true" in any ASCII case count as passed; any other text, an absent element
    // included, counts as not passed.
    m_validResult =
        valid == QLatin1String("-1") || valid == QLatin1String("1") || SameTextAscii(valid, QStringLiteral("true"));
}

QDate TReport::Deadline() const
{
    // For example a time limit of 10 puts the deadline ten days after the publication date.
    return m_publicDate.addDays(m_timeLimit);
}

QString TReport::GetCaption() const
{
    // Reads "<begin> - <end> (<deadline>) <title>", with the dates in dd.MM.yyyy.
    return Fmt(QStringLiteral("%s - %s (%s) %s"), m_beginDate.toString(DateFormat), m_endDate.toString(DateFormat),
               Deadline().toString(DateFormat), m_title);
}

QString TReport::UploadRefusal() const
{
    // A report without rules is always taken; one with rules only while the stored result says
    // passed.
    if (!m_hasValidation || m_validResult)
        return QString();
    return Translate("Отчет невалидный: не выполнена валидация или не все ошибки пояснены");
}

QString TReport::UploadRefusalMessage() const
{
    // Built on UploadRefusal, so the message and the refusal always agree.
    if (UploadRefusal().isEmpty())
        return QString();
    return Translate("Внимание!") + Crlf + Fmt(Translate("Отчет \"%s\" невалидный. "), m_title) + Crlf +
           Translate("Следует выполнить валидацию (Основное меню программы \"Tallix 2\": Отчет -> Валидация).") +
           Crlf + Translate("Отчет на сайте приниматься не будет.");
}

void TReport::CheckValid(bool forUpload) const
{
    const QString text = UploadRefusalMessage();
    if (text.isEmpty())
        return;
    // On upload the message stops the caller; on save it only informs.
    if (forUpload)
        throw Exception(text);
    ShowInformation(text);
}

void TReport::WriteValidResult(TXMLNode info) const
{
    // "-1" is written for a taken report, which ReadInfo reads back as passed, so the value
    // survives a save and reload. A report without rules is written as "-1" whatever m_validResult
    // holds.
    SetChildText(info, QStringLiteral("validresult"),
                 (!m_hasValidation || m_validResult) ? QStringLiteral("-1") : QStringLiteral("0"));
}

void TReport::SetValidResult(bool value)
{
    m_validResult = value;
    // Changing the result marks the report as having unsaved changes.
    SetModified(true);
}

void TReport::Load()
{
    // The old fields go first: their Messager entries carry the same names as the new ones.
    m_uniqueValues.reset();
    m_description.reset();
    TGuideList* packageGuides = m_package ? m_package->Guides() : nullptr;
    // A fresh guide list on every Load, built on the package's guides and their localization
    // version when there is a package, otherwise with an empty version and no package guides.
    m_guides = std::make_unique<TGuideList>(packageGuides ? packageGuides->LocalizationVersion() : QString(),
                                            packageGuides, m_events);
    if (TXMLNode guides = m_node.child("guides"))
        m_guides->LoadGuides(guides);

    // Handles from an earlier Load are dropped, so an element that has since gone is not used.
    m_dataNode = m_paramsNode = m_importNode = TXMLNode();
    // Children are taken in order. A later "info" reads the header again (and raises if it is
    // incomplete); a later "description", "data", "params" or "import" replaces the earlier one,
    // so the last one wins.
    ForEachElement(m_node, [this](TXMLNode child) {
        if (SameNameNoCase(child, "info")) {
            ReadInfo(child);
        } else if (SameNameNoCase(child, "description")) {
            m_uniqueValues.reset();
            m_description.reset();
            m_description = std::make_unique<TDescription>(child, this);
            // The unique-value list is created after its description, since it depends on it.
            m_uniqueValues = std::make_unique<TUniqueFieldValueList>(this);
        } else if (SameNameNoCase(child, "data")) {
            m_dataNode = child;
        } else if (SameNameNoCase(child, "params")) {
            m_paramsNode = child;
        } else if (SameNameNoCase(child, "import")) {
            m_importNode = child;
        }
    });
    // "data" and "params" are ensured before the check, so they exist even when Load then raises.
    EnsureDataNodes();
    if (!m_description)
        throw Exception(Translate("Error1 (TReport.Create): В требовании не найдено описание отчета!"));
}

void TReport::EnsureDataNodes()
{
    // Missing elements are appended at the end of the report element; "import" is never created.
    if (!m_dataNode)
        m_dataNode = m_node.append_child("data");
    if (!m_paramsNode)
        m_paramsNode = m_node.append_child("params");
}

void TReport::Clear()
{
    // Ensured first, so Clear also works on a report that was never loaded.
    EnsureDataNodes();
    RemoveChildren(m_dataNode);
    RemoveChildren(m_paramsNode);
    SetModified(true);
}

QByteArray TReport::GetData() const
{
    // FindChildNode raises when "data" has no "DATAPACKET". The copy becomes the root of a new
    // document, so the bytes start with the packet element.
    TXMLNode packet = FindChildNode(m_dataNode, QStringLiteral("DATAPACKET"), xeRaise);
    TXMLDocumentPtr document = NewXMLDocument(QString());
    document->Doc().append_copy(packet);
    return document->SaveToBytes();
}

void TReport::GetData(TDataPacket& packet) const
{
    packet.Load(FindChildNode(m_dataNode, QStringLiteral("DATAPACKET"), xeRaise));
}

bool TReport::HasData() const
{
    // Only an element counts; whitespace text inside "data" does not.
    return m_dataNode && m_dataNode.find_child([](TXMLNode n) { return n.type() == pugi::node_element; });
}

void TReport::SetData(const QByteArray& bytes)
{
    TXMLDocument document;
    // Parsing into a separate document first means a failed parse raises before the old rows are
    // removed.
    document.LoadFromBytes(bytes);
    TXMLNode root = GetDocumentElement(document, xeRaise);
    EnsureDataNodes();
    RemoveChildren(m_dataNode);
    m_dataNode.append_copy(root);
}

void TReport::WriteParams()
{
    // Three lists are gathered from the root group: common parameter fields, data fields and
    // composite parameters as "name=nodekey" lines.
    TGroupField* root = m_description->RootGroup();
    TFieldList common, dataFields;
    root->Collect(common, CommonParamKinds);
    root->Collect(dataFields, DataFieldKinds);
    QStringList composite;
    root->GetCompositeParams(composite);

    // Built aside and appended whole, so that a name XML cannot carry leaves "params" empty.
    pugi::xml_document scratch;
    TXMLNode commonNode = scratch.append_child("common");
    for (const TFieldEntry& entry : common) {
        TXMLNode node = AppendEmpty(commonNode, entry.Name);
        if (!entry.Field->NodeKey().isEmpty())
            SetAttr(node, QStringLiteral("nodekey"), entry.Field->NodeKey());
    }
    TXMLNode compositeNode = scratch.append_child("composite");
    for (const QString& line : composite) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // The line is split at its first "=": "Grade=K1" gives element "Grade" with nodekey "K1",
        // while "Grade=" gives no attribute.
        TXMLNode node = AppendEmpty(compositeNode, line.left(eq));
        const QString nodeKey = line.mid(eq + 1);
        if (!nodeKey.isEmpty())
            SetAttr(node, QStringLiteral("nodekey"), nodeKey);
    }
    TXMLNode valuesNode = scratch.append_child("compositeparamvalue");
    for (const TFieldEntry& entry : dataFields) {
        TXMLNode node = AppendEmpty(valuesNode, entry.Name);
        QStringList values;
        entry.Field->GetParamValues(values);
        // Each "name=value" line becomes an attribute of the field's element. The name is checked
        // first because attribute names follow the same XML rules.
        for (const QString& line : values) {
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            const QString name = line.left(eq);
            if (!IsXMLName(name))
                throw Exception(Fmt(Translate("Имя \"%s\" недопустимо в XML"), name));
            // An inner repeater with the same parameter name overwrites the outer value.
            SetAttr(node, name, line.mid(eq + 1));
        }
    }
    // The sections are appended after whatever "params" already holds; SaveData calls this only
    // when "params" has no content.
    for (TXMLNode section = scratch.first_child(); section; section = section.next_sibling())
        m_paramsNode.append_copy(section);
}

void TReport::RememberFilterValues()
{
    if (!m_description)
        return;
    TFieldList params;
    m_description->RootGroup()->Collect(params, FilterParamKinds);
    // The cast assumes that every field collected with FilterParamKinds is a TLookupParam.
    for (const TFieldEntry& entry : params)
        static_cast<TLookupParam*>(entry.Field)->RememberValue();
}

void TReport::SaveData()
{
    LogIfEnabled(QStringLiteral("[TReport.SaveData]"), Translate("Сохранение данных отчета"));
    const QByteArray packet = m_session ? m_session->SaveRowsToPacket() : QByteArray();
    // No session or no rows gives an empty packet, and nothing in the document changes.
    if (packet.isEmpty())
        return;
    SetData(packet);
    // Parameters are written only when "params" has no real content (whitespace does not count),
    // so after Clear the next save writes them again.
    if (m_description && !HasContent(m_paramsNode))
        WriteParams();
    // The open validation window checks the notes first, so that the stored result is the current one.
    if (m_validationWindow)
        m_validationWindow->RefreshView();
    // The result is written only into an existing "info" child; none is created.
    if (TXMLNode info = m_node.child("info"))
        WriteValidResult(info);
    LogIfEnabled(QStringLiteral("[TReport.SaveData]"), Translate("Сохранение данных отчета... ОК"));
}
