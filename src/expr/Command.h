#pragma once

#include <QtGlobal>

enum TCommandKind : quint8
{
    ckAdd = 0,
    ckSubtract = 1,
    ckMultiply = 2,
    ckDivide = 3,
    ckPower = 4,
    ckCall = 5, // registry entry EntryIndex: a built-in or a variable
    ckNegate = 6,
    ckPushConst = 7,
};

// One postfix instruction of a compiled expression.
struct TCommand
{
    TCommandKind Kind = ckPushConst;
    qint32 EntryIndex = 0;
    long double Constant = 0;
};
