/*
 * Declares TGuiServices, which derives from THeadlessUiServices and overrides its messages, file
 * dialogs, localization choice, sign-in, server progress and process log so that they open real
 * windows; anything not overridden keeps the base behaviour.
 */
#pragma once

#include "base/UiServices.h"

// The UI services of the running program: real message boxes, file dialogs and windows.
class TGuiServices : public THeadlessUiServices
{
public:
    void Show(TMessageKind kind, const QString& text) override;
    TAnswer Ask(const QString& text, bool withCancel) override;
    QStringList GetOpenFileNames(const TFileRequest& request) override;
    QString GetOpenFileName(const TFileRequest& request) override;
    QString GetSaveFileName(const TFileRequest& request) override;
    QString GetFolderName(const TFileRequest& request) override;
    QString SelectLocalization(const QString& packageFileName, bool loaded) override;
    bool SignIn(TSignIn& data) override;
    std::unique_ptr<IServerProgress> BeginServerOperation() override;
    std::unique_ptr<IProcessLog> OpenProcessLog(const QString& caption) override;
};
