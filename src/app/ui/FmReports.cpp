/*
 * Main window: a tree of open packages above an MDI area of report windows, with menus for package
 * files, local data, server download and upload, the package check and the note history. The
 * packages live in m_packages, which the window subscribes to; PackageAdded, PackageRemoving and
 * PackageRemoved keep the tree, the current package and the open windows in step. The current
 * package follows the tree's current node through FocusChanged, and most commands act on it, while
 * a 200 ms timer keeps the actions' enabled state up to date. A note history opened at startup is
 * installed for the whole program and is fed by each save through RememberNotes. Teardown goes
 * report windows, then model, then packages.
 */
#include "app/ui/FmReports.h"
#include "db/DataImport.h"
#include "db/DatabaseGuides.h"
#include "base/ui/FmHelp.h"

#include "base/Dialogs.h"
#include "base/Exception.h"
#include "base/Format.h"
#include "base/Helpers.h"
#include "base/Language.h"
#include "base/Log.h"
#include "base/MainSettings.h"
#include "base/Settings.h"
#include "app/ui/ComparePeriods.h"
#include "app/ui/FmInfo.h"
#include "app/ui/FmPackageCheck.h"
#include "app/ui/FmNoteHistory.h"
#include "app/ui/FmSplash.h"
#include "base/ui/ImageList.h"
#include "base/ui/FormPlacement.h"
#include "app/ui/PackageTreeModel.h"
#include "app/ui/WindowsMenu.h"
#include "base/ui/TranslateWindow.h"
#include "editing/ui/DBGrid.h"
#include "editing/ui/FmReport.h"
#include "guides/ui/FmGuide.h"
#include "net/PackageUpload.h"
#include "db/ui/FmPopupVenlorList.h"
#include "db/ui/FmVenlorDBSetup.h"
#include "net/ui/FmConnectSetup.h"
#include "net/ui/FmGetRequests.h"
#include "net/ui/ShowUploadResult.h"
#include "validation/NoteHistory.h"
#include "validation/ui/FmValidationMaster.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QSplitter>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeView>

#include <algorithm>

namespace {
// A file filter in the "description|pattern" form the file requests here use.
const QString PkgFilter = QStringLiteral("pkg|*.pkg");
} // namespace

