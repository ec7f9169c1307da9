#pragma once

#include <cstddef>
#include <vector>

// Evaluation stack of the expression engine. Slot 0 is never used; values sit in slots 1 to Top().
// There is no underflow check: the parser only produces balanced programs.
class TMyStack
{
public:
    TMyStack();

    void Push(long double value)
    {
        if (m_top + 1 >= m_capacity)
            Grow();
        m_items[static_cast<std::size_t>(++m_top)] = value;
    }
    long double Pop() { return m_items[static_cast<std::size_t>(m_top--)]; }
    void Clear() { m_top = 0; }
    int Top() const { return m_top; }
    int Capacity() const { return m_capacity; }

private:
    void Grow();

    std::vector<long double> m_items;
    int m_top = 0;
    int m_capacity = 50;
};
