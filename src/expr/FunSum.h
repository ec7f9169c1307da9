#pragma once

#include "expr/Fun.h"

// SUM(...): the sum of the current record's values of the collected fields; empty cells are skipped.
class TFunSum : public TFun
{
public:
    using TFun::TFun;
    bool HasArgs() const override { return true; }
    void Calculate(TVariantSum& value) const override;
    QString ResultText() const override;

    // The error of a collected field without a dataset column: "<dataset>: Field '<name>' not found".
    [[noreturn]] static void FieldNotFound(const ICalcDataset& dataset, const QString& name);
};
