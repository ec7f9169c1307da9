/*
 * Holds a compiled expression's postfix commands in the order they run. At does no bounds check,
 * so its index must lie between 0 and Count() minus 1.
 */
#pragma once

#include "expr/Command.h"

#include <vector>

// The compiled program: commands in execution order.
class TCommandList
{
public:
    void Add(const TCommand& command) { m_commands.push_back(command); }
    int Count() const { return static_cast<int>(m_commands.size()); }
    const TCommand& At(int index) const { return m_commands[static_cast<size_t>(index)]; }
    std::vector<TCommand>::const_iterator begin() const { return m_commands.begin(); }
    std::vector<TCommand>::const_iterator end() const { return m_commands.end(); }

private:
    std::vector<TCommand> m_commands;
};
