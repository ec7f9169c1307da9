#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

// Numbers as the user writes and reads them: the decimal separator is the one of the user's locale.
// Tests and callers that must not depend on the machine set it explicitly.
QChar DecimalSeparator();
void SetDecimalSeparator(QChar separator);

// Reads blanks, an optional sign, digits with an optional fraction after separator, an optional exponent
// ("E", optional sign, digits) and blanks. False when the text is anything else or out of range.
bool TextToFloat(QStringView text, QChar separator, long double& value);

// General format with up to 15 significant digits: fixed notation for decimal exponents -5 < e < 15,
// otherwise d.dddE[-]x; trailing zeros dropped ("7", "12,5", "1E20", "1,5E-7").
QString FloatToText(long double value, QChar separator);