TfmReports::TfmReports(QWidget* parent) : QMainWindow(parent), m_settings(std::make_unique<TMainSettings>())
{
    setObjectName(QStringLiteral("fmReports"));
    SetHelpPage(this, QStringLiteral("index.html"));
    InitResources();
    // These commands are set once for every TfmReport, so they are in place before any report
    // window opens.
    TfmReport::SetValidationCommand([](TfmReport& window) { TfmValidationMaster::Execute(window.Report(), &window); });
    TfmReport::SetImportCommand([](TfmReport& window) { DataImport(window.Report(), window.Session().Data()); });
    TfmReport::SetPersonListCommand([](TfmReport& window, const TPersonListRequest& request) {
        ShowPersonListOf(window.Report(), request, &window);
    });
    // A log never holds more than one run.
    QFile::remove(LogFileName());

    // The tree model reads the same package list the window owns and subscribes to.
    m_model = new TPackageTreeModel(m_packages, this);
    m_tree = new QTreeView;
    m_tree->setObjectName(QStringLiteral("vstPackageList"));
    m_tree->setModel(m_model);
    m_tree->setHeaderHidden(true);
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A double click opens the node through NodeActivated instead of expanding or collapsing it.
    m_tree->setExpandsOnDoubleClick(false);
    m_tree->setIconSize(QSize(16, 16));
    m_mdiArea = new QMdiArea;
    m_mdiArea->setObjectName(QStringLiteral("mdiArea"));
    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    splitter->setHandleWidth(5);
    splitter->addWidget(m_tree);
    splitter->addWidget(m_mdiArea);
    splitter->setStretchFactor(1, 1);
    // Starting heights in pixels for the tree and the MDI area; the stretch factor gives any extra
    // height to the MDI area.
    splitter->setSizes({129, 400});
    setCentralWidget(splitter);
    resize(900, 640);

    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { FocusChanged(current); });
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, &TfmReports::SubWindowActivated);
    connect(m_tree, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) { NodeActivated(index); });
    // Enter on a node acts like a double click.
    m_tree->installEventFilter(this);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tree, &QTreeView::customContextMenuRequested, this,
            [this](const QPoint& position) { TreeContextMenu(position); });

    // The actions must exist before the language choice below, which checks mRu or mUa.
    CreateActions();

    ConnectFormPlacement(m_settings->FormStorage(), this);
    RestoreSettings();
    const QString language = ReadSetting(QStringLiteral("Language")).toString();
    (SelectLanguage(language) == QLatin1String("ru") ? mRu : mUa)->setChecked(true);
    // The help path is the program folder, then help, then the stored language, then the help
    // file.
    m_helpFile = ProgramDir() + QStringLiteral("help") + QDir::separator() + language + QDir::separator() +
                 QStringLiteral("tallix2.chm");
    TranslateWindow(this);
    // The default localization file is written only while the setting is empty, so a path the user
    // chose stays.
    if (ReadSetting(QStringLiteral("SaveLocalization")).toString().isEmpty())
        WriteSetting(QStringLiteral("SaveLocalization"), ProgramDir() + QStringLiteral("localization.xml"));
    // Starts with no current package, which also sets the window title.
    SetCurrentPackage(nullptr);
    // Logging starts off, matching the unchecked miLog.
    LoggingEnabled = false;
    setAcceptDrops(true);
    setWindowIcon(QIcon(QStringLiteral(":/icons/tallix.svg")));

    // If the history cannot be opened, m_history stays empty and the error is kept for
    // RequireNoteHistory.
    UseNoteHistory(DefaultNoteHistoryFile());

    // From here on the list reports added and removed packages to this window.
    m_packages.Subscribe(this);
    m_packages.SetDatabaseFill([](TTallixFile& package) { FillAllFromDatabase(package.Guides()); });
    m_actionTimer = new QTimer(this);
    connect(m_actionTimer, &QTimer::timeout, this, &TfmReports::UpdateActions);
    // Enabled states are polled every 200 ms, as well as refreshed directly after the commands
    // that change them.
    m_actionTimer->start(200);
    UpdateActions();
}

TfmReports::~TfmReports()
{
    // The global history is uninstalled only while it is still this window's own, so one installed
    // by other code stays.
    if (m_history && InstalledNoteHistory() == m_history.get())
        InstallNoteHistory(nullptr);
    m_packages.Unsubscribe(this);
    // Report windows go before their packages, the packages before the settings, which write the file last.
    CloseReportWindows(nullptr);
    // The model goes before the packages it shows are closed.
    delete m_model;
    m_model = nullptr;
    m_packages.CloseAll();
}

QString TfmReports::DefaultNoteHistoryFile()
{
    // The user data folder; the one place that names it.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("history.sqlite"));
}

void TfmReports::UseNoteHistory(const QString& fileName)
{
    // Uninstalling before reset() keeps the installed pointer from ever pointing to a freed
    // history. The error text is cleared so that it only describes the latest attempt.
    if (m_history && InstalledNoteHistory() == m_history.get())
        InstallNoteHistory(nullptr);
    m_history.reset();
    m_historyError.clear();
    try {
        m_history = std::make_unique<TNoteHistory>(fileName);
        InstallNoteHistory(m_history.get());
    } catch (const Exception& e) {
        m_historyError = e.Message();
        LogIfEnabled(QStringLiteral("[TfmReports.UseNoteHistory]"), e.Message());
        qWarning("%s", qPrintable(e.Message()));
    }
}

TNoteHistory& TfmReports::RequireNoteHistory()
{
    // The message is the translated text, followed by the stored open error on a new line when
    // there is one.
    if (!m_history)
        throw Exception(Translate("История пояснений недоступна.") +
                        (m_historyError.isEmpty() ? QString() : QStringLiteral("\n") + m_historyError));
    return *m_history;
}

