#pragma once

#include <QtGlobal>

class TVar;

enum TFuncKind : quint8
{
    fnBuiltin = 0, // a built-in function or constant
    fnVariable = 1,
};

// What a registry name stands for.
struct TFuncInfo
{
    qint32 ArgCount = 0;
    TFuncKind Kind = fnBuiltin;
    TVar* Var = nullptr; // variables only
};
