#pragma once

#include "model/TallixFile.h"

#include <QAbstractItemModel>
#include <QIcon>

#include <memory>
#include <vector>

// The open packages as a tree: package, then its information, guides and reports nodes with their children.
// The model owns the package documents.
class TPackageTreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    explicit TPackageTreeModel(QObject* parent = nullptr);
    ~TPackageTreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    QModelIndex AddPackage(std::unique_ptr<TTallixFile> package);
    void RemovePackage(int row);
    int PackageCount() const { return int(m_packages.size()); }
    TTallixFile* Package(int row) const;
    TTallixFile* PackageOf(const QModelIndex& index) const;
    TReportNode* NodeOf(const QModelIndex& index) const;
    QModelIndex PackageIndex(int row) const { return index(row, 0); }
    QModelIndex IndexOf(const TReportNode* node) const;
    QModelIndex ReportsIndex(int packageRow) const;
    // Repaints every text: the " *" marks follow the modified flags.
    void RefreshTexts();

private:
    struct TNode;
    std::unique_ptr<TNode> BuildPackageNode(TTallixFile* package);
    TNode* NodeFor(const QModelIndex& index) const;

    std::vector<std::unique_ptr<TTallixFile>> m_packages;
    std::vector<std::unique_ptr<TNode>> m_roots;
    QIcon m_icons[7];
};
