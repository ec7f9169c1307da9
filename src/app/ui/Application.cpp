#include "app/ui/Application.h"

#include "app/Language.h"
#include "app/ui/GuiMessages.h"

#include <QApplication>

int RunTallix(int argc, char* argv[])
{
    QApplication app(argc, argv);
    RegisterToolkitDomain();
    QApplication::setApplicationName(QStringLiteral("Tallix 2"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tallix 2"));
    SetMessagePresenter(std::make_unique<TGuiMessages>());
    return 0;
}
