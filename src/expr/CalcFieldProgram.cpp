#include "expr/CalcFieldProgram.h"

#include "base/Exception.h"
#include "expr/CalcScanner.h"
#include "expr/FunSum.h"
#include "expr/ICalcDataset.h"
#include "expr/ICalcField.h"
#include "expr/MathParser.h"
#include "expr/NumberText.h"
#include "expr/ReportFunctions.h"
#include "expr/Var.h"

#include <cmath>

namespace {

// What stands next to a SUM's text in the arithmetic text.
struct TNeighbour
{
    enum TKind
    {
        nbNone, // start or end of the text
        nbSlot, // another SUM's text, which ends and starts with a digit or a sign
        nbChar,
    } Kind = nbNone;
    QChar Char;

    bool IsNumberPart() const
    {
        return Kind == nbSlot || (Kind == nbChar && (Char.isDigit() || Char == QLatin1Char('.')));
    }
    bool Is(char c) const { return Kind == nbChar && Char == QLatin1Char(c); }
    bool IsSign() const { return Is('+') || Is('-'); }
};

// The text of a SUM is at most 20 characters; the compiled text must stay far below the tokenizer's line limit
// however long the sums get and however many blanks the sign separation adds.
constexpr int MaxSumTextLength = 22;
constexpr int TemplateLimit = 4000;

} // namespace

TCalcFieldProgram::TCalcFieldProgram(const ICalcDataset& dataset, const ICalcField& field)
{
    Build(dataset, field);
}

TCalcFieldProgram::~TCalcFieldProgram() = default;

void TCalcFieldProgram::Build(const ICalcDataset& dataset, const ICalcField& field)
{
    const QString expression = field.Expression();
    if (IsBlankCalcExpression(expression)) {
        m_blank = true;
        return;
    }
    QString text;
    auto flush = [&] {
        if (!text.isEmpty())
            m_pieces.push_back({text, -1});
        text.clear();
    };
    // The scan depends on the expression, the description and the columns only. An error is kept and raised
    // after the SUMs that precede it, as the step-by-step evaluation would.
    try {
        TCalcScanner scanner(expression);
        while (scanner.Next()) {
            if (!scanner.IsWord()) {
                text += scanner.Char();
                continue;
            }
            const std::unique_ptr<TFun> function = CreateReportFunction(scanner.Word(), dataset, field);
            function->SetArgs(function->HasArgs() ? scanner.ExtractArguments() : QString());
            if (dynamic_cast<const TFunSum*>(function.get()) == nullptr) {
                text += function->ResultText();
                continue;
            }
            flush();
            TSlot slot;
            for (const QString& name : function->Collected()) {
                slot.Columns.push_back(dataset.FieldIndex(name));
                slot.Names.append(name);
            }
            m_pieces.push_back({QString(), static_cast<int>(m_slots.size())});
            m_slots.push_back(std::move(slot));
        }
        flush();
    } catch (const Exception& e) {
        m_failed = true;
        m_error = e.Message();
    }
    m_sums.resize(m_slots.size());
    if (!m_failed) {
        ClassifySlots();
        CompileTemplate();
    }
}

void TCalcFieldProgram::ClassifySlots()
{
    // An integer sum's text is digits, with a "-" when negative. It reads as one number standing where the
    // variable stands unless digits or a point touch it, or a sign ends the text right after it (the last
    // character is never separated from a literal). A leading "-" is a sign of its own: it must come where a
    // sign may, that is not after ")" and not after another sign that is itself a sign of an operand.
    auto at = [&](int piece, bool last) {
        TNeighbour n;
        if (piece < 0 || piece >= static_cast<int>(m_pieces.size()))
            return n;
        const TPiece& p = m_pieces[static_cast<size_t>(piece)];
        if (p.Slot >= 0) {
            n.Kind = TNeighbour::nbSlot;
        } else {
            n.Kind = TNeighbour::nbChar;
            n.Char = last ? p.Text.back() : p.Text.front();
        }
        return n;
    };
    for (int i = 0; i < static_cast<int>(m_pieces.size()); ++i) {
        const TPiece& piece = m_pieces[static_cast<size_t>(i)];
        if (piece.Slot < 0)
            continue;
        const TNeighbour before = at(i - 1, true);
        const TNeighbour after = at(i + 1, false);
        const bool afterIsLast = after.Kind == TNeighbour::nbChar &&
                                 m_pieces[static_cast<size_t>(i + 1)].Text.size() == 1 &&
                                 i + 2 == static_cast<int>(m_pieces.size());
        TSlot& slot = m_slots[static_cast<size_t>(piece.Slot)];
        slot.NonNegativeFits = !before.IsNumberPart() && !after.IsNumberPart() && !(after.IsSign() && afterIsLast);
        if (!slot.NonNegativeFits)
            continue;
        if (before.Kind == TNeighbour::nbNone || before.Is('(') || before.Is('*') || before.Is('/') || before.Is(':')) {
            slot.NegativeFits = true;
        } else if (before.IsSign()) {
            // The sign is binary when an operand ends right before it.
            const QString& text = m_pieces[static_cast<size_t>(i - 1)].Text;
            TNeighbour beforeSign;
            if (text.size() >= 2) {
                beforeSign.Kind = TNeighbour::nbChar;
                beforeSign.Char = text.at(text.size() - 2);
            } else {
                beforeSign = at(i - 2, true);
            }
            slot.NegativeFits = beforeSign.Kind == TNeighbour::nbSlot ||
                                (beforeSign.Kind == TNeighbour::nbChar &&
                                 (beforeSign.Char.isDigit() || beforeSign.Char == QLatin1Char(')')));
        }
    }
}

