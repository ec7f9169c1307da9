/*
 * Keeps a validation run's failures as a two-level Qt item model: groups are top-level rows with
 * internal id 0, and the items of group g carry internal id g + 1, so a node is found from its
 * index without parent pointers. Each group counts in Fetched how many of its items views know of;
 * index and rowCount show only those, and fetchMore or AddItem raise the count. Between BeginRun
 * and EndRun the model is inside one reset: rowCount is zero, no insert or change signals are
 * sent, and EndRun hands each group its first batch. Nodes are held by unique_ptr, so references
 * from AddItem and pointers used in sort stay on the same node when the vectors grow or are
 * reordered.
 */
#include "validation/ValidationTree.h"

#include "base/Format.h"
#include "base/Language.h"

#include <QCollator>
#include <QHash>

#include <algorithm>

TValidationTree::TValidationTree(QObject* parent) : QAbstractItemModel(parent) {}

TValidationTree::~TValidationTree() = default;

void TValidationTree::BeginRun()
{
    // A second BeginRun before EndRun is ignored, so the model never opens a reset that would not
    // be closed.
    if (m_running)
        return;
    m_running = true;
    beginResetModel();
}

void TValidationTree::EndRun()
{
    if (!m_running)
        return;
    // Items added during the run were never announced, so each group starts with at most one batch
    // known: 1200 items give Fetched 500, 30 items give 30.
    for (auto& group : m_groups)
        group->Fetched = std::min(int(group->Items.size()), FetchBatch);
    m_running = false;
    endResetModel();
}

void TValidationTree::Clear()
{
    // Inside a run the reset is already open, so Clear must not begin a second one; EndRun closes
    // it.
    const bool own = !m_running;
    if (own)
        beginResetModel();
    m_groups.clear();
    if (own)
        endResetModel();
}

int TValidationTree::AddGroup(const QString& kind, const QString& title)
{
    auto group = std::make_unique<TGroup>();
    group->Data.NodeType = ntGroup;
    group->Data.Kind = kind;
    group->Data.Display = title;
    const int row = int(m_groups.size());
    // During a run no rows are announced; the reset at EndRun covers them.
    if (!m_running)
        beginInsertRows(QModelIndex(), row, row);
    m_groups.push_back(std::move(group));
    if (!m_running)
        endInsertRows();
    return row;
}

TNodeData& TValidationTree::AddItem(int group, TNodeData item)
{
    TGroup& g = *m_groups.at(size_t(group));
    item.NodeType = ntItem;
    g.Items.push_back(std::make_unique<TNodeData>(std::move(item)));
    // Outside a run the new item is shown at once when the group's items are all fetched.
    if (!m_running && g.Fetched == int(g.Items.size()) - 1) {
        // Example: with 3 of 3 items fetched, a fourth is inserted as row 3 and Fetched becomes 4;
        // with 500 of 900 fetched, the new item waits for fetchMore.
        const QModelIndex parent = createIndex(group, 0, quintptr(0));
        beginInsertRows(parent, g.Fetched, g.Fetched);
        ++g.Fetched;
        endInsertRows();
    }
    // The reference stays on this node until Clear, even when later items grow the vector or sort
    // reorders it, as the node lives apart from the vector.
    return *g.Items.back();
}

int TValidationTree::TotalItemCount() const
{
    int count = 0;
    for (const auto& group : m_groups)
        count += int(group->Items.size());
    return count;
}

TNodeData* TValidationTree::NodeOf(const QModelIndex& index) const
{
    if (!index.isValid())
        return nullptr;
    // No bounds are checked: index must come from this model while its node still exists.
    if (index.internalId() == 0)
        return &m_groups[size_t(index.row())]->Data;
    // Internal id g + 1 names group g, so the item's group is one less than its id.
    return m_groups[size_t(index.internalId() - 1)]->Items[size_t(index.row())].get();
}

