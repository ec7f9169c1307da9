/*
 * Keeps an in-memory table column by column and lets views and callbacks read and edit it like a
 * record-oriented dataset. Each field owns a TColumn whose cells are addressed by slot: integers
 * sit in Num, text is UTF-8 in a shared Text arena with Num as offset, and Len is -1 for null.
 * m_order lists the slots of all rows, m_view the visible subset in the same order, and m_current
 * indexes m_view. Edits go through m_buffer until Post stores them, and every structural change is
 * announced to observers through the Notify helpers unless controls are disabled. Callbacks
 * (calculation, filter, delete) read a specific slot or the buffer through m_context, which
 * TContextScope restores.
 */
#include "editing/MemDataSet.h"

#include "base/Exception.h"
#include "base/Format.h"
#include "base/Language.h"
#include "editing/IDataSetObserver.h"
#include "model/DataPacket.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string>
#include <unordered_map>

namespace {
// Text arenas are compacted once this much of them is dead and dead bytes outweigh live ones.
constexpr size_t CompactThreshold = size_t(1) << 20;

// Used only to name both types in the packet type-mismatch message; any type besides the four
// supported ones reads as Unknown.
QString TypeName(TDataType type)
{
    switch (type) {
    case dtInteger:
        return QStringLiteral("Integer");
    case dtSmallInt:
        return QStringLiteral("SmallInt");
    case dtLargeInt:
        return QStringLiteral("LargeInt");
    case dtString:
        return QStringLiteral("String");
    default:
        return QStringLiteral("Unknown");
    }
}

// Decides whether Convert parses an integer from text (trimmed, leading plus allowed) or converts
// the variant numerically.
bool IsText(const QVariant& value)
{
    return value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray ||
           value.typeId() == QMetaType::QChar;
}
} // namespace

// Restores what a callback was reading when it returns, also by an exception.
class TContextScope
{
public:
    explicit TContextScope(TMemDataSet& dataSet)
        : m_dataSet(dataSet), m_context(dataSet.m_context), m_row(dataSet.m_contextRow),
          m_calculating(dataSet.m_calculating), m_calcSlot(dataSet.m_calcSlot)
    {
    }
    // Scopes unwind in reverse, so a callback started from inside another callback hands back
    // exactly the context its caller had.
    ~TContextScope()
    {
        m_dataSet.m_context = m_context;
        m_dataSet.m_contextRow = m_row;
        m_dataSet.m_calculating = m_calculating;
        m_dataSet.m_calcSlot = m_calcSlot;
    }
    TContextScope(const TContextScope&) = delete;
    TContextScope& operator=(const TContextScope&) = delete;

private:
    TMemDataSet& m_dataSet;
    TMemDataSet::TContext m_context;
    int m_row;
    bool m_calculating;
    int m_calcSlot;
};

TMemDataSet::TMemDataSet(QString name) : m_name(std::move(name)) {}

TMemDataSet::~TMemDataSet() = default;

// The three integer types share one layout: the value in Num and Len 0, or Len -1 for null; only
// CheckRange tells them apart.
bool TMemDataSet::IsInteger(const TFieldDef& field)
{
    return field.DataType == dtInteger || field.DataType == dtSmallInt || field.DataType == dtLargeInt;
}

// Only allowed while closed, because columns are sized to the field list in ResetView; returns the
// new field's index.
int TMemDataSet::AddField(const TFieldDef& field)
{
    if (Active())
        throw Exception(Fmt(QStringLiteral("%s: Cannot perform this operation on an open dataset"), m_name));
    if (field.DataType != dtInteger && field.DataType != dtString && field.DataType != dtSmallInt &&
        field.DataType != dtLargeInt)
        throw Exception(Translate("Передан неподдерживаемый тип TDataTypeField"));
    // FieldIndex compares case-insensitively, so "Sum" and "SUM" count as duplicates.
    if (FieldIndex(field.Name) >= 0)
        throw Exception(Fmt(QStringLiteral("Duplicate field name '%s'"), field.Name));
    m_fields.push_back(field);
    // Latches on: it falls back to false only through ClearFields, which lets the calculation
    // passes skip all work when no field is calculated.
    m_hasCalculated = m_hasCalculated || field.Calculated;
    return FieldCount() - 1;
}

void TMemDataSet::ClearFields()
{
    if (Active())
        throw Exception(Fmt(QStringLiteral("%s: Cannot perform this operation on an open dataset"), m_name));
    m_fields.clear();
    m_hasCalculated = false;
}