void TfmReports::RememberNotes(const TTallixFile& package)
{
    // Remembering is best effort: without a history nothing happens, and a failure is logged and
    // warned about but does not undo or fail the save that called it.
    if (!m_history)
        return;
    try {
        m_history->Record(package);
    } catch (const std::exception& e) {
        LogIfEnabled(QStringLiteral("[TfmReports.RememberNotes]"), QString::fromUtf8(e.what()));
        qWarning("%s", e.what());
    }
}

void TfmReports::ImportNotes()
{
    // The number of kept notes is not used here, since the import reports its own result.
    ImportNotesFromFiles(RequireNoteHistory());
}

void TfmReports::ShowNoteHistory()
{
    // Only one history window exists: an open one is brought forward instead of creating another.
    if (auto* open = findChild<TfmNoteHistory*>()) {
        open->showNormal();
        open->raise();
        open->activateWindow();
        return;
    }
    // RequireNoteHistory throws before any window is created when the history is unavailable.
    auto* window = new TfmNoteHistory(RequireNoteHistory(), this);
    window->show();
}

void TfmReports::AddCompareCommand(TfmReport& window)
{
    auto* action = new QAction(Translate("Сравнить с предыдущим периодом..."), &window);
    action->setObjectName(QStringLiteral("actComparePeriods"));
    // The action belongs to the report window and goes with it. m_history is read when the command
    // runs, not when it is added, so it may be null then.
    connect(action, &QAction::triggered, &window,
            [this, report = &window] { Guarded([&] { CompareWithEarlierPeriod(*report, m_history.get()); }); });
    // Among the report's commands, above the separator before "Закрыть".
    QMenu* menu = window.ReportMenu();
    const QList<QAction*> items = menu->actions();
    // The loop keeps the last separator, so the command lands just before it. With no separator,
    // before stays null and insertAction appends at the end.
    QAction* before = nullptr;
    for (QAction* item : items)
        if (item->isSeparator())
            before = item;
    menu->insertAction(before, action);
}

QAction* TfmReports::NewAction(const char* objectName, const QString& caption)
{
    // The main window owns each action, so the actions outlive any menu that shows them.
    auto* action = new QAction(caption, this);
    action->setObjectName(QString::fromLatin1(objectName));
    return action;
}

