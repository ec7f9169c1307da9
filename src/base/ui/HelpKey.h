#pragma once

#include <QString>

#include <functional>

class QWidget;

// F1 in a window opens its help page. The window that knows where the pages are (the main window) installs how
// a page is shown; until then F1 does nothing.
using THelpHandler = std::function<void(const QString& page, QWidget* window)>;
void SetHelpHandler(THelpHandler handler);
// Gives window an F1 key that shows page ("guide.html"), a page of the help folder of the interface language.
void AddHelpKey(QWidget* window, const QString& page);
