/*
 * Exercises TMathParser through Qt Test data-driven slots. Each *_data slot fills a table, and its
 * paired slot fetches the columns, compiles the text and checks either the long double result or
 * the message that ErrorOf yields. Calc wraps the usual order of calls: set the decimal separator,
 * then Compile, then Evaluate. cleanup puts the point separator back after each test, so a comma
 * set by one row does not leak into later parses. Compile errors must leave the parser uncompiled,
 * while arithmetic faults come only from Evaluate and repeat on a second run.
 */
#include "TestSupport.h"

#include "base/Exception.h"
#include "expr/ExpressionParser.h"
#include "expr/MathParser.h"
#include "expr/NumberText.h"

#include <QtTest>

#include <cmath>
#include <functional>

namespace {

// Pi written with more digits than a long double holds, so the literal rounds to the nearest long
// double; the precision test compares against it with == rather than a tolerance.
constexpr long double ExtendedPi = 3.141592653589793238462643383279502884L;

// Compiles with an empty variable list under the given separator and lets any error from Compile
// or Evaluate reach the caller, which the error tests wrap in ErrorOf.
long double Calc(const QString& text, QChar separator = QLatin1Char('.'))
{
    SetDecimalSeparator(separator);
    TMathParser parser;
    parser.Compile(text, QString());
    return parser.Evaluate();
}

// Builds the message expected when the parser meets a character it cannot use, with c between
// double quotes.
QString Unexpected(QChar c)
{
    return QStringLiteral("Неожидаемый символ \"") + c + QLatin1Char('"');
}

} // namespace

class TestMathParser : public QObject
{
    Q_OBJECT

private slots:
    // Needed because evaluate and compileErrors switch to a comma for some rows, and the separator
    // outlives the parser that used it.
    void cleanup() { SetDecimalSeparator(QLatin1Char('.')); }

    void evaluate_data();
    void evaluate();
    void piHasFullExtendedPrecision();
    void compileErrors_data();
    void compileErrors();
    void arithmeticFaultsRaiseFromEvaluate_data();
    void arithmeticFaultsRaiseFromEvaluate();
    void variables();
    void failedCompileResetsVariables();
    void longLinesAndBufferRefills();
    void nestingDepth_data();
    void nestingDepth();
    void signsAreSeparatedFromTheCharacterBefore_data();
    void signsAreSeparatedFromTheCharacterBefore();
};

