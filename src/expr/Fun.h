#pragma once

#include "expr/ICalcField.h"

#include <QString>
#include <QStringList>

class ICalcDataset;
class TVariantSum;

// A report function of a calculated field (VAL, SCRIPT, SUM, AVG): it receives its argument text, collects the
// report fields the text names and delivers the text that replaces the call in the arithmetic.
class TFun
{
public:
    TFun(const ICalcDataset& dataset, const ICalcField& field);
    virtual ~TFun();
    TFun(const TFun&) = delete;
    TFun& operator=(const TFun&) = delete;

    virtual void Calculate(TVariantSum& value) const;
    virtual bool HasArgs() const { return false; }
    // Parses "name[,name...]" where a name may carry "[kind,kind...]". The kind set starts empty, only grows and
    // applies to every later name; while it is empty, names are looked up as data fields (fkField).
    virtual void SetArgs(const QString& arguments);
    virtual QString ResultText() const { return QString(); }

    // The Names of the collected report fields, in collection order.
    const QStringList& Collected() const { return m_collected; }

protected:
    const ICalcDataset& m_dataset;
    const ICalcField& m_field;
    QStringList m_collected;

private:
    void CompleteName(const QString& name, TCalcKindSet& kinds);
};
