/*
 * Sums the current record's dataset values of the fields SetArgs collected. ResultText runs
 * Calculate afresh on every call, so its text follows whichever record the dataset is on.
 */
#include "expr/FunSum.h"

#include "base/Exception.h"
#include "base/Language.h"
#include "base/Format.h"
#include "expr/ICalcDataset.h"
#include "expr/VariantSum.h"

void TFunSum::FieldNotFound(const ICalcDataset& dataset, const QString& name)
{
    throw Exception(dataset.Name() + QStringLiteral(": ") +
                    Fmt(TranslateToolkit(QStringLiteral("Field '%s' not found")), name));
}

void TFunSum::Calculate(TVariantSum& value) const
{
    // Resetting first keeps whatever the caller's value held from entering the sum.
    value = TVariantSum();
    for (const QString& name : m_collected) {
        const int index = m_dataset.FieldIndex(name);
        if (index < 0)
            FieldNotFound(m_dataset, name);
        value.Add(m_dataset.FieldValue(index));
    }
}

QString TFunSum::ResultText() const
{
    TVariantSum sum;
    Calculate(sum);
    return sum.Text();
}
