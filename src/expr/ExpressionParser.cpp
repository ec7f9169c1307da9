/*
 * Parses one arithmetic expression as soon as it is constructed and appends postfix commands to
 * the shared list, each operator after its operands. Names are looked up in the function
 * collection, whose index and argument count decide how a call is read and which entry the call
 * command refers to. A failure raises an exception and leaves the commands emitted so far in the
 * list.
 */
#include "expr/ExpressionParser.h"

#include "base/Exception.h"
#include "base/Format.h"
#include "base/Language.h"
#include "expr/CommandList.h"
#include "expr/FuncsCollection.h"

TExpressionParser::TExpressionParser(const QString& text, TCommandList& commands, const TFuncsCollection& funcs)
    : TParser_2(text), m_commands(commands), m_funcs(funcs)
{
    Expression();
}

void TExpressionParser::Emit(quint8 kind, qint32 entryIndex, long double constant)
{
    TCommand command;
    command.Kind = static_cast<TCommandKind>(kind);
    command.EntryIndex = entryIndex;
    command.Constant = constant;
    m_commands.Add(command);
}

void TExpressionParser::Expression()
{
    Term();
    while (Token() == u'+' || Token() == u'-') {
        // Operators are emitted after both operands, so "2-3*4" becomes push 2, push 3, push 4,
        // multiply, subtract.
        const quint8 kind = Token() == u'+' ? ckAdd : ckSubtract;
        NextToken();
        Term();
        Emit(kind);
    }
}

void TExpressionParser::Term()
{
    Unary();
    while (Token() == u'*' || Token() == u'/') {
        const quint8 kind = Token() == u'*' ? ckMultiply : ckDivide;
        NextToken();
        Unary();
        Emit(kind);
    }
}

void TExpressionParser::Unary()
{
    if (Token() == u'+') {
        NextToken();
        Power();
    } else if (Token() == u'-') {
        NextToken();
        // Negation is emitted after the power, so "-2^2" yields -(2^2), that is -4.
        Power();
        Emit(ckNegate);
    } else {
        Power();
    }
}

void TExpressionParser::Power()
{
    // Every way down the grammar passes here: parentheses and arguments through Primary, powers directly.
    if (++m_depth > MaxDepth)
        Error(QStringLiteral("Expression nested too deeply"));
    Primary();
    if (Token() == u'^') {
        NextToken();
        // Recursing on the right makes "2^3^2" mean 2^(3^2), which is 512.
        Power();
        Emit(ckPower);
    }
    --m_depth;
}

void TExpressionParser::Primary()
{
    switch (Token()) {
    case toSymbol: {
        const QString name = TokenString();
        const int index = m_funcs.IndexOf(name);
        if (index < 0)
            throw Exception(Fmt(Translate("Неизвестный идентификатор \"%s\""), name));
        const int argCount = m_funcs.ArgCount(index);
        if (argCount > 0) {
            NextToken();
            CheckToken(u'(');
            for (int i = 0; i < argCount; ++i) {
                NextToken();
                Expression();
                CheckToken(i + 1 < argCount ? u',' : u')');
            }
        }
        // The call command follows its arguments' commands. A name whose argument count is zero is
        // called as it stands, with no parentheses.
        Emit(ckCall, index);
        break;
    }
    case toInteger:
    case toFloat:
        Emit(ckPushConst, 0, TokenFloat());
        break;
    case u'(':
        NextToken();
        Expression();
        CheckToken(u')');
        break;
    default:
        throw Exception(Fmt(Translate("Неожидаемый символ \"%s\""), QString(QChar(Token()))));
    }
    NextToken();
}
