#include "model/ReportField.h"

#include "app/Exception.h"
#include "model/XMLHelpers.h"

namespace {
[[noreturn]] void InvalidFormat(const QString& format)
{
    throw Exception(QStringLiteral("Format '") + format + QStringLiteral("' invalid or incompatible with argument"));
}

// Reads digits at pos; -1 when there are none.
int ReadNumber(const QString& text, qsizetype& pos)
{
    int value = -1;
    while (pos < text.size() && text.at(pos).isDigit() && text.at(pos).unicode() < 128) {
        value = (value < 0 ? 0 : value * 10) + (text.at(pos).unicode() - '0');
        if (value > 1000000)
            InvalidFormat(text);
        ++pos;
    }
    return value;
}

// The format grammar descriptions were written for: "%" [index ":"] ["-"] [width] ["." precision] type.
// Only strings are given, so the only type that fits is "s"; "*" asks for a number and fails as well.
QString FormatStrings(const QString& format, const QStringList& values)
{
    QString out;
    out.reserve(format.size() + 16);
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        qsizetype pos = i + 1;
        if (pos < format.size() && format.at(pos) == QLatin1Char('%')) {
            out += QLatin1Char('%');
            i = pos;
            continue;
        }
        int number = ReadNumber(format, pos);
        if (pos < format.size() && format.at(pos) == QLatin1Char(':')) {
            if (number < 0)
                InvalidFormat(format);
            next = number;
            ++pos;
            number = -1;
        }
        bool left = false;
        if (number < 0 && pos < format.size() && format.at(pos) == QLatin1Char('-')) {
            left = true;
            ++pos;
        }
        const int width = number >= 0 ? number : ReadNumber(format, pos);
        int precision = -1;
        if (pos < format.size() && format.at(pos) == QLatin1Char('.')) {
            ++pos;
            precision = ReadNumber(format, pos);
            if (precision < 0)
                InvalidFormat(format);
        }
        if (pos >= format.size() || format.at(pos).toLower() != QLatin1Char('s') || next >= values.size())
            InvalidFormat(format);
        QString value = values.at(next++);
        if (precision >= 0)
            value.truncate(precision);
        if (width > value.size())
            value = left ? value.leftJustified(width) : value.rightJustified(width);
        out += value;
        i = pos;
    }
    return out;
}
} // namespace

TSubst TSubst::Extended(const QString& id, const QString& title, const QString& paramName) const
{
    TSubst result = *this;
    result.Ids << id;
    result.Titles << title;
    result.ParamNames << paramName;
    return result;
}

QString ApplySubstitutions(const QString& text, const QStringList& values)
{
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
