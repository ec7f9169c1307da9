/*
 * Accumulates cell values into a sum that stays a 64-bit integer while every addend is of an
 * integral type and no addition overflows, and turns into a long double for good otherwise. Add
 * sorts each QVariant by its type into AddInteger or AddFloat, AddFloat carries the integer total
 * over into m_float before its first addition, and Text formats whichever form is current.
 */
#include "expr/VariantSum.h"

#include "base/Exception.h"
#include "base/Format.h"
#include "expr/NumberText.h"

#include <limits>

namespace {

[[noreturn]] void CannotConvert(const QString& typeName)
{
    throw Exception(Fmt(QStringLiteral("Could not convert variant of type (%s) into type (Double)"), typeName));
}

} // namespace

void TVariantSum::AddFloat(long double value)
{
    // The switch is one-way: the integer total so far seeds the float and m_isInteger never
    // becomes true again. E.g. an integer sum of 5 plus 0.5 gives m_float 5.5.
    if (m_isInteger) {
        m_float = static_cast<long double>(m_integer);
        m_isInteger = false;
    }
    m_float += value;
}

void TVariantSum::AddInteger(qint64 value)
{
    qint64 sum = 0;
    // On overflow the integer stays untouched and the addend goes the float way: a total of
    // INT64_MAX plus 1 carries INT64_MAX into m_float and adds 1 there.
    if (m_isInteger && !__builtin_add_overflow(m_integer, value, &sum))
        m_integer = sum;
    else
        AddFloat(static_cast<long double>(value));
}

void TVariantSum::Add(const QVariant& value)
{
    if (value.isNull())
        return;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        AddInteger(value.toLongLong());
        break;
    case QMetaType::ULongLong: {
        const qulonglong addend = value.toULongLong();
        qint64 sum = 0;
        // An unsigned value above the qint64 range is added as a float even when the total would
        // still fit.
        if (m_isInteger && addend <= qulonglong(std::numeric_limits<qint64>::max()) &&
            !__builtin_add_overflow(m_integer, qint64(addend), &sum))
            m_integer = sum;
        else
            AddFloat(static_cast<long double>(addend));
        break;
    }
    case QMetaType::Double:
    case QMetaType::Float:
        AddFloat(static_cast<long double>(value.toDouble()));
        break;
    case QMetaType::QString: {
        long double number = 0;
        // A number text always makes the sum floating, even one that holds a whole number.
        if (!TextToFloat(value.toString(), DecimalSeparator(), number))
            CannotConvert(QStringLiteral("String"));
        AddFloat(number);
        break;
    }
    default:
        CannotConvert(QString::fromLatin1(value.typeName()));
    }
}

QString TVariantSum::Text() const
{
    return m_isInteger ? QString::number(m_integer) : FloatToText(m_float, DecimalSeparator());
}
