#pragma once

#include <QDialog>

class QTextBrowser;

// The help window: the program's HTML help pages for the interface language.
class TfmHelp : public QDialog
{
    Q_OBJECT

public:
    TfmHelp(const QString& indexFile, QWidget* parent = nullptr);
    QTextBrowser* Browser() const { return m_browser; }

private:
    QTextBrowser* m_browser;
};

// The help file path names a ".chm" beside the pages; the pages are in the same folder as index.html.
void ShowHelpContents(const QString& helpFile, QWidget* parent);
// One page of the help folder, over window (modal, so that it can be read while a modal window is open).
void ShowHelpPage(const QString& helpFile, const QString& page, QWidget* window);
