#pragma once

#include "model/PackageList.h"

#include <QAbstractItemModel>
#include <QIcon>

#include <memory>
#include <vector>

// The open packages as a tree: package, then its information, guides and reports nodes with their children.
// It follows the package list and the packages' own announcements.
class TPackageTreeModel : public QAbstractItemModel, public IPackageListObserver, public IPackageObserver
{
    Q_OBJECT

public:
    // The list must outlive the model.
    explicit TPackageTreeModel(TPackageList& packages, QObject* parent = nullptr);
    ~TPackageTreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    int PackageCount() const { return m_packages.Count(); }
    TTallixFile* Package(int row) const;
    TTallixFile* PackageOf(const QModelIndex& index) const;
    TReportNode* NodeOf(const QModelIndex& index) const;
    QModelIndex PackageIndex(int row) const { return index(row, 0); }
    QModelIndex IndexOf(const TReportNode* node) const;
    QModelIndex ReportsIndex(int packageRow) const;
    // Repaints every text: the " *" marks follow the modified flags.
    void RefreshTexts();

    // IPackageListObserver
    void PackageAdded(TTallixFile* package, int index) override;
    void PackageRemoving(TTallixFile* package, int index) override;
    void PackageRemoved(int index) override;
    // IPackageObserver
    void NodeChanged(TReportNode* node) override;

private:
    struct TNode;
    std::unique_ptr<TNode> BuildPackageNode(TTallixFile* package);
    TNode* NodeFor(const QModelIndex& index) const;

    TPackageList& m_packages;
    std::vector<std::unique_ptr<TNode>> m_roots;
    QIcon m_icons[7];
};
