#pragma once

#include <QDialog>

class QTextBrowser;

// The help window: the program's HTML help pages for the interface language. One instance at a time; asking
// for another page shows that page in it.
class TfmHelp : public QDialog
{
    Q_OBJECT

public:
    TfmHelp(const QString& pageFile, QWidget* parent = nullptr);
    QTextBrowser* Browser() const { return m_browser; }

private:
    QTextBrowser* m_browser;
};

// The help file path names a ".chm" beside the pages; the pages are in the same folder as index.html.
void ShowHelpContents(const QString& helpFile, QWidget* parent);
// The folder of the interface language's pages beside the program, with a trailing separator.
QString HelpPagesFolder();
// Shows one page ("report.html") of the interface language's pages.
void ShowHelpPage(const QString& page, QWidget* parent);
// F1 anywhere in the window (its children, modal dialogs it opens without a page of their own) shows its page.
// Works once InstallHelpKey has run.
void SetHelpPage(QWidget* window, const QString& page);
// The page F1 shows for a widget: that of the nearest window up its parents that has one; "" when none has.
QString HelpPageOf(const QWidget* widget);
// Makes F1 show the focused window's page, ahead of any shortcut; call once after the application object exists.
void InstallHelpKey();