void TValidationTree::SetNote(const QModelIndex& index, const QString& note)
{
    if (!IsItem(index))
        return;
    NodeOf(index)->Note = note;
    // Only the note cell is repainted, whichever column index names.
    const QModelIndex cell = index.siblingAtColumn(colNote);
    emit dataChanged(cell, cell);
}

QString TValidationTree::Text(const TNodeData& node, int column)
{
    // A group has only its rule's title, shown in the key column; its other cells are empty.
    if (node.NodeType == ntGroup)
        return column == colKey ? node.Display : QString();
    switch (column) {
    case colKey:
        return node.Display;
    case colArgument1:
        return node.Argument1();
    case colArgument2:
        return node.Argument2();
    case colNote:
        return node.Note;
    default:
        return QString();
    }
}

std::vector<QStringList> TValidationTree::ExportRows() const
{
    std::vector<QStringList> rows;
    // The first column holds the rule's title, then one column per model column in model order.
    QStringList header{Translate("Проверка")};
    for (int column = 0; column < ColumnCount; ++column)
        header << headerData(column, Qt::Horizontal).toString();
    rows.push_back(header);
    // Every item is exported, whether views fetched it or not; a group with no items adds no row.
    for (const auto& group : m_groups)
        for (const auto& item : group->Items) {
            QStringList row{group->Data.Display};
            for (int column = 0; column < ColumnCount; ++column)
                row << Text(*item, column);
            rows.push_back(row);
        }
    return rows;
}

void TValidationTree::SuggestionsChanged()
{
    for (size_t group = 0; group < m_groups.size(); ++group) {
        const int fetched = m_groups[group]->Fetched;
        // Unfetched rows are read fresh when fetched, so only fetched rows need repainting; during
        // a run the closing reset repaints everything.
        if (m_running || fetched == 0)
            continue;
        const QModelIndex parent = createIndex(int(group), 0, quintptr(0));
        emit dataChanged(index(0, colNote, parent), index(fetched - 1, colNote, parent), {SuggestionRole});
    }
}

bool TValidationTree::AcceptSuggestion(const QModelIndex& index)
{
    if (!IsItem(index))
        return false;
    TNodeData* node = NodeOf(index);
    if (!node->HasSuggestion())
        return false;
    SetNote(index, node->Suggestion.Note);
    return true;
}

int TValidationTree::AcceptAllSuggestions()
{
    int accepted = 0;
    for (size_t group = 0; group < m_groups.size(); ++group) {
        TGroup& g = *m_groups[group];
        int first = -1, last = -1;
        for (size_t i = 0; i < g.Items.size(); ++i) {
            TNodeData& node = *g.Items[i];
            if (!node.HasSuggestion())
                continue;
            // The offer is written to Note directly, without SetNote, so that signals are sent
            // once per group below instead of once per item.
            node.Note = node.Suggestion.Note;
            ++accepted;
            if (first < 0)
                first = int(i);
            last = int(i);
        }
        if (first < 0 || m_running)
            continue;
        // Views hear of the items they fetched; the group's own row stands for the rest, so that the change is
        // heard even when none of them was fetched yet.
        const QModelIndex parent = createIndex(int(group), 0, quintptr(0));
        const QModelIndex groupNote = parent.siblingAtColumn(colNote);
        emit dataChanged(groupNote, groupNote);
        // Example: offers at items 2 and 700 with 500 fetched give one change for rows 2..499;
        // offers only past row 499 give only the group row's change.
        if (first < g.Fetched)
            emit dataChanged(index(first, colNote, parent), index(std::min(last, g.Fetched - 1), colNote, parent));
    }
    return accepted;
}

int TValidationTree::SuggestionCount() const
{
    int count = 0;
    for (const auto& group : m_groups)
        for (const auto& item : group->Items)
            if (item->HasSuggestion())
                ++count;
    return count;
}

QString TValidationTree::SuggestionText(const TNodeData& node)
{
    if (!node.HasSuggestion())
        return QString();
    QString text =
        node.Suggestion.Note.simplified() + QStringLiteral("  (") + Fmt(Translate("с %s"), node.Suggestion.Period);
    if (node.Suggestion.ValuesDiffer)
        text += QStringLiteral("; ") + Fmt(Translate("значения были другими: %s"), node.Suggestion.Then);
    return text + QLatin1Char(')');
}

