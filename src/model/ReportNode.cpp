/*
 * Gives each package-tree object a kind taken from its XML element name, plus a translated caption
 * for that kind. The constructor rejects a null node or an unknown element name. Setting the
 * modified flag notifies the package's events only when the value changes, and DisplayText adds "
 * *" while the node is modified.
 */
#include "model/ReportNode.h"

#include "base/Exception.h"
#include "base/Format.h"
#include "base/Helpers.h"
#include "base/Language.h"
#include "model/PackageEvents.h"
#include "base/XMLHelpers.h"

namespace {
TReportNodeKind KindOf(TXMLNode node)
{
    if (SameNameNoCase(node, "tallix"))
        return nkFile;
    if (SameNameNoCase(node, "info"))
        return nkInfo;
    if (SameNameNoCase(node, "guides"))
        return nkGuides;
    // The kind attribute is compared ignoring ASCII case: "local" gives nkLocalGuide, and any
    // other or missing value gives nkGuide.
    if (SameNameNoCase(node, "guide"))
        return SameTextAscii(GetAttr(node, QStringLiteral("kind"), QString(), xeSilent), QStringLiteral("local"))
                   ? nkLocalGuide
                   : nkGuide;
    if (SameNameNoCase(node, "reports"))
        return nkReports;
    if (SameNameNoCase(node, "report"))
        return nkReport;
    return nkError;
}
} // namespace

TReportNode::TReportNode(TXMLNode node) : m_node(node)
{
    if (!node)
        throw Exception(QStringLiteral("ReportNode:TReportNode.Create> XMLNode not assigned."));
    // The kind must be known before the caption, which is chosen from it.
    m_kind = KindOf(node);
    if (m_kind == nkError)
        throw Exception(QStringLiteral("ReportNode:TReportNode.Create> NodeName=\"%1\" unknown.").arg(NodeName(node)));
    m_caption = KindCaption(m_kind);
}

QString TReportNode::KindCaption(TReportNodeKind kind)
{
    switch (kind) {
    case nkFile:
        return Translate("Файл");
    case nkInfo:
        return Translate("Информация");
    case nkGuides:
        return Translate("Справочники");
    case nkGuide:
        return Translate("Справочник");
    case nkLocalGuide:
        return Translate("Справочник пользователя");
    case nkReports:
        return Translate("Отчеты");
    case nkReport:
        return Translate("Отчет");
    // nkError leaves the switch and reaches the error caption below, so every value returns a
    // string.
    case nkError:
        break;
    }
    return Translate("Ошибка");
}

void TReportNode::SetModified(bool value)
{
    // No event is raised when the value is unchanged, so repeated SetModified(true) calls announce
    // only once.
    if (m_modified == value)
        return;
    m_modified = value;
    if (m_events)
        m_events->NodeChanged(this);
}

bool TReportNode::GetModified() const
{
    return m_modified;
}

QString TReportNode::GetCaption() const
{
    return m_caption;
}

QString TReportNode::DisplayText() const
{
    // Goes through the virtual getters, so a package shows its overridden caption with the file
    // path and its modified state computed from its children.
    return GetModified() ? GetCaption() + QStringLiteral(" *") : GetCaption();
}
