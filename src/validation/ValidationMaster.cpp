/*
 * Runs a report's rules from its "validation/conditions" XML over the session's edit table, adds
 * one tree item per failure, and keeps a note per failure under "validation/solutions". Execute
 * attaches the report, collects its key fields (filter and group parameter fields, each with its
 * guide), runs the rules and sets the report's valid result. Inspect runs the same rules without
 * attaching and detaches again, storing nothing. Each failure is labelled by the guide items its
 * row's key columns name, and its note comes from an index of the stored solutions. SaveNotes
 * writes the whole tree back, and the lookup caches live only for one run.
 */
#include "validation/ValidationMaster.h"

#include "base/Exception.h"
#include "base/Format.h"
#include "base/Language.h"
#include "base/XMLHelpers.h"
#include "editing/MemDataSet.h"
#include "editing/ReportSession.h"
#include "model/Description.h"
#include "model/Guide.h"
#include "model/GuideList.h"
#include "model/Report.h"
#include "validation/NoteKey.h"
#include "validation/SubsetSums.h"

namespace {
// Joins the key columns' texts into one memo in KeyValuesOf, which splits it again.
const QChar Separator = QChar(0x1F);
// ReportedKinds are the kinds a failing column is looked up among in FieldInfo; KeyFieldKinds are
// the kinds collected as key fields.
constexpr TFieldKinds ReportedKinds = KindBit(fkField) | KindBit(fkCalc);
constexpr TFieldKinds KeyFieldKinds = KindBit(fkFilterParam) | KindBit(fkFieldGroupParam);

// The text children of an element, whatever else it holds.
QString TextOf(TXMLNode node)
{
    // Only direct text children are joined; text inside nested elements is not.
    QString text;
    for (TXMLNode child = node.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            text += QString::fromUtf8(child.value());
    return text;
}

// Characters XML 1.0 cannot carry are left out, so that what is stored always reads back.
QString XMLSafe(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            result += c;
            result += text.at(++i);
            continue;
        }
        const char16_t u = c.unicode();
        if (c.isSurrogate() || u == 0xFFFE || u == 0xFFFF || (u < 0x20 && u != '\t' && u != '\n' && u != '\r'))
            continue;
        result += c;
    }
    return result;
}

// Empty for "fieldsnotnull": no value, or a value that is the number 0.
bool IsEmptyOrZero(const QVariant& value)
{
    if (value.isNull())
        return true;
    if (value.typeId() == QMetaType::LongLong)
        return value.toLongLong() == 0;
    // Text is trimmed and read as a number: "0.00" and " 0" count as empty, while text that reads
    // as no number, such as "-", counts as filled.
    bool numeric = false;
    const double number = value.toString().trimmed().toDouble(&numeric);
    return numeric && number == 0;
}

// Two cells hold the same value: nulls are equal, a null and a value differ, a number and a text are compared as
// numbers when the text reads as one.
bool SameValue(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    const bool aNumber = a.typeId() == QMetaType::LongLong;
    const bool bNumber = b.typeId() == QMetaType::LongLong;
    if (aNumber && bNumber)
        return a.toLongLong() == b.toLongLong();
    if (!aNumber && !bNumber)
        return a.toString() == b.toString();
    // A number and a text: 5 equals " 5" but not "5.0", which fails to read as an integer. Two
    // texts are compared as written, so "5" and "05" differ.
    bool ok = false;
    const qint64 other = (aNumber ? b : a).toString().trimmed().toLongLong(&ok);
    return ok && other == (aNumber ? a : b).toLongLong();
}

void RemoveChildren(TXMLNode node)
{
    while (TXMLNode child = node.first_child())
        node.remove_child(child);
}
} // namespace

TValidationMaster::TValidationMaster() : m_tree(std::make_unique<TValidationTree>())
{
    // A note typed in is a change of the report, to be saved or asked about like any other.
    // The history's offers are shown, not typed: they change nothing until accepted.
    QObject::connect(m_tree.get(), &QAbstractItemModel::dataChanged, m_tree.get(),
                     [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                         // Roles are compared as a whole list, so a change reporting the
                         // suggestion role together with another, or an empty list of roles, still
                         // marks the report modified.
                         if (m_report && roles != QList<int>{TValidationTree::SuggestionRole})
                             m_report->SetModified(true);
                     });
}

