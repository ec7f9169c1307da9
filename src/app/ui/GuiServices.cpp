/*
 * Each TGuiServices override forwards to a GUI helper: message boxes, file dialogs, the
 * localization picker, the login form and the server progress window, returning their results
 * unchanged. Only OpenProcessLog adds logic: it chooses the log window's parent among the
 * top-level widgets.
 */
#include "app/ui/GuiServices.h"

#include "app/ui/FmLocalizationSelect.h"
#include "base/ui/FileDialogs.h"
#include "base/ui/GuiMessages.h"
#include "db/ui/FmListBox.h"
#include "db/ui/FmLogin.h"
#include "net/ui/FmUrlConnect.h"

#include <QApplication>
#include <QMainWindow>

void TGuiServices::Show(TMessageKind kind, const QString& text)
{
    GuiMessages::Show(kind, text);
}

TAnswer TGuiServices::Ask(const QString& text, bool withCancel)
{
    return GuiMessages::Ask(text, withCancel);
}

QStringList TGuiServices::GetOpenFileNames(const TFileRequest& request)
{
    return FileDialogs::GetOpenFileNames(request);
}

QString TGuiServices::GetFolderName(const TFileRequest& request)
{
    return FileDialogs::GetFolderName(request);
}

QString TGuiServices::GetOpenFileName(const TFileRequest& request)
{
    return FileDialogs::GetOpenFileName(request);
}

QString TGuiServices::GetSaveFileName(const TFileRequest& request)
{
    return FileDialogs::GetSaveFileName(request);
}

QString TGuiServices::SelectLocalization(const QString& packageFileName, bool loaded)
{
    // The leading :: calls the free function of the same name; without it the call would resolve
    // to this member and recurse.
    return ::SelectLocalization(packageFileName, loaded);
}

bool TGuiServices::SignIn(TSignIn& data)
{
    return ShowLogin(data);
}

std::unique_ptr<IServerProgress> TGuiServices::BeginServerOperation()
{
    return OpenServerProgress();
}

std::unique_ptr<IProcessLog> TGuiServices::OpenProcessLog(const QString& caption)
{
    // Owned by the main window, not by whatever dialog is active: the log outlives the command that opened it.
    QWidget* owner = nullptr;
    // The last QMainWindow in the list wins; with none, the owner stays null and the log has no
    // parent.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(widget))
            owner = widget;
    return TfmListBox::Open(caption, owner);
}