QModelIndex TValidationTree::index(int row, int column, const QModelIndex& parent) const
{
    if (column < 0 || column >= ColumnCount || row < 0)
        return QModelIndex();
    if (!parent.isValid())
        return row < int(m_groups.size()) ? createIndex(row, column, quintptr(0)) : QModelIndex();
    if (parent.internalId() != 0)
        return QModelIndex();
    const TGroup& group = *m_groups[size_t(parent.row())];
    // An item past Fetched has no index yet, which keeps views within the rows that insert signals
    // announced.
    if (row >= group.Fetched)
        return QModelIndex();
    // The internal id records the parent group as its row plus one, which parent() and NodeOf
    // decode.
    return createIndex(row, column, quintptr(parent.row() + 1));
}

QModelIndex TValidationTree::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return QModelIndex();
    // The parent is the group's row in column 0, as Qt's tree views expect.
    return createIndex(int(child.internalId() - 1), 0, quintptr(0));
}

int TValidationTree::rowCount(const QModelIndex& parent) const
{
    // Inside a run the model is in mid-reset, so views must see it as empty.
    if (m_running)
        return 0;
    if (!parent.isValid())
        return int(m_groups.size());
    // Only column 0 of a group holds children; item rows have none.
    if (parent.internalId() != 0 || parent.column() != 0)
        return 0;
    return m_groups[size_t(parent.row())]->Fetched;
}

int TValidationTree::columnCount(const QModelIndex&) const
{
    return ColumnCount;
}

bool TValidationTree::hasChildren(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return !m_groups.empty();
    if (parent.internalId() != 0 || parent.column() != 0)
        return false;
    // All items count here, not only fetched ones, so a group whose items are unfetched still
    // shows an expander and the view calls fetchMore.
    return !m_groups[size_t(parent.row())]->Items.empty();
}

bool TValidationTree::canFetchMore(const QModelIndex& parent) const
{
    if (m_running || !parent.isValid() || parent.internalId() != 0)
        return false;
    const TGroup& group = *m_groups[size_t(parent.row())];
    return group.Fetched < int(group.Items.size());
}

void TValidationTree::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    TGroup& group = *m_groups[size_t(parent.row())];
    // Example: 1200 items with 500 fetched add rows 500..999; the next call adds the last 200,
    // then canFetchMore is false.
    const int count = std::min(FetchBatch, int(group.Items.size()) - group.Fetched);
    beginInsertRows(parent.siblingAtColumn(0), group.Fetched, group.Fetched + count - 1);
    group.Fetched += count;
    endInsertRows();
}

QVariant TValidationTree::data(const QModelIndex& index, int role) const
{
    const TNodeData* node = NodeOf(index);
    if (!node)
        return QVariant();
    switch (role) {
    case SuggestionRole:
        // The offer text is given only for the note column; other columns give an empty string.
        return index.column() == colNote ? SuggestionText(*node) : QString();
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::ToolTipRole: {
        const QString text = Text(*node, index.column());
        // An empty note's tool tip shows the offer instead, and any other empty cell has no tool
        // tip at all.
        if (role == Qt::ToolTipRole && text.isEmpty() && index.column() == colNote)
            return node->HasSuggestion() ? QVariant(SuggestionText(*node)) : QVariant();
        if (role == Qt::ToolTipRole && text.isEmpty())
            return QVariant();
        return text;
    }
    default:
        return QVariant();
    }
}

bool TValidationTree::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !IsItem(index) || index.column() != colNote)
        return false;
    const QString text = value.toString();
    // An in-place edit cannot erase a note: the note editor can.
    if (text.isEmpty())
        return false;
    SetNote(index, text);
    return true;
}

Qt::ItemFlags TValidationTree::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (IsItem(index) && index.column() == colNote)
        flags |= Qt::ItemIsEditable;
    if (IsItem(index))
        flags |= Qt::ItemNeverHasChildren;
    return flags;
}