void TestMathParser::evaluate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QChar>("separator");
    // Expected values are doubles; evaluate narrows the long double result before comparing, so
    // these rows check only double precision.
    QTest::addColumn<double>("expected");
    const QChar point = QLatin1Char('.');
    const QChar comma = QLatin1Char(',');
    const double pi = 3.14159265358979323846;

    // Operators, precedence and associativity
    QTest::newRow("minus") << "3-1" << point << 2.0;
    // A sign is accepted right after * and after another binary minus, but not after ^ or twice at
    // the very start, as rows in compileErrors_data show.
    QTest::newRow("sign after operator") << "2*-3" << point << -6.0;
    QTest::newRow("sign after sign") << "1--2" << point << 3.0;
    // The + after E belongs to the literal 1E+5, so this is 100000 + 1.
    QTest::newRow("signed exponent stays in literal") << "1E+5+1" << point << 100001.0;
    QTest::newRow("negative exponent") << "1.5E-2*2" << point << 0.03;
    QTest::newRow("precedence") << "2+3*4-6/2" << point << 11.0;
    QTest::newRow("parentheses") << "(12+3)*2/5" << point << 6.0;
    QTest::newRow("left-assoc minus") << "10-4-3" << point << 3.0;
    QTest::newRow("left-assoc divide") << "100/10/5" << point << 2.0;
    // Read as -(2^2) = -4, not (-2)^2 = 4.
    QTest::newRow("power binds tighter than sign") << "-2^2" << point << -4.0;
    // Right association gives 2^(3^2) = 2^9 = 512; left association would give 8^2 = 64.
    QTest::newRow("power right-assoc") << "2^3^2" << point << 512.0;
    QTest::newRow("power before product") << "2*3^2" << point << 18.0;
    QTest::newRow("parenthesised signed exponent") << "2^(-1)" << point << 0.5;
    QTest::newRow("unary plus") << "+5*2" << point << 10.0;
    QTest::newRow("unary minus of group") << "-(2+3)*2" << point << -10.0;
    QTest::newRow("lines and blanks") << "1 +\n\t2" << point << 3.0;
    // Literals
    QTest::newRow("float suffix d") << "2.5d*2" << point << 5.0;
    QTest::newRow("float suffix S on integer") << "3S+1" << point << 4.0;
    // 1E-5000 is below the smallest long double yet accepted and vanishes beside 1, while 1E5000
    // in compileErrors_data is refused.
    QTest::newRow("literal below the smallest value") << "1E-5000+1" << point << 1.0;
    QTest::newRow("comma locale fraction via division") << "7/2" << comma << 3.5;
    // With a comma separator the comma does not join 2 and 5 into one number; the result is just
    // 2.
    QTest::newRow("comma ends literal") << "2,5" << comma << 2.0;
    QTest::newRow("comma locale exponent") << "1E3+1" << comma << 1001.0;
    // Only one expression is read
    QTest::newRow("trailing number ignored") << "1 2" << point << 1.0;
    QTest::newRow("Pi ignores parentheses") << "Pi()" << point << pi;
    QTest::newRow("stops at colon") << "3:4" << point << 3.0;
    // Built-ins in registry order, names in any case
    QTest::newRow("arccos") << "arccos(1)" << point << 0.0;
    QTest::newRow("arcctan") << "arcctan(1)" << point << pi / 4;
    QTest::newRow("arcsin") << "ARCSIN(1)" << point << pi / 2;
    QTest::newRow("arctan") << "arctan(1)" << point << pi / 4;
    QTest::newRow("cos") << "cos(Pi)" << point << -1.0;
    QTest::newRow("cosh") << "cosh(1)" << point << std::cosh(1.0);
    QTest::newRow("ctan") << "ctan(Pi/4)" << point << 1.0;
    QTest::newRow("sum") << "Sum(2,3)" << point << 5.0;
    QTest::newRow("exp") << "exp(1)" << point << std::exp(1.0);
    QTest::newRow("ln") << "ln(exp(2))" << point << 2.0;
    QTest::newRow("log10") << "log10(1000)" << point << 3.0;
    QTest::newRow("log2") << "LOG2(8)" << point << 3.0;
    QTest::newRow("max") << "max(2,3)" << point << 3.0;
    QTest::newRow("max first") << "max(3,2)" << point << 3.0;
    QTest::newRow("min") << "min(3,2)" << point << 2.0;
    QTest::newRow("power") << "power(2,3)" << point << 8.0;
    QTest::newRow("sin") << "sin(Pi/2)" << point << 1.0;
    QTest::newRow("sinh") << "sinh(1)" << point << std::sinh(1.0);
    QTest::newRow("sqr") << "sqr(3)" << point << 9.0;
    QTest::newRow("sqrt") << "Sqrt(16)" << point << 4.0;
    QTest::newRow("tan") << "tan(Pi/4)" << point << 1.0;
    QTest::newRow("tanh") << "tanh(1)" << point << std::tanh(1.0);
    // Half-way values go to the even neighbour: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2.
    QTest::newRow("round half to even down") << "round(2.5)" << point << 2.0;
    QTest::newRow("round half to even up") << "round(3.5)" << point << 4.0;
    QTest::newRow("round negative half") << "round(-2.5)" << point << -2.0;
    QTest::newRow("abs") << "abs(-3)" << point << 3.0;
    QTest::newRow("PI") << "PI" << point << pi;
    QTest::newRow("pi") << "pi*2" << point << 2 * pi;
    // Inside out: min(1,2) = 1, sum(1,1) = 2, sqr(2) = 4, max(1,4) = 4.
    QTest::newRow("nested calls") << "max(min(1,2),sqr(sum(1,1)))" << point << 4.0;
}

void TestMathParser::evaluate()
{
    QFETCH(QString, text);
    QFETCH(QChar, separator);
    QFETCH(double, expected);
    const long double result = Calc(text, separator);
    // Relative tolerance 1e-15, floored at an absolute 1e-15 when |expected| < 1; expected 2
    // allows an error of 2e-15. On failure the result is printed with 17 significant digits.
    QVERIFY2(std::fabs(static_cast<double>(result) - expected) <= 1e-15 * std::max(1.0, std::fabs(expected)),
             qPrintable(QString::number(static_cast<double>(result), 'g', 17)));
}

