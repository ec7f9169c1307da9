#include "base/Dialogs.h"

#include "base/Exception.h"

#include <cstdio>

namespace {
std::unique_ptr<IMessagePresenter>& Presenter()
{
    static std::unique_ptr<IMessagePresenter> presenter;
    return presenter;
}

void Show(TMessageKind kind, const QString& text)
{
    if (auto* p = Presenter().get()) {
        p->Show(kind, text);
        return;
    }
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}
} // namespace

std::unique_ptr<IMessagePresenter> SetMessagePresenter(std::unique_ptr<IMessagePresenter> presenter)
{
    std::swap(Presenter(), presenter);
    return presenter;
}

IMessagePresenter* MessagePresenter()
{
    return Presenter().get();
}

void ShowError(const QString& text)
{
    Show(TMessageKind::mkError, text);
}

void ShowWarning(const QString& text)
{
    Show(TMessageKind::mkWarning, text);
}

void ShowInformation(const QString& text)
{
    Show(TMessageKind::mkInformation, text);
}

void ShowPlainMessage(const QString& text)
{
    Show(TMessageKind::mkPlain, text);
}

bool AskYesNo(const QString& text)
{
    if (auto* p = Presenter().get())
        return p->Ask(text, false) == TAnswer::Yes;
    return false;
}

TAnswer AskConfirmation(const QString& text, bool withCancel)
{
    if (auto* p = Presenter().get())
        return p->Ask(text, withCancel);
    return withCancel ? TAnswer::Cancel : TAnswer::No;
}

void ShowException(const std::exception& e)
{
    if (auto* ex = dynamic_cast<const Exception*>(&e))
        ShowError(ex->Message());
    else
        ShowError(QString::fromUtf8(e.what()));
}