void TfmReports::CreateActions()
{
    actLoadPackages = NewAction("actLoadPackages", SourceText("Открыть пакет"));
    actSavePackage = NewAction("actSavePackage", SourceText("Сохранить пакет"));
    actSavePackageAs = NewAction("actSavePackageAs", SourceText("Сохранить пакет как..."));
    actClosePackage = NewAction("actClosePackage", SourceText("Закрыть пакет"));
    actLoadVenlorLocalization =
        NewAction("actLoadVenlorLocalization", SourceText("Загрузить локальные данные из БД \"Venlor\""));
    actLoadFileLocalization = NewAction("actLoadFileLocalization", SourceText("Загрузить локальные данные из файла"));
    actSaveLocalization = NewAction("actSaveLocalization", SourceText("Сохранить локальные данные в файл..."));
    actDownLoadPackage = NewAction("actDownLoadPackage", SourceText("Загрузить пакет с сервера"));
    actUpLoadPackage = NewAction("actUpLoadPackage", SourceText("Отправить пакет на сервер"));
    actPackageCheck = NewAction("actPackageCheck", SourceText("Состояние пакета"));
    actImportNotes = NewAction("actImportNotes", SourceText("Импортировать пояснения из пакета..."));
    actNoteHistory = NewAction("actNoteHistory", SourceText("История пояснений..."));
    actConnectSetup = NewAction("actConnectSetup", SourceText("Настройка подключения к серверу"));
    actVenlorDBSetup = NewAction("actVenlorDBSetup", SourceText("Настройка подключения к БД \"Venlor\""));
    miLog = NewAction("miLog", SourceText("Включить лог"));
    miLog->setCheckable(true);
    mRu = NewAction("mRu", SourceText("Русский"));
    mUa = NewAction("mUa", SourceText("Украинский"));
    auto* languages = new QActionGroup(this);
    for (QAction* a : {mRu, mUa}) {
        a->setCheckable(true);
        languages->addAction(a);
    }
    actHelp = NewAction("actHelp", SourceText("Содержание"));
    actHelp->setShortcut(QKeySequence(Qt::Key_F1));
    actAbout = NewAction("actAbout", SourceText("О программе"));

    actLoadPackages->setIcon(QIcon(QStringLiteral(":/icons/open.svg")));
    actSavePackage->setIcon(QIcon(QStringLiteral(":/icons/save.svg")));
    actLoadPackages->setShortcut(QKeySequence::Open);
    actSavePackage->setShortcut(QKeySequence::Save);

    QMenu* package = menuBar()->addMenu(SourceText("Пакет"));
    package->setObjectName(QStringLiteral("mPackage"));
    package->addActions({actLoadPackages, actSavePackage, actSavePackageAs, actClosePackage});
    package->addSeparator();
    package->addActions({actLoadVenlorLocalization, actLoadFileLocalization, actSaveLocalization});
    package->addSeparator();
    package->addActions({actDownLoadPackage, actPackageCheck, actUpLoadPackage});
    package->addSeparator();
    package->addActions({actImportNotes, actNoteHistory});
    QMenu* settings = menuBar()->addMenu(SourceText("Настройки"));
    settings->setObjectName(QStringLiteral("mSettings"));
    settings->addActions({actConnectSetup, actVenlorDBSetup, miLog});
    QMenu* language = settings->addMenu(SourceText("Язык"));
    language->setObjectName(QStringLiteral("mLanguage"));
    language->addActions({mRu, mUa});
    QMenu* help = menuBar()->addMenu(SourceText("Помощь"));
    m_helpMenu = help;
    help->setObjectName(QStringLiteral("mHelp"));
    help->addActions({actHelp, actAbout});
    // The windows menu goes before Help, and SubWindowActivated later puts the report menu before
    // it.
    m_windowsMenu = new TWindowsMenu(m_mdiArea, this);
    menuBar()->insertMenu(help->menuAction(), m_windowsMenu);

    connect(actLoadPackages, &QAction::triggered, this, [this] { Guarded([this] { LoadPackages(); }); });
    connect(actSavePackage, &QAction::triggered, this, [this] { Guarded([this] { SavePackage(); }); });
    connect(actSavePackageAs, &QAction::triggered, this, [this] { Guarded([this] { SavePackageAs(); }); });
    connect(actClosePackage, &QAction::triggered, this, [this] { Guarded([this] { ClosePackage(); }); });
    connect(actLoadVenlorLocalization, &QAction::triggered, this,
            [this] { Guarded([this] { LoadVenlorLocalization(); }); });
    connect(actLoadFileLocalization, &QAction::triggered, this, [this] { Guarded([this] { LoadFileLocalization(); }); });
    connect(actSaveLocalization, &QAction::triggered, this, [this] { Guarded([this] { SaveLocalization(); }); });
    // Only sets a flag, so it is not wrapped in Guarded.
    connect(miLog, &QAction::triggered, this, [this](bool checked) { LoggingEnabled = checked; });
    connect(mRu, &QAction::triggered, this, [this] { Guarded([] { ChooseLanguage(QStringLiteral("ru")); }); });
    connect(mUa, &QAction::triggered, this, [this] { Guarded([] { ChooseLanguage(QStringLiteral("ua")); }); });
    connect(actHelp, &QAction::triggered, this, [this] { Guarded([this] { ShowHelp(); }); });
    connect(actAbout, &QAction::triggered, this, [] { Guarded([] { ShowSplash(true); }); });
    connect(actConnectSetup, &QAction::triggered, this, [this] { Guarded([this] { ShowConnectSetup(this); }); });
    connect(actDownLoadPackage, &QAction::triggered, this, [this] { Guarded([this] { DownLoadPackage(); }); });
    connect(actUpLoadPackage, &QAction::triggered, this, [this] { Guarded([this] { UpLoadPackage(); }); });
    connect(actPackageCheck, &QAction::triggered, this, [this] { Guarded([this] { CheckPackage(); }); });
    connect(actImportNotes, &QAction::triggered, this, [this] { Guarded([this] { ImportNotes(); }); });
    connect(actNoteHistory, &QAction::triggered, this, [this] { Guarded([this] { ShowNoteHistory(); }); });
    connect(actVenlorDBSetup, &QAction::triggered, this, [this] { Guarded([this] { EditDatabaseSettings(this); }); });
}

