/*
 * Routes every message box and question through UiServices with its message kind. ShowException
 * shows an Exception's Message and falls back to the UTF-8 what() text for other exceptions.
 */
#include "base/Dialogs.h"

#include "base/Exception.h"

void ShowError(const QString& text)
{
    UiServices().Show(TMessageKind::mkError, text);
}

void ShowWarning(const QString& text)
{
    UiServices().Show(TMessageKind::mkWarning, text);
}

void ShowInformation(const QString& text)
{
    UiServices().Show(TMessageKind::mkInformation, text);
}

void ShowPlainMessage(const QString& text)
{
    UiServices().Show(TMessageKind::mkPlain, text);
}

// Asked without a cancel choice; only TAnswer::Yes counts as agreement.
bool AskYesNo(const QString& text)
{
    return UiServices().Ask(text, false) == TAnswer::Yes;
}

TAnswer AskConfirmation(const QString& text, bool withCancel)
{
    return UiServices().Ask(text, withCancel);
}

void ShowException(const std::exception& e)
{
    if (auto* ex = dynamic_cast<const Exception*>(&e))
        ShowError(ex->Message());
    else
        ShowError(QString::fromUtf8(e.what()));
}
