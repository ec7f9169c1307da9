#pragma once

#include "model/TallixFile.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

// Hears the package list's changes: the package tree and the main window.
class IPackageListObserver
{
public:
    virtual ~IPackageListObserver() = default;
    virtual void PackageAdded(TTallixFile* package, int index) = 0;
    // The package is about to go: everything that shows it lets go now.
    virtual void PackageRemoving(TTallixFile* package, int index) = 0;
    virtual void PackageRemoved(int index) = 0;
};

// The open packages, in the order they were opened. The list owns them.
class TPackageList
{
public:
    TPackageList() = default;
    ~TPackageList();
    TPackageList(const TPackageList&) = delete;
    TPackageList& operator=(const TPackageList&) = delete;

    // Opens a ".pkg" file: unpacks its "data.xml" into a work folder (removed afterwards, also after an error) and
    // builds the package. Other names are passed over (nullptr); a file that is open already is not opened again
    // and is returned with alreadyOpen set. Raises when the file is not a package.
    TTallixFile* Open(const QString& fileName, bool* alreadyOpen = nullptr);
    // Unpacks and builds a package file as Open does, without listing it or offering the local-data choice;
    // the file is only read. None for an empty document; raises when the file is not a package.
    static std::unique_ptr<TTallixFile> Read(const QString& fileName);
    // Builds a package from the bytes of its document; fileName "" for a package without a file (a download).
    // Then offers the local-data choice and acts on it. A package either opens whole or not at all: it enters
    // the list only once it is built and its local data taken (a refused local-data file keeps it out). Empty
    // data adds nothing.
    TTallixFile* Add(const QByteArray& data, const QString& fileName);
    // Closes the package (without questions: the caller asked) and frees it.
    void Close(TTallixFile* package);
    void CloseAll();

    int Count() const { return int(m_packages.size()); }
    TTallixFile* At(int index) const;
    int IndexOf(const TTallixFile* package) const;
    // The open package with this file name (letter case ignored), or none.
    TTallixFile* Find(const QString& fileName) const;
    bool AnyModified() const;

    // Fills a package's guides from the student-records database; the database link installs it.
    using TDatabaseFill = std::function<void(TTallixFile& package)>;
    void SetDatabaseFill(TDatabaseFill fill) { m_databaseFill = std::move(fill); }
    bool HasDatabaseFill() const { return bool(m_databaseFill); }
    // Fills the package from the database and marks its local data loaded; raises while no fill is installed.
    void LoadLocalizationFromDatabase(TTallixFile& package);

    void Subscribe(IPackageListObserver* observer);
    void Unsubscribe(IPackageListObserver* observer);

private:
    // Offers the local-data choice for a built package, then lists it and tells the observers.
    TTallixFile* Insert(std::unique_ptr<TTallixFile> package);
    // The local-data choice of a package being opened: keep, a local-data file, or the database.
    void OfferLocalization(TTallixFile& package);

    std::vector<std::unique_ptr<TTallixFile>> m_packages;
    TDatabaseFill m_databaseFill;
    std::vector<IPackageListObserver*> m_observers;
};
