#pragma once

#include "base/WindowPlacement.h"

class QWidget;
class TZrJvFormStorage;

// The placement of a top-level window in the settings file's terms, and back.
TWindowPlacement WindowPlacementOf(const QWidget& window);
// Sets the normal geometry (scaled to the screen's resolution, pulled onto a screen when it lies on none)
// and the maximised state; a window stored minimised opens normal, or maximised when it was maximised before.
void ApplyWindowPlacement(QWidget& window, const TWindowPlacement& placement);
// Lets the form storage take and set the window's placement while the window lives.
void ConnectFormPlacement(TZrJvFormStorage& storage, QWidget* window);