QVariant TValidationTree::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case colKey:
        return Translate("Ключ");
    case colArgument1:
        return Translate("Аргумент 1");
    case colArgument2:
        return Translate("Аргумент 2");
    case colNote:
        return Translate("Пояснительная запись");
    default:
        return QVariant();
    }
}

void TValidationTree::sort(int column, Qt::SortOrder order)
{
    // During a run views hold no rows, so sorting is skipped until the run ends.
    if (column < 0 || column >= ColumnCount || m_running)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Where every index a view holds on to pointed, by node, to find it again after the sort.
    const QModelIndexList before = persistentIndexList();
    struct TPlace
    {
        TGroup* Group;
        TNodeData* Item;
        int Column;
    };
    std::vector<TPlace> places;
    places.reserve(size_t(before.size()));
    // Invalid indexes get an empty place too, so places stays aligned with before for
    // changePersistentIndexList.
    for (const QModelIndex& index : before) {
        if (!index.isValid()) {
            places.push_back({nullptr, nullptr, 0});
        } else if (index.internalId() == 0) {
            places.push_back({m_groups[size_t(index.row())].get(), nullptr, index.column()});
        } else {
            TGroup* group = m_groups[size_t(index.internalId() - 1)].get();
            places.push_back({group, group->Items[size_t(index.row())].get(), index.column()});
        }
    }

    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseSensitive);
    // Each node's collation key is computed once instead of per comparison, and stable_sort keeps
    // equal texts in their previous order for either direction.
    auto sortBy = [&](auto& nodes, auto dataOf) {
        std::vector<std::pair<QCollatorSortKey, size_t>> keys;
        keys.reserve(nodes.size());
        for (size_t i = 0; i < nodes.size(); ++i)
            keys.emplace_back(collator.sortKey(Text(dataOf(nodes[i]), column)), i);
        std::stable_sort(keys.begin(), keys.end(), [order](const auto& a, const auto& b) {
            const int c = a.first.compare(b.first);
            return order == Qt::AscendingOrder ? c < 0 : c > 0;
        });
        std::remove_reference_t<decltype(nodes)> sorted;
        sorted.reserve(nodes.size());
        for (const auto& key : keys)
            sorted.push_back(std::move(nodes[key.second]));
        // Only the unique_ptrs move, so the node pointers saved in places still find their nodes.
        nodes.swap(sorted);
    };
    // A group has text only in the key column, so sorting by another column leaves the groups in
    // their current order and reorders only items.
    sortBy(m_groups, [](const std::unique_ptr<TGroup>& g) -> const TNodeData& { return g->Data; });
    for (auto& group : m_groups)
        sortBy(group->Items, [](const std::unique_ptr<TNodeData>& n) -> const TNodeData& { return *n; });

    QHash<const TGroup*, int> groupRows;
    for (size_t i = 0; i < m_groups.size(); ++i)
        groupRows.insert(m_groups[i].get(), int(i));
    QHash<const TNodeData*, int> itemRows;
    for (const TPlace& place : places)
        if (place.Item && itemRows.isEmpty()) {
            for (const auto& group : m_groups)
                for (int i = 0; i < group->Fetched; ++i)
                    itemRows.insert(group->Items[size_t(i)].get(), i);
        }
    QModelIndexList after;
    after.reserve(before.size());
    for (const TPlace& place : places) {
        if (!place.Group) {
            after << QModelIndex();
        } else if (!place.Item) {
            // A held group index moves to the group's new row and keeps its column.
            after << createIndex(groupRows.value(place.Group), place.Column, quintptr(0));
        } else {
            const auto it = itemRows.constFind(place.Item);
            // An item sorted past what the view fetched is out of its sight.
            after << (it == itemRows.constEnd()
                          ? QModelIndex()
                          : createIndex(it.value(), place.Column, quintptr(groupRows.value(place.Group) + 1)));
        }
    }
    // Views' held indexes follow their nodes to the new rows before layoutChanged tells them to
    // repaint.
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
