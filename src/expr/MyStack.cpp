/*
 * Allocates one slot more than the capacity, because slot 0 stays unused.
 */
#include "expr/MyStack.h"

TMyStack::TMyStack()
{
    m_items.resize(static_cast<std::size_t>(m_capacity) + 1);
}

void TMyStack::Grow()
{
    // Capacity grows by a quarter each time, so 50 becomes 62, then 77.
    m_capacity = m_capacity * 5 / 4;
    m_items.resize(static_cast<std::size_t>(m_capacity) + 1);
}