void TestMathParser::piHasFullExtendedPrecision()
{
    QVERIFY(Calc(QStringLiteral("Pi")) == ExtendedPi);
    // Multiplying by 4 is exact in binary, so this holds only if arcctan(1) is already pi/4 to
    // full long double precision.
    QVERIFY(Calc(QStringLiteral("arcctan(1)*4")) == ExtendedPi);
    // A value that a double cannot hold survives the whole path.
    QVERIFY(Calc(QStringLiteral("9007199254740993-9007199254740992")) == 1);
}

void TestMathParser::compileErrors_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("variables");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("message");
    const QChar point = QLatin1Char('.');
    const QChar comma = QLatin1Char(',');

    // Messages are compared verbatim, including the doubled single quotes around the expected
    // token.
    QTest::newRow("unclosed parenthesis") << "(1+2"
                                          << "" << point << "'')'' expected on line 1";
    QTest::newRow("missing argument") << "max(1)"
                                      << "" << point << "'','' expected on line 1";
    QTest::newRow("call without parenthesis") << "sin 1"
                                              << "" << point << "''('' expected on line 1";
    QTest::newRow("line number counts line feeds") << "(1+\n\n2"
                                                   << "" << point << "'')'' expected on line 3";
    // Running out of text is reported as an unexpected QChar(0), both for empty text and for a
    // dangling operator.
    QTest::newRow("empty text") << ""
                                << "" << point << Unexpected(QChar(0));
    QTest::newRow("missing operand") << "2*"
                                     << "" << point << Unexpected(QChar(0));
    // A leading sign may not be followed by another, although 1--2 evaluates.
    QTest::newRow("double sign") << "--3"
                                 << "" << point << Unexpected(QLatin1Char('-'));
    // After ^ the operand may not begin with a sign; 2^(-1) in evaluate_data is the accepted form.
    QTest::newRow("signed exponent operand") << "2^-1"
                                             << "" << point << Unexpected(QLatin1Char('-'));
    QTest::newRow("closing parenthesis") << ")"
                                         << "" << point << Unexpected(QLatin1Char(')'));
    QTest::newRow("string literal") << "'abc'"
                                    << "" << point << Unexpected(QChar(2));
    QTest::newRow("string with high code") << "'a'#200"
                                           << "" << point << Unexpected(QChar(5));
    QTest::newRow("other alphabet") << "ж"
                                    << "" << point << Unexpected(QChar(0x436));
    QTest::newRow("unterminated string") << "1+\n'abc"
                                         << "" << point << "Invalid string constant on line 2";
    QTest::newRow("string broken by line") << "'ab\ncd'"
                                           << "" << point << "Invalid string constant on line 1";
    QTest::newRow("unknown name") << "foo+1"
                                  << "" << point << "Неизвестный идентификатор \"foo\"";
    // Unlike 2*, which reports the end of text, the trailing + is taken into the literal, and the
    // literal is then rejected.
    QTest::newRow("trailing sign joins literal") << "2+"
                                                 << "" << point << "'2+' is not a valid floating point value";
    // Under a comma separator the point stays inside the literal and makes it invalid.
    QTest::newRow("point under comma locale") << "2.5"
                                              << "" << comma << "'2.5' is not a valid floating point value";
    QTest::newRow("hex literal") << "$1F+1"
                                 << "" << point << "'$1F' is not a valid floating point value";
    QTest::newRow("two points") << "1.2.3"
                                << "" << point << "'1.2.3' is not a valid floating point value";
    QTest::newRow("exponent without digits") << "1e*2"
                                             << "" << point << "'1e' is not a valid floating point value";
    QTest::newRow("literal out of range") << "1E5000"
                                          << "" << point << "'1E5000' is not a valid floating point value";
    // Names are trimmed and compared without regard to case, so A repeats a; the message quotes
    // the later spelling.
    QTest::newRow("repeated variable") << "a"
                                       << "a, b ,A" << point << "повторяющаеся переменные \"A\"";
    // A variable may not reuse a built-in name; pi is reported upper-cased.
    QTest::newRow("variable named like built-in")
        << "1"
        << "x,pi" << point << "Невозможно зарегестрировать функцию PI, такая функция уже зарегестрирована";
}

void TestMathParser::compileErrors()
{
    QFETCH(QString, text);
    QFETCH(QString, variables);
    QFETCH(QChar, separator);
    QFETCH(QString, message);
    // Set before the parser is built and compiled, because the separator rows in this table depend
    // on it.
    SetDecimalSeparator(separator);
    TMathParser parser;
    QCOMPARE(ErrorOf([&] { parser.Compile(text, variables); }), message);
    // Every failing Compile must also leave Compiled() false.
    QVERIFY(!parser.Compiled());
}

