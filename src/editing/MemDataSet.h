#pragma once

#include "editing/FieldDef.h"
#include "expr/ICalcDataset.h"
#include "model/ColumnData.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <string>
#include <vector>

class IDataSetObserver;
class TDataPacket;

enum TDataSetState
{
    dsInactive,
    dsBrowse,
    dsEdit,
    dsInsert,
};

// An in-memory table of typed columns: integers of 16, 32 and 64 bits and texts, stored columns and
// calculated ones, a current record that is edited through a record buffer, an optional record filter, and
// load and save as a data packet.
//
// Rows are all rows in table order; records are the rows the filter lets through, in the same order, plus a
// row being appended. Values are a null variant, a qlonglong for integer columns or a QString.
//
// Calculated values are kept per row and computed when a row is loaded, posted or changed in the record
// buffer, and by CalculateAll; reading them never runs the calculation.
class TMemDataSet : public ICalcDataset
{
public:
    using TCallback = std::function<void(TMemDataSet&)>;
    using TFilter = std::function<bool(TMemDataSet&)>;

    explicit TMemDataSet(QString name);
    ~TMemDataSet() override;
    TMemDataSet(const TMemDataSet&) = delete;
    TMemDataSet& operator=(const TMemDataSet&) = delete;

    QString Name() const override { return m_name; }

    // Columns can be added and removed only while the dataset is closed.
    int AddField(const TFieldDef& field);
    void ClearFields();
    int FieldCount() const { return int(m_fields.size()); }
    const TFieldDef& Field(int field) const { return m_fields[size_t(field)]; }
    int FieldIndex(const QString& name) const override;
    // As FieldIndex, but raises "<name>: Field '<field>' not found".
    int FieldByName(const QString& name) const;

    // Opens the dataset empty.
    void CreateDataSet();
    // Closes the dataset; its rows are gone.
    void Close();
    bool Active() const { return m_state != dsInactive; }
    TDataSetState State() const { return m_state; }
    // Removes every row without callbacks.
    void EmptyDataSet();

    // Replaces the rows by the packet's and opens the dataset. Every stored column must be in the packet with
    // its type; packet columns the dataset does not have are left out. Calculated values are computed.
    void LoadFromPacket(const TDataPacket& packet);
    // The same, taking over the packet's columns instead of copying them; the packet is left empty.
    void LoadFromPacket(TDataPacket&& packet);
    // The stored columns and all rows (filter ignored), without the record being edited.
    void SaveToPacket(TDataPacket& packet) const;
    QByteArray SaveToBytes() const;

