/*
 * Shows a two-period comparison as a flat table. Column 0 marks rows that only one period has,
 * then comes one column per lead, then four columns (now, then, difference, percent) for each
 * number column of the comparison, and a final totals row. SetComparison and SetFilter both
 * rebuild the shown-row list and the totals through Refilter inside a model reset; SetThreshold
 * only repaints backgrounds. Text is shared by data and CsvRows, so screen and export show the
 * same strings. A column index is decoded as 1 + LeadCount + number * PartCount + part, the
 * inverse of ColumnOf.
 */
#include "editing/ui/ComparisonModel.h"

#include "base/Language.h"
#include "editing/MemDataSet.h"
#include "editing/ReportComparison.h"
#include "editing/ReportSession.h"
#include "model/FieldOfCDS.h"
#include "model/GuideKey.h"
#include "model/LookupParam.h"

#include <QBrush>
#include <QColor>
#include <QFont>

namespace {
const QColor OnlyNowColor(0xDD, 0xF4, 0xDD);  // a row that is new in this period
const QColor OnlyThenColor(0xE6, 0xE6, 0xE6); // a row that is gone since then
const QColor LargeColor(0xFF, 0xCC, 0xCC);    // a change beyond the threshold
const QColor TotalColor(0xFF, 0xFF, 0xC0);    // the totals, yellow like the report grid's footer
} // namespace

TComparisonModel::TComparisonModel(TReportSession& session, std::vector<TLead> leads, QObject* parent)
    : QAbstractTableModel(parent), m_session(session), m_leads(std::move(leads))
{
}

TComparisonModel::~TComparisonModel() = default;

void TComparisonModel::SetComparison(std::unique_ptr<TReportComparison> comparison)
{
    // The reset has to enclose Refilter because the row count and the totals change; views must
    // not query the model between the two.
    beginResetModel();
    m_comparison = std::move(comparison);
    Refilter();
    endResetModel();
}

void TComparisonModel::SetFilter(const QStringList& values)
{
    beginResetModel();
    m_filter = values;
    Refilter();
    endResetModel();
}

void TComparisonModel::SetThreshold(double percent)
{
    m_threshold = percent;
    // The threshold only affects highlighting, so a BackgroundRole repaint is enough and no reset
    // is needed; the guard avoids building indexes from row -1 when there is no comparison.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::BackgroundRole});
}

void TComparisonModel::Refilter()
{
    // Cleared before the null check so that shown rows and totals never outlive a dropped
    // comparison.
    m_shown.clear();
    m_totalNow.clear();
    m_totalThen.clear();
    if (!m_comparison)
        return;
    // The filter parameters' columns, in the session's order.
    std::vector<std::pair<QString, QString>> conditions;
    // Filter value i belongs to filter parameter i; an empty value, a "0", or an index past the
    // session's filter parameters adds no condition. Each lead with FilterIndex i becomes a
    // condition on its name, e.g. filter {"0", "12"} with a lead X at index 1 gives the single
    // condition (X, "12").
    for (int i = 0; i < m_filter.size(); ++i) {
        const QString& value = m_filter.at(i);
        if (value.isEmpty() || value == QLatin1String("0") || i >= int(m_session.FilterParams().size()))
            continue;
        for (const TLead& lead : m_leads)
            if (lead.FilterIndex == i)
                conditions.emplace_back(lead.Name, value);
    }
    // A row passes only if every condition's key value, as a string, equals the filter value
    // exactly; with no conditions every row passes.
    for (int row = 0; row < m_comparison->RowCount(); ++row) {
        bool pass = true;
        for (const auto& [name, value] : conditions)
            if (m_comparison->KeyValue(row, name).toString() != value) {
                pass = false;
                break;
            }
        if (pass)
            m_shown.push_back(row);
    }
    // Totals are taken over the shown rows only, so they follow the filter; there is one entry per
    // number column, read by index in TotalText and Highlighted.
    for (const TReportComparison::TTotal& total : m_comparison->Totals(m_shown)) {
        m_totalNow.push_back(total.Now);
        m_totalThen.push_back(total.Then);
    }
}

