/*
 * Shows the HTML help pages kept in the folder of the given help file path. The contents open in
 * one non-modal window that is reused while it exists; a single page opens in a modal dialog.
 */
#include "app/ui/FmHelp.h"

#include "base/Exception.h"
#include "base/Format.h"
#include "base/Language.h"

#include <QFileInfo>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

TfmHelp::TfmHelp(const QString& indexFile, QWidget* parent) : QDialog(parent), m_browser(new QTextBrowser)
{
    setObjectName(QStringLiteral("fmHelp"));
    setWindowTitle(Translate("Справка"));
    resize(760, 560);
    m_browser->setObjectName(QStringLiteral("tbHelp"));
    // Links are not passed to the system browser; the text browser follows them itself.
    m_browser->setOpenExternalLinks(false);
    m_browser->setSource(QUrl::fromLocalFile(indexFile));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
}

void ShowHelpContents(const QString& helpFile, QWidget* parent)
{
    const QString index = QFileInfo(helpFile).absolutePath() + QStringLiteral("/index.html");
    if (!QFileInfo::exists(index))
        throw Exception(Fmt(Translate("Не найден файл справки \"%s\""), index));
    // The static guarded pointer turns null when the window closes and deletes itself, so the next
    // call builds a new window rather than using a freed one.
    static QPointer<TfmHelp> window;
    if (!window) {
        window = new TfmHelp(index, parent);
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    window->show();
    window->raise();
    window->activateWindow();
}

void ShowHelpPage(const QString& helpFile, const QString& page, QWidget* window)
{
    const QString file = QFileInfo(helpFile).absolutePath() + QLatin1Char('/') + page;
    if (!QFileInfo::exists(file))
        throw Exception(Fmt(Translate("Не найден файл справки \"%s\""), file));
    TfmHelp help(file, window);
    help.exec();
}
