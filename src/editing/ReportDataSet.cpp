/*
 * Builds and runs the two in-memory tables of an open report: an editable table of rows and a
 * summary table that groups them. BuildDataset derives the columns, filter parameters, unique-key
 * fields, guide-key lookups and calculated-field programs from the report's description. LoadRows
 * fills the edit table, rebuilds the report's unique-key list and raises the guide items' usage
 * counters. StartFiltering then switches filtering on, and ApplyView shows one table. The dataset
 * events wired in InstallHandlers keep the key list and the counters in step with each insert,
 * edit, cancel and delete, while m_busy makes filtering pass every row and ApplyView do nothing.
 */
#include "editing/ReportDataSet.h"

#include "base/Dialogs.h"
#include "base/Exception.h"
#include "base/Format.h"
#include "base/Language.h"
#include "editing/CalcFieldLink.h"
#include "editing/IReportView.h"
#include "expr/CalcFieldProgram.h"
#include "expr/ReportFunctions.h"
#include "model/CalcField.h"
#include "model/DataPacket.h"
#include "model/Description.h"
#include "model/GuideKey.h"
#include "model/LookupParam.h"
#include "model/Report.h"
#include "model/UniqueFieldValueList.h"

#include <QSet>

#include <string>
#include <unordered_map>

namespace {
// Filter value meaning every value: it restricts nothing. When any filter parameter holds it,
// ApplyView shows the summary instead of the edit table.
const QString AllValues = QStringLiteral("0");

// Disables the views of both tables for a bulk pass; they hear one reset afterwards.
class TControlsOff
{
public:
    TControlsOff(TMemDataSet& a, TMemDataSet& b) : m_a(a), m_b(b)
    {
        m_a.DisableControls();
        m_b.DisableControls();
    }
    // Enables in the reverse order of disabling; as a destructor it also runs when the bulk pass
    // throws, so the views come back on either way.
    ~TControlsOff()
    {
        m_b.EnableControls();
        m_a.EnableControls();
    }
    // A copy would disable each table once but enable it twice.
    TControlsOff(const TControlsOff&) = delete;
    TControlsOff& operator=(const TControlsOff&) = delete;

private:
    TMemDataSet& m_a;
    TMemDataSet& m_b;
};
} // namespace

// The handlers capture this, so they stay bound to this object for its whole life.
TReportDataSet::TReportDataSet(TReport* report, IReportView* view)
    : m_report(report), m_view(view), m_data(QStringLiteral("cdsData")), m_pivot(QStringLiteral("cdsPivotData"))
{
    InstallHandlers();
}

TReportDataSet::~TReportDataSet() = default;

void TReportDataSet::InstallHandlers()
{
    // Filtering and calculated fields run on both tables. The editing events below go only to
    // m_data, so only its posts and deletes touch the unique-key list and the guide counters.
    for (TMemDataSet* dataSet : {&m_data, &m_pivot}) {
        dataSet->BeforeFilter = [this](TMemDataSet& ds) { PrepareFilter(ds); };
        dataSet->OnFilterRecord = [this](TMemDataSet& ds) { return FilterRecord(ds); };
        dataSet->OnCalcFields = [this](TMemDataSet& ds) { CalcFields(ds); };
    }
    m_data.OnNewRecord = [this](TMemDataSet& ds) { NewRecord(ds); };
    m_data.BeforeEdit = [this](TMemDataSet& ds) { BeforeEdit(ds); };
    m_data.AfterCancel = [this](TMemDataSet& ds) { AfterCancel(ds); };
    m_data.BeforePost = [this](TMemDataSet& ds) { BeforePost(ds); };
    m_data.AfterPost = [this](TMemDataSet& ds) { AfterPost(ds); };
    m_data.BeforeDelete = [this](TMemDataSet& ds) { BeforeDelete(ds); };
}

void TReportDataSet::AddColumn(TFieldOfCDS* field, bool inPivot)
{
    TFieldDef def;
    def.Name = field->Name();
    def.DisplayLabel = field->Title();
    def.DataType = field->DataType();
    // Only string columns carry a size; every other type gets 0.
    def.Size = field->DataType() == dtString ? field->DataSize() : 0;
    def.Calculated = field->Kind() == fkCalc;
    def.Required = field->Required();
    m_data.AddField(def);
    if (inPivot) {
        // The summary is never typed into; a stored row without a required value must still be summed.
        def.Required = false;
        m_pivot.AddField(def);
    }
}

