#pragma once

// Arithmetic of the expression engine. A fault (division by zero, the root or logarithm of a number outside
// the function's domain, overflow) raises an error instead of letting an infinity or NaN into a report.
long double MathAdd(long double left, long double right);
long double MathSubtract(long double left, long double right);
long double MathMultiply(long double left, long double right);
long double MathDivide(long double left, long double right);
long double MathPower(long double base, long double exponent);
// Built-in number index (0 to 23, the registry order) applied to its arguments, first argument first.
long double MathBuiltin(int index, const long double* args);