void TCalcFieldProgram::CompileTemplate()
{
    QString text;
    QStringList variables;
    qsizetype literalLength = 0;
    for (const TPiece& piece : m_pieces) {
        if (piece.Slot >= 0) {
            const QString name = QStringLiteral("V%1").arg(piece.Slot);
            text += name;
            variables.append(name);
        } else {
            text += piece.Text;
            literalLength += piece.Text.size();
        }
    }
    if (2 * literalLength + MaxSumTextLength * qsizetype(m_slots.size()) >= TemplateLimit)
        return;
    m_compiledSeparator = DecimalSeparator();
    auto parser = std::make_unique<TMathParser>();
    try {
        parser->Compile(text, variables.join(QLatin1Char(',')));
        m_compiled = std::move(parser);
    } catch (const Exception& e) {
        // With SUMs the error may name their texts; those records go through the text.
        if (m_slots.empty()) {
            m_arithmeticFails = true;
            m_arithmeticError = e.Message();
        }
    }
}

QVariant TCalcFieldProgram::EvaluateText()
{
    QString text;
    for (const TPiece& piece : m_pieces)
        text += piece.Slot >= 0 ? m_sums[static_cast<size_t>(piece.Slot)].Text() : piece.Text;
    TMathParser parser;
    parser.Compile(text, QString());
    return QVariant(FloatToText(parser.Evaluate(), DecimalSeparator()));
}

bool TCalcFieldProgram::EvaluateCompiled(const ICalcDataset& dataset, long double& result)
{
    for (size_t i = 0; i < m_slots.size(); ++i) {
        const TSlot& slot = m_slots[i];
        TVariantSum& sum = m_sums[i];
        sum = TVariantSum();
        for (size_t k = 0; k < slot.Columns.size(); ++k) {
            if (slot.Columns[k] < 0)
                TFunSum::FieldNotFound(dataset, slot.Names.at(static_cast<qsizetype>(k)));
            qint64 number = 0;
            bool null = false;
            if (!dataset.FieldInteger(slot.Columns[k], number, null))
                sum.Add(dataset.FieldValue(slot.Columns[k]));
            else if (!null)
                sum.AddInteger(number);
        }
    }
    if (m_failed)
        throw Exception(m_error);
    if (DecimalSeparator() != m_compiledSeparator)
        return false;
    if (m_arithmeticFails)
        throw Exception(m_arithmeticError);
    if (!m_compiled)
        return false;
    for (size_t i = 0; i < m_slots.size(); ++i) {
        const TVariantSum& sum = m_sums[i];
        if (!sum.IsInteger() || !(sum.Integer() < 0 ? m_slots[i].NegativeFits : m_slots[i].NonNegativeFits))
            return false;
    }
    for (size_t i = 0; i < m_slots.size(); ++i)
        m_compiled->Variable(static_cast<int>(i)).SetValue(static_cast<long double>(m_sums[i].Integer()));
    m_usedCompiled = true;
    result = m_compiled->Evaluate();
    return true;
}

QVariant TCalcFieldProgram::Evaluate(const ICalcDataset& dataset)
{
    m_usedCompiled = false;
    if (m_blank)
        return QVariant();
    long double result = 0;
    if (EvaluateCompiled(dataset, result))
        return QVariant(FloatToText(result, DecimalSeparator()));
    return EvaluateText();
}

QVariant TCalcFieldProgram::EvaluateInteger(const ICalcDataset& dataset)
{
    m_usedCompiled = false;
    if (m_blank)
        return QVariant();
    long double result = 0;
    if (!EvaluateCompiled(dataset, result))
        return CalcResultToInteger(EvaluateText());
    // A whole number below 10^15 is written as its digits, which read back as the same number.
    const long double magnitude = result < 0 ? -result : result;
    if (magnitude < 1e15L && std::floor(magnitude) == magnitude)
        return QVariant(static_cast<qlonglong>(result));
    return CalcResultToInteger(QVariant(FloatToText(result, DecimalSeparator())));
}