// Every list is reset before rebuilding, so a second build starts clean. m_editKeyTaken is cleared
// so that a cancel cannot restore a key from the previous build. m_busy stays true, so the filter
// lets all rows through until StartFiltering.
void TReportDataSet::BuildDataset()
{
    m_busy = true;
    m_summaryShown = false;
    m_editKeyTaken = false;
    m_data.Close();
    m_pivot.Close();
    m_calcColumns.clear();
    m_guideKeys.clear();
    m_conditions.clear();
    m_data.ClearFields();
    m_pivot.ClearFields();
    m_data.SetFiltered(false);
    m_pivot.SetFiltered(false);
    m_filterParams.clear();
    m_paramDataFields.clear();
    m_fields.clear();
    m_dbCode = nullptr;
    m_groupParamNames.clear();
    m_keyFields.clear();
    m_keyNames.clear();
    m_outOfGuideCount = 0;

    TDescription* description = m_report->Description();
    // Both tables are already closed and cleared when this throws, so a failed build leaves them
    // without columns.
    if (!description || !description->RootGroup() || !m_report->UniqueValues())
        throw Exception(Translate("Error1 (TReport.Create): В требовании не найдено описание отчета!"));
    const TGroupField* root = description->RootGroup();

    TFieldList list;
    root->Collect(list, FilterParamKinds);
    for (const TFieldEntry& entry : list)
        m_filterParams.push_back(static_cast<TLookupParam*>(entry.Field));
    list.clear();
    root->Collect(list, GridColumnKinds);
    for (const TFieldEntry& entry : list)
        m_fields.push_back(static_cast<TFieldOfCDS*>(entry.Field));
    list.clear();
    // Only the first database-code field found is used.
    root->Collect(list, DBCodeKinds);
    if (!list.empty())
        m_dbCode = static_cast<TFieldOfCDS*>(list.front().Field);
    list.clear();
    root->Collect(list, GroupParamKinds);
    QStringList groupNames;
    for (const TFieldEntry& entry : list)
        groupNames << entry.Field->Name();
    // For example, group parameters Region and Year give "Region;Year"; BuildSummary splits the
    // string again.
    m_groupParamNames = groupNames.join(QLatin1Char(';'));

    // Column order in the edit table is the database code (edit table only), then the filter
    // parameters, then the grid columns. The summary gets the same columns without the database
    // code.
    if (m_dbCode)
        AddColumn(m_dbCode, false);
    for (TLookupParam* param : m_filterParams)
        AddColumn(param, true);
    for (TFieldOfCDS* field : m_fields)
        AddColumn(field, true);
    m_data.CreateDataSet();
    m_pivot.CreateDataSet();

    // m_paramDataFields stays index-aligned with m_filterParams; NewRecord pairs them by position.
    for (TLookupParam* param : m_filterParams)
        m_paramDataFields.push_back(m_data.FieldByName(param->Name()));
    // Key field positions are resolved only after CreateDataSet. m_keyFields and m_keyNames stay
    // index-aligned so that BeforePost can name the empty field.
    for (const TFieldEntry& entry : m_report->UniqueValues()->KeyFields()) {
        m_keyFields.push_back(m_data.FieldByName(entry.Field->Name()));
        m_keyNames << entry.Field->Name();
    }
    auto addGuideKey = [this](TGuideKey* key) {
        TGuideKeyColumn column;
        column.Key = key;
        column.DataField = m_data.FieldByName(key->Name());
        column.PivotField = m_pivot.FieldIndex(key->Name());
        const TLookupList& items = key->Items();
        // QHash::insert overwrites, so walking backwards leaves the earliest entry in the hash.
        // For example, entries "A"→x then "a"→y fold to the same key; y is inserted first and x
        // replaces it.
        for (int i = items.Count() - 1; i >= 0; --i) // the first entry of a key wins
            column.Items.insert(items.Entry(i).Key.toCaseFolded(), items.Entry(i).Item.get());
        m_guideKeys.push_back(std::move(column));
    };
    // Filter parameters and field-group parameters both get lookups; GuideKeyColumn finds them by
    // field index in either table.
    for (TLookupParam* param : m_filterParams)
        addGuideKey(param);
    for (TFieldOfCDS* field : m_fields)
        if (field->Kind() == fkFieldGroupParam)
            addGuideKey(static_cast<TGuideKey*>(field));

    TFieldList calcs;
    root->Collect(calcs, CalcKinds);
    for (const TFieldEntry& entry : calcs) {
        auto* field = static_cast<TCalcField*>(entry.Field);
        TCalcColumn column;
        column.Link = std::make_unique<TCalcFieldLink>(field);
        column.DataField = m_data.FieldByName(field->Name());
        column.PivotField = m_pivot.FieldByName(field->Name());
        // Any column that is not a string is evaluated as an integer.
        column.Integer = field->DataType() != dtString;
        // Each calculated field gets one program per table, because each program is built against
        // the table it evaluates.
        column.DataProgram = std::make_unique<TCalcFieldProgram>(m_data, *column.Link);
        column.PivotProgram = std::make_unique<TCalcFieldProgram>(m_pivot, *column.Link);
        m_calcColumns.push_back(std::move(column));
    }
}

