#pragma once

#include "validation/NodeData.h"

#include <QAbstractItemModel>
#include <QStringList>

#include <memory>
#include <vector>

// The result of a validation run as a two-level tree: one group per rule, one child per failed check. Children
// are handed to views in batches (fetchMore), so that a run with many thousands of failures opens at once.
// Only the note (column 3) of a failure item can be edited; an empty text does not erase it.
class TValidationTree : public QAbstractItemModel
{
public:
    enum TColumn
    {
        colKey = 0,
        colArgument1 = 1,
        colArgument2 = 2,
        colNote = 3,
        ColumnCount = 4,
    };
    // Children handed to a view at a time.
    static constexpr int FetchBatch = 500;
    // The note column of an item without a note: the text of the history's offer, "" when there is none.
    static constexpr int SuggestionRole = Qt::UserRole + 1;

    explicit TValidationTree(QObject* parent = nullptr);
    ~TValidationTree() override;

    // A run changes the tree as a whole: views hear one reset when it ends (also after an error).
    void BeginRun();
    void EndRun();
    void Clear();
    // Appends a group node; returns its number.
    int AddGroup(const QString& kind, const QString& title);
    // Appends a failure item to group.
    TNodeData& AddItem(int group, TNodeData item);

    int GroupCount() const { return int(m_groups.size()); }
    const TNodeData& Group(int group) const { return m_groups[size_t(group)]->Data; }
    // All items of a group, in tree order, whether views fetched them or not.
    int ItemCount(int group) const { return int(m_groups[size_t(group)]->Items.size()); }
    TNodeData& Item(int group, int item) { return *m_groups[size_t(group)]->Items[size_t(item)]; }
    const TNodeData& Item(int group, int item) const { return *m_groups[size_t(group)]->Items[size_t(item)]; }
    int TotalItemCount() const;

    // The node of an index; none for an invalid one.
    TNodeData* NodeOf(const QModelIndex& index) const;
    bool IsItem(const QModelIndex& index) const { return index.isValid() && index.internalId() != 0; }
    // Sets the note of the item at index (any column of its row) and tells the views.
    void SetNote(const QModelIndex& index, const QString& note);
    // The text a column shows for a node.
    static QString Text(const TNodeData& node, int column);
    // Every failure item as a table for a CSV file: a header, then per item its rule's title and the texts of the
    // columns (key, the two arguments, the note), in tree order.
    std::vector<QStringList> ExportRows() const;

    // The history's offers were set on the items: views repaint the notes. Offers are not changes of the report.
    void SuggestionsChanged();
    // The offer of the item at index becomes its note; false when it has none.
    bool AcceptSuggestion(const QModelIndex& index);
    // Every offer of the run becomes its item's note; returns how many.
    int AcceptAllSuggestions();
    int SuggestionCount() const;
    // How an offer reads: the note, then where it comes from ("з 2026/1") and whether the values differed.
    static QString SuggestionText(const TNodeData& node);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Sorts the groups, and the items of every group, by the texts of column: case-sensitive, in the order of
    // the interface language.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    struct TGroup
    {
        TNodeData Data;
        std::vector<std::unique_ptr<TNodeData>> Items;
        int Fetched = 0; // items the views know of
    };

    std::vector<std::unique_ptr<TGroup>> m_groups;
    bool m_running = false;
};
