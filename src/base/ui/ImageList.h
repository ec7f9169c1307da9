#pragma once

#include <QIcon>

// The main window's 16 x 16 image list, by index: 0 person list, 2 validation, 12-16 guide entry states,
// 17 add, 18 delete, 19 refresh, 20 post, 21 document, 22 reset, 23 OK, 24 Cancel.
QIcon MainImage(int index);
// The icons and pictures live in the GUI library: call once before the first window.
void InitResources();