QString TReportDataSet::RowKey() const
{
    int empty = -1;
    return KeyOf(m_data, empty);
}

QString TReportDataSet::KeyOf(const TMemDataSet& dataSet, int& empty) const
{
    empty = -1;
    QString key;
    for (size_t i = 0; i < m_keyFields.size(); ++i) {
        const QString text = dataSet.Text(m_keyFields[i]);
        // Only the first empty key field is recorded; for example, texts "A", "", "" give empty =
        // 1.
        if (text.isEmpty() && empty < 0)
            empty = int(i);
        if (i > 0)
            key += QLatin1Char('_');
        key += text;
    }
    return key;
}

TGuideItem* TReportDataSet::ItemOf(const TGuideKeyColumn& column, const QVariant& value, bool& found)
{
    found = false;
    if (value.isNull())
        return nullptr;
    // Integer columns hold qlonglong; their digits need no case folding.
    const auto it = column.Items.constFind(value.typeId() == QMetaType::LongLong
                                               ? QString::number(value.toLongLong())
                                               : value.toString().toCaseFolded());
    if (it == column.Items.constEnd())
        return nullptr;
    found = true;
    return it.value();
}

// Matches DataField or PivotField, depending on which table is asked about.
const TReportDataSet::TGuideKeyColumn* TReportDataSet::GuideKeyColumn(const TMemDataSet& dataSet, int field) const
{
    for (const TGuideKeyColumn& column : m_guideKeys)
        if ((&dataSet == &m_data ? column.DataField : column.PivotField) == field)
            return &column;
    return nullptr;
}

bool TReportDataSet::IsOutOfGuide(const TMemDataSet& dataSet, int field, const QVariant& value) const
{
    const TGuideKeyColumn* column = GuideKeyColumn(dataSet, field);
    if (!column || value.isNull())
        return false;
    bool found = false;
    ItemOf(*column, value, found);
    return !found;
}

