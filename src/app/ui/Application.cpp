#include "app/ui/Application.h"

#include "app/CheckCommand.h"

#include "base/Helpers.h"
#include "base/Language.h"
#include "app/ui/FmReports.h"
#include "app/ui/FmSplash.h"
#include "app/ui/GuiServices.h"
#include "base/ui/FmHelp.h"
#include "db/DMVenlor.h"
#include "base/ui/ImageList.h"

#include <QApplication>

#include <cstring>

std::unique_ptr<TfmReports> StartTallix()
{
    InitResources();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QApplication::setApplicationName(QStringLiteral("Tallix 2"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tallix 2"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/tallix.svg")));
    SetUiServices(std::make_unique<TGuiServices>());

    std::unique_ptr<TfmSplash> splash(ShowSplash(false));
    std::unique_ptr<TfmReports> window;
    try {
        RegisterToolkitDomain();
        InstallHelpKey();
        // Saves and openings killed midway leave their work folders behind; nothing else would remove them.
        RemoveStaleWorkDirs();
        window = std::make_unique<TfmReports>();
        Delay(500);
    } catch (...) {
        // Nothing can be shown yet: the program ends as it started, quietly.
        return nullptr;
    }
    splash.reset();
    QApplication::restoreOverrideCursor();
    window->show();
    return window;
}

int RunTallix(int argc, char* argv[])
{
    // "tallix --check ..." is the package check of tallix-check: no window, no display needed.
    if (argc > 1 && std::strcmp(argv[1], "--check") == 0) {
        QCoreApplication app(argc, argv);
        return RunCheckCommand(QCoreApplication::arguments().mid(2));
    }
    QApplication app(argc, argv);
    // The database module connects only when a feature needs it; it outlives the main window, so that an active
    // transaction is committed at exit.
    auto database = std::make_unique<TDMVenlor>();
    std::unique_ptr<TfmReports> window = StartTallix();
    if (!window)
        return 1;
    window->OpenAfterShow(QApplication::arguments().mid(1));
    const int result = QApplication::exec();
    window.reset();
    database.reset();
    SetUiServices(nullptr);
    return result;
}