int TComparisonModel::ComparisonRow(int row) const
{
    // Any row outside the shown list gives -1; in the table this is the last row (index
    // m_shown.size()), which is the totals row.
    return row >= 0 && row < int(m_shown.size()) ? m_shown[size_t(row)] : -1;
}

int TComparisonModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_comparison)
        return 0;
    // The extra row is the totals row, present even when the filter lets no row through.
    return int(m_shown.size()) + 1;
}

int TComparisonModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_comparison)
        return 0;
    // For example, 2 leads and 3 number columns give 1 + 2 + 3 * 4 = 15 columns.
    return 1 + LeadCount() + int(m_comparison->Columns().size()) * PartCount;
}

QString TComparisonModel::LeadText(int comparisonRow, const TLead& lead) const
{
    const QVariant value = m_comparison->KeyValue(comparisonRow, lead.Name);
    // A null key shows as empty and skips the lookup.
    if (value.isNull())
        return QString();
    // A key that the lookup does not know falls back to the raw value's text.
    if (const TGuideKey* lookup = LookupOf(lead)) {
        const int entry = lookup->Items().IndexOfKey(value.toString());
        if (entry >= 0)
            return lookup->Items().Entry(entry).Title;
    }
    return value.toString();
}

// Filter parameters are searched before the dataset's group-parameter fields, and the first name
// match wins.
const TGuideKey* TComparisonModel::LookupOf(const TLead& lead) const
{
    if (!lead.Lookup)
        return nullptr;
    for (TLookupParam* param : m_session.FilterParams())
        if (param->Name() == lead.Name)
            return param;
    for (TFieldOfCDS* field : m_session.DataSet().Fields())
        if (field->Kind() == fkFieldGroupParam && field->Name() == lead.Name)
            return static_cast<const TGuideKey*>(field);
    return nullptr;
}

QString TComparisonModel::NumberText(int comparisonRow, int numberColumn, TPart part) const
{
    // A missing side stays 0, so the difference counts it as zero (now 5, then missing gives the
    // difference of 5); the difference is empty only when both sides are missing.
    qint64 now = 0, then = 0;
    const bool hasNow = m_comparison->NowValue(comparisonRow, numberColumn, now);
    const bool hasThen = m_comparison->ThenValue(comparisonRow, numberColumn, then);
    switch (part) {
    case ptNow:
        return hasNow ? QString::number(now) : QString();
    case ptThen:
        return hasThen ? QString::number(then) : QString();
    case ptDifference:
        return hasNow || hasThen ? TReportComparison::DifferenceText(now - then) : QString();
    case ptPercent:
        return TReportComparison::PercentText(now, then);
    default:
        return QString();
    }
}

QString TComparisonModel::TotalText(int numberColumn, TPart part) const
{
    // Totals always have both sides, so no part is ever blank here.
    const qint64 now = m_totalNow[size_t(numberColumn)];
    const qint64 then = m_totalThen[size_t(numberColumn)];
    switch (part) {
    case ptNow:
        return QString::number(now);
    case ptThen:
        return QString::number(then);
    case ptDifference:
        return TReportComparison::DifferenceText(now - then);
    case ptPercent:
        return TReportComparison::PercentText(now, then);
    default:
        return QString();
    }
}