void TReportDataSet::LoadRows()
{
    // Without stored data, the table keeps whatever BuildDataset left, which is empty.
    if (m_report->HasData()) {
        TDataPacket packet;
        m_report->GetData(packet);
        m_data.LoadFromPacket(std::move(packet));
    }

    TUniqueFieldValueList* keys = m_report->UniqueValues();
    // The key list is rebuilt from scratch, with 1-based record numbers (row + 1).
    keys->Clear();
    bool duplicate = false;
    QString key; // built in one buffer; the list keeps an exact copy
    for (int row = 0; row < m_data.RowCount(); ++row) {
        // truncate keeps the buffer's capacity, so each row reuses it.
        key.truncate(0);
        for (size_t i = 0; i < m_keyFields.size(); ++i) {
            if (i > 0)
                key += QLatin1Char('_');
            m_data.AppendRowText(key, row, m_keyFields[i]);
        }
        // A duplicate key only sets the flag; the row still stays in the table.
        if (!keys->Add(QString(key.constData(), key.size()), row + 1))
            duplicate = true;
    }
    // One box for the whole load: a report without key fields would otherwise ask once per row.
    if (duplicate)
        ShowInformation(QStringLiteral("[TfmReport.LoadUniqueFieldValueList]: ") +
                        Translate("При загрузке данных найден неуникальный набор полей!"));

    // A column holds few distinct values: each is looked up in its guide once.
    struct TLookup
    {
        TGuideItem* Item = nullptr;
        bool Found = false;
    };
    m_outOfGuideCount = 0;
    QStringList unknown;
    for (const TGuideKeyColumn& column : m_guideKeys) {
        const int field = column.DataField;
        const bool integer = m_data.IsIntegerField(field);
        std::unordered_map<qint64, TLookup> numbers;
        std::unordered_map<std::string, TLookup> texts;
        for (int row = 0; row < m_data.RowCount(); ++row) {
            if (m_data.RowIsNull(row, field))
                continue;
            std::pair<decltype(numbers)::iterator, bool> number;
            std::pair<decltype(texts)::iterator, bool> text;
            TLookup* lookup = nullptr;
            bool fresh = false;
            // Integer columns are cached by number and all others by their raw UTF-8 bytes.
            // try_emplace reports whether a value is new, and only a new value goes to ItemOf.
            // Texts differing only in case are separate cache entries but resolve to the same
            // item.
            if (integer) {
                number = numbers.try_emplace(m_data.RowInteger(row, field));
                lookup = &number.first->second;
                fresh = number.second;
            } else {
                const QByteArrayView bytes = m_data.RowUtf8(row, field);
                text = texts.try_emplace(std::string(bytes.data(), size_t(bytes.size())));
                lookup = &text.first->second;
                fresh = text.second;
            }
            if (fresh)
                lookup->Item = ItemOf(column, m_data.RowValue(row, field), lookup->Found);
            // Counters rise once per row, not once per distinct value: three rows with the same
            // value add 3 to that item.
            if (lookup->Item) {
                lookup->Item->UseInReportInc();
            } else if (!lookup->Found) {
                ++m_outOfGuideCount;
                const QString text =
                    Fmt(QStringLiteral("%s = %s"), column.Key->Title().isEmpty() ? column.Key->Name() : column.Key->Title(),
                        m_data.RowText(row, field));
                // At most 10 distinct samples go into the message, while m_outOfGuideCount counts
                // every such cell.
                if (unknown.size() < 10 && !unknown.contains(text))
                    unknown << text;
            }
        }
    }
    if (m_outOfGuideCount > 0)
        ShowWarning(Fmt(Translate("В данных отчета есть значения, которых нет в справочниках (%s). Строки "
                                  "сохранены, такие ячейки отмечены в таблице."),
                        unknown.join(QStringLiteral("; "))));
}

int TReportDataSet::CountOutOfGuideRows(int* firstRow) const
{
    // A marked row is skipped in later columns, so it counts once however many of its cells are
    // out of the guide. Unlike LoadRows, this touches no counter and shows no message.
    std::vector<char> marked(size_t(m_data.RowCount()), 0);
    for (const TGuideKeyColumn& column : m_guideKeys) {
        const int field = column.DataField;
        // A column holds few distinct values: each is looked up once.
        std::unordered_map<qint64, bool> numbers;
        std::unordered_map<std::string, bool> texts;
        const bool integer = m_data.IsIntegerField(field);
        for (int row = 0; row < m_data.RowCount(); ++row) {
            if (marked[size_t(row)] || m_data.RowIsNull(row, field))
                continue;
            bool* known = nullptr;
            bool fresh = false;
            if (integer) {
                const auto [it, added] = numbers.try_emplace(m_data.RowInteger(row, field), false);
                known = &it->second;
                fresh = added;
            } else {
                const QByteArrayView bytes = m_data.RowUtf8(row, field);
                const auto [it, added] = texts.try_emplace(std::string(bytes.data(), size_t(bytes.size())), false);
                known = &it->second;
                fresh = added;
            }
            if (fresh)
                ItemOf(column, m_data.RowValue(row, field), *known);
            if (!*known)
                marked[size_t(row)] = 1;
        }
    }
    int count = 0;
    if (firstRow)
        *firstRow = -1;
    // Counts marked rows and keeps the first in table order.
    for (size_t row = 0; row < marked.size(); ++row) {
        if (!marked[row])
            continue;
        if (count++ == 0 && firstRow)
            *firstRow = int(row);
    }
    return count;
}

