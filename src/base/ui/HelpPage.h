#pragma once

#include <functional>

class QString;
class QWidget;

// F1 on a window opens its page of the help. The help window belongs to the program's shell, which says how
// pages are shown when it starts; without it F1 does nothing.
using THelpPageViewer = std::function<void(const QString& page, QWidget* window)>;
void SetHelpPageViewer(THelpPageViewer viewer);
// Shows page ("requests.html") over window; errors are shown, not raised.
void ShowHelpPage(const QString& page, QWidget* window);
// F1 anywhere on window shows page.
void AttachHelpPage(QWidget* window, const QString& page);
