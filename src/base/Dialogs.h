#pragma once

#include "base/Language.h"
#include "base/UiServices.h"

#include <QString>

#include <exception>

// Message boxes, shown through the UI services (tests answer them from a queue).

void ShowError(const QString& text);
void ShowWarning(const QString& text);
void ShowInformation(const QString& text);
void ShowPlainMessage(const QString& text);
bool AskYesNo(const QString& text);
TAnswer AskConfirmation(const QString& text, bool withCancel);

// Runs an operation started by the user: any error it raises is shown in an error box, never passed on.
// Returns true when the operation finished without error.
template <typename F> bool Guarded(F&& operation);

void ShowException(const std::exception& e);

template <typename F> bool Guarded(F&& operation)
{
    try {
        operation();
        return true;
    } catch (const std::exception& e) {
        ShowException(e);
    } catch (...) {
        ShowError(TranslateToolkit(QStringLiteral("Unknown error")));
    }
    return false;
}
