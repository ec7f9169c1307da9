/*
 * Ties one expression engine together. Compile separates signs, registers the variables in m_funcs
 * and hands the text to TExpressionParser, which builds m_commands. Evaluate then runs those
 * commands as a postfix program on m_stack. Variables are TVar objects owned by m_vars and reached
 * through their registry entries, so their values can change between evaluations without
 * recompiling.
 */
#include "expr/MathParser.h"

#include "base/Exception.h"
#include "base/Format.h"
#include "base/Language.h"
#include "expr/ExpressionParser.h"
#include "expr/FloatMath.h"
#include "expr/Var.h"

TMathParser::TMathParser() = default;
TMathParser::~TMathParser() = default;

QString TMathParser::SeparateSigns(const QString& expression)
{
    QString text = expression;
    // The length grows with every inserted blank, so it is read again on each step.
    for (qsizetype i = 1; i + 1 < text.size(); ++i) {
        const QChar c = text.at(i);
        if ((c == QLatin1Char('+') || c == QLatin1Char('-')) && text.at(i - 1) != QLatin1Char('E') &&
            text.at(i - 1) != QLatin1Char('e')) {
            text.insert(i, QLatin1Char(' '));
            ++i;
        }
    }
    return text;
}

void TMathParser::RegisterVariables(const QString& variables)
{
    QString list = variables;
    list.remove(QLatin1Char(' '));
    QStringList names;
    // Duplicates are checked on the upper-cased names, so "a,A" is rejected before anything is
    // registered.
    for (const QString& part : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString name = part.toUpper();
        if (names.contains(name))
            throw Exception(Fmt(Translate("повторяющаеся переменные \"%s\""), name));
        names.append(name);
    }
    for (const QString& name : names) {
        m_vars.push_back(std::make_unique<TVar>());
        m_varNames.append(name);
        m_varCount = static_cast<int>(m_vars.size());
        m_funcs.RegisterVariable(name, m_vars.back().get());
    }
}

void TMathParser::ForgetVariables()
{
    m_funcs.RemoveVariables();
    m_varNames.clear();
    m_vars.clear();
    m_varCount = 0;
}

bool TMathParser::Compile(const QString& expression, const QString& variables)
{
    try {
        const QString text = SeparateSigns(expression);
        RegisterVariables(variables);
        TExpressionParser parser(text, m_commands, m_funcs);
        m_compiled = true;
        return true;
    } catch (const Exception& e) {
        m_compiled = false;
        // After a failure only the built-ins remain in the registry, and the caught error's
        // message is raised again.
        ForgetVariables();
        throw Exception(e.Message());
    }
}

long double TMathParser::Evaluate()
{
    if (!m_compiled)
        throw Exception(Translate("[TMathParser.Evaluate] Выражение не откомпилировано"));
    // Clearing makes each run independent of values an earlier run left behind.
    m_stack.Clear();
    long double args[2] = {0, 0};
    for (const TCommand& command : m_commands) {
        switch (command.Kind) {
        case ckAdd: {
            // The right operand is on top, so it is popped first. For 7-2 the stack holds 7 then
            // 2, and MathSubtract receives (7, 2).
            const long double right = m_stack.Pop();
            m_stack.Push(MathAdd(m_stack.Pop(), right));
            break;
        }
        case ckSubtract: {
            const long double right = m_stack.Pop();
            m_stack.Push(MathSubtract(m_stack.Pop(), right));
            break;
        }
        case ckMultiply: {
            const long double right = m_stack.Pop();
            m_stack.Push(MathMultiply(m_stack.Pop(), right));
            break;
        }
        case ckDivide: {
            const long double right = m_stack.Pop();
            m_stack.Push(MathDivide(m_stack.Pop(), right));
            break;
        }
        case ckPower: {
            const long double right = m_stack.Pop();
            m_stack.Push(MathPower(m_stack.Pop(), right));
            break;
        }
        case ckNegate:
            m_stack.Push(-m_stack.Pop());
            break;
        case ckPushConst:
            m_stack.Push(command.Constant);
            break;
        case ckCall: {
            const TFuncInfo& info = m_funcs.Info(command.EntryIndex);
            if (info.Kind == fnVariable) {
                m_stack.Push(info.Var->Value());
                break;
            }
            // Arguments are popped in reverse, so args[0] is the first written argument. No
            // built-in in the table takes more than two, which is args' size, and Pi takes none.
            for (int i = info.ArgCount - 1; i >= 0; --i)
                args[i] = m_stack.Pop();
            m_stack.Push(MathBuiltin(command.EntryIndex, args));
            break;
        }
        }
    }
    // The value left on top is the result.
    return m_stack.Pop();
}
