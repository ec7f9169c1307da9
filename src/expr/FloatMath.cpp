/*
 * Performs the expression engine's arithmetic in long double and turns each fault into an
 * Exception with a translated message. Results pass through Checked, which rejects NaN before
 * infinity. Reciprocal, Logarithm and MathPower test their domains first, so a zero or
 * non-positive argument gets its own message rather than the generic one. MathBuiltin dispatches
 * on the registry index and raises an error for an index it does not know.
 */
#include "expr/FloatMath.h"

#include "base/Exception.h"
#include "base/Language.h"

#include <cmath>

namespace {

constexpr long double Pi = 3.141592653589793238462643383279502884L;

[[noreturn]] void Fault(const char* message)
{
    throw Exception(Translate(message));
}

[[noreturn]] void DivisionByZero()
{
    Fault("Деление на ноль");
}

long double Checked(long double result)
{
    if (std::isnan(result))
        Fault("Недопустимая арифметическая операция");
    if (std::isinf(result))
        Fault("Арифметическое переполнение");
    return result;
}

long double Reciprocal(long double value)
{
    if (value == 0)
        DivisionByZero();
    return Checked(1 / value);
}

long double Logarithm(long double value, long double (*function)(long double))
{
    // Written as !(value > 0) so that a NaN argument is rejected along with zero and negatives.
    if (!(value > 0))
        Fault("Логарифм нуля или отрицательного числа");
    return Checked(function(value));
}

} // namespace

long double MathAdd(long double left, long double right)
{
    return Checked(left + right);
}

long double MathSubtract(long double left, long double right)
{
    return Checked(left - right);
}

long double MathMultiply(long double left, long double right)
{
    return Checked(left * right);
}

long double MathDivide(long double left, long double right)
{
    if (right == 0)
        DivisionByZero();
    return Checked(left / right);
}

long double MathPower(long double base, long double exponent)
{
    // Zero to a negative power is reported as division by zero. Other invalid powers, such as a
    // negative base with a fractional exponent, give NaN, which Checked rejects.
    if (base == 0 && exponent < 0)
        DivisionByZero();
    return Checked(std::pow(base, exponent));
}

long double MathBuiltin(int index, const long double* args)
{
    const long double x = args[0];
    switch (index) {
    case 0:
        return Checked(std::acos(x));
    case 1:
        return Checked(std::atan(Reciprocal(x)));
    case 2:
        return Checked(std::asin(x));
    case 3:
        return std::atan(x);
    case 4:
        return Checked(std::cos(x));
    case 5:
        return Checked(std::cosh(x));
    case 6:
        // The reciprocal of the tangent, so a zero tangent reports division by zero.
        return Reciprocal(std::tan(x));
    case 7:
        return MathAdd(x, args[1]);
    case 8:
        return Checked(std::exp(x));
    case 9:
        return Logarithm(x, [](long double v) { return std::log(v); });
    case 10:
        return Logarithm(x, [](long double v) { return std::log10(v); });
    case 11:
        return Logarithm(x, [](long double v) { return std::log2(v); });
    case 12:
        return args[1] >= x ? args[1] : x;
    case 13:
        return args[1] <= x ? args[1] : x;
    case 14:
        return MathPower(x, args[1]);
    case 15:
        return Checked(std::sin(x));
    case 16:
        return Checked(std::sinh(x));
    case 17:
        return MathMultiply(x, x);
    case 18:
        if (x < 0)
            Fault("Квадратный корень из отрицательного числа");
        return std::sqrt(x);
    case 19:
        return Checked(std::tan(x));
    case 20:
        return std::tanh(x);
    case 21:
        // Ties go to the even neighbour (the default rounding mode).
        return std::nearbyint(x);
    case 22:
        return std::fabs(x);
    case 23:
        return Pi;
    }
    throw Exception(QStringLiteral("[MathBuiltin] Unknown built-in %1").arg(index));
}
