/*
 * Holds the callable names of one expression engine: a shared table of 24 built-ins followed by
 * the variables the engine registers. Each entry pairs a name with a TFuncInfo pointer. Built-in
 * infos live in function statics, and variable infos are owned by m_variables. RemoveVariables
 * trims both lists back to the built-ins.
 */
#include "expr/FuncsCollection.h"

#include "base/Exception.h"
#include "base/Format.h"
#include "base/Language.h"

#include <array>

namespace {

struct TBuiltinDef
{
    const char* Name;
    int ArgCount;
};

// The order is the built-ins' index; compiled programs refer to them by it.
const std::array<TBuiltinDef, TFuncsCollection::BuiltinCount> BuiltinDefs = {{
    {"arccos", 1}, {"arcctan", 1}, {"arcsin", 1}, {"arctan", 1}, {"cos", 1},  {"cosh", 1},  {"ctan", 1},  {"sum", 2},
    {"exp", 1},    {"ln", 1},      {"log10", 1},  {"log2", 1},   {"max", 2},  {"min", 2},   {"power", 2}, {"sin", 1},
    {"sinh", 1},   {"sqr", 1},     {"sqrt", 1},   {"tan", 1},    {"tanh", 1}, {"round", 1}, {"abs", 1},   {"Pi", 0},
}};

} // namespace

// Each static is initialised once, on first call. The entries point into infos, which lives as
// long as they do.
const std::vector<TFuncsCollection::TEntry>& TFuncsCollection::Builtins()
{
    // Built once and shared by every registry for the rest of the process.
    static const std::array<TFuncInfo, BuiltinCount> infos = [] {
        std::array<TFuncInfo, BuiltinCount> result{};
        for (int i = 0; i < BuiltinCount; ++i)
            result[static_cast<size_t>(i)].ArgCount = BuiltinDefs[static_cast<size_t>(i)].ArgCount;
        return result;
    }();
    static const std::vector<TEntry> entries = [] {
        std::vector<TEntry> result;
        for (int i = 0; i < BuiltinCount; ++i)
            result.push_back(
                {QString::fromLatin1(BuiltinDefs[static_cast<size_t>(i)].Name), &infos[static_cast<size_t>(i)]});
        return result;
    }();
    return entries;
}

// Each registry starts as a copy of the built-in entries, while the infos they point to stay
// shared.
TFuncsCollection::TFuncsCollection() : m_entries(Builtins()) {}

// The search is linear, so a lookup costs more as variables are registered.
int TFuncsCollection::IndexOf(const QString& name) const
{
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

void TFuncsCollection::RegisterVariable(const QString& name, TVar* variable)
{
    if (Exists(name))
        throw Exception(
            Fmt(Translate("Невозможно зарегестрировать функцию %s, такая функция уже зарегестрирована"), name));
    // The info is heap-allocated so its address stays fixed when m_variables grows, since
    // m_entries keeps a raw pointer to it.
    auto info = std::make_unique<TFuncInfo>();
    info->ArgCount = 0;
    info->Kind = fnVariable;
    info->Var = variable;
    m_entries.push_back({name, info.get()});
    m_variables.push_back(std::move(info));
}

void TFuncsCollection::RemoveVariables()
{
    // Cutting at BuiltinCount works because every variable entry is appended after the built-ins.
    m_entries.resize(static_cast<size_t>(BuiltinCount));
    m_variables.clear();
}
