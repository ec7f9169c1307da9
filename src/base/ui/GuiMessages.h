#pragma once

#include "base/Dialogs.h"

// Shows the core's message boxes as modal Qt message boxes with the toolkit's titles and buttons.
class TGuiMessages : public IMessagePresenter
{
public:
    void Show(TMessageKind kind, const QString& text) override;
    TAnswer Ask(const QString& text, bool withCancel) override;
};
