#pragma once

#include "model/PackageList.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>

class QAction;
class QMdiArea;
class QMenu;
class QTimer;
class QTreeView;
class TPackageTreeModel;
class TTallixFile;
class TReportNode;
class TMainSettings;
class TfmReport;
class QMdiSubWindow;
class TWindowsMenu;
class TNoteHistory;

// The main window: the open packages as a tree above the report windows.
class TfmReports : public QMainWindow, public IPackageListObserver
{
    Q_OBJECT

public:
    explicit TfmReports(QWidget* parent = nullptr);
    ~TfmReports() override;

    TTallixFile* CurrentPackage() const { return m_currentPackage; }
    // Opens packages in order; the first one that fails shows its error and stops the rest.
    void OpenPackageFiles(const QStringList& fileNames);
    void OpenPackageFile(const QString& fileName);
    void AddPackage(const QByteArray& data, const QString& fileName);
    bool AnyPackageModified() const { return m_packages.AnyModified(); }
    TPackageList& Packages() { return m_packages; }
    void UpdateActions();
    // Opens the packages named on the command line once the window is on screen.
    void OpenAfterShow(const QStringList& fileNames);
    // Opens the report's window, or brings the open one to the front.
    TfmReport* OpenReportWindow(TReport* report);
    TfmReport* ReportWindowOf(const TReport* report) const;
    QList<TfmReport*> ReportWindows() const;
    // Closes without questions the report windows of a package (of every package with none).
    void CloseReportWindows(const TTallixFile* package);

    // The explanation memory: "<user data folder>/history.sqlite" unless replaced. None when it cannot be opened:
    // the program works on without it.
    TNoteHistory* NoteHistory() const { return m_history.get(); }
    void UseNoteHistory(const QString& fileName);
    static QString DefaultNoteHistoryFile();

    TPackageTreeModel* PackageModel() const { return m_model; }
    QTreeView* PackageTree() const { return m_tree; }
    QMdiArea* MdiArea() const { return m_mdiArea; }
    TWindowsMenu* WindowsMenu() const { return m_windowsMenu; }

    // IPackageListObserver
    void PackageAdded(TTallixFile* package, int index) override;
    void PackageRemoving(TTallixFile* package, int index) override;
    void PackageRemoved(int index) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreateActions();
    QAction* NewAction(const char* objectName, const QString& caption);
    void SetCurrentPackage(TTallixFile* package);
    void CloseFocusedPackage();
    void FocusChanged(const QModelIndex& current);
    void NodeActivated(const QModelIndex& index);
    void SubWindowActivated(QMdiSubWindow* sub);

    void LoadPackages();
    void SavePackage();
    bool SavePackageAs();
    void ClosePackage();
    void LoadVenlorLocalization();
    void LoadFileLocalization();
    void SaveLocalization();
    void DownLoadPackage();
    void UpLoadPackage();
    void CheckPackage();
    void TreeContextMenu(const QPoint& position);
    void ShowHelp();
    // After a package was saved: its notes go into the history. A failure there is logged, never shown: the
    // package is saved.
    void RememberNotes(const TTallixFile& package);
    void ImportNotes();
    void ShowNoteHistory();
    TNoteHistory& RequireNoteHistory();
    // "Сравнить с предыдущим периодом..." in the report window's menu.
    void AddCompareCommand(TfmReport& window);

    // First member: it is destroyed last, after the packages, and writes the settings file then.
    std::unique_ptr<TMainSettings> m_settings;
    // Then the packages: the report windows and the tree let go of them first.
    TPackageList m_packages;
    std::unique_ptr<TNoteHistory> m_history;
    QString m_historyError; // why the history could not be opened
    TPackageTreeModel* m_model = nullptr;
    QTreeView* m_tree = nullptr;
    QMdiArea* m_mdiArea = nullptr;
    QTimer* m_actionTimer = nullptr;
    TTallixFile* m_currentPackage = nullptr;
    QString m_helpFile;
    QMenu* m_helpMenu = nullptr;
    TWindowsMenu* m_windowsMenu = nullptr;
    QPointer<QAction> m_reportMenuAction; // goes with its report window

public:
    QAction* actLoadPackages = nullptr;
    QAction* actSavePackage = nullptr;
    QAction* actSavePackageAs = nullptr;
    QAction* actClosePackage = nullptr;
    QAction* actLoadVenlorLocalization = nullptr;
    QAction* actLoadFileLocalization = nullptr;
    QAction* actSaveLocalization = nullptr;
    QAction* actDownLoadPackage = nullptr;
    QAction* actUpLoadPackage = nullptr;
    QAction* actPackageCheck = nullptr;
    QAction* actImportNotes = nullptr;
    QAction* actNoteHistory = nullptr;
    QAction* actConnectSetup = nullptr;
    QAction* actVenlorDBSetup = nullptr;
    QAction* miLog = nullptr;
    QAction* mRu = nullptr;
    QAction* mUa = nullptr;
    QAction* actHelp = nullptr;
    QAction* actAbout = nullptr;
};
