#pragma once

#include "expr/FuncInfo.h"

#include <QString>

#include <memory>
#include <vector>

class TVar;

// The names an expression may call: the 24 built-ins at indices 0 to 23, then the registered variables.
// Names compare without regard to letter case; the first match wins.
class TFuncsCollection
{
public:
    static constexpr int BuiltinCount = 24;

    TFuncsCollection();

    int IndexOf(const QString& name) const;
    bool Exists(const QString& name) const { return IndexOf(name) >= 0; }
    int ArgCount(int index) const { return Info(index).ArgCount; }
    const TFuncInfo& Info(int index) const { return *m_entries[static_cast<size_t>(index)].Info; }
    const QString& Name(int index) const { return m_entries[static_cast<size_t>(index)].Name; }
    int Count() const { return static_cast<int>(m_entries.size()); }

    void RegisterVariable(const QString& name, TVar* variable);
    // Forgets every variable entry, leaving the built-ins.
    void RemoveVariables();

private:
    struct TEntry
    {
        QString Name;
        const TFuncInfo* Info;
    };
    static const std::vector<TEntry>& Builtins();

    std::vector<TEntry> m_entries;
    std::vector<std::unique_ptr<TFuncInfo>> m_variables;
};