void TfmReports::UpdateActions()
{
    // Save needs a file name, because a package without one has to go through Save As. The
    // database load also needs a database fill on the package list. Download and the two setups
    // are always on.
    const bool current = m_currentPackage != nullptr;
    actSavePackage->setEnabled(current && !m_currentPackage->FileName().isEmpty());
    actSavePackageAs->setEnabled(current);
    actClosePackage->setEnabled(current);
    actLoadFileLocalization->setEnabled(current);
    actSaveLocalization->setEnabled(current);
    actLoadVenlorLocalization->setEnabled(current && m_packages.HasDatabaseFill());
    actDownLoadPackage->setEnabled(true);
    actUpLoadPackage->setEnabled(current);
    actPackageCheck->setEnabled(current);
    actConnectSetup->setEnabled(true);
    actVenlorDBSetup->setEnabled(true);
}

void TfmReports::SetCurrentPackage(TTallixFile* package)
{
    m_currentPackage = package;
    // The title comes from the static PackageTitle, not from the package argument.
    setWindowTitle(Translate("Tallix") + QStringLiteral(": ") + TTallixFile::PackageTitle());
}

void TfmReports::OpenAfterShow(const QStringList& fileNames)
{
    if (fileNames.isEmpty())
        return;
    // A package keeps the name it was opened under; relative names would break once the folder changes.
    QStringList absolute;
    // Each name is made absolute against the current folder at the time of the call.
    for (const QString& name : fileNames)
        absolute << QDir::toNativeSeparators(QFileInfo(name).absoluteFilePath());
    // Queued, so that the window is on screen before the first package opens.
    QTimer::singleShot(0, this, [this, absolute] { OpenPackageFiles(absolute); });
}

void TfmReports::OpenPackageFiles(const QStringList& fileNames)
{
    // Files open in order; the first for which Guarded returns false stops the rest.
    for (const QString& name : fileNames) {
        if (!Guarded([&] { OpenPackageFile(name); }))
            break;
    }
    UpdateActions();
}

void TfmReports::OpenPackageFile(const QString& fileName)
{
    bool alreadyOpen = false;
    // A new package reaches the tree through PackageAdded. For one that is already open, only its
    // node is selected.
    TTallixFile* package = m_packages.Open(fileName, &alreadyOpen);
    if (package && alreadyOpen) {
        m_tree->setCurrentIndex(m_model->PackageIndex(m_packages.IndexOf(package)));
        m_tree->setFocus();
    }
}

void TfmReports::AddPackage(const QByteArray& data, const QString& fileName)
{
    // The list calls PackageAdded back, which selects the new package.
    m_packages.Add(data, fileName);
}

void TfmReports::PackageAdded(TTallixFile* package, int index)
{
    // The new package becomes current, and its node and its reports node are expanded. The reports
    // node may be invalid, and then only the package node opens.
    SetCurrentPackage(package);
    const QModelIndex node = m_model->PackageIndex(index);
    m_tree->expand(node);
    const QModelIndex reports = m_model->ReportsIndex(index);
    if (reports.isValid())
        m_tree->expand(reports);
    m_tree->setCurrentIndex(node);
    m_tree->setFocus();
    UpdateActions();
}

void TfmReports::PackageRemoving(TTallixFile* package, int)
{
    // Its verdict names its reports: it goes first, at once.
    if (TfmPackageCheck* check = TfmPackageCheck::Find(this, package))
        delete check;
    // Runs before the package is freed, so no window is left on its reports.
    CloseReportWindows(package);
    // The title and actions stop pointing at a package that is about to go.
    if (m_currentPackage == package)
        SetCurrentPackage(nullptr);
}

void TfmReports::PackageRemoved(int)
{
    // The focus moves to another package, which becomes current.
    FocusChanged(m_tree->currentIndex());
    UpdateActions();
}

