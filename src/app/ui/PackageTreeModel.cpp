/*
 * Presents the open packages as a Qt item tree by mirroring each package in a private tree of
 * TNode: the package root, its information node, then, when present, a guides node with one child
 * per guide and a reports node with one child per report. Each model index carries its TNode as
 * the internal pointer, so index, parent, rowCount and data walk that tree and never the packages.
 * The mirror of a package is built once, when the list announces it, and it is dropped when the
 * list removes it. PackageRemoving opens the Qt removal and PackageRemoved closes it, so the
 * list's own removal happens between the two. Any node change repaints every text.
 */
#include "app/ui/PackageTreeModel.h"

#include <QBrush>
#include <QFont>

// One row of the tree. Object is the node shown, Parent is null only for a package root, and Row
// is its position among its parent's children (for a root, among m_roots). Children own their
// subtrees.
struct TPackageTreeModel::TNode
{
    TReportNode* Object = nullptr;
    TNode* Parent = nullptr;
    int Row = 0;
    std::vector<std::unique_ptr<TNode>> Children;

    // Appends a child whose Row is taken before the push, so it equals the child's index in
    // Children. For example, the third child added gets Row 2.
    TNode* Add(TReportNode* object)
    {
        auto child = std::make_unique<TNode>();
        child->Object = object;
        child->Parent = this;
        child->Row = int(Children.size());
        Children.push_back(std::move(child));
        return Children.back().get();
    }
};

// The icons are indexed by node kind. nkReport gets none, matching data, which shows no decoration
// for reports. Packages already in the list are inserted at their list positions before
// subscribing, so later announcements only cover new changes.
TPackageTreeModel::TPackageTreeModel(TPackageList& packages, QObject* parent)
    : QAbstractItemModel(parent), m_packages(packages)
{
    m_icons[nkFile] = QIcon(QStringLiteral(":/icons/package.svg"));
    m_icons[nkInfo] = QIcon(QStringLiteral(":/icons/info.svg"));
    m_icons[nkGuides] = QIcon(QStringLiteral(":/icons/guides.svg"));
    m_icons[nkGuide] = QIcon(QStringLiteral(":/icons/guide.svg"));
    m_icons[nkLocalGuide] = QIcon(QStringLiteral(":/icons/localguide.svg"));
    m_icons[nkReports] = QIcon(QStringLiteral(":/icons/reports.svg"));
    for (int i = 0; i < m_packages.Count(); ++i)
        PackageAdded(m_packages.At(i), i);
    m_packages.Subscribe(this);
}

// Drops the list subscription and the subscription of each package still in the list, which
// PackageAdded made.
TPackageTreeModel::~TPackageTreeModel()
{
    m_packages.Unsubscribe(this);
    for (int i = 0; i < m_packages.Count(); ++i)
        m_packages.At(i)->PackageEvents().Unsubscribe(this);
}

// Children are added in a fixed order: information, guides, reports. With both optional nodes the
// rows are 0, 1 and 2; without guides, the reports node sits at row 1. The information node has no
// children.
std::unique_ptr<TPackageTreeModel::TNode> TPackageTreeModel::BuildPackageNode(TTallixFile* package)
{
    auto root = std::make_unique<TNode>();
    root->Object = package;
    root->Add(package->Info());
    if (package->GuidesNode()) {
        TNode* guides = root->Add(package->GuidesNode());
        for (int i = 0; i < package->Guides()->Count(); ++i)
            guides->Add(package->Guides()->Guide(i));
    }
    if (package->ReportsNode()) {
        TNode* reports = root->Add(package->ReportsNode());
        for (const auto& report : package->Reports())
            reports->Add(report.get());
    }
    return root;
}

void TPackageTreeModel::PackageAdded(TTallixFile* package, int index)
{
    // The tree keeps the guides in the order the package was built in, whatever lookups do to the list later.
    auto node = BuildPackageNode(package);
    beginInsertRows(QModelIndex(), index, index);
    m_roots.insert(m_roots.begin() + index, std::move(node));
    // Inserting shifts every later root, so all Rows are renumbered. For example, inserting at 1
    // into three roots moves the old rows 1 and 2 to 2 and 3.
    for (size_t i = 0; i < m_roots.size(); ++i)
        m_roots[i]->Row = int(i);
    endInsertRows();
    package->PackageEvents().Subscribe(this);
}

// Unsubscribes first, so the package being removed no longer reaches NodeChanged. The rows are
// renumbered now, but endRemoveRows waits for PackageRemoved.
void TPackageTreeModel::PackageRemoving(TTallixFile* package, int index)
{
    package->PackageEvents().Unsubscribe(this);
    beginRemoveRows(QModelIndex(), index, index);
    m_roots.erase(m_roots.begin() + index);
    for (size_t i = 0; i < m_roots.size(); ++i)
        m_roots[i]->Row = int(i);
}

// Closes the removal that PackageRemoving opened; it must follow it.
void TPackageTreeModel::PackageRemoved(int)
{
    endRemoveRows();
}

