/*
 * Builds the substitution arrays a field inherits from its enclosing repeaters and reads a field's
 * common XML attributes. Each "%s" in the name is filled from the repeater ids and each "%s" in
 * the title from the repeater titles. GetParamValues and SubstituteIds reuse the arrays that
 * ReadCommon stored.
 */
#include "model/ReportField.h"

#include "base/Exception.h"
#include "base/Format.h"
#include "base/XMLHelpers.h"


TSubst TSubst::Extended(const QString& id, const QString& title, const QString& paramName) const
{
    // A copy, so the caller's arrays keep their own level and sibling repeaters can extend the
    // same parent.
    TSubst result = *this;
    result.Ids << id;
    result.Titles << title;
    result.ParamNames << paramName;
    return result;
}

QString ApplySubstitutions(const QString& text, const QStringList& values)
{
    // Text with no "%s" comes back as is, so a name holding only some other "%" never reaches
    // FormatStrings.
    if (text.isEmpty() || !text.contains(QLatin1String("%s")))
        return text;
    return FormatStrings(text, values);
}

TReportField::TReportField(TFieldKind kind, TDescription* description, TGroupField* group)
    : m_kind(kind), m_description(description), m_group(group)
{
}

TReportField::~TReportField() = default;

void TReportField::ReadCommon(TXMLNode node, const TSubst& subst)
{
    m_node = node;
    const QString name = GetAttr(node, QStringLiteral("name"), QString(), xeRaise);
    // Presence is read from the attribute itself, so an empty title="" still counts as given.
    m_hasTitle = bool(node.attribute("title"));
    const QString title = GetAttr(node, QStringLiteral("title"), QString(), xeSilent);
    m_subst = subst;
    m_name = ApplySubstitutions(name, m_subst.Ids);
    m_title = ApplySubstitutions(title, m_subst.Titles);
    m_nodeKey = GetAttr(node, QStringLiteral("nodekey"), QString(), xeSilent);
}

void TReportField::GetParamValues(QStringList& list) const
{
    for (int level = 0; level < m_subst.Levels(); ++level)
        list << m_subst.ParamNames.at(level) + QLatin1Char('=') + m_subst.Ids.at(level);
}

QString TReportField::SubstituteIds(const QString& text) const
{
    return ApplySubstitutions(text, m_subst.Ids);
}
