#pragma once

// What a report field is, from the element that describes it.
enum TFieldKind : unsigned char
{
    fkFilterParam = 0,     // "filterparam"
    fkField = 1,           // "field"
    fkFieldGroupParam = 2, // "fieldgroupparam"
    fkGroupField = 3,      // "groupfield"
    fkCalc = 4,            // "calcfield"
    fkDBCode = 5,          // "dbcode"
};

// A set of kinds: bit n stands for the kind of value n.
using TFieldKinds = unsigned;

constexpr TFieldKinds KindBit(TFieldKind kind)
{
    return TFieldKinds(1) << unsigned(kind);
}

constexpr bool HasKind(TFieldKinds kinds, TFieldKind kind)
{
    return (kinds & KindBit(kind)) != 0;
}

// The sets the dataset, the window and saving ask for.
constexpr TFieldKinds FilterParamKinds = KindBit(fkFilterParam);
constexpr TFieldKinds DataFieldKinds = KindBit(fkField);
constexpr TFieldKinds DBCodeKinds = KindBit(fkDBCode);
constexpr TFieldKinds GroupParamKinds = KindBit(fkFieldGroupParam);
constexpr TFieldKinds CalcKinds = KindBit(fkCalc);
constexpr TFieldKinds GridColumnKinds = KindBit(fkField) | KindBit(fkFieldGroupParam) | KindBit(fkCalc);
constexpr TFieldKinds CommonParamKinds = KindBit(fkFilterParam) | KindBit(fkFieldGroupParam) | KindBit(fkDBCode);
constexpr TFieldKinds AllFieldKinds = 0x3F;
