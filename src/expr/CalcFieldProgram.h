#pragma once

#include "expr/VariantSum.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

class ICalcDataset;
class ICalcField;
class TMathParser;

// A calculated field prepared once for evaluation over every record of a dataset: the expression's report
// function calls, their arguments and the columns they name are resolved when the program is made, and the
// arithmetic is compiled with one variable per SUM call. Evaluate gives exactly the value or the error of
// EvaluateCalcField for the current record. Wherever a SUM's text would not read as one plain number in its
// place (a fraction, a sign next to a sign, digits next to digits), the record is evaluated through the text.
// Make a new program whenever the dataset's columns or the description change.
class TCalcFieldProgram
{
public:
    TCalcFieldProgram(const ICalcDataset& dataset, const ICalcField& field);
    ~TCalcFieldProgram();
    TCalcFieldProgram(const TCalcFieldProgram&) = delete;
    TCalcFieldProgram& operator=(const TCalcFieldProgram&) = delete;

    // The value for dataset's current record; dataset must have the columns the program was made with.
    QVariant Evaluate(const ICalcDataset& dataset);
    // CalcResultToInteger of Evaluate, without the detour through the text where the number is whole.
    QVariant EvaluateInteger(const ICalcDataset& dataset);
    // Whether the last Evaluate ran the compiled arithmetic rather than compiling the record's text.
    bool UsedCompiledArithmetic() const { return m_usedCompiled; }

private:
    struct TSlot
    {
        std::vector<int> Columns; // -1: no such column
        QStringList Names;
        bool NonNegativeFits = false; // its text may stand for the variable when the sum is >= 0
        bool NegativeFits = false;    // ... and when the sum is < 0
    };
    struct TPiece
    {
        QString Text; // arithmetic text, or
        int Slot = -1;
    };

    void Build(const ICalcDataset& dataset, const ICalcField& field);
    void ClassifySlots();
    void CompileTemplate();
    QVariant EvaluateText();
    // Adds up the SUMs and runs the compiled arithmetic where it applies; false when the record must go through
    // the text.
    bool EvaluateCompiled(const ICalcDataset& dataset, long double& result);

    bool m_blank = false;
    std::vector<TPiece> m_pieces;
    std::vector<TSlot> m_slots;
    std::vector<TVariantSum> m_sums;
    bool m_failed = false; // the scan failed after the slots: m_error follows their sums
    QString m_error;
    std::unique_ptr<TMathParser> m_compiled;
    QChar m_compiledSeparator;
    bool m_arithmeticFails = false; // without slots the arithmetic is fixed; so is its error
    QString m_arithmeticError;
    bool m_usedCompiled = false;
};