TValidationMaster::~TValidationMaster()
{
    Detach();
}

void TValidationMaster::Execute(TReport* report, TReportSession& session)
{
    // The session must be showing this very report, since the rules read its edit table.
    if (!report || session.Report() != report)
        throw Exception(QStringLiteral("[TfmValidationMaster.Execute] The session does not show the report"));
    // The previous report's notes are checked and saved before the switch, so its valid mark and
    // notes stay.
    if (m_report)
        StoreAndDetach();
    Attach(report);
    m_tree->Clear();
    // Order matters: key fields come before the rules, which label failures with them, and
    // CheckNotes comes after, as it reads the items the rules added.
    CollectKeyFields();
    RunRules(session);
    CheckNotes();
}

void TValidationMaster::Inspect(TReport* report, TReportSession& session)
{
    if (!report || session.Report() != report)
        throw Exception(QStringLiteral("[TValidationMaster.Inspect] The session does not show the report"));
    // The previous report is let go without storing its notes.
    if (m_report)
        Detach();
    m_tree->Clear();
    // Taken without Attach: the report's own validation window, if any, stays its validation window.
    m_report = report;
    // Cleared so that notes indexed for the previous report are not reused.
    m_notesIndexed = false;
    try {
        CollectKeyFields();
        RunRules(session);
    } catch (...) {
        Detach();
        throw;
    }
    // The tree keeps the failures with their notes, but no valid result is set and nothing is
    // written.
    Detach();
}

void TValidationMaster::StoreAndDetach()
{
    if (!m_report)
        return;
    // Each step needs m_report, so Detach comes last: validity is set first, then the notes are
    // written.
    CheckNotes();
    SaveNotes();
    Detach();
}

void TValidationMaster::Attach(TReport* report)
{
    // Detach first lets go of the previous report, so this master is linked to one report at a
    // time.
    Detach();
    m_report = report;
    m_notesIndexed = false;
    if (m_report)
        m_report->SetValidationWindow(this);
}

void TValidationMaster::Detach()
{
    // Cleared only while it still names this master, so a window that has since taken the report
    // keeps it.
    if (m_report && m_report->ValidationWindow() == this)
        m_report->SetValidationWindow(nullptr);
    m_report = nullptr;
    m_notesIndexed = false;
    m_notes.clear();
    m_keyFields.clear();
    m_keyItems.clear();
    m_keyValues.clear();
    m_fields.clear();
}

void TValidationMaster::RefreshView()
{
    // The report stays attached: validity is recomputed from the current notes, and the notes are
    // written.
    CheckNotes();
    SaveNotes();
}

void TValidationMaster::CloseWindow()
{
    // The report is being freed together with its document: nothing is stored any more.
    Detach();
    // Called after Detach, so the callback finds no report attached.
    if (OnReportGone)
        OnReportGone();
}

void TValidationMaster::CollectKeyFields()
{
    m_keyFields.clear();
    m_keyItems.clear();
    m_keyValues.clear();
    m_fields.clear();
    if (!m_report)
        return;
    TDescription* description = m_report->Description();
    // A report without a description or a root group cannot be validated at all.
    if (!description || !description->RootGroup())
        throw Exception(Translate("Error1 (TReport.Create): В требовании не найдено описание отчета!"));
    TFieldList list;
    description->RootGroup()->Collect(list, KeyFieldKinds);
    for (const TFieldEntry& entry : list) {
        TKeyField key;
        key.Field = entry.Field;
        key.Name = entry.Field->Name();
        // Each key field needs a guide under its own name; the guide turns a row's key text into
        // an item id and a display value.
        key.Guide = TGuideList::FindIn(m_report->Guides(), key.Name, xeRaise);
        m_keyFields.push_back(key);
    }
    // One cache of found guide items per key field, indexed the same way as m_keyFields.
    m_keyItems.resize(m_keyFields.size());
}