void TfmReports::CloseFocusedPackage()
{
    QModelIndex index = m_tree->currentIndex();
    // Climbs from any selected node to its top-level package node, whose row is the package's
    // index. With nothing current, nothing closes.
    while (index.parent().isValid())
        index = index.parent();
    if (!index.isValid())
        return;
    m_packages.Close(m_model->Package(index.row()));
}

void TfmReports::FocusChanged(const QModelIndex& current)
{
    // PackageOf gives the package of any node, or none, which clears the current package.
    TTallixFile* package = m_model->PackageOf(current);
    if (package != m_currentPackage)
        SetCurrentPackage(package);
}

void TfmReports::NodeActivated(const QModelIndex& index)
{
    TReportNode* node = m_model->NodeOf(index);
    if (!node)
        return;
    Guarded([&] {
        // Only info, guide and report nodes open something; other kinds do nothing.
        if (node->Kind() == nkInfo)
            ShowPackageInfo(static_cast<TInfo*>(node), this);
        else if (node->Kind() == nkGuide || node->Kind() == nkLocalGuide)
            EditGuide(static_cast<TGuide*>(node), this);
        else if (node->Kind() == nkReport)
            OpenReportWindow(static_cast<TReport*>(node));
    });
}

void TfmReports::LoadPackages()
{
    const QStringList names = UiServices().GetOpenFileNames(
        {QString(), StartFolder(ReadSetting(QStringLiteral("OpenRequest")).toString()), PkgFilter, {}, {}});
    if (names.isEmpty())
        return;
    OpenPackageFiles(names);
    // The folder of the last file picked becomes the start folder next time.
    WriteSetting(QStringLiteral("OpenRequest"), QDir::toNativeSeparators(QFileInfo(names.last()).absolutePath()));
}

void TfmReports::SavePackage()
{
    if (!m_currentPackage)
        return;
    // A package without a file asks for one instead.
    if (m_currentPackage->FileName().isEmpty()) {
        SavePackageAs();
        return;
    }
    m_currentPackage->Save();
    RememberNotes(*m_currentPackage);
}

// Returns true only when the package was written; ClosePackage keeps the package open on false.
bool TfmReports::SavePackageAs()
{
    if (!m_currentPackage)
        return false;
    QString name = UiServices().GetSaveFileName(
        {QString(), QFileInfo(m_currentPackage->FileName()).absolutePath(), PkgFilter, QStringLiteral("pkg"), {}});
    if (name.isEmpty())
        return false;
    // The extension is added only when there is none: "march" becomes "march.pkg", while
    // "march.bak" stays as it is.
    if (FileExtNoDot(name).isEmpty())
        name += QStringLiteral(".pkg");
    if (QFileInfo::exists(name) && !AskYesNo(Fmt(Translate("Файл: \"%s\" существует. Заменить?"), name)))
        return false;
    m_currentPackage->SaveAs(name);
    RememberNotes(*m_currentPackage);
    // The caption shows the new file name.
    m_model->RefreshTexts(); // the caption shows the new file name
    UpdateActions();
    return true;
}

void TfmReports::ClosePackage()
{
    if (!m_currentPackage)
        return;
    // An unmodified package closes without a question; Cancel keeps it open, No closes it without
    // saving.
    if (m_currentPackage->GetModified()) {
        switch (AskConfirmation(Fmt(Translate("Пакет \"%s\" не сохранен. Сохранить?"), m_currentPackage->FileName()),
                                true)) {
        case TAnswer::Cancel:
            return;
        case TAnswer::Yes:
            // A package that never had a file asks for one; cancelling that keeps it open.
            if (m_currentPackage->FileName().isEmpty()) {
                if (!SavePackageAs())
                    return;
            } else {
                m_currentPackage->Save();
                RememberNotes(*m_currentPackage);
            }
            break;
        case TAnswer::No:
            break;
        }
    }
    CloseFocusedPackage();
}

void TfmReports::LoadVenlorLocalization()
{
    if (!m_currentPackage)
        return;
    m_packages.LoadLocalizationFromDatabase(*m_currentPackage);
    // A database fill leaves the guides modified.
    m_model->RefreshTexts(); // a database fill leaves the guides modified
}

