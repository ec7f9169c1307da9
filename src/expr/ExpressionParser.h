#pragma once

#include "expr/Parser_2.h"

class TCommandList;
class TFuncsCollection;

// Recursive-descent parser of one arithmetic expression; appends its postfix commands to a command list.
//   expression = term { ("+" | "-") term }
//   term       = unary { ("*" | "/") unary }
//   unary      = ["+" | "-"] power          (one sign at most)
//   power      = primary ["^" power]        (right-associative, binds tighter than the sign)
//   primary    = name ["(" expression {"," expression} ")"] | number | "(" expression ")"
// Parsing stops after one complete expression; whatever follows it is not read.
// Parentheses, function arguments and powers nest at most MaxDepth levels deep; deeper ones raise
// "Expression nested too deeply on line n" instead of running out of stack.
class TExpressionParser : public TParser_2
{
public:
    static constexpr int MaxDepth = 256;

    TExpressionParser(const QString& text, TCommandList& commands, const TFuncsCollection& funcs);

private:
    void Expression();
    void Term();
    void Unary();
    void Power();
    void Primary();
    void Emit(quint8 kind, qint32 entryIndex = 0, long double constant = 0);

    TCommandList& m_commands;
    const TFuncsCollection& m_funcs;
    int m_depth = 0;
};
