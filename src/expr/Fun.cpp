/*
 * Resolves a report function's argument text into fields. SetArgs splits the text into names, each
 * optionally followed by bracketed kind identifiers. CompleteName passes each name, after
 * SubstituteIds, together with its kind set to FindByName, which fills m_collected.
 */
#include "expr/Fun.h"

#include "base/Exception.h"
#include "base/Format.h"
#include "base/Helpers.h"
#include "base/Language.h"

#include <array>

namespace {

constexpr unsigned KindField = 1; // fkField

// The identifiers of the field kinds, by ordinal.
const std::array<const char*, 6> KindNames = {"fkFilterParam", "fkField", "fkFieldGroupParam",
                                              "fkGroupField",  "fkCalc",  "fkDBCode"};

unsigned KindOf(const QString& identifier)
{
    for (size_t i = 0; i < KindNames.size(); ++i) {
        if (SameTextAscii(identifier, QLatin1String(KindNames[i])))
            return static_cast<unsigned>(i);
    }
    throw Exception(Fmt(Translate("Тип поля не опознан: \"%s\""), identifier));
}

} // namespace

TFun::TFun(const ICalcDataset& dataset, const ICalcField& field) : m_dataset(dataset), m_field(field) {}

TFun::~TFun() = default;

void TFun::Calculate(TVariantSum&) const {}

void TFun::CompleteName(const QString& name, TCalcKindSet& kinds)
{
    if (name.isEmpty())
        return;
    // A name given without kinds is looked up as fkField only. Because kinds is a reference, this
    // default also holds for later names.
    if (kinds == 0)
        kinds = 1u << KindField;
    m_field.FindByName(m_field.SubstituteIds(name), kinds, m_collected);
}

void TFun::SetArgs(const QString& arguments)
{
    TCalcKindSet kinds = 0;
    QString name;
    QString kind;
    bool inBrackets = false;
    for (const QChar c : arguments) {
        if (!inBrackets) {
            if (c == QLatin1Char('[')) {
                inBrackets = true;
            } else if (c == QLatin1Char(',')) {
                CompleteName(name, kinds);
                name.clear();
            } else {
                name += c;
            }
        } else if (c == QLatin1Char(',') || c == QLatin1Char(']')) {
            // Each identifier sets the bit of its ordinal, and the set is never cleared. So
            // "Price[fkField,fkCalc],Qty" looks up both names with bits 1 and 4, that is 18, while
            // the comma after "]" completes an empty name that is ignored.
            kinds |= 1u << KindOf(kind);
            kind.clear();
            if (c == QLatin1Char(']')) {
                CompleteName(name, kinds);
                name.clear();
                inBrackets = false;
            }
        } else {
            kind += c;
        }
    }
    CompleteName(name, kinds);
}