void TfmReports::LoadFileLocalization()
{
    if (!m_currentPackage)
        return;
    TFileRequest request;
    // The dialog starts in the folder of the last saved localization file.
    request.Directory = StartFolder(QFileInfo(ReadSetting(QStringLiteral("SaveLocalization")).toString()).absolutePath());
    request.Filter = QStringLiteral("xml|*.xml");
    request.DefaultSuffix = QStringLiteral("xml");
    const QString name = UiServices().GetOpenFileName(request);
    if (name.isEmpty())
        return;
    m_currentPackage->LoadLocalization(name);
}

void TfmReports::SaveLocalization()
{
    // The package of the focused node, which may differ from the current one while a report window is active.
    TTallixFile* package = m_model->PackageOf(m_tree->currentIndex());
    if (!package)
        return;
    const QString last = ReadSetting(QStringLiteral("SaveLocalization")).toString();
    TFileRequest request;
    request.Directory = StartFolder(QFileInfo(last).absolutePath());
    request.Filter = QStringLiteral("Localization|*.xml");
    request.DefaultSuffix = QStringLiteral("xml");
    // The last saved file is offered again; without one, the name "Localization" is suggested.
    request.FileName = last.isEmpty() ? QStringLiteral("Localization") : last;
    QString name = UiServices().GetSaveFileName(request);
    if (name.isEmpty())
        return;
    if (FileExtNoDot(name).isEmpty())
        name += QStringLiteral(".xml");
    name = QDir::toNativeSeparators(name);
    if (QFileInfo::exists(name) && !AskYesNo(Fmt(Translate("Файл: \"%s\" существует. Заменить?"), name)))
        return;
    package->SaveLocalization(name);
    WriteSetting(QStringLiteral("SaveLocalization"), name);
}

void TfmReports::DownLoadPackage()
{
    // Empty data means nothing was fetched or the list was cancelled.
    const QByteArray data = ShowRequestList(this);
    if (data.isEmpty())
        return;
    // A download exists nowhere else yet: every report counts as unsaved until it is saved under a name.
    if (TTallixFile* added = m_packages.Add(data, QString()))
        added->MarkReportsModified();
    UpdateActions();
}

void TfmReports::UpLoadPackage()
{
    if (!m_currentPackage)
        return;
    TTallixFile* package = m_currentPackage;
    QByteArray answer;
    try {
        // A false result ends the upload without showing a result.
        if (!UploadFile(*package, answer))
            return;
    } catch (const Exception& e) {
        // A refused report: the verdict says what else is left, for every report at once.
        const auto& reports = package->Reports();
        // Finds the first report with a refusal.
        const auto refused = std::find_if(reports.begin(), reports.end(),
                                           [](const auto& report) { return !report->UploadRefusal().isEmpty(); });
        // The question is asked only when the exception's message is that first report's refusal
        // message; any other exception passes on unchanged.
        if (refused == reports.end() || (*refused)->UploadRefusalMessage() != e.Message())
            throw;
        if (AskYesNo(e.Message() + QStringLiteral("\r\n\r\n") +
                     Translate("Открыть окно \"Состояние пакета\", чтобы увидеть, что осталось сделать?")))
            TfmPackageCheck::Execute(this, package);
        return;
    }
    ShowUploadResult(answer, this);
}

void TfmReports::CheckPackage()
{
    // With no current package, Execute does nothing.
    TfmPackageCheck::Execute(this, m_currentPackage);
}

void TfmReports::TreeContextMenu(const QPoint& position)
{
    const QModelIndex index = m_tree->indexAt(position);
    if (!index.isValid())
        return;
    // The command works on the package of the node under the mouse.
    m_tree->setCurrentIndex(index);
    // Refreshed at once rather than on the next timer tick, so the menu shows the right enabled
    // states.
    UpdateActions();
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("pmPackage"));
    menu.addAction(actPackageCheck);
    menu.addSeparator();
    menu.addActions({actSavePackage, actUpLoadPackage, actClosePackage});
    menu.exec(m_tree->viewport()->mapToGlobal(position));
}

