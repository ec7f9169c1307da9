#pragma once

#include <QString>
#include <QVariant>

#include <memory>

class ICalcDataset;
class ICalcField;
class TFun;

// The report function a word of a calculated field names: VAL, SCRIPT (any word starting with it), SUM or AVG,
// letter case ignored. Raises "Неизвестная функция" for anything else.
std::unique_ptr<TFun> CreateReportFunction(const QString& word, const ICalcDataset& dataset, const ICalcField& field);

// The value of field for the dataset's current record, step by step and without any cache: every report
// function call is replaced by its result text, the arithmetic text is compiled and evaluated, and the number
// comes back as text in the general format with the locale's separator. An expression without any character
// but blanks yields null. Errors propagate. TCalcFieldProgram gives the same results and errors faster.
QVariant EvaluateCalcField(const ICalcDataset& dataset, const ICalcField& field);

// A calculated value as stored into an integer column: the text's number rounded half away from zero; null stays
// null.
QVariant CalcResultToInteger(const QVariant& value);

// True when expression has no character other than blanks: such a calculated field has no value.
bool IsBlankCalcExpression(const QString& expression);