void TPackageTreeModel::NodeChanged(TReportNode*)
{
    // A package's caption shows the marks of everything below it: the whole tree is repainted.
    RefreshTexts();
}

// Reads the list, not m_roots; the two share their order because both follow the list's indices.
TTallixFile* TPackageTreeModel::Package(int row) const
{
    return m_packages.At(row);
}

// An invalid index means the invisible root and yields null; every valid index was made with a
// TNode pointer.
TPackageTreeModel::TNode* TPackageTreeModel::NodeFor(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<TNode*>(index.internalPointer()) : nullptr;
}

TReportNode* TPackageTreeModel::NodeOf(const QModelIndex& index) const
{
    TNode* node = NodeFor(index);
    return node ? node->Object : nullptr;
}

// Climbs to the root, whose Object BuildPackageNode set to the package; that is why the cast
// holds.
TTallixFile* TPackageTreeModel::PackageOf(const QModelIndex& index) const
{
    TNode* node = NodeFor(index);
    if (!node)
        return nullptr;
    while (node->Parent)
        node = node->Parent;
    return static_cast<TTallixFile*>(node->Object);
}

// Depth-first search through every package in row order, returning the first node whose Object
// matches. The cost is linear in the number of nodes, and the result is an invalid index when the
// object is not shown.
QModelIndex TPackageTreeModel::IndexOf(const TReportNode* object) const
{
    std::function<QModelIndex(TNode*)> find = [&](TNode* node) -> QModelIndex {
        if (node->Object == object)
            return createIndex(node->Row, 0, node);
        for (auto& child : node->Children) {
            QModelIndex found = find(child.get());
            if (found.isValid())
                return found;
        }
        return QModelIndex();
    };
    for (auto& root : m_roots) {
        QModelIndex found = find(root.get());
        if (found.isValid())
            return found;
    }
    return QModelIndex();
}

// An invalid index when the package has no reports node.
QModelIndex TPackageTreeModel::ReportsIndex(int packageRow) const
{
    TTallixFile* package = Package(packageRow);
    return package && package->ReportsNode() ? IndexOf(package->ReportsNode()) : QModelIndex();
}

// There is a single column. A negative row, a row past the end or any other column gives an
// invalid index rather than a null dereference.
QModelIndex TPackageTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return QModelIndex();
    if (!parent.isValid())
        return row < int(m_roots.size()) ? createIndex(row, 0, m_roots[size_t(row)].get()) : QModelIndex();
    TNode* node = NodeFor(parent);
    return row < int(node->Children.size()) ? createIndex(row, 0, node->Children[size_t(row)].get()) : QModelIndex();
}

// Roots have no Parent and so report the invisible root; other nodes rebuild their parent's index
// from its stored Row.
QModelIndex TPackageTreeModel::parent(const QModelIndex& child) const
{
    TNode* node = NodeFor(child);
    if (!node || !node->Parent)
        return QModelIndex();
    return createIndex(node->Parent->Row, 0, node->Parent);
}

int TPackageTreeModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(m_roots.size());
    return int(NodeFor(parent)->Children.size());
}

int TPackageTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

// UserRole returns the node kind as an int for callers to branch on. Header rows (package,
// information, guides, reports) are bold, while guide, local guide and report rows use the default
// font.
QVariant TPackageTreeModel::data(const QModelIndex& index, int role) const
{
    TReportNode* object = NodeOf(index);
    if (!object)
        return QVariant();
    const TReportNodeKind kind = object->Kind();
    switch (role) {
    case Qt::DisplayRole:
        return object->DisplayText();
    case Qt::DecorationRole:
        return kind == nkReport ? QVariant() : QVariant(m_icons[kind]);
    case Qt::FontRole:
        if (kind == nkFile || kind == nkInfo || kind == nkGuides || kind == nkReports) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return QVariant();
    case Qt::ForegroundRole:
        // Selected rows take the highlight text colour from the style.
        return kind == nkFile ? QVariant(QBrush(Qt::blue)) : QVariant();
    case Qt::UserRole:
        return int(kind);
    default:
        return QVariant();
    }
}

// Post-order walk that emits one dataChanged per non-empty child list, covering rows 0 to n-1, and
// then one for all the top-level rows. For a package with information, three guides and two
// reports, the signals cover guides 0–2, reports 0–1, the root's children 0–2 and finally the
// packages.
void TPackageTreeModel::RefreshTexts()
{
    for (size_t i = 0; i < m_roots.size(); ++i) {
        std::function<void(TNode*)> touch = [&](TNode* node) {
            for (auto& child : node->Children)
                touch(child.get());
            if (!node->Children.empty())
                emit dataChanged(createIndex(0, 0, node->Children.front().get()),
                                 createIndex(int(node->Children.size()) - 1, 0, node->Children.back().get()),
                                 {Qt::DisplayRole});
        };
        touch(m_roots[i].get());
    }
    if (!m_roots.empty())
        emit dataChanged(index(0, 0), index(int(m_roots.size()) - 1, 0), {Qt::DisplayRole});
}
