#pragma once

#include <QMenu>

class QMdiArea;
class QMdiSubWindow;

// The "Окна" menu of the main window: arranges the report windows (cascade, tile) and lists them, the active one
// checked; choosing one brings it to the front. It also places every new report window.
class TWindowsMenu : public QMenu
{
    Q_OBJECT

public:
    TWindowsMenu(QMdiArea* area, QWidget* parent = nullptr);

    // Puts a new window fully inside the visible area, one title bar below and right of the window opened before
    // it; when that would reach past the area the cascade starts again at the top left corner.
    void Place(QMdiSubWindow* window);
    // Fills the list of windows again (done whenever the menu opens).
    void Refresh();

    QAction* actCascade = nullptr;
    QAction* actTile = nullptr;

private:
    QMdiArea* m_area;
    QAction* m_listStart = nullptr; // the separator above the list
    QList<QAction*> m_list;
};