// Builds the key text as LoadRows does, then compares it after TUniqueFieldValueList::Normal. The
// first row with a key is kept and each later one counts, so three rows with one key give 2.
int TReportDataSet::CountKeyConflicts() const
{
    QSet<QString> seen;
    seen.reserve(m_data.RowCount());
    int conflicts = 0;
    QString key;
    for (int row = 0; row < m_data.RowCount(); ++row) {
        key.truncate(0);
        for (size_t i = 0; i < m_keyFields.size(); ++i) {
            if (i > 0)
                key += QLatin1Char('_');
            m_data.AppendRowText(key, row, m_keyFields[i]);
        }
        const QString normal = TUniqueFieldValueList::Normal(QString(key.constData(), key.size()));
        if (seen.contains(normal))
            ++conflicts;
        else
            seen.insert(normal);
    }
    return conflicts;
}

void TReportDataSet::StartFiltering()
{
    // Must come first: ApplyView returns at once while busy.
    m_busy = false;
    // ApplyView refilters the rows it shows: switching the filters on must not walk every row once more first.
    m_data.SetFiltered(true, false);
    m_pivot.SetFiltered(true, false);
    ApplyView();
}

QByteArray TReportDataSet::SaveRowsToPacket()
{
    if (!m_data.Active())
        return QByteArray();
    m_data.CheckBrowseMode();
    return m_data.SaveToBytes();
}

// A parameter holding the all-values text; FilterSet below checks for a parameter holding anything
// else. Both can be true at once.
bool TReportDataSet::AnyFilterIsAll() const
{
    for (const TLookupParam* param : m_filterParams) {
        const QVariant value = param->Value();
        if (!value.isNull() && value.toString() == AllValues)
            return true;
    }
    return false;
}

bool TReportDataSet::FilterSet() const
{
    for (const TLookupParam* param : m_filterParams) {
        const QVariant value = param->Value();
        if (!value.isNull() && value.toString() != AllValues)
            return true;
    }
    return false;
}

void TReportDataSet::PrepareFilter(TMemDataSet& dataSet)
{
    // Conditions are rebuilt on each filter pass; while busy they stay empty, and FilterRecord
    // passes every row anyway.
    m_conditions.clear();
    if (m_busy)
        return;
    auto add = [&](int field, const QString& text) {
        bool numeric = false;
        // The number is parsed once here, so FilterRecord compares integers per row without
        // parsing. " 42 " gives Numeric true and Number 42, while Text keeps the spaces.
        const qint64 number = text.trimmed().toLongLong(&numeric);
        m_conditions.push_back({field, text, numeric, number});
    };
    // A forced filter replaces the parameter filter entirely. A line without "=" filters its field
    // on an empty text. Names are looked up in the table being filtered, so the same lines serve
    // both tables.
    if (!m_forcedFilter.isEmpty()) {
        for (const QString& pair : m_forcedFilter) {
            const qsizetype eq = pair.indexOf(QLatin1Char('='));
            add(dataSet.FieldByName(eq < 0 ? pair : pair.left(eq)), eq < 0 ? QString() : pair.mid(eq + 1));
        }
        return;
    }
    for (const TLookupParam* param : m_filterParams) {
        const QVariant value = param->Value();
        // A box with nothing selected restricts nothing, as "all" does.
        if (value.isNull() || value.toString() == AllValues)
            continue;
        add(dataSet.FieldByName(param->Name()), value.toString());
    }
}

// A row passes only when every condition holds, and a null cell fails any condition. Integer cells
// compare numerically, so the text "042" matches 42; other cells compare the text exactly, letter
// case included.
bool TReportDataSet::FilterRecord(TMemDataSet& dataSet) const
{
    if (m_busy)
        return true;
    for (const TCondition& condition : m_conditions) {
        const QVariant value = dataSet.Value(condition.Field);
        if (value.isNull())
            return false;
        if (value.typeId() == QMetaType::LongLong) {
            if (!condition.Numeric || value.toLongLong() != condition.Number)
                return false;
        } else if (value.toString() != condition.Text) {
            return false;
        }
    }
    return true;
}

