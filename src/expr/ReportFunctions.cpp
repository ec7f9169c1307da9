/*
 * Evaluates a report's calculated field. The expression is scanned, each word is replaced by the
 * text of the report function it names, and the resulting arithmetic is compiled and run by a
 * fresh TMathParser. The number comes back as text in the user's decimal format, and
 * CalcResultToInteger turns such a text into a 64-bit integer.
 */
#include "expr/ReportFunctions.h"

#include "base/Exception.h"
#include "base/Format.h"
#include "base/Helpers.h"
#include "base/Language.h"
#include "expr/CalcScanner.h"
#include "expr/FunAvg.h"
#include "expr/FunScript.h"
#include "expr/FunSum.h"
#include "expr/FunVal.h"
#include "expr/ICalcField.h"
#include "expr/MathParser.h"
#include "expr/NumberText.h"

#include <cmath>

std::unique_ptr<TFun> CreateReportFunction(const QString& word, const ICalcDataset& dataset, const ICalcField& field)
{
    if (SameTextAscii(word, QStringLiteral("VAL")))
        return std::make_unique<TFunVal>(dataset, field);
    // Only the first six characters are compared, so a word such as SCRIPT2 also selects
    // TFunScript.
    if (SameTextAscii(word.left(6), QStringLiteral("SCRIPT")))
        return std::make_unique<TFunScript>(dataset, field);
    if (SameTextAscii(word, QStringLiteral("SUM")))
        return std::make_unique<TFunSum>(dataset, field);
    if (SameTextAscii(word, QStringLiteral("AVG")))
        return std::make_unique<TFunAvg>(dataset, field);
    throw Exception(Fmt(Translate("Неизвестная функция: \"%s\""), word));
}

bool IsBlankCalcExpression(const QString& expression)
{
    // Only the space counts, so an empty expression is blank but one holding a tab is not.
    for (const QChar c : expression) {
        if (c != QLatin1Char(' '))
            return false;
    }
    return true;
}

QVariant EvaluateCalcField(const ICalcDataset& dataset, const ICalcField& field)
{
    const QString expression = field.Expression();
    if (IsBlankCalcExpression(expression))
        return QVariant();
    TCalcScanner scanner(expression);
    QString arithmetic;
    while (scanner.Next()) {
        if (!scanner.IsWord()) {
            arithmetic += scanner.Char();
            continue;
        }
        const std::unique_ptr<TFun> function = CreateReportFunction(scanner.Word(), dataset, field);
        // A function that takes no arguments gets an empty text, and nothing after its word is
        // consumed.
        function->SetArgs(function->HasArgs() ? scanner.ExtractArguments() : QString());
        arithmetic += function->ResultText();
    }
    // A new engine is created per evaluation, since an engine compiles only one expression.
    TMathParser parser;
    parser.Compile(arithmetic, QString());
    return QVariant(FloatToText(parser.Evaluate(), DecimalSeparator()));
}

QVariant CalcResultToInteger(const QVariant& value)
{
    if (value.isNull())
        return QVariant();
    const QString text = value.toString();
    long double number = 0;
    if (!TextToFloat(text, DecimalSeparator(), number))
        throw Exception(Fmt(QStringLiteral("'%s' is not a valid floating point value"), text));
    // Half away from zero: 2.5 gives 3 and -2.5 gives -3.
    const long double rounded = std::round(number);
    // The bounds are -2^63 and 2^63, and the upper one is excluded because it does not fit
    // qlonglong. The negated test also rejects NaN.
    if (!(rounded >= -9223372036854775808.0L && rounded < 9223372036854775808.0L))
        throw Exception(Translate("Арифметическое переполнение"));
    return QVariant(static_cast<qlonglong>(rounded));
}
