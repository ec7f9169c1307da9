#pragma once

// What a view of a dataset is told, shaped after an item model's notifications. Records are the visible rows,
// numbered from 0. Every Begin is followed by its End once the dataset has changed; a view reads nothing in
// between. Row-level changes never turn into a reset: a reset comes only when the whole content or the set of
// visible rows is replaced (loading, emptying, changing the filter, columns, or a bulk pass with disabled
// controls ending).
class IDataSetObserver
{
public:
    virtual ~IDataSetObserver() = default;

    virtual void BeginReset() = 0;
    virtual void EndReset() = 0;
    virtual void BeginInsertRecords(int first, int last) = 0;
    virtual void EndInsertRecords() = 0;
    virtual void BeginRemoveRecords(int first, int last) = 0;
    virtual void EndRemoveRecords() = 0;
    // Values of these records changed, calculated ones included.
    virtual void RecordsChanged(int first, int last) = 0;
    // The state (browse, edit, insert) or the current record changed.
    virtual void StateChanged() = 0;
};
