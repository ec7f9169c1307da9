#pragma once

#include "base/UiServices.h"

// The core's message boxes as modal Qt message boxes with the toolkit's titles and buttons, over the active window.
namespace GuiMessages {
void Show(TMessageKind kind, const QString& text);
TAnswer Ask(const QString& text, bool withCancel);
} // namespace GuiMessages