// A new row takes the current filter values so it fits the filter. A null parameter writes null,
// and the all-values text leaves the cell untouched.
void TReportDataSet::NewRecord(TMemDataSet& dataSet)
{
    for (size_t i = 0; i < m_filterParams.size(); ++i) {
        const QVariant value = m_filterParams[i]->Value();
        if (value.isNull())
            dataSet.SetValue(m_paramDataFields[i], QVariant());
        else if (value.toString() != AllValues)
            dataSet.SetValue(m_paramDataFields[i], value);
    }
    if (m_dbCode)
        dataSet.SetValue(dataSet.FieldByName(m_dbCode->Name()), QVariant(qlonglong(-1)));
}

void TReportDataSet::CalcFields(TMemDataSet& dataSet)
{
    // Picks the program bound to the table being calculated; integer columns use EvaluateInteger.
    const bool data = &dataSet == &m_data;
    for (TCalcColumn& column : m_calcColumns) {
        TCalcFieldProgram& program = *(data ? column.DataProgram : column.PivotProgram);
        dataSet.SetValue(data ? column.DataField : column.PivotField,
                         column.Integer ? program.EvaluateInteger(dataSet) : program.Evaluate(dataSet));
    }
}

// Takes the row's own key out of the list, so the duplicate check in BeforePost does not find the
// row itself. The index is kept for AfterCancel. If the key was absent, nothing is restored on
// cancel.
void TReportDataSet::BeforeEdit(TMemDataSet&)
{
    TUniqueFieldValueList* keys = m_report->UniqueValues();
    m_editKey = RowKey();
    m_editRecNo = keys->IndexOf(m_editKey);
    m_editKeyTaken = m_editRecNo >= 0;
    keys->Remove(m_editKey);
}

void TReportDataSet::AfterCancel(TMemDataSet&)
{
    // A cancelled edit leaves the row as it was, so its key belongs in the list again.
    if (m_editKeyTaken)
        m_report->UniqueValues()->Add(m_editKey, m_editRecNo);
    m_editKeyTaken = false;
}

// An empty key field or a key already in the list raises, which stops the post. Only an insert
// raises guide counters; an edit leaves them as they are.
void TReportDataSet::BeforePost(TMemDataSet& dataSet)
{
    m_postKeyReady = false;
    // One pass over the key's texts gives both the key and the emptiness check: a large import posts row after row.
    int empty = -1;
    QString key = KeyOf(dataSet, empty);
    if (empty >= 0)
        throw Exception(Fmt(Translate("Err (TfmReport.cdsDataBeforePost): Значение уникального поля \"%s\" пустое."),
                            m_keyNames.at(qsizetype(empty))));
    if (m_report->UniqueValues()->IndexOf(key) >= 0)
        throw Exception(
            Fmt(Translate("Err (TfmReport.cdsDataBeforePost): Нарушение уникального набора полей: \"%s\""), key));
    if (dataSet.State() == dsInsert)
        for (const TGuideKeyColumn& column : m_guideKeys) {
            bool found = false;
            if (TGuideItem* item = ItemOf(column, dataSet.Value(column.DataField), found))
                item->UseInReportInc();
        }
    m_postKey = std::move(key);
    // The checked key is handed on only for posts of the edit table; otherwise AfterPost
    // recomputes it with RowKey.
    m_postKeyReady = &dataSet == &m_data;
}

// Records the posted row's key under its record number and marks the report's result as not valid.
// The window refreshes only when controls are enabled, so a bulk pass under TControlsOff does not
// refresh once per row.
void TReportDataSet::AfterPost(TMemDataSet& dataSet)
{
    m_report->UniqueValues()->Add(m_postKeyReady ? m_postKey : RowKey(), dataSet.RecNo());
    m_postKeyReady = false;
    m_editKeyTaken = false;
    m_report->SetValidResult(false);
    if (!dataSet.ControlsDisabled() && m_view)
        m_view->RefreshReportState();
}

void TReportDataSet::BeforeDelete(TMemDataSet& dataSet)
{
    // Every counter is checked before anything changes, so a refused delete leaves key list and counters alone.
    std::vector<TGuideItem*> items;
    for (const TGuideKeyColumn& column : m_guideKeys) {
        bool found = false;
        if (TGuideItem* item = ItemOf(column, dataSet.Value(column.DataField), found)) {
            if (item->UseInReportCnt() == 0)
                item->UseInReportDec(); // raises the counter's own error
            items.push_back(item);
        }
    }
    // The key is removed and the counters are lowered only after every counter passed the check
    // above.
    m_report->UniqueValues()->Remove(RowKey());
    m_editKeyTaken = false;
    m_report->SetModified(true);
    for (TGuideItem* item : items)
        item->UseInReportDec();
}