void TestMathParser::arithmeticFaultsRaiseFromEvaluate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    // Every row must compile; the fault appears only when Evaluate computes values.
    const QString byZero = QStringLiteral("Деление на ноль");
    const QString log = QStringLiteral("Логарифм нуля или отрицательного числа");
    const QString invalid = QStringLiteral("Недопустимая арифметическая операция");
    const QString overflow = QStringLiteral("Арифметическое переполнение");

    QTest::newRow("1/0") << "1/0" << byZero;
    QTest::newRow("0/0") << "0/0" << byZero;
    // A zero base with a negative power is reported as division by zero, not as an invalid
    // operation.
    QTest::newRow("zero to negative power") << "0^(-1)" << byZero;
    QTest::newRow("ctan(0)") << "ctan(0)" << byZero;
    QTest::newRow("arcctan(0)") << "arcctan(0)" << byZero;
    QTest::newRow("sqrt(-1)") << "sqrt(-1)" << QStringLiteral("Квадратный корень из отрицательного числа");
    QTest::newRow("ln(0)") << "ln(0)" << log;
    QTest::newRow("log10(-1)") << "log10(-1)" << log;
    QTest::newRow("log2(0)") << "log2(0)" << log;
    QTest::newRow("arcsin(2)") << "arcsin(2)" << invalid;
    QTest::newRow("arccos(-2)") << "arccos(-2)" << invalid;
    // 1/3 is inexact, so -8 to that power has no real value and is refused rather than giving -2.
    QTest::newRow("negative base, fractional power") << "power(-8,1/3)" << invalid;
    QTest::newRow("exp overflow") << "exp(100000)" << overflow;
    // Each literal is accepted on its own, but the product 1E8000 overflows.
    QTest::newRow("product overflow") << "1E4000*1E4000" << overflow;
    QTest::newRow("sqr overflow") << "sqr(1E3000)" << overflow;
}

void TestMathParser::arithmeticFaultsRaiseFromEvaluate()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    TMathParser parser;
    QVERIFY(parser.Compile(text, QString()));
    QCOMPARE(ErrorOf([&] { parser.Evaluate(); }), message);
    // A fault in the middle of a run does not upset the next one.
    QCOMPARE(ErrorOf([&] { parser.Evaluate(); }), message);
}

void TestMathParser::variables()
{
    TMathParser parser;
    // Names are trimmed and upper-cased, and the empty entry between ,, is dropped, leaving A, X,
    // B in list order; B in the text matches b.
    QVERIFY(parser.Compile(QStringLiteral("a*x+B-pi*0"), QStringLiteral(" a, x,, b ")));
    QCOMPARE(parser.VariableNames(), QStringList({"A", "X", "B"}));
    QCOMPARE(parser.VariableCount(), 3);
    // With no values set, a*x+B evaluates to 0.
    QVERIFY(parser.Evaluate() == 0);
    parser.Variable(0).SetValue(2);
    parser.Variable(1).SetValue(3);
    parser.Variable(2).SetValue(4);
    // Variable(i) follows list order A, X, B: 2*3 + 4 - pi*0 = 10.
    QVERIFY(parser.Evaluate() == 10);
    parser.Variable(1).SetValue(-1.5L);
    // 2*(-1.5) + 4 = 1; the repeated call checks that evaluating leaves the variable values
    // unchanged.
    QVERIFY(parser.Evaluate() == 1);
    QVERIFY(parser.Evaluate() == 1);
}

void TestMathParser::failedCompileResetsVariables()
{
    TMathParser parser;
    // c is not in the list a,b.
    QCOMPARE(ErrorOf([&] { parser.Compile(QStringLiteral("a+c"), QStringLiteral("a,b")); }),
             QStringLiteral("Неизвестный идентификатор \"c\""));
    QVERIFY(!parser.Compiled());
    // Variables registered before the failure are discarded as well.
    QCOMPARE(parser.VariableCount(), 0);
    QVERIFY(parser.VariableNames().isEmpty());
    // Evaluate after a failed Compile throws rather than running anything.
    QCOMPARE(ErrorOf([&] { parser.Evaluate(); }),
             QStringLiteral("[TMathParser.Evaluate] Выражение не откомпилировано"));
}

