/*
 * Splits a form body on "&" into name/value pairs kept in order, decoding names as Latin-1 and
 * values as windows-1251; Value then returns the first pair whose name matches exactly, case
 * included.
 */
#include "FormFields.h"

#include "base/TextEncoding.h"

TFormFields::TFormFields(const QByteArray& body)
{
    static const TTextEncoding cp1251(QStringLiteral("windows-1251"));
    for (const QByteArray& pair : body.split('&')) {
        if (pair.isEmpty())
            continue;
        // A piece with no "=" is a name with an empty value; empty pieces from "&&" or a trailing
        // "&" were skipped above.
        const qsizetype eq = pair.indexOf('=');
        const QByteArray name = eq < 0 ? pair : pair.left(eq);
        QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        // "+" becomes a blank before percent-decoding, so an encoded "%2B" still ends up as a plus
        // sign.
        value.replace('+', ' ');
        m_fields.append({QString::fromLatin1(QByteArray::fromPercentEncoding(name)),
                         cp1251.Decode(QByteArray::fromPercentEncoding(value))});
    }
}

QString TFormFields::Value(const QString& name) const
{
    for (const auto& [key, value] : m_fields)
        if (key == name)
            return value;
    return QString();
}