void TValidationMaster::RunRules(TReportSession& session)
{
    if (!m_report)
        return;
    TXMLNode validation = FindChildNode(m_report->XMLNode(), QStringLiteral("validation"), xeRaise);
    TXMLNode conditions = FindChildNode(validation, QStringLiteral("conditions"), xeRaise);
    // Re-indexed every run, so notes saved since the last run are seen.
    m_notesIndexed = false;
    IndexNotes();

    TMemDataSet& data = session.Data();
    TMemDataSet& pivot = session.DataSet().PivotData();
    m_session = &session;
    m_data = &data;
    m_refiltered = false;
    // Key columns are resolved in this table; a key absent from it (-1) gives empty text for every
    // row.
    for (TKeyField& key : m_keyFields)
        key.Column = data.FieldIndex(key.Name);
    // The filter state is saved, since RefilteredSum replaces the forced filter and restore must
    // put it back.
    const bool filtered = data.Filtered();
    const QStringList forcedFilter = session.ForcedFilter();

    // The grid must not follow the walk, and whatever happens the table is shown as it was.
    m_tree->BeginRun();
    data.DisableControls();
    pivot.DisableControls();
    // Runs after success and failure alike. If the run changed the filter, the old forced filter
    // is set back and the filtered flag restored, or the table refiltered when the flag is
    // unchanged. Should that throw, the forced filter is still set back and controls are
    // re-enabled.
    auto restore = [&] {
        m_sums.reset();
        try {
            if (m_refiltered) {
                session.SetForcedFilter(forcedFilter);
                if (data.Filtered() != filtered)
                    data.SetFiltered(filtered);
                else
                    data.Refilter();
            }
        } catch (...) {
            session.SetForcedFilter(forcedFilter);
        }
        pivot.EnableControls();
        data.EnableControls();
        m_tree->EndRun();
        m_session = nullptr;
        m_data = nullptr;
        // The description and guides are rebuilt with the report window: nothing of them is kept.
        m_keyFields.clear();
        m_keyItems.clear();
        m_keyValues.clear();
        m_fields.clear();
    };
    try {
        if (data.Active())
            data.CheckBrowseMode();
        // Made afresh each run, because its indexes hold this table's row numbers and values as
        // they are now.
        m_sums = std::make_unique<TSubsetSums>(data);
        // Rule names are matched without case, and unknown ones are skipped. Each rule's element
        // name becomes its group's kind, under which its notes are stored.
        ForEachElement(conditions, [&](TXMLNode rule) {
            if (SameNameNoCase(rule, "fieldsnotnull")) {
                TagFieldsNotNull(rule, m_tree->AddGroup(NodeName(rule), Translate("Проверка на незаполненные данные")));
            } else if (SameNameNoCase(rule, "fieldsequal")) {
                TagFieldsEquals(
                    rule, m_tree->AddGroup(NodeName(rule), Translate("Проверка на соответствие данных между собой")));
            } else if (SameNameNoCase(rule, "fieldsdata")) {
                TagFieldsData(
                    rule, m_tree->AddGroup(NodeName(rule), Translate("Проверка на соответствие данных отчета планам "
                                                                     "приема и предыдущим отчетам")));
            }
        });
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

void TValidationMaster::TagFieldsNotNull(TXMLNode rule, int group)
{
    QStringList pieces;
    ForEachElement(rule, [&](TXMLNode child) {
        if (SameNameNoCase(child, "field"))
            pieces << NodeText(child);
    });
    // Which columns each row is checked in does not depend on the row: one column per matching piece, in column
    // order, so that a column two pieces match is reported twice.
    std::vector<int> columns;
    // An empty piece is skipped, as it would match every column. Pieces match anywhere in a name,
    // so "sum" also picks "checksum".
    for (int field = 0; field < m_data->FieldCount(); ++field)
        for (const QString& piece : pieces)
            if (!piece.isEmpty() && m_data->Field(field).Name.contains(piece))
                columns.push_back(field);
    if (columns.empty())
        return;
    // Every row is checked in every listed column; a null, an integer 0 or a text reading as zero
    // adds one failure.
    for (int row = 0; row < m_data->RowCount(); ++row)
        for (int field : columns)
            if (IsEmptyOrZero(m_data->RowValue(row, field)))
                AddRowFailure(group, m_data->Field(field).Name, field, QString(), -1, row);
}

void TValidationMaster::TagFieldsEquals(TXMLNode rule, int group)
{
    struct TEqual
    {
        TXMLNode Node;
        int Field1 = -1;
        int Field2 = -1;
    };
    std::vector<TEqual> equals;
    ForEachElement(rule, [&](TXMLNode child) {
        if (SameNameNoCase(child, "equal"))
            equals.push_back({child});
    });
    const int rows = m_data->RowCount();
    // Once even over an empty table, so that a column that does not exist is reported.
    for (int row = 0; row == 0 || row < rows; ++row) {
        for (TEqual& equal : equals) {
            // Columns are resolved on the first row only and kept; an unknown name throws.
            if (equal.Field1 < 0) {
                const QString name1 = GetAttr(equal.Node, QStringLiteral("field1"), QString(), xeRaise);
                const QString name2 = GetAttr(equal.Node, QStringLiteral("field2"), QString(), xeRaise);
                for (const QString& name : {name1, name2})
                    if (m_data->FieldIndex(name) < 0)
                        throw Exception(
                            Translate("[TfmValidationMaster.TagFieldsEquals] Проверяемое поле не найдено: ") + name);
                equal.Field1 = m_data->FieldIndex(name1);
                equal.Field2 = m_data->FieldIndex(name2);
            }
            if (row < rows && !SameValue(m_data->RowValue(row, equal.Field1), m_data->RowValue(row, equal.Field2)))
                AddRowFailure(group, m_data->Field(equal.Field1).Name, equal.Field1, m_data->Field(equal.Field2).Name,
                              equal.Field2, row);
        }
    }
}

void TValidationMaster::TagFieldsData(TXMLNode rule, int group)
{
    // A check's attribute named by a key field's node key restricts that key field.
    std::vector<std::pair<QByteArray, QString>> nodeKeys;
    // Only key fields with a node key can be restricted by a check.
    for (const TKeyField& key : m_keyFields)
        if (!key.Field->NodeKey().isEmpty())
            nodeKeys.emplace_back(key.Field->NodeKey().toUtf8(), key.Name);

    // Each child of the rule is a subset with an optional title. Each child of a subset is a check
    // that names its column in "fieldname" and holds the expected sum as text.
    ForEachElement(rule, [&](TXMLNode subset) {
        const QString title = GetAttr(subset, QStringLiteral("title"), QString(), xeSilent);
        ForEachElement(subset, [&](TXMLNode check) {
            const QString fieldName = GetAttr(check, QStringLiteral("fieldname"), QString(), xeRaise);
            const int field = m_data->FieldIndex(fieldName);
            if (field < 0)
                throw Exception(Fmt(Translate("[TfmValidationMaster.TagFieldsData] Поле \"%s\" не найдено в датасете."),
                                    fieldName));
            QStringList pairs;
            // Pairs follow the check's attribute order. An attribute "region" with value 12,
            // matching the node key of a key field named K, gives "K=12". That order names the
            // SubsetSums index and is compared with the current forced filter.
            for (pugi::xml_attribute attr = check.first_attribute(); attr; attr = attr.next_attribute())
                for (const auto& [nodeKey, keyName] : nodeKeys)
                    if (nodeKey == attr.name()) {
                        pairs << keyName + QLatin1Char('=') + QString::fromUtf8(attr.value());
                        break;
                    }
            qint64 sum = 0;
            int lastRow = -1;
            // Without a restriction the rows the window's filter shows are summed.
            if (m_sumMode == smRefilter || pairs.isEmpty()) {
                sum = RefilteredSum(pairs, field, lastRow);
            } else {
                const TSubsetSums::TResult result = m_sums->Sum(pairs, field);
                sum = result.Sum;
                lastRow = result.LastRow;
            }
            // A mismatch names the last summed row, or -1 when there is none, so the failure is
            // labelled from that row's keys or else from the pairs.
            const qint64 expected = TReport::ParseInteger(NodeText(check));
            if (sum != expected)
                AddNotValid(group, fieldName, title, pairs, expected, sum, lastRow);
        });
    });
}

qint64 TValidationMaster::RefilteredSum(const QStringList& pairs, int field, int& lastRow)
{
    TMemDataSet& data = *m_data;
    // The filter is applied again unless this run already filtered the still-filtered table by the
    // same pairs; in smRefilter mode it always is. m_refiltered tells restore to put the old
    // filter back.
    if (m_sumMode == smRefilter || !m_refiltered || m_session->ForcedFilter() != pairs || !data.Filtered()) {
        m_session->SetForcedFilter(pairs);
        if (!data.Filtered())
            data.SetFiltered(true);
        else
            data.Refilter();
        m_refiltered = true;
    }
    qint64 sum = 0;
    for (int record = 0; record < data.RecordCount(); ++record)
        sum += TSubsetSums::IntegerOf(data.RecordValue(record, field));
    // The table row of the last visible record, or -1 when the filter lets none through.
    lastRow = data.RecordCount() > 0 ? data.RowOfRecord(data.RecordCount() - 1) : -1;
    return sum;
}

TNodeData& TValidationMaster::CheckedGroup(int group)
{
    // A group must exist and carry a kind, which every failure item copies and by which notes are
    // keyed.
    if (group < 0 || group >= m_tree->GroupCount() || m_tree->Group(group).Kind.isEmpty())
        throw Exception(Translate("[TfmValidationMaster.AddNotValid] У предка не задан вид проверки."));
    return const_cast<TNodeData&>(m_tree->Group(group));
}

TValidationMaster::TFoundItem TValidationMaster::FindKeyItem(size_t keyField, const QString& id)
{
    // Misses are cached as well, so each distinct id is searched in a guide at most once while the
    // cache lives.
    QHash<QString, TFoundItem>& found = m_keyItems[keyField];
    const auto it = found.constFind(id);
    if (it != found.constEnd())
        return it.value();
    TFoundItem item;
    // An empty key names no item, not one that lacks its "id".
    if (!id.isEmpty())
        if (IGuideFieldPtr field = m_keyFields[keyField].Guide->FindItem(QStringLiteral("id"), id)) {
            item.Found = true;
            item.Id = field->GetValue(QStringLiteral("id"));
            item.Value = field->GetValue(QStringLiteral("val"));
        }
    found.insert(id, item);
    return item;
}

const TValidationMaster::TKeyValues& TValidationMaster::KeyValuesOf(int row)
{
    // The memo holds each key column's text followed by the separator. Keys 7 and 3 give 7,
    // separator, 3, separator, which splits into "7", "3" and a trailing empty part that is never
    // read. With no table, row -1 or an absent column, a part is empty and names no item.
    QString memo;
    for (const TKeyField& key : m_keyFields) {
        if (m_data && row >= 0 && key.Column >= 0)
            memo += m_data->RowText(row, key.Column);
        memo += Separator;
    }
    const auto it = m_keyValues.constFind(memo);
    if (it != m_keyValues.constEnd())
        return it.value();
    const QStringList texts = memo.split(Separator);
    TKeyValues values;
    QStringList display, ids;
    for (size_t i = 0; i < m_keyFields.size(); ++i) {
        const TFoundItem item = FindKeyItem(i, texts.at(qsizetype(i)));
        // Keys whose id is not in the guide are left out. Ids 7 and 3 give IdKey "7_3", an unknown
        // second id gives "7", and Any is false when none is found.
        if (!item.Found)
            continue;
        display << item.Value;
        ids << item.Id;
        values.Attributes.append({m_keyFields[i].Guide->Name(), item.Id});
    }
    values.Display = display.join(QStringLiteral(", "));
    values.IdKey = ids.join(QLatin1Char('_'));
    values.Any = !ids.isEmpty();
    return m_keyValues.insert(memo, values).value();
}

const TValidationMaster::TFieldInfo& TValidationMaster::FieldInfo(const QString& name)
{
    const auto it = m_fields.constFind(name);
    if (it != m_fields.constEnd())
        return it.value();
    // Cached per name. The first field of that name among plain and calculated fields counts, with
    // its parameter values as "name=value" lines.
    TDescription* description = m_report ? m_report->Description() : nullptr;
    TFieldList list;
    if (description && description->RootGroup())
        description->RootGroup()->FindByName(name, list, ReportedKinds);
    if (list.empty())
        throw Exception(Fmt(Translate("Поле \"%s\" не найдено."), name));
    TFieldInfo info;
    info.Field = list.front().Field;
    info.Field->GetParamValues(info.ParamValues);
    return m_fields.insert(name, info).value();
}

void TValidationMaster::AppendParamValues(TNodeData& item, const TFieldInfo& field)
{
    for (const QString& line : field.ParamValues) {
        // Each line is split at its first '='.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        item.Attributes.append({line.left(eq), line.mid(eq + 1)});
    }
}

void TValidationMaster::AddNotValid(int group, const QString& field1, const QString& field2, int row)
{
    // Columns are found by name in the current table; without a second name there is no second
    // column.
    const int column1 = m_data ? m_data->FieldIndex(field1) : -1;
    const int column2 = (m_data && !field2.isEmpty()) ? m_data->FieldIndex(field2) : -1;
    AddRowFailure(group, field1, column1, field2, column2, row);
}

void TValidationMaster::AddRowFailure(int group, const QString& field1, int column1, const QString& field2, int column2,
                                      int row)
{
    const TNodeData& parent = CheckedGroup(group);
    // The row's key values label the item; a column or row of -1 leaves that value text empty.
    const TKeyValues& keys = KeyValuesOf(row);
    auto rowText = [&](int column) { return (column >= 0 && row >= 0) ? m_data->RowText(row, column) : QString(); };
    TNodeData item;
    item.Kind = parent.Kind;
    item.Display = keys.Display;
    item.IdKey = keys.IdKey;
    item.Attributes = keys.Attributes;
    const TFieldInfo& first = FieldInfo(field1);
    item.Name1 = first.Field->Name();
    item.Title1 = first.Field->Title();
    item.Value1 = rowText(column1);
    const TFieldInfo* second = nullptr;
    if (!field2.isEmpty()) {
        second = &FieldInfo(field2);
        item.Name2 = second->Field->Name();
        item.Title2 = second->Field->Title();
        item.Value2 = rowText(column2);
    }
    // A calculated column is explained through the typed column it is compared with.
    item.NoteByField1 = !(second && first.Field->Kind() == fkCalc && second->Field->Kind() != fkCalc);
    // The parameter values come from the field the note is bound to.
    AppendParamValues(item, item.NoteByField1 ? first : *second);
    LoadNote(item);
    m_tree->AddItem(group, std::move(item));
}

void TValidationMaster::AddNotValid(int group, const QString& fieldName, const QString& subsetTitle,
                                    const QStringList& forcedFilter, qint64 expected, qint64 actual, int row)
{
    const TNodeData& parent = CheckedGroup(group);
    // Taken as a copy, because it may be rebuilt from the filter below.
    TKeyValues keys = KeyValuesOf(row);
    if (!keys.Any) {
        // No row to name the subset: the filter that made it does.
        QStringList display, ids;
        keys.Attributes.clear();
        for (const QString& pair : forcedFilter) {
            const qsizetype eq = pair.indexOf(QLatin1Char('='));
            const QString name = eq < 0 ? pair : pair.left(eq);
            const QString value = eq < 0 ? QString() : pair.mid(eq + 1);
            // Each pair's name is a key field's name and is looked up as a guide. An id missing
            // from that guide throws instead of giving an unlabelled failure.
            TGuide* guide = TGuideList::FindIn(m_report ? m_report->Guides() : nullptr, name, xeRaise);
            IGuideFieldPtr found = guide->FindItem(QStringLiteral("id"), value);
            if (!found)
                throw Exception(
                    Fmt(Translate("Для ID = \"%s\" не найдено значение в справочнике: \"%s\""), value, name));
            display << found->GetValue(QStringLiteral("val"));
            ids << found->GetValue(QStringLiteral("id"));
            keys.Attributes.append({guide->Name(), ids.last()});
        }
        keys.Display = display.join(QStringLiteral(", "));
        keys.IdKey = ids.join(QLatin1Char('_'));
    }
    const TFieldInfo& field = FieldInfo(fieldName);
    TNodeData item;
    item.Kind = parent.Kind;
    item.Display = keys.Display;
    item.IdKey = keys.IdKey;
    item.Attributes = keys.Attributes;
    item.Name1 = field.Field->Name();
    item.Title1 = field.Field->Title();
    item.Title2 = subsetTitle;
    item.NoteByField1 = true;
    // Value1 is the sum found and Value2 the expected one; Title2 carries the subset's title in
    // place of a second field.
    item.Value1 = QString::number(actual);
    item.Value2 = QString::number(expected);
    AppendParamValues(item, field);
    LoadNote(item);
    m_tree->AddItem(group, std::move(item));
}

void TValidationMaster::IndexNotes()
{
    if (m_notesIndexed)
        return;
    // Built once until m_notesIndexed is cleared; without solutions the index stays empty and
    // every item starts without a note.
    m_notes.clear();
    m_notesIndexed = true;
    if (!m_report)
        return;
    TXMLNode validation = FindChildNode(m_report->XMLNode(), QStringLiteral("validation"), xeSilent);
    TXMLNode solutions = validation ? FindChildNode(validation, QStringLiteral("solutions"), xeSilent) : TXMLNode();
    if (!solutions)
        return;
    // Names are exact; of two elements with one name the first counts.
    ForEachElement(solutions, [this](TXMLNode kind) {
        const QString name = NodeName(kind);
        if (m_notes.contains(name))
            return;
        QHash<QString, QString>& notes = m_notes[name];
        ForEachElement(kind, [&notes](TXMLNode note) {
            const QString key = NodeName(note);
            if (!notes.contains(key))
                notes.insert(key, TextOf(note));
        });
    });
}

void TValidationMaster::LoadNote(TNodeData& item)
{
    item.Note.clear();
    IndexNotes();
    // Looked up by the item's kind, then by its note key; a kind or key with no stored note leaves
    // the note empty.
    const auto kind = m_notes.constFind(item.Kind);
    if (kind != m_notes.constEnd())
        item.Note = kind.value().value(item.NoteKey());
}

bool TValidationMaster::CheckNotes()
{
    // Valid only when every item of every group has a note, so an empty tree is valid. The outer
    // loop stops at the first group with a noteless item.
    bool valid = true;
    for (int group = 0; group < m_tree->GroupCount() && valid; ++group)
        for (int item = 0; item < m_tree->ItemCount(group); ++item)
            if (!m_tree->Item(group, item).HasNote()) {
                valid = false;
                break;
            }
    if (m_report)
        m_report->SetValidResult(valid);
    if (OnChecked)
        OnChecked(valid);
    return valid;
}

void TValidationMaster::SaveNotes()
{
    if (!m_report)
        return;
    TXMLNode validation = FindChildNode(m_report->XMLNode(), QStringLiteral("validation"), xeRaise);
    // Built aside and put in whole: every name is made valid, so the document always reads back.
    pugi::xml_document scratch;
    TXMLNode root = scratch.append_child("solutions");
    for (int group = 0; group < m_tree->GroupCount(); ++group) {
        // One element per group, named after its mended kind. Each item gets one child under its
        // note key, holding the note as text, then the key and parameter attributes, arg1, and
        // arg2 when it is not empty.
        TXMLNode kind = root.append_child(MendXMLName(m_tree->Group(group).Kind).toUtf8().constData());
        for (int i = 0; i < m_tree->ItemCount(group); ++i) {
            const TNodeData& item = m_tree->Item(group, i);
            TXMLNode note = kind.append_child(item.NoteKey().toUtf8().constData());
            SetNodeText(note, XMLSafe(item.Note));
            for (const auto& [name, value] : item.Attributes)
                SetAttr(note, MendXMLName(name), XMLSafe(value));
            SetAttr(note, QStringLiteral("arg1"), XMLSafe(item.Argument1()));
            const QString argument2 = item.Argument2();
            if (!argument2.isEmpty())
                SetAttr(note, QStringLiteral("arg2"), XMLSafe(argument2));
        }
    }
    TXMLNode solutions = FindChildNode(validation, QStringLiteral("solutions"), xeSilent);
    if (!solutions)
        solutions = validation.append_child("solutions");
    // All stored notes are replaced, so a note for a failure the tree no longer holds is dropped.
    RemoveChildren(solutions);
    for (TXMLNode kind = root.first_child(); kind; kind = kind.next_sibling())
        solutions.append_copy(kind);
    // What is stored now is what the next lookup reads.
    m_notesIndexed = false;
}