void TestMathParser::nestingDepth_data()
{
    QTest::addColumn<QString>("open");  // repeated depth times before the operand
    QTest::addColumn<QString>("close"); // repeated depth times after it
    QTest::addColumn<int>("depth");
    QTest::addColumn<QString>("message"); // "" when it evaluates to 1

    // The outermost expression is itself a level, so MaxDepth levels allow MaxDepth - 1 nested
    // groups.
    const int limit = TExpressionParser::MaxDepth;
    // The outermost expression is the first level.
    QTest::newRow("parentheses at the limit") << "(" << ")" << limit - 1 << "";
    QTest::newRow("parentheses past the limit") << "(" << ")" << limit << "Expression nested too deeply on line 1";
    // A function's argument list counts as a level, like a parenthesis.
    QTest::newRow("arguments past the limit") << "abs(" << ")" << limit << "Expression nested too deeply on line 1";
    // The text is 1^1^...^1 with MaxDepth powers; each ^ counts as a level, as the limit rows
    // show.
    QTest::newRow("powers past the limit") << "1^" << "" << limit << "Expression nested too deeply on line 1";
    // Far deeper than the stack would take: refused, not a crash.
    QTest::newRow("many lines of parentheses")
        << "(\n" << ")\n" << 100000 << "Expression nested too deeply on line " + QString::number(limit + 1);
}

void TestMathParser::nestingDepth()
{
    QFETCH(QString, open);
    QFETCH(QString, close);
    QFETCH(int, depth);
    QFETCH(QString, message);
    // With "(\n" each parenthesis starts a new line, so the level past the limit is reached on
    // line MaxDepth + 1.
    const QString text = open.repeated(depth) + QStringLiteral("1") + close.repeated(depth);
    // An empty message marks rows that must evaluate to 1.
    if (message.isEmpty())
        QVERIFY(Calc(text) == 1);
    else
        QCOMPARE(ErrorOf([&] { Calc(text); }), message);
}

void TestMathParser::longLinesAndBufferRefills()
{
    // Builds 1*1*1... cut to exactly length characters; odd lengths such as 4095 and 4097 end on a
    // 1, so the text stays valid.
    auto ones = [](int length) {
        QString text = QStringLiteral("1");
        while (text.size() < length)
            text += QStringLiteral("*1");
        return text.left(length);
    };
    QCOMPARE(ones(4095).size(), 4095);
    // One line of 4095 characters fits, while 4097 characters are refused.
    QVERIFY(Calc(ones(4095)) == 1);
    QCOMPARE(ErrorOf([&] { Calc(ones(4097)); }), QStringLiteral("Line too long on line 1"));
    // 4095 characters plus one blank already fail, so the limit counts every character on the
    // line, not only the expression.
    QCOMPARE(ErrorOf([&] { Calc(ones(4095) + QLatin1Char(' ')); }), QStringLiteral("Line too long on line 1"));

    // Many short lines span several buffer fills; tokens and line numbers carry across.
    QString text;
    // Each 9-character line adds 1+2*3-6 = 1, so 400 lines plus the final 5 give 405.
    for (int line = 0; line < 400; ++line)
        text += QStringLiteral("1+2*3-6+\n");
    QVERIFY(Calc(text + QLatin1Char('5')) == 405);
    QCOMPARE(ErrorOf([&] { Calc(text + QStringLiteral("(5")); }), QStringLiteral("'')'' expected on line 401"));
    // A later line that does not fit in the buffer is reported with its own number.
    QCOMPARE(ErrorOf([&] { Calc(text + ones(4097)); }), QStringLiteral("Line too long on line 401"));
}

void TestMathParser::signsAreSeparatedFromTheCharacterBefore_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("prepared");
    // A blank goes before each + or - that is neither the first nor the last character, unless it
    // follows E or e: 3-1+2 becomes 3 -1 +2, and in 1--2 both minuses get one.
    QTest::newRow("binary") << "3-1+2"
                            << "3 -1 +2";
    QTest::newRow("exponent kept") << "1E-5+2e+3"
                                   << "1E-5 +2e+3";
    QTest::newRow("first and last untouched") << "-3-"
                                              << "-3-";
    QTest::newRow("run of signs") << "1--2"
                                  << "1 - -2";
}

void TestMathParser::signsAreSeparatedFromTheCharacterBefore()
{
    QFETCH(QString, text);
    QFETCH(QString, prepared);
    // SeparateSigns is static and needs no parser instance.
    QCOMPARE(TMathParser::SeparateSigns(text), prepared);
}

QTEST_GUILESS_MAIN(TestMathParser)
#include "TestMathParser.moc"
