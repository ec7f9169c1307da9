/*
 * Keeps the open packages as owned pointers in opening order and tells subscribed observers when
 * one is added or removed. Open and Add both end in Insert, which runs the local-data choice
 * before the package is listed, so a failure there frees the package unlisted. Close notifies
 * observers before and after removing the package from the list, and destroys the package only
 * after both notifications.
 */
#include "model/PackageList.h"

#include "base/Dialogs.h"
#include "base/Exception.h"
#include "base/Format.h"
#include "base/Helpers.h"
#include "base/Language.h"
#include "model/Archive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

TPackageList::~TPackageList()
{
    // Observers are dropped before CloseAll, so tearing down the list notifies nobody.
    m_observers.clear();
    CloseAll();
}

TTallixFile* TPackageList::At(int index) const
{
    // An index outside the list gives nullptr instead of failing.
    return index >= 0 && index < Count() ? m_packages[size_t(index)].get() : nullptr;
}

int TPackageList::IndexOf(const TTallixFile* package) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_packages[size_t(i)].get() == package)
            return i;
    return -1;
}

TTallixFile* TPackageList::Find(const QString& fileName) const
{
    // An empty name never matches, so packages without a file (Add with "") are never taken as
    // already open.
    if (fileName.isEmpty())
        return nullptr;
    for (const auto& package : m_packages)
        if (package->FileName().compare(fileName, Qt::CaseInsensitive) == 0)
            return package.get();
    return nullptr;
}

bool TPackageList::AnyModified() const
{
    return std::any_of(m_packages.begin(), m_packages.end(), [](const auto& p) { return p->GetModified(); });
}

TTallixFile* TPackageList::Open(const QString& fileName, bool* alreadyOpen)
{
    if (alreadyOpen)
        *alreadyOpen = false;
    // The extension is compared ignoring case, so "A.PKG" passes. Any other name returns nullptr
    // without touching the file.
    if (FileExtNoDot(fileName).compare(QStringLiteral("pkg"), Qt::CaseInsensitive) != 0)
        return nullptr;
    if (TTallixFile* open = Find(fileName)) {
        if (alreadyOpen)
            *alreadyOpen = true;
        return open;
    }
    // Read raises when the file is not a package; nothing is listed then.
    std::unique_ptr<TTallixFile> package = Read(fileName);
    if (!package)
        return nullptr; // an empty document adds nothing, as with Add
    return Insert(std::move(package));
}

std::unique_ptr<TTallixFile> TPackageList::Read(const QString& fileName)
{
    TTempDir work;
    // data.xml is written to the work folder and kept in memory: the parse takes the bytes as they came.
    TXMLText text;
    // The archive's xml entry lands in the work folder as "data.xml", and its bytes are also kept
    // in text.
    UnzipFile(fileName, QStringLiteral("*.xml"), work.Path(), QStringLiteral("data.xml"), &text);
    const QString dataFile = work.FilePath(QStringLiteral("data.xml"));
    // The user reads first which of their files is wrong; the work file follows for whoever helps them.
    if (!QFileInfo(dataFile).isFile())
        throw Exception(Fmt(Translate("Файл \"%s\" не является пакетом: в нем нет документа \"data.xml\"."), fileName) +
                        QLatin1Char('\n') +
                        Fmt(Translate("Временный файл \"%s\" не найден"), QDir::toNativeSeparators(dataFile)));
    // A "data.xml" that exists but is empty gives no package, and Open then returns nullptr.
    if (text.Size() == 0)
        return nullptr;
    return TTallixFile::Create(std::move(text), fileName);
}

TTallixFile* TPackageList::Add(const QByteArray& data, const QString& fileName)
{
    if (data.isEmpty())
        return nullptr;
    return Insert(TTallixFile::Create(data, fileName));
}

TTallixFile* TPackageList::Insert(std::unique_ptr<TTallixFile> package)
{
    // This may raise (for example a refused local-data file) before push_back; the unique_ptr then
    // frees the package and the list is unchanged.
    OfferLocalization(*package);
    TTallixFile* added = package.get();
    m_packages.push_back(std::move(package));
    const int index = Count() - 1;
    // A copy, so an observer may unsubscribe while it is notified. The index passed is the new
    // package's position, the last one.
    const std::vector<IPackageListObserver*> observers = m_observers;
    for (IPackageListObserver* observer : observers)
        observer->PackageAdded(added, index);
    return added;
}

void TPackageList::OfferLocalization(TTallixFile& package)
{
    // An empty choice keeps the package as it came.
    const QString choice = UiServices().SelectLocalization(package.FileName(), package.Info()->IsLocalizationLoaded());
    if (choice.isEmpty())
        return;
    if (choice == DatabaseLocalizationMarker()) {
        // Without the database link the package opens as it came, and the user is told why.
        if (!m_databaseFill) {
            ShowWarning(Translate("Загрузка локальных данных из базы данных \"Venlor\" недоступна."));
            return;
        }
        LoadLocalizationFromDatabase(package);
        return;
    }
    package.LoadLocalization(choice);
}

void TPackageList::LoadLocalizationFromDatabase(TTallixFile& package)
{
    if (!m_databaseFill)
        throw Exception(Translate("Загрузка локальных данных из базы данных \"Venlor\" недоступна."));
    // Order matters: the guides are filled, then marked loaded, then the report windows are
    // refreshed. If the fill raises, the package is not marked.
    m_databaseFill(package);
    package.Info()->SetLocalizationLoaded(true);
    package.RefreshReportWindows();
}

void TPackageList::Close(TTallixFile* package)
{
    const int index = IndexOf(package);
    // A package that is not in the list, or nullptr, is ignored.
    if (index < 0)
        return;
    const std::vector<IPackageListObserver*> observers = m_observers;
    // Observers hear PackageRemoving while the package is still listed at index.
    for (IPackageListObserver* observer : observers)
        observer->PackageRemoving(package, index);
    // Out of the list first, freed afterwards: whatever the package's destruction touches sees a consistent list.
    std::unique_ptr<TTallixFile> doomed = std::move(m_packages[size_t(index)]);
    m_packages.erase(m_packages.begin() + index);
    // The same observer copy is used, so one that subscribes during PackageRemoving is not told
    // PackageRemoved. The package itself is destroyed when doomed leaves scope, after these calls.
    for (IPackageListObserver* observer : observers)
        observer->PackageRemoved(index);
}

void TPackageList::CloseAll()
{
    // Closing from the back removes one package per call without shifting the indices of the
    // others.
    while (!m_packages.empty())
        Close(m_packages.back().get());
}

void TPackageList::Subscribe(IPackageListObserver* observer)
{
    // Subscribing twice has no effect.
    if (std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void TPackageList::Unsubscribe(IPackageListObserver* observer)
{
    // Removes the observer wherever it occurs; an unknown one changes nothing.
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
}