void TfmReports::ShowHelp()
{
    ShowHelpContents(m_helpFile, this);
}

QList<TfmReport*> TfmReports::ReportWindows() const
{
    QList<TfmReport*> windows;
    // Only sub-windows holding a TfmReport count; others are skipped.
    for (QMdiSubWindow* sub : m_mdiArea->subWindowList())
        if (auto* window = qobject_cast<TfmReport*>(sub->widget()))
            windows << window;
    return windows;
}

TfmReport* TfmReports::ReportWindowOf(const TReport* report) const
{
    // Matched by the report itself: two open packages may hold reports with the same id.
    for (TfmReport* window : ReportWindows())
        if (window->Report() == report)
            return window;
    return nullptr;
}

TfmReport* TfmReports::OpenReportWindow(TReport* report)
{
    // An open window of the report is activated and returned instead of a second one.
    if (TfmReport* open = ReportWindowOf(report)) {
        m_mdiArea->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(open->parentWidget()));
        return open;
    }
    auto* window = new TfmReport(report);
    // The compare command is added before Build, when the window is created.
    AddCompareCommand(*window);
    QMdiSubWindow* sub = m_mdiArea->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowIcon(QIcon(QStringLiteral(":/icons/reports.svg")));
    m_windowsMenu->Place(sub);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        window->Build();
    } catch (...) {
        QApplication::restoreOverrideCursor();
        // A window that could not be built is of no use: it goes, the error is shown by the caller.
        window->CloseWithoutQuestions();
        throw;
    }
    QApplication::restoreOverrideCursor();
    sub->show();
    m_mdiArea->setActiveSubWindow(sub);
    window->Grid()->setFocus();
    return window;
}

void TfmReports::CloseReportWindows(const TTallixFile* package)
{
    for (TfmReport* window : ReportWindows()) {
        // A null package closes every report window.
        if (package && window->Report()->Package() != package)
            continue;
        window->CloseWithoutQuestions();
        // Gone at once, not later: the report it shows is about to be freed.
        delete window->parentWidget();
    }
}

void TfmReports::SubWindowActivated(QMdiSubWindow* sub)
{
    // The active report window's menu stands in the menu bar before "Окна".
    if (m_reportMenuAction) {
        menuBar()->removeAction(m_reportMenuAction);
        m_reportMenuAction = nullptr;
    }
    // Any other widget type, or no sub-window, leaves the bar without a report menu.
    auto* window = sub ? qobject_cast<TfmReport*>(sub->widget()) : nullptr;
    if (window) {
        m_reportMenuAction = window->ReportMenu()->menuAction();
        menuBar()->insertAction(m_windowsMenu->menuAction(), m_reportMenuAction);
    }
}

bool TfmReports::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_tree && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter on a node does what a double click does.
            NodeActivated(m_tree->currentIndex());
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfmReports::closeEvent(QCloseEvent* event)
{
    // The validation window stores its notes first, so that the question below knows of them.
    if (TfmValidationMaster* validation = TfmValidationMaster::Instance(); validation && !validation->close()) {
        event->ignore();
        return;
    }
    // Asked only after the validation window has closed, so notes it stored count as
    // modifications.
    if (AnyPackageModified() &&
        !AskYesNo(Translate("Есть несохраненные данные.") + QStringLiteral("\r\n") + Translate("Выйти без сохранения?"))) {
        event->ignore();
        return;
    }
    // Report windows close with no further questions, since the user has already answered above.
    CloseReportWindows(nullptr);
    Guarded([] { SaveSettings(); });
    event->accept();
}

void TfmReports::dragEnterEvent(QDragEnterEvent* event)
{
    // Any drag with URLs is accepted; non-local ones are dropped in dropEvent.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TfmReports::dropEvent(QDropEvent* event)
{
    QStringList names;
    // Only local files are kept.
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            names << url.toLocalFile();
    event->acceptProposedAction();
    // Leave the drop handler before any message box can appear.
    QTimer::singleShot(0, this, [this, names] { OpenPackageFiles(names); });
}
