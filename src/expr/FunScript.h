#pragma once

#include "expr/Fun.h"

// SCRIPT...(...): checks its arguments and stands for 2.
class TFunScript : public TFun
{
public:
    using TFun::TFun;
    bool HasArgs() const override { return true; }
    QString ResultText() const override { return QStringLiteral("2"); }
};
