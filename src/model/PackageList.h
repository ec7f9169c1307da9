#pragma once

#include "model/TallixFile.h"

#include <QString>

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
    // Builds a package from the bytes of its document; fileName "" for a package without a file (a download).
    // A package either opens whole or not at all: it enters the list only once it is built. Empty data adds
    // nothing.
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

    void Subscribe(IPackageListObserver* observer);
    void Unsubscribe(IPackageListObserver* observer);

private:
    std::vector<std::unique_ptr<TTallixFile>> m_packages;
    std::vector<IPackageListObserver*> m_observers;
};
