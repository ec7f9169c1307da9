#pragma once

#include <QString>

#include <memory>

// Message boxes as the core sees them. The GUI installs a presenter that shows real modal boxes;
// tests install one that records what was shown and answers from a queue.

enum class TMessageKind
{
    mkError,
    mkWarning,
    mkInformation,
    mkConfirmation,
    mkPlain, // a notice without icon, titled with the program name
};

enum class TAnswer
{
    Yes,
    No,
    Cancel,
};

class IMessagePresenter
{
public:
    virtual ~IMessagePresenter() = default;
    virtual void Show(TMessageKind kind, const QString& text) = 0;
    virtual TAnswer Ask(const QString& text, bool withCancel) = 0;
};

// Installs the presenter and returns the previous one. Without a presenter, boxes are written to stderr
// and questions are answered No (Cancel when offered).
std::unique_ptr<IMessagePresenter> SetMessagePresenter(std::unique_ptr<IMessagePresenter> presenter);
IMessagePresenter* MessagePresenter();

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
        ShowError(QStringLiteral("Unknown error"));
    }
    return false;
}
