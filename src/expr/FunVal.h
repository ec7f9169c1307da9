#pragma once

#include "expr/Fun.h"

// VAL(...): checks its arguments and stands for 1.
class TFunVal : public TFun
{
public:
    using TFun::TFun;
    bool HasArgs() const override { return true; }
    QString ResultText() const override { return QStringLiteral("1"); }
};
