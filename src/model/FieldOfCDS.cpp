/*
 * Reads a dataset column's attributes from its description element. Each optional attribute that
 * is missing or malformed falls back to the same default as its member initializer.
 */
#include "model/FieldOfCDS.h"

#include "base/Helpers.h"
#include "base/XMLHelpers.h"

namespace {
// The text is trimmed first; a non-integer or a value outside int range gives the default, e.g. "
// 25 " gives 25 and "25px" gives defaultValue.
int ParseIntegerDef(const QString& text, int defaultValue)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : defaultValue;
}
} // namespace

bool TFieldOfCDS::ParseBoolean(const QString& text, bool defaultValue)
{
    const QString t = text.trimmed();
    bool isNumber = false;
    // The number is checked first, so "0.0" reads false and "2" reads true.
    const double number = t.toDouble(&isNumber);
    if (isNumber)
        return number != 0;
    if (SameTextAscii(t, QStringLiteral("true")))
        return true;
    if (SameTextAscii(t, QStringLiteral("false")))
        return false;
    return defaultValue;
}

void TFieldOfCDS::ReadColumn(TXMLNode node)
{
    // An unknown type name gives dtUnknown here instead of raising.
    m_dataType = DataTypeFromName(GetAttr(node, QStringLiteral("datatype"), QString(), xeRaise));
    m_dataSize = ParseIntegerDef(GetAttr(node, QStringLiteral("datasize"), QString(), xeSilent), 10);
    m_required = ParseBoolean(GetAttr(node, QStringLiteral("required"), QString(), xeSilent), false);
    m_readOnly = ParseBoolean(GetAttr(node, QStringLiteral("readonly"), QString(), xeSilent), false);
    m_footer = FooterFromName(GetAttr(node, QStringLiteral("footer"), QString(), xeSilent), fvtNon);
    m_ctrlType = ControlTypeFromName(GetAttr(node, QStringLiteral("ctrltype"), QString(), xeSilent), ctLabel);
    m_componentWidth = ParseIntegerDef(GetAttr(node, QStringLiteral("componentwidth"), QString(), xeSilent), 100);
    // "unique" is true only for the text "true" in any letter case; unlike "required", the value
    // "1" reads false here.
    m_unique = SameTextAscii(GetAttr(node, QStringLiteral("unique"), QString(), xeSilent), QStringLiteral("true"));
}
