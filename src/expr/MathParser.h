#pragma once

#include "expr/CommandList.h"
#include "expr/FuncsCollection.h"
#include "expr/MyStack.h"
#include "expr/Var.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// Compiles an arithmetic text once and evaluates it as often as needed.
// One engine compiles one expression: Compile appends to the program, so another expression needs another engine.
class TMathParser
{
public:
    TMathParser();
    ~TMathParser();
    TMathParser(const TMathParser&) = delete;
    TMathParser& operator=(const TMathParser&) = delete;

    // variables: names separated by commas (blanks ignored), registered in upper case and in that order.
    // Returns true; raises the parse error otherwise, leaving the engine without variables and not compiled.
    bool Compile(const QString& expression, const QString& variables);
    // Runs the program; arithmetic faults raise errors.
    long double Evaluate();

    bool Compiled() const { return m_compiled; }
    int VariableCount() const { return m_varCount; }
    // Variables in registration order; assign them before Evaluate.
    TVar& Variable(int index) { return *m_vars[static_cast<size_t>(index)]; }
    const QStringList& VariableNames() const { return m_varNames; }
    const TCommandList& Commands() const { return m_commands; }

    // Separates every sign from the character before it unless that is an exponent's "E", so that 3-1 is not
    // read as one number. The first and the last character are left alone.
    static QString SeparateSigns(const QString& expression);

private:
    void RegisterVariables(const QString& variables);
    void ForgetVariables();

    TMyStack m_stack;
    TFuncsCollection m_funcs;
    QStringList m_varNames;
    TCommandList m_commands;
    std::vector<std::unique_ptr<TVar>> m_vars;
    int m_varCount = 0;
    bool m_compiled = false;
};