void TReportDataSet::ApplyView()
{
    if (m_busy)
        return;
    // The summary is rebuilt each time it is shown, from the edit rows that pass the current
    // filter.
    if (AnyFilterIsAll()) {
        BuildSummary();
        m_summaryShown = true;
        m_pivot.Refilter();
        if (m_view)
            m_view->ShowDataSet(m_pivot, true);
    } else {
        m_summaryShown = false;
        m_data.Refilter();
        if (m_view)
            m_view->ShowDataSet(m_data, false);
    }
    m_report->RememberFilterValues();
}

void TReportDataSet::BuildSummary()
{
    const QStringList keyNames = m_groupParamNames.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    TControlsOff off(m_data, m_pivot);
    // The edit table is refiltered with the current conditions, so the summary groups only the
    // rows that pass.
    m_data.First();
    m_pivot.EmptyDataSet();
    m_data.Refilter();

    std::vector<int> keyFields;
    for (const QString& name : keyNames)
        keyFields.push_back(m_data.FieldByName(name));
    std::vector<TMemDataSet::TColumnPair> copied, summed;
    // Stored columns present in both tables are copied; integer ones that are not grouping keys
    // are also summed. Grouping by Region, rows (North, 3) and (North, 4) of an integer Count
    // column become one row (North, 7).
    for (int f = 0; f < m_data.FieldCount(); ++f) {
        const TFieldDef& field = m_data.Field(f);
        const int to = m_pivot.FieldIndex(field.Name);
        // Calculated columns of the summary come from its own rows.
        if (field.Calculated || to < 0 || m_pivot.Field(to).Calculated)
            continue;
        copied.push_back({f, to});
        if (field.DataType == dtInteger && std::find(keyFields.begin(), keyFields.end(), f) == keyFields.end())
            summed.push_back({f, to});
    }
    // Groups are found by hash: one pass over the rows whatever the number of groups.
    m_data.SummariseInto(m_pivot, keyFields, copied, summed);
    // Calculated columns are then worked out from the summed rows.
    m_pivot.CalculateAll();
    m_pivot.First();
}

void TReportDataSet::ClearRows()
{
    bool all = true;
    // With a filter set, Yes clears everything, No clears only the filtered rows, and Cancel
    // stops. Without a filter, a single yes/no decides.
    if (FilterSet()) {
        const TAnswer answer = AskConfirmation(
            Translate(
                "Следует очистить весь отчет (Yes) или только данные, соответствующие установленным фильтрам (No)"),
            true);
        if (answer == TAnswer::Cancel)
            return;
        all = answer == TAnswer::Yes;
    } else if (!AskYesNo(
                   Translate("Процесс очистки приведет к потере всех данных текущего отчета. \r\nОчистить отчет?"))) {
        return;
    }
    // The report is cleared before its rows are deleted, whichever answer was given.
    m_report->Clear();
    {
        TControlsOff off(m_data, m_pivot);
        if (all) {
            // The filter is switched off so that every row goes, then restored.
            const bool filtered = m_data.Filtered();
            m_data.SetFiltered(false);
            m_data.First();
            m_data.DeleteRecords();
            m_data.SetFiltered(filtered);
        } else {
            m_data.Refilter();
            m_data.First();
            m_data.DeleteRecords();
        }
    }
    // A partial clear reapplies the view; a full clear has the window rebuild itself.
    if (!all)
        ApplyView();
    else if (m_view)
        m_view->RebuildWindow();
}

void TReportDataSet::AddRow()
{
    m_data.Append();
}

void TReportDataSet::DeleteRow()
{
    // Quietly refused during an edit or insert, and while the summary is shown.
    if (m_data.State() == dsEdit || m_data.State() == dsInsert || m_summaryShown)
        return;
    m_data.Delete();
    m_report->SetModified(true);
}

void TReportDataSet::PostRow()
{
    m_data.Post();
}
