#pragma once

// A named value of an expression; the caller assigns it before each evaluation.
class TVar
{
public:
    long double Value() const { return m_value; }
    void SetValue(long double value) { m_value = value; }

private:
    long double m_value = 0;
};