    // Views. While controls are disabled (nestable) views hear nothing; enabling them again after a change
    // gives one reset.
    void AddObserver(IDataSetObserver* observer);
    void RemoveObserver(IDataSetObserver* observer);
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }

    // All rows, the filter ignored.
    int RowCount() const { return int(m_order.size()); }
    QVariant RowValue(int row, int field) const;
    QString RowText(int row, int field) const;
    // RowText appended to out, without a variant or a text of its own.
    void AppendRowText(QString& out, int row, int field) const;
    // A stored cell as held, for passes over every row that would otherwise make a variant per cell: null, the
    // integer of an integer column, the UTF-8 bytes of a text column.
    bool RowIsNull(int row, int field) const { return m_columns[size_t(field)].Len[size_t(m_order[size_t(row)])] < 0; }
    qint64 RowInteger(int row, int field) const { return m_columns[size_t(field)].Num[size_t(m_order[size_t(row)])]; }
    QByteArrayView RowUtf8(int row, int field) const;
    bool IsIntegerField(int field) const { return IsInteger(m_fields[size_t(field)]); }

    // Visible records.
    int RecordCount() const { return int(m_view.size()); }
    bool IsEmpty() const { return m_view.empty(); }
    // The stored value, or the record buffer's for the record being edited.
    QVariant RecordValue(int record, int field) const;
    // The position of the current record (0-based), -1 when there is none.
    int Current() const { return m_current; }
    // 1-based number of the current record; 0 when there is none.
    int RecNo() const { return m_current + 1; }
    // The row (table position) of a record.
    int RowOfRecord(int record) const;

    // Navigation posts or cancels a pending edit first.
    void First();
    void Next();
    void Last();
    void MoveTo(int record);
    bool Eof() const { return m_eof; }
    // Moves to the first record whose fields equal values (exact, typed comparison; null matches null).
    bool Locate(const QStringList& fields, const QVariantList& values);

    // The active record: the row a callback is looking at, else the record buffer while editing, else the
    // current record.
    QVariant Value(int field) const;
    QVariant FieldValue(int field) const override { return Value(field); }
    bool FieldInteger(int field, qint64& value, bool& null) const override;
    bool IsNull(int field) const { return Value(field).isNull(); }
    // The value as text: integers in decimal, "" for null.
    QString Text(int field) const;
    // Changes the record buffer (edit or insert), or a calculated column inside the calculation callback.
    // Integer columns take numbers and number texts within the column's range; texts are cut to the size.
    // An empty text is null.
    void SetValue(int field, const QVariant& value);

    bool Modified() const { return m_modified; }
    // Takes back the last change of the record being edited, one cell at a time, until the record is as it was
    // when the edit began. Returns the field changed back; -1 when there is nothing to take back.
    int UndoChange();
    bool CanUndo() const { return (m_state == dsEdit || m_state == dsInsert) && !m_undo.empty(); }
    void Append();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    // Posts a changed record buffer, cancels an unchanged one.
    void CheckBrowseMode();
    // Deletes every visible record from the first, each through BeforeDelete. A failure stops there: the records
    // before it are gone, the failing one and the ones after it stay.
    void DeleteRecords();

    // refilter false leaves the visible rows as they are, for a caller that refilters right afterwards.
    void SetFiltered(bool filtered, bool refilter = true);
    bool Filtered() const { return m_filtered; }
    // Runs the filter again over all rows.
    void Refilter();

    void SetAutoCalcFields(bool value) { m_autoCalcFields = value; }
    // Computes the calculated values of every row again.
    void CalculateAll();

    // Rows built directly (derived tables): no callbacks, no calculation; the row becomes visible. Call
    // CalculateAll and Refilter once the table is complete.
    int AppendRow();
    void SetRowValue(int row, int field, const QVariant& value);
    // Copies a record's cell of source; a column of the same type is copied as stored.
    void CopyToRowValue(int row, int field, const TMemDataSet& source, int sourceRecord, int sourceField);
    // Adds a record's integer cell of source to an integer cell, within the column's range; null adds nothing,
    // a null cell takes the value.
    void AddToRowValue(int row, int field, const TMemDataSet& source, int sourceRecord, int sourceField);

    // Groups the visible records by the values of keyFields into new rows of target, in the order the groups first
    // appear: a group's first record gives the copied columns (CopyToRowValue), the records after it add their
    // summed columns (AddToRowValue, with its errors). Pairs name a column here and the column of target.
    struct TColumnPair
    {
        int From, To;
    };
    void SummariseInto(TMemDataSet& target, const std::vector<int>& keyFields, const std::vector<TColumnPair>& copied,
                       const std::vector<TColumnPair>& summed);

    TFilter OnFilterRecord;
    TCallback BeforeFilter; // once before the filter runs over rows, so that it can take its parameters once
    TCallback OnNewRecord;
    TCallback OnCalcFields;
    TCallback BeforeEdit;
    TCallback BeforePost;
    TCallback AfterPost;
    TCallback AfterCancel;
    TCallback BeforeDelete;

private:
    friend class TContextScope;

    struct TUndoStep
    {
        int Field;
        QVariant Value;
        bool Modified;
    };
    using TColumn = TColumnData;
    enum TContext
    {
        cxNone,
        cxRow,    // a callback reads the stored row m_contextRow
        cxBuffer, // a callback reads the record buffer
    };

    static bool IsInteger(const TFieldDef& field);
    // The packet's column of every stored field, checked before anything is replaced.
    std::vector<int> PacketColumns(const TDataPacket& packet) const;
    void LoadColumns(int rows, const std::function<TColumn(int)>& column);
    QVariant Convert(int field, const QVariant& value) const;
    void CheckRange(int field, qint64 value) const;
    QVariant Stored(int slot, int field) const;
    void Store(int slot, int field, const QVariant& value);
    void StoreText(int slot, int field, const char* text, size_t length);
    void FreeText(int slot, int field);
    void Compact(int field);
    int NewSlot();
    void ReleaseSlot(int slot);
    void CheckActive() const;
    void CheckEditing() const;
    bool Accepts(int slot);
    void CalculateSlot(int slot);
    void CalculateBuffer();
    int BufferSlot() const { return m_bufferSlot; }
    void RemoveRecord(int record);
    void ResetView();
    void Changed(); // something views must hear about while controls are disabled

    void NotifyReset(const std::function<void()>& change);
    void NotifyRecordsChanged(int first, int last);
    void NotifyState();

    QString m_name;
    std::vector<TFieldDef> m_fields;
    bool m_hasCalculated = false;
    TDataSetState m_state = dsInactive;

    // Storage slots; m_order lists the slots of the rows in table order, m_view those of the records.
    std::vector<TColumn> m_columns;
    int m_slotCount = 0;
    std::vector<int> m_freeSlots;
    std::vector<int> m_order;
    std::vector<int> m_view;
    int m_current = -1;
    bool m_eof = true;

    std::vector<QVariant> m_buffer;
    int m_bufferSlot = -1;
    bool m_modified = false;
    std::vector<TUndoStep> m_undo; // changes of the record being edited, the last one at the back

    TContext m_context = cxNone;
    int m_contextRow = -1;
    bool m_calculating = false;
    int m_calcSlot = -1; // the slot a calculation writes into; -1 for the record buffer

    bool m_filtered = false;
    bool m_autoCalcFields = true;

    std::vector<IDataSetObserver*> m_observers;
    int m_disableCount = 0;
    bool m_changedWhileDisabled = false;
};