QString TComparisonModel::Text(int row, int column) const
{
    // The bounds check lets CsvRows and outside callers pass any cell without reaching the vectors
    // or the comparison.
    if (!m_comparison || row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return QString();
    const int comparisonRow = ComparisonRow(row);
    // Column 0 holds the totals label on the totals row, a mark when one side's row is missing
    // (ThenRow < 0 means the row exists only now), and nothing for rows matched in both periods.
    if (column == 0) {
        if (comparisonRow < 0)
            return Translate("Итого");
        const TReportComparison::TRow& r = m_comparison->Row(comparisonRow);
        if (r.ThenRow < 0)
            return Translate("только в этом периоде");
        if (r.NowRow < 0)
            return Translate("только в прошлом периоде");
        return QString();
    }
    if (column <= LeadCount())
        return comparisonRow < 0 ? QString() : LeadText(comparisonRow, m_leads[size_t(column - 1)]);
    // With 2 leads, column 8 gives 8 - 1 - 2 = 5, so number column 1 and part 1 (ptThen).
    const int number = (column - 1 - LeadCount()) / PartCount;
    const auto part = TPart((column - 1 - LeadCount()) % PartCount);
    return comparisonRow < 0 ? TotalText(number, part) : NumberText(comparisonRow, number, part);
}

bool TComparisonModel::Highlighted(const QModelIndex& index) const
{
    // Only the difference and percent cells of number columns can be marked; the totals row is
    // tested on its totals with the same threshold.
    if (!m_comparison || index.column() <= LeadCount())
        return false;
    const int number = (index.column() - 1 - LeadCount()) / PartCount;
    const auto part = TPart((index.column() - 1 - LeadCount()) % PartCount);
    if (part != ptDifference && part != ptPercent)
        return false;
    const int comparisonRow = ComparisonRow(index.row());
    if (comparisonRow < 0)
        return TReportComparison::LargeChange(m_totalNow[size_t(number)], m_totalThen[size_t(number)], m_threshold);
    return m_comparison->LargeChange(comparisonRow, number, m_threshold);
}

QVariant TComparisonModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !m_comparison)
        return QVariant();
    const int comparisonRow = ComparisonRow(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: {
        const QString text = Text(index.row(), index.column());
        // An empty cell gives no tooltip rather than an empty one.
        return role == Qt::ToolTipRole && text.isEmpty() ? QVariant() : QVariant(text);
    }
    case Qt::TextAlignmentRole:
        if (index.column() > LeadCount())
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    // Priority order: a large change beats the totals colour, which beats the one-period colours.
    case Qt::BackgroundRole: {
        if (Highlighted(index))
            return QBrush(LargeColor);
        if (comparisonRow < 0)
            return QBrush(TotalColor);
        const TReportComparison::TRow& r = m_comparison->Row(comparisonRow);
        if (r.ThenRow < 0)
            return QBrush(OnlyNowColor);
        if (r.NowRow < 0)
            return QBrush(OnlyThenColor);
        return QVariant();
    }
    case Qt::FontRole:
        if (comparisonRow < 0) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant TComparisonModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal display titles are custom; everything else goes to the base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || !m_comparison)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section == 0)
        return Translate("Строка");
    if (section <= LeadCount())
        return m_leads[size_t(section - 1)].Title;
    const int number = (section - 1 - LeadCount()) / PartCount;
    const auto part = TPart((section - 1 - LeadCount()) % PartCount);
    QString partTitle;
    switch (part) {
    case ptNow:
        partTitle = Translate("сейчас");
        break;
    case ptThen:
        partTitle = Translate("тогда");
        break;
    case ptDifference:
        partTitle = Translate("разница");
        break;
    default:
        partTitle = QStringLiteral("%");
        break;
    }
    // '|' separates the title levels; CsvRows turns it into " / " for a single-line title.
    return m_comparison->Columns()[size_t(number)].Title + QLatin1Char('|') + partTitle;
}

std::vector<QStringList> TComparisonModel::CsvRows() const
{
    std::vector<QStringList> rows;
    QStringList header;
    // The export writes the header line followed by every table row, the totals included, using
    // the same Text as the screen.
    for (int column = 0; column < columnCount(); ++column)
        // One line of titles: the levels of a title side by side.
        header << headerData(column, Qt::Horizontal).toString().replace(QLatin1Char('|'), QStringLiteral(" / "));
    rows.push_back(header);
    for (int row = 0; row < rowCount(); ++row) {
        QStringList line;
        for (int column = 0; column < columnCount(); ++column)
            line << Text(row, column);
        rows.push_back(line);
    }
    return rows;
}
