#include "app/ui/GuiServices.h"

#include "base/ui/FileDialogs.h"
#include "base/ui/GuiMessages.h"
#include "db/ui/FmLogin.h"
#include "net/ui/FmUrlConnect.h"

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

QString TGuiServices::GetOpenFileName(const TFileRequest& request)
{
    return FileDialogs::GetOpenFileName(request);
}

QString TGuiServices::GetSaveFileName(const TFileRequest& request)
{
    return FileDialogs::GetSaveFileName(request);
}

bool TGuiServices::SignIn(TSignIn& data)
{
    return ShowLogin(data);
}

std::unique_ptr<IServerProgress> TGuiServices::BeginServerOperation()
{
    return std::make_unique<TfmUrlConnect>();
}