// Linear scan, first case-insensitive match; FieldByName is the throwing variant.
int TMemDataSet::FieldIndex(const QString& name) const
{
    for (int i = 0; i < FieldCount(); ++i)
        if (m_fields[size_t(i)].Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int TMemDataSet::FieldByName(const QString& name) const
{
    const int index = FieldIndex(name);
    if (index < 0)
        throw Exception(Fmt(QStringLiteral("%s: Field '%s' not found"), m_name, name));
    return index;
}

// Keeps the field definitions but replaces every column with an empty one and drops slots, rows,
// position, edit buffer and undo steps; callers set m_state themselves.
void TMemDataSet::ResetView()
{
    m_columns.assign(m_fields.size(), TColumn());
    m_slotCount = 0;
    m_freeSlots.clear();
    m_order.clear();
    m_view.clear();
    m_current = -1;
    m_eof = true;
    m_buffer.clear();
    m_bufferSlot = -1;
    m_modified = false;
    m_undo.clear();
}

// Opens the dataset empty, inside one reset, followed by a state notification.
void TMemDataSet::CreateDataSet()
{
    NotifyReset([this] {
        ResetView();
        m_state = dsBrowse;
    });
    NotifyState();
}

// Unlike EmptyDataSet, also drops the column vector, so no cell can be read until the dataset is
// created or loaded again.
void TMemDataSet::Close()
{
    NotifyReset([this] {
        ResetView();
        m_columns.clear();
        m_state = dsInactive;
    });
    NotifyState();
}

// Fails on a closed dataset, then behaves like CreateDataSet.
void TMemDataSet::EmptyDataSet()
{
    CheckActive();
    NotifyReset([this] {
        ResetView();
        m_state = dsBrowse;
    });
    NotifyState();
}

// Maps each field to its packet column by name, -1 for calculated fields; a missing column or a
// differing type throws before anything is replaced.
std::vector<int> TMemDataSet::PacketColumns(const TDataPacket& packet) const
{
    std::vector<int> source(m_fields.size(), -1);
    for (int f = 0; f < FieldCount(); ++f) {
        const TFieldDef& field = m_fields[size_t(f)];
        if (field.Calculated)
            continue;
        const int column = packet.FieldIndex(field.Name);
        if (column < 0)
            throw Exception(Fmt(TranslateToolkit(QStringLiteral("%s: Field '%s' not found")), m_name, field.Name));
        if (packet.Field(column).Type != field.DataType)
            throw Exception(
                Fmt(TranslateToolkit(QStringLiteral("Type mismatch for field '%s', expecting: %s actual: %s")),
                    field.Name, TypeName(field.DataType), TypeName(packet.Field(column).Type)));
        source[size_t(f)] = column;
    }
    return source;
}

// Copies each packet column, leaving the packet intact.
void TMemDataSet::LoadFromPacket(const TDataPacket& packet)
{
    const std::vector<int> source = PacketColumns(packet);
    LoadColumns(packet.RowCount(), [&](int f) { return packet.Column(source[size_t(f)]); });
}

// Moves each column out of the packet and then clears it, so the caller's packet is empty
// afterwards.
void TMemDataSet::LoadFromPacket(TDataPacket&& packet)
{
    const std::vector<int> source = PacketColumns(packet);
    LoadColumns(packet.RowCount(), [&](int f) { return packet.TakeColumn(source[size_t(f)]); });
    packet.Clear();
}

// All rows get slots 0 to rows-1 in packet order; for rows = 3, m_order and m_view become {0, 1,
// 2} and the first record is current.
void TMemDataSet::LoadColumns(int rows, const std::function<TColumn(int)>& column)
{
    // The packet keeps its columns exactly as the dataset does (the same types were checked), so a stored column
    // is taken whole; calculated ones start null.
    NotifyReset([&] {
        ResetView();
        m_state = dsBrowse;
        for (int f = 0; f < FieldCount(); ++f) {
            if (m_fields[size_t(f)].Calculated) {
                // A calculated column starts with every cell null (Len -1) until CalculateSlot
                // fills it.
                m_columns[size_t(f)].Num.assign(size_t(rows), 0);
                m_columns[size_t(f)].Len.assign(size_t(rows), -1);
            } else {
                m_columns[size_t(f)] = column(f);
            }
        }
        m_slotCount = rows;
        m_order.resize(size_t(rows));
        for (int r = 0; r < rows; ++r)
            m_order[size_t(r)] = r;
        m_view = m_order;
        m_current = rows > 0 ? 0 : -1;
        m_eof = rows == 0;
    });
    NotifyState();
    // Calculated values and the filter need the rows in place; their errors reach the caller with the rows loaded.
    if (m_hasCalculated && OnCalcFields && !m_order.empty()) {
        for (int slot : m_order)
            CalculateSlot(slot);
        // Runs after the reset, so views first see the loaded rows and then one change range for
        // all of them.
        NotifyRecordsChanged(0, RecordCount() - 1);
    }
    if (m_filtered)
        Refilter();
}

// Writes only stored fields, in field order, so packet column c is field stored[c]; rows follow
// m_order, so rows hidden by the filter are saved too, and a pending edit buffer is not.
void TMemDataSet::SaveToPacket(TDataPacket& packet) const
{
    CheckActive();
    packet.Clear();
    std::vector<int> stored;
    for (int f = 0; f < FieldCount(); ++f) {
        const TFieldDef& field = m_fields[size_t(f)];
        if (field.Calculated)
            continue;
        packet.AddField(field.Name, field.DataType, field.DataType == dtString ? field.Size : 0, field.Required);
        stored.push_back(f);
    }
    for (size_t r = 0; r < m_order.size(); ++r) {
        const int row = packet.AppendRow();
        const size_t slot = size_t(m_order[r]);
        for (size_t c = 0; c < stored.size(); ++c) {
            const int f = stored[c];
            const TColumn& column = m_columns[size_t(f)];
            const qint32 length = column.Len[slot];
            // A null cell is left as the packet's default for that cell.
            if (length < 0)
                continue;
            if (IsInteger(m_fields[size_t(f)]))
                packet.SetInteger(row, int(c), column.Num[slot]);
            else
                packet.SetString(row, int(c), QString::fromUtf8(column.Text.data() + column.Num[slot], length));
        }
    }
}

QByteArray TMemDataSet::SaveToBytes() const
{
    TDataPacket packet;
    SaveToPacket(packet);
    return packet.SaveToBytes();
}

// Adding the same observer twice has no effect; observers are not owned.
void TMemDataSet::AddObserver(IDataSetObserver* observer)
{
    if (std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void TMemDataSet::RemoveObserver(IDataSetObserver* observer)
{
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
}

// Counts nesting; each call needs a matching EnableControls.
void TMemDataSet::DisableControls()
{
    ++m_disableCount;
}

// Only the outermost enable reports, and only if something changed meanwhile: after Disable,
// Disable, change, Enable, Enable, observers get one reset and one state notification at the
// second Enable. An unmatched Enable is ignored.
void TMemDataSet::EnableControls()
{
    if (m_disableCount == 0)
        return;
    if (--m_disableCount > 0 || !m_changedWhileDisabled)
        return;
    m_changedWhileDisabled = false;
    for (IDataSetObserver* observer : m_observers)
        observer->BeginReset();
    for (IDataSetObserver* observer : m_observers)
        observer->EndReset();
    for (IDataSetObserver* observer : m_observers)
        observer->StateChanged();
}

// Only records the change while disabled; otherwise the caller has notified already.
void TMemDataSet::Changed()
{
    if (ControlsDisabled())
        m_changedWhileDisabled = true;
}

// With controls disabled, or nobody listening, the change runs bare and is remembered for
// EnableControls; otherwise it runs between BeginReset and EndReset.
void TMemDataSet::NotifyReset(const std::function<void()>& change)
{
    if (ControlsDisabled() || m_observers.empty()) {
        change();
        Changed();
        return;
    }
    for (IDataSetObserver* observer : m_observers)
        observer->BeginReset();
    change();
    for (IDataSetObserver* observer : m_observers)
        observer->EndReset();
}

void TMemDataSet::NotifyRecordsChanged(int first, int last)
{
    if (ControlsDisabled()) {
        Changed();
        return;
    }
    // Covers the empty cases: CalculateAll on no records passes 0 and -1, and SetValue with no
    // current record passes -1 twice.
    if (first > last)
        return;
    for (IDataSetObserver* observer : m_observers)
        observer->RecordsChanged(first, last);
}

void TMemDataSet::NotifyState()
{
    if (ControlsDisabled()) {
        Changed();
        return;
    }
    for (IDataSetObserver* observer : m_observers)
        observer->StateChanged();
}

// Reads one cell as a QVariant: null for Len -1, qlonglong for integers, otherwise the Len bytes
// at offset Num decoded from UTF-8.
QVariant TMemDataSet::Stored(int slot, int field) const
{
    const TColumn& column = m_columns[size_t(field)];
    const qint32 length = column.Len[size_t(slot)];
    if (length < 0)
        return QVariant();
    if (IsInteger(m_fields[size_t(field)]))
        return QVariant(qlonglong(column.Num[size_t(slot)]));
    // A stored empty text is an empty but non-null string, which differs from a null cell.
    if (length == 0)
        return QStringLiteral("");
    return QString::fromUtf8(column.Text.data() + column.Num[size_t(slot)], length);
}

// Marks a cell null; the bytes of a non-empty text stay in the arena and are counted as garbage
// for Compact.
void TMemDataSet::FreeText(int slot, int field)
{
    TColumn& column = m_columns[size_t(field)];
    const qint32 length = column.Len[size_t(slot)];
    if (length > 0 && !IsInteger(m_fields[size_t(field)]))
        column.Garbage += size_t(length);
    column.Len[size_t(slot)] = -1;
}

// Always appends to the arena, even when the new text is no longer than the old; the old cell is
// freed first so its bytes count towards compaction.
void TMemDataSet::StoreText(int slot, int field, const char* text, size_t length)
{
    FreeText(slot, field);
    TColumn& column = m_columns[size_t(field)];
    // Example: a 3 MiB arena with 1.6 MiB dead compacts, since both 1.6 MiB > 1 MiB and 1.6 MiB >
    // 1.5 MiB; 0.9 MiB dead never does, whatever the arena size.
    if (column.Garbage > CompactThreshold && column.Garbage > column.Text.size() / 2)
        Compact(field);
    column.Num[size_t(slot)] = qint64(column.Text.size());
    column.Len[size_t(slot)] = qint32(length);
    column.Text.append(text, length);
}

// Rebuilds the arena in slot order with only the live texts and rewrites their offsets; any
// pointer or QByteArrayView into the old arena is invalid afterwards.
void TMemDataSet::Compact(int field)
{
    TColumn& column = m_columns[size_t(field)];
    std::string text;
    text.reserve(column.Text.size() - column.Garbage);
    for (int slot = 0; slot < m_slotCount; ++slot) {
        const qint32 length = column.Len[size_t(slot)];
        // Null and empty cells own no bytes, so their offset is reset to 0.
        if (length <= 0) {
            column.Num[size_t(slot)] = 0;
            continue;
        }
        const qint64 offset = qint64(text.size());
        text.append(column.Text, size_t(column.Num[size_t(slot)]), size_t(length));
        column.Num[size_t(slot)] = offset;
    }
    column.Text.swap(text);
    column.Garbage = 0;
}

// Expects a value already passed through Convert; a null variant clears the cell whatever the
// field type.
void TMemDataSet::Store(int slot, int field, const QVariant& value)
{
    if (value.isNull()) {
        FreeText(slot, field);
        return;
    }
    if (IsInteger(m_fields[size_t(field)])) {
        TColumn& column = m_columns[size_t(field)];
        column.Num[size_t(slot)] = value.toLongLong();
        // Len 0 is what marks an integer cell as non-null.
        column.Len[size_t(slot)] = 0;
        return;
    }
    const QByteArray text = value.toString().toUtf8();
    StoreText(slot, field, text.constData(), size_t(text.size()));
}

// Turns any input into the field's stored form: null, a possibly truncated QString, or a
// range-checked qlonglong; anything that cannot be an integer throws.
QVariant TMemDataSet::Convert(int field, const QVariant& value) const
{
    if (value.isNull())
        return QVariant();
    const TFieldDef& def = m_fields[size_t(field)];
    if (!IsInteger(def)) {
        QString text = value.toString();
        // Empty text becomes null, for text and integer fields alike.
        if (text.isEmpty())
            return QVariant();
        // Size counts UTF-16 code units of the QString, not the UTF-8 bytes stored.
        if (def.Size > 0 && text.size() > def.Size)
            text.truncate(def.Size);
        return text;
    }
    qint64 number = 0;
    bool ok = false;
    if (IsText(value)) {
        QString text = value.toString().trimmed();
        if (text.isEmpty())
            return QVariant();
        if (text.startsWith(QLatin1Char('+')))
            text.remove(0, 1);
        number = text.toLongLong(&ok);
    } else if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        const double d = value.toDouble();
        // Accepts a double only if it is whole and within about the qint64 range: 3.0 gives 3,
        // while 3.5 or 1e19 throw below.
        ok = d >= -9.2e18 && d <= 9.2e18 && d == double(qint64(d));
        number = ok ? qint64(d) : 0;
    } else {
        number = value.toLongLong(&ok);
    }
    if (!ok)
        throw Exception(Fmt(TranslateToolkit(QStringLiteral("'%s' is not a valid integer value")), value.toString()));
    CheckRange(field, number);
    return QVariant(qlonglong(number));
}

// SmallInt allows -32768 to 32767 and Integer the 32-bit range; LargeInt spans all of qint64, so
// it never throws here.
void TMemDataSet::CheckRange(int field, qint64 number) const
{
    const TFieldDef& def = m_fields[size_t(field)];
    qint64 low = std::numeric_limits<qint64>::min(), high = std::numeric_limits<qint64>::max();
    if (def.DataType == dtSmallInt) {
        low = std::numeric_limits<qint16>::min();
        high = std::numeric_limits<qint16>::max();
    } else if (def.DataType == dtInteger) {
        low = std::numeric_limits<qint32>::min();
        high = std::numeric_limits<qint32>::max();
    }
    if (number < low || number > high)
        throw Exception(Fmt(
            TranslateToolkit(QStringLiteral("%s is not a valid value for field '%s'. The allowed range is %s to %s")),
            QString::number(number), def.Label(), QString::number(low), QString::number(high)));
}

// Reuses the most recently released slot first; otherwise every column grows by one null cell and
// the slot count rises.
int TMemDataSet::NewSlot()
{
    if (!m_freeSlots.empty()) {
        const int slot = m_freeSlots.back();
        m_freeSlots.pop_back();
        return slot;
    }
    for (TColumn& column : m_columns) {
        column.Num.push_back(0);
        column.Len.push_back(-1);
    }
    return m_slotCount++;
}

// Nulls every cell so a reused slot starts empty; the slot must already be out of m_order and
// m_view.
void TMemDataSet::ReleaseSlot(int slot)
{
    for (int f = 0; f < FieldCount(); ++f)
        FreeText(slot, f);
    m_freeSlots.push_back(slot);
}

void TMemDataSet::CheckActive() const
{
    if (!Active())
        throw Exception(Fmt(QStringLiteral("%s: Cannot perform this operation on a closed dataset"), m_name));
}

// Used by SetValue and Post; reading values does not require it.
void TMemDataSet::CheckEditing() const
{
    if (m_state != dsEdit && m_state != dsInsert)
        throw Exception(Fmt(QStringLiteral("%s: Dataset not in edit or insert mode"), m_name));
}

// Row methods address m_order, all rows including filtered-out ones; Record methods address
// m_view, the visible ones.
QVariant TMemDataSet::RowValue(int row, int field) const
{
    return Stored(m_order[size_t(row)], field);
}

QString TMemDataSet::RowText(int row, int field) const
{
    const QVariant value = RowValue(row, field);
    return value.isNull() ? QString() : value.toString();
}

// Appends nothing for a null cell, which is cheaper than RowText when building long strings.
void TMemDataSet::AppendRowText(QString& out, int row, int field) const
{
    const TColumn& column = m_columns[size_t(field)];
    const size_t slot = size_t(m_order[size_t(row)]);
    const qint32 length = column.Len[slot];
    if (length < 0)
        return;
    if (IsInteger(m_fields[size_t(field)])) {
        // 24 bytes holds any qint64 in decimal: at most 19 digits and a sign.
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, column.Num[slot]).ptr;
        out.append(QLatin1StringView(digits, end - digits));
    } else {
        out.append(QString::fromUtf8(column.Text.data() + column.Num[slot], length));
    }
}

// Returns an empty view for null, empty or integer cells alike; the view points into the arena, so
// the next store into this column may invalidate it.
QByteArrayView TMemDataSet::RowUtf8(int row, int field) const
{
    const TColumn& column = m_columns[size_t(field)];
    const size_t slot = size_t(m_order[size_t(row)]);
    const qint32 length = column.Len[slot];
    if (length <= 0 || IsInteger(m_fields[size_t(field)]))
        return QByteArrayView();
    return QByteArrayView(column.Text.data() + column.Num[slot], length);
}

// The current record under edit is read from the buffer so views show unposted values.
QVariant TMemDataSet::RecordValue(int record, int field) const
{
    if ((m_state == dsEdit || m_state == dsInsert) && record == m_current)
        return m_buffer[size_t(field)];
    return Stored(m_view[size_t(record)], field);
}

// Linear search in m_order for the record's slot.
int TMemDataSet::RowOfRecord(int record) const
{
    const int slot = m_view[size_t(record)];
    return int(std::find(m_order.begin(), m_order.end(), slot) - m_order.begin());
}

// Picks the source by priority: a callback's row context, then a callback's buffer context or a
// pending edit, then the current record; with no current record the value is null.
QVariant TMemDataSet::Value(int field) const
{
    if (field < 0 || field >= FieldCount())
        throw Exception(Fmt(QStringLiteral("%s: Field index out of range"), m_name));
    if (m_context == cxRow)
        return Stored(m_contextRow, field);
    if (m_context == cxBuffer || m_state == dsEdit || m_state == dsInsert)
        return m_buffer[size_t(field)];
    if (m_current < 0)
        return QVariant();
    return Stored(m_view[size_t(m_current)], field);
}

bool TMemDataSet::FieldInteger(int field, qint64& value, bool& null) const
{
    // Stored rows only; the record buffer holds variants.
    if (field < 0 || field >= FieldCount() || !IsInteger(m_fields[size_t(field)]))
        return false;
    // Returns false whenever the value would come from the buffer, so callers fall back to Value;
    // on true, null tells whether the cell is empty and value is then meaningless.
    int slot = -1;
    if (m_context == cxRow)
        slot = m_contextRow;
    else if (m_context == cxBuffer || m_state == dsEdit || m_state == dsInsert || m_current < 0)
        return false;
    else
        slot = m_view[size_t(m_current)];
    const TColumn& column = m_columns[size_t(field)];
    null = column.Len[size_t(slot)] < 0;
    value = column.Num[size_t(slot)];
    return true;
}

// Null gives an empty QString, so callers cannot tell null from empty text here.
QString TMemDataSet::Text(int field) const
{
    const QVariant value = Value(field);
    if (value.isNull())
        return QString();
    // Integer columns hold qlonglong: straight to digits, past the general conversion (row keys call this per row).
    if (value.typeId() == QMetaType::LongLong)
        return QString::number(value.toLongLong());
    return value.toString();
}

// Inside OnCalcFields only calculated fields may be set, and they go straight to the slot or
// buffer being calculated; outside, only stored fields of a record in edit or insert may be set.
void TMemDataSet::SetValue(int field, const QVariant& value)
{
    if (field < 0 || field >= FieldCount())
        throw Exception(Fmt(QStringLiteral("%s: Field index out of range"), m_name));
    const TFieldDef& def = m_fields[size_t(field)];
    if (m_calculating) {
        if (!def.Calculated)
            throw Exception(Fmt(TranslateToolkit(QStringLiteral("Field '%s' cannot be modified")), def.Label()));
        const QVariant converted = Convert(field, value);
        if (m_calcSlot >= 0)
            Store(m_calcSlot, field, converted);
        else
            m_buffer[size_t(field)] = converted;
        return;
    }
    CheckEditing();
    if (def.Calculated)
        throw Exception(Fmt(TranslateToolkit(QStringLiteral("Field '%s' cannot be modified")), def.Label()));
    QVariant converted = Convert(field, value);
    // Keeps the previous value and modified flag so UndoChange can restore both.
    m_undo.push_back({field, m_buffer[size_t(field)], m_modified});
    m_buffer[size_t(field)] = std::move(converted);
    m_modified = true;
    if (m_autoCalcFields)
        CalculateBuffer();
    NotifyRecordsChanged(m_current, m_current);
}

// Steps back one SetValue and returns the field restored, or -1 when not editing or nothing is
// left to undo.
int TMemDataSet::UndoChange()
{
    if ((m_state != dsEdit && m_state != dsInsert) || m_undo.empty())
        return -1;
    const TUndoStep step = m_undo.back();
    m_undo.pop_back();
    m_buffer[size_t(step.Field)] = step.Value;
    m_modified = step.Modified;
    if (m_autoCalcFields)
        CalculateBuffer();
    NotifyRecordsChanged(m_current, m_current);
    return step.Field;
}

// Nulls the slot's calculated cells first, so a callback that leaves a field unset yields null
// rather than a stale value.
void TMemDataSet::CalculateSlot(int slot)
{
    if (!m_hasCalculated)
        return;
    for (int f = 0; f < FieldCount(); ++f)
        if (m_fields[size_t(f)].Calculated)
            FreeText(slot, f);
    if (!OnCalcFields)
        return;
    TContextScope scope(*this);
    m_context = cxRow;
    m_contextRow = slot;
    m_calculating = true;
    m_calcSlot = slot;
    OnCalcFields(*this);
}

// Same as CalculateSlot for the edit buffer; SetValue calls made by the callback land in m_buffer
// because m_calcSlot is -1.
void TMemDataSet::CalculateBuffer()
{
    if (!m_hasCalculated)
        return;
    for (int f = 0; f < FieldCount(); ++f)
        if (m_fields[size_t(f)].Calculated)
            m_buffer[size_t(f)] = QVariant();
    if (!OnCalcFields)
        return;
    TContextScope scope(*this);
    m_context = cxBuffer;
    m_calculating = true;
    m_calcSlot = -1;
    OnCalcFields(*this);
}

// Recalculates every row, filtered-out ones included, then reports all visible records as changed.
void TMemDataSet::CalculateAll()
{
    CheckActive();
    if (!m_hasCalculated)
        return;
    for (int slot : m_order)
        CalculateSlot(slot);
    NotifyRecordsChanged(0, RecordCount() - 1);
}

// Lets OnFilterRecord read the given slot through Value; the caller's context returns afterwards.
bool TMemDataSet::Accepts(int slot)
{
    if (!m_filtered || !OnFilterRecord)
        return true;
    TContextScope scope(*this);
    m_context = cxRow;
    m_contextRow = slot;
    m_calculating = false;
    return OnFilterRecord(*this);
}

void TMemDataSet::Refilter()
{
    if (!Active())
        return;
    // A pending edit is posted or cancelled before the visible set is rebuilt.
    CheckBrowseMode();
    std::vector<int> view;
    if (m_filtered && OnFilterRecord) {
        if (BeforeFilter)
            BeforeFilter(*this);
        view.reserve(m_order.size());
        for (int slot : m_order)
            if (Accepts(slot))
                view.push_back(slot);
    } else {
        view = m_order;
    }
    // Remembered by slot, since record numbers shift when the view is rebuilt.
    const int currentSlot = m_current >= 0 ? m_view[size_t(m_current)] : -1;
    NotifyReset([&] {
        m_view.swap(view);
        const auto it = std::find(m_view.begin(), m_view.end(), currentSlot);
        // The current slot stays current if still visible; otherwise the first visible record, or
        // -1 when none remain.
        m_current = it != m_view.end() ? int(it - m_view.begin()) : (m_view.empty() ? -1 : 0);
        m_eof = m_view.empty();
    });
    NotifyState();
}

// With refilter false the view keeps its old rows until Refilter is called.
void TMemDataSet::SetFiltered(bool filtered, bool refilter)
{
    if (m_filtered == filtered)
        return;
    m_filtered = filtered;
    if (refilter)
        Refilter();
}

// Like every navigation call, first posts a modified edit or cancels an untouched one.
void TMemDataSet::First()
{
    CheckActive();
    CheckBrowseMode();
    m_current = m_view.empty() ? -1 : 0;
    m_eof = m_view.empty();
    NotifyState();
}

// At the last record the position stays and only the end flag is set, so a loop over Next stops
// there.
void TMemDataSet::Next()
{
    CheckActive();
    CheckBrowseMode();
    if (m_current + 1 < RecordCount()) {
        ++m_current;
        m_eof = false;
        NotifyState();
    } else {
        m_eof = true;
    }
}

// On an empty view m_current becomes -1.
void TMemDataSet::Last()
{
    CheckActive();
    CheckBrowseMode();
    m_current = RecordCount() - 1;
    m_eof = true;
    NotifyState();
}

// Takes a 0-based record; the error names it 1-based, so record 4 is reported as record 5.
void TMemDataSet::MoveTo(int record)
{
    CheckActive();
    if (record < 0 || record >= RecordCount())
        throw Exception(Fmt(QStringLiteral("%s: Record %s not found"), m_name, QString::number(record + 1)));
    // Moving to the current record leaves a pending edit open.
    if (record == m_current)
        return;
    CheckBrowseMode();
    m_current = std::min(record, RecordCount() - 1);
    m_eof = false;
    NotifyState();
}

// Matches against visible records only and moves to the first match; search values go through
// Convert, so "007" finds 7 in an integer field.
bool TMemDataSet::Locate(const QStringList& fields, const QVariantList& values)
{
    CheckActive();
    CheckBrowseMode();
    std::vector<int> columns;
    std::vector<QVariant> wanted;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const int field = FieldByName(fields.at(i));
        columns.push_back(field);
        // A missing value is null, and so is an empty search text after Convert; both match only
        // null cells.
        wanted.push_back(Convert(field, i < values.size() ? values.at(i) : QVariant()));
    }
    for (int record = 0; record < RecordCount(); ++record) {
        const int slot = m_view[size_t(record)];
        bool match = true;
        for (size_t i = 0; i < columns.size() && match; ++i) {
            const QVariant value = Stored(slot, columns[i]);
            if (value.isNull() || wanted[i].isNull())
                match = value.isNull() && wanted[i].isNull();
            else if (IsInteger(m_fields[size_t(columns[i])]))
                match = value.toLongLong() == wanted[i].toLongLong();
            else
                match = value.toString() == wanted[i].toString();
        }
        if (match) {
            MoveTo(record);
            return true;
        }
    }
    return false;
}

// Adds a visible record at the end in insert state and announces it as one inserted record before
// OnNewRecord fills the buffer.
void TMemDataSet::Append()
{
    CheckActive();
    CheckBrowseMode();
    const int slot = NewSlot();
    const int record = RecordCount();
    auto change = [&] {
        m_order.push_back(slot);
        m_view.push_back(slot);
        m_current = record;
        m_eof = false;
        m_state = dsInsert;
        m_buffer.assign(m_fields.size(), QVariant());
        m_bufferSlot = slot;
    };
    if (ControlsDisabled()) {
        change();
        Changed();
    } else {
        for (IDataSetObserver* observer : m_observers)
            observer->BeginInsertRecords(record, record);
        change();
        for (IDataSetObserver* observer : m_observers)
            observer->EndInsertRecords();
    }
    // A throwing OnNewRecord or calculation undoes the whole insert: slot removed from both lists
    // and released, state back to browse.
    try {
        if (OnNewRecord)
            OnNewRecord(*this);
        CalculateBuffer();
    } catch (...) {
        m_state = dsBrowse;
        m_buffer.clear();
        m_bufferSlot = -1;
        m_order.pop_back();
        RemoveRecord(record);
        ReleaseSlot(slot);
        NotifyState();
        throw;
    }
    // Values set by OnNewRecord do not count as changes, so leaving such a record without a
    // SetValue cancels it.
    m_modified = false;
    m_undo.clear();
    NotifyRecordsChanged(record, record);
    NotifyState();
}

// Copies the current stored row into the buffer; already editing is a no-op, and an empty view
// starts an insert instead.
void TMemDataSet::Edit()
{
    CheckActive();
    if (m_state == dsEdit || m_state == dsInsert)
        return;
    if (IsEmpty()) {
        Append();
        return;
    }
    if (BeforeEdit)
        BeforeEdit(*this);
    const int slot = m_view[size_t(m_current)];
    m_buffer.resize(m_fields.size());
    for (int f = 0; f < FieldCount(); ++f)
        m_buffer[size_t(f)] = Stored(slot, f);
    m_bufferSlot = slot;
    m_state = dsEdit;
    m_modified = false;
    m_undo.clear();
    NotifyState();
}

// Checks required fields, recalculates, stores the whole buffer into its slot and returns to
// browse.
void TMemDataSet::Post()
{
    CheckActive();
    CheckEditing();
    for (int f = 0; f < FieldCount(); ++f) {
        const TFieldDef& field = m_fields[size_t(f)];
        const QVariant& value = m_buffer[size_t(f)];
        // A required field fails on null and also on a value whose text is empty.
        if (field.Required && !field.Calculated && (value.isNull() || value.toString().isEmpty()))
            throw Exception(Fmt(TranslateToolkit(QStringLiteral("Field '%s' must have a value")), field.Label()));
    }
    // Calculated before BeforePost so that a failing expression leaves the row and the callbacks' state alone.
    CalculateBuffer();
    if (BeforePost)
        BeforePost(*this);
    // The slot was fixed when editing began, so the stored row is the one that was edited even if
    // m_current points elsewhere now.
    const int slot = m_bufferSlot;
    for (int f = 0; f < FieldCount(); ++f)
        Store(slot, f, m_buffer[size_t(f)]);
    const int record = m_current;
    m_state = dsBrowse;
    m_buffer.clear();
    m_bufferSlot = -1;
    m_modified = false;
    m_undo.clear();
    NotifyRecordsChanged(record, record);
    NotifyState();
    // AfterPost sees the posted row as the current one even when the filter is about to hide it.
    if (AfterPost)
        AfterPost(*this);
    // Rechecks the posted row against the filter only if it is still at its record position; a
    // rejected row leaves the view but stays in m_order.
    if (m_filtered && OnFilterRecord && record < RecordCount() && m_view[size_t(record)] == slot) {
        if (BeforeFilter)
            BeforeFilter(*this);
        if (!Accepts(slot)) {
            RemoveRecord(record);
            NotifyState();
        }
    }
}

// An edit just drops the buffer; an insert also removes the new row and frees its slot. In browse
// state nothing happens and AfterCancel is not called.
void TMemDataSet::Cancel()
{
    if (m_state == dsEdit) {
        m_state = dsBrowse;
        m_buffer.clear();
        m_bufferSlot = -1;
        m_modified = false;
        m_undo.clear();
        NotifyRecordsChanged(m_current, m_current);
        NotifyState();
    } else if (m_state == dsInsert) {
        const int slot = m_bufferSlot;
        m_state = dsBrowse;
        m_buffer.clear();
        m_bufferSlot = -1;
        m_modified = false;
        m_undo.clear();
        // The inserted slot is found by value, since m_order and m_view positions can differ under
        // a filter.
        m_order.erase(std::find(m_order.begin(), m_order.end(), slot));
        RemoveRecord(m_current);
        ReleaseSlot(slot);
        NotifyState();
    } else {
        return;
    }
    if (AfterCancel)
        AfterCancel(*this);
}

// Posting can throw on a required field or a callback, in which case the caller's navigation does
// not happen.
void TMemDataSet::CheckBrowseMode()
{
    if (m_state != dsEdit && m_state != dsInsert)
        return;
    if (m_modified)
        Post();
    else
        Cancel();
}

// Removes one visible record only; callers take the slot out of m_order themselves. Example: five
// records, current 4, removing 4 leaves current 3; removing 2 instead also moves current from 4 to
// 3.
void TMemDataSet::RemoveRecord(int record)
{
    auto change = [&] {
        m_view.erase(m_view.begin() + record);
        if (m_current > record || m_current >= RecordCount())
            --m_current;
        m_eof = m_view.empty();
    };
    if (ControlsDisabled() || m_observers.empty()) {
        change();
        Changed();
        return;
    }
    for (IDataSetObserver* observer : m_observers)
        observer->BeginRemoveRecords(record, record);
    change();
    for (IDataSetObserver* observer : m_observers)
        observer->EndRemoveRecords();
}

// A pending insert is cancelled instead of deleted; a pending edit is discarded without posting.
void TMemDataSet::Delete()
{
    CheckActive();
    if (m_state == dsInsert) {
        Cancel();
        return;
    }
    if (IsEmpty())
        throw Exception(Fmt(QStringLiteral("%s: Cannot perform this operation on an empty dataset"), m_name));
    const int slot = m_view[size_t(m_current)];
    if (BeforeDelete) {
        // The callback sees the stored row, not a pending edit of it.
        TContextScope scope(*this);
        m_context = cxRow;
        m_contextRow = slot;
        m_calculating = false;
        BeforeDelete(*this);
    }
    // Reached only if BeforeDelete did not throw; a throwing callback leaves the row and any edit
    // in place.
    m_state = dsBrowse;
    m_buffer.clear();
    m_bufferSlot = -1;
    m_modified = false;
    m_undo.clear();
    m_order.erase(std::find(m_order.begin(), m_order.end(), slot));
    RemoveRecord(m_current);
    ReleaseSlot(slot);
    NotifyState();
}

// Calls BeforeDelete for each visible record in turn, then removes them as one range; rows hidden
// by the filter stay.
void TMemDataSet::DeleteRecords()
{
    CheckActive();
    CheckBrowseMode();
    size_t done = 0;
    auto removeDone = [&] {
        if (done == 0)
            return;
        // Marks removed slots so m_order can drop them in one pass instead of a search per slot.
        std::vector<char> gone(size_t(m_slotCount), 0);
        for (size_t i = 0; i < done; ++i)
            gone[size_t(m_view[i])] = 1;
        auto change = [&] {
            m_order.erase(std::remove_if(m_order.begin(), m_order.end(), [&](int s) { return gone[size_t(s)] != 0; }),
                          m_order.end());
            // Slots are released while m_view still lists them, before the erase below.
            for (size_t i = 0; i < done; ++i)
                ReleaseSlot(m_view[i]);
            m_view.erase(m_view.begin(), m_view.begin() + qsizetype(done));
            m_current = m_view.empty() ? -1 : 0;
            m_eof = m_view.empty();
        };
        if (ControlsDisabled() || m_observers.empty()) {
            change();
            Changed();
        } else {
            for (IDataSetObserver* observer : m_observers)
                observer->BeginRemoveRecords(0, int(done) - 1);
            change();
            for (IDataSetObserver* observer : m_observers)
                observer->EndRemoveRecords();
        }
        NotifyState();
    };
    try {
        // If BeforeDelete throws at record k, records 0 to k-1 are still removed before the
        // exception continues.
        for (; done < m_view.size(); ++done) {
            if (!BeforeDelete)
                continue;
            TContextScope scope(*this);
            m_context = cxRow;
            m_contextRow = m_view[done];
            m_calculating = false;
            BeforeDelete(*this);
        }
    } catch (...) {
        removeDone();
        throw;
    }
    removeDone();
}

// Adds an empty row in browse state without buffer, OnNewRecord or calculation; the returned index
// is what SetRowValue and the other Row methods take.
int TMemDataSet::AppendRow()
{
    CheckActive();
    CheckBrowseMode();
    const int slot = NewSlot();
    const int record = RecordCount();
    auto change = [&] {
        m_order.push_back(slot);
        m_view.push_back(slot);
        if (m_current < 0)
            m_current = 0;
        m_eof = false;
    };
    if (ControlsDisabled() || m_observers.empty()) {
        change();
        Changed();
    } else {
        for (IDataSetObserver* observer : m_observers)
            observer->BeginInsertRecords(record, record);
        change();
        for (IDataSetObserver* observer : m_observers)
            observer->EndInsertRecords();
    }
    return RowCount() - 1;
}

// Each call outside a disabled pass resets the views, so bulk writes belong between
// DisableControls and EnableControls.
void TMemDataSet::SetRowValue(int row, int field, const QVariant& value)
{
    Store(m_order[size_t(row)], field, Convert(field, value));
    if (!ControlsDisabled())
        NotifyReset([] {});
}

// Copies one cell from another dataset's visible record; differing types or a source record under
// edit go through Convert, otherwise the raw cell is copied without conversion.
void TMemDataSet::CopyToRowValue(int row, int field, const TMemDataSet& source, int sourceRecord, int sourceField)
{
    const TFieldDef& from = source.m_fields[size_t(sourceField)];
    if (from.DataType != m_fields[size_t(field)].DataType ||
        (source.m_state != dsBrowse && sourceRecord == source.m_current)) {
        SetRowValue(row, field, source.RecordValue(sourceRecord, sourceField));
        return;
    }
    const int slot = m_order[size_t(row)];
    const int sourceSlot = source.m_view[size_t(sourceRecord)];
    const TColumn& in = source.m_columns[size_t(sourceField)];
    const qint32 length = in.Len[size_t(sourceSlot)];
    // For integers and nulls the Num and Len pair is copied as is; a null source sets Len -1.
    if (length < 0 || IsInteger(from)) {
        FreeText(slot, field);
        TColumn& out = m_columns[size_t(field)];
        out.Num[size_t(slot)] = in.Num[size_t(sourceSlot)];
        out.Len[size_t(slot)] = length;
    } else {
        StoreText(slot, field, in.Text.data() + in.Num[size_t(sourceSlot)], size_t(length));
    }
    if (!ControlsDisabled())
        NotifyReset([] {});
}

// Groups this dataset's visible records by keyFields into new rows of target: a group's first
// record appends a row and copies the copied pairs, later records add the summed pairs. Summed
// pairs thus take nothing from a group's first record unless they also appear in copied.
void TMemDataSet::SummariseInto(TMemDataSet& target, const std::vector<int>& keyFields,
                                const std::vector<TColumnPair>& copied, const std::vector<TColumnPair>& summed)
{
    CheckActive();
    CheckBrowseMode();
    target.CheckActive();
    target.CheckBrowseMode();
    for (const TColumnPair& pair : summed)
        if (!IsInteger(m_fields[size_t(pair.From)]) || !IsInteger(target.m_fields[size_t(pair.To)]))
            throw Exception(Fmt(QStringLiteral("Field '%s' cannot be summed"), target.m_fields[size_t(pair.To)].Label()));
    struct TRange
    {
        qint64 Low, High;
    };
    // Each summed target field's bounds, so the per-cell check is two comparisons.
    std::vector<TRange> ranges;
    for (const TColumnPair& pair : summed) {
        const TDataType type = target.m_fields[size_t(pair.To)].DataType;
        ranges.push_back(type == dtSmallInt  ? TRange{std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max()}
                         : type == dtInteger ? TRange{std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()}
                                             : TRange{std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()});
    }

    // A group's key is its cells as stored, each marked null, integer or text: equal keys are equal values.
    std::unordered_map<std::string, int> groups;
    std::string key;
    // The TEnable guard below ends the disabled pass also when an exception leaves midway, so
    // views still get their reset.
    target.DisableControls(); // one reset for the whole pass
    struct TEnable
    {
        TMemDataSet& DataSet;
        ~TEnable() { DataSet.EnableControls(); }
    } enable{target};
    for (int record = 0; record < RecordCount(); ++record) {
        const size_t slot = size_t(m_view[size_t(record)]);
        key.clear();
        for (int field : keyFields) {
            const TColumn& column = m_columns[size_t(field)];
            const qint32 length = column.Len[slot];
            // Tag bytes keep kinds apart: null is '\0', an integer '\1' and eight bytes, text '\2'
            // with a four-byte length, so keys "ab","c" and "a","bc" never collide.
            if (length < 0) {
                key += '\0';
            } else if (IsInteger(m_fields[size_t(field)])) {
                key += '\1';
                key.append(reinterpret_cast<const char*>(&column.Num[slot]), sizeof(qint64));
            } else {
                // Texts compare as the program reads them: bytes that are not UTF-8 as what they turn into.
                const char* text = column.Text.data() + column.Num[slot];
                QByteArray normalised;
                // ASCII-only text is taken as stored; otherwise it is decoded and re-encoded, so
                // two invalid byte sequences that decode alike fall into one group.
                if (!std::all_of(text, text + length, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
                    normalised = QString::fromUtf8(text, length).toUtf8();
                    text = normalised.constData();
                }
                const qint32 size = normalised.isNull() ? length : qint32(normalised.size());
                key += '\2';
                key.append(reinterpret_cast<const char*>(&size), sizeof size);
                key.append(text, size_t(size));
            }
        }
        // The map holds the group's row index in target, -1 until that row is appended.
        const auto [group, added] = groups.try_emplace(key, -1);
        if (added) {
            const int row = target.AppendRow();
            group->second = row;
            for (const TColumnPair& pair : copied)
                target.CopyToRowValue(row, pair.To, *this, record, pair.From);
            continue;
        }
        // The target slot is resolved once for all summed columns of this record.
        const size_t to = size_t(target.m_order[size_t(group->second)]);
        for (size_t i = 0; i < summed.size(); ++i) {
            const TColumn& in = m_columns[size_t(summed[i].From)];
            if (in.Len[slot] < 0)
                continue;
            TColumn& out = target.m_columns[size_t(summed[i].To)];
            qint64 sum = in.Num[slot];
            // A null target cell starts from the source value; a 64-bit overflow of the addition
            // throws.
            if (out.Len[to] >= 0 && __builtin_add_overflow(out.Num[to], in.Num[slot], &sum))
                throw Exception(Translate("Арифметическое переполнение"));
            // CheckRange is called only for an out-of-range sum and throws with the field's
            // allowed range.
            if (sum < ranges[i].Low || sum > ranges[i].High)
                target.CheckRange(summed[i].To, sum);
            out.Num[to] = sum;
            out.Len[to] = 0;
        }
    }
}

// Adds one source record's integer to a row of this dataset; a null source leaves the row
// unchanged, and a null target cell becomes the source value.
void TMemDataSet::AddToRowValue(int row, int field, const TMemDataSet& source, int sourceRecord, int sourceField)
{
    if (!IsInteger(m_fields[size_t(field)]) || !IsInteger(source.m_fields[size_t(sourceField)]))
        throw Exception(Fmt(QStringLiteral("Field '%s' cannot be summed"), m_fields[size_t(field)].Label()));
    qint64 add = 0;
    // The source's current record under edit is read from its buffer, so an unposted value is the
    // one added.
    if (source.m_state != dsBrowse && sourceRecord == source.m_current) {
        const QVariant value = source.RecordValue(sourceRecord, sourceField);
        if (value.isNull())
            return;
        add = value.toLongLong();
    } else {
        const TColumn& in = source.m_columns[size_t(sourceField)];
        const size_t sourceSlot = size_t(source.m_view[size_t(sourceRecord)]);
        if (in.Len[sourceSlot] < 0)
            return;
        add = in.Num[sourceSlot];
    }
    TColumn& out = m_columns[size_t(field)];
    const size_t slot = size_t(m_order[size_t(row)]);
    qint64 sum = add;
    if (out.Len[slot] >= 0 && __builtin_add_overflow(out.Num[slot], add, &sum))
        throw Exception(Translate("Арифметическое переполнение"));
    // Example: a SmallInt cell holding 30000 plus 5000 gives 35000, which throws here and leaves
    // the cell at 30000.
    CheckRange(field, sum);
    out.Num[slot] = sum;
    out.Len[slot] = 0;
    if (!ControlsDisabled())
        NotifyReset([] {});
}
