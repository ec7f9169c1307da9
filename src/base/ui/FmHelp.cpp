#include "base/ui/FmHelp.h"

#include "base/Exception.h"
#include "base/Format.h"
#include "base/Helpers.h"
#include "base/Language.h"
#include "base/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QFileInfo>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

TfmHelp::TfmHelp(const QString& pageFile, QWidget* parent) : QDialog(parent), m_browser(new QTextBrowser)
{
    setObjectName(QStringLiteral("fmHelp"));
    setWindowTitle(Translate("Справка"));
    resize(760, 560);
    m_browser->setObjectName(QStringLiteral("tbHelp"));
    m_browser->setOpenExternalLinks(false);
    m_browser->setSource(QUrl::fromLocalFile(pageFile));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
}

namespace {
void ShowHelpFile(const QString& file, QWidget* parent)
{
    if (!QFileInfo::exists(file))
        throw Exception(Fmt(Translate("Не найден файл справки \"%s\""), QDir::toNativeSeparators(file)));
    static QPointer<TfmHelp> window;
    // A window owned by a dialog that has closed since would be hidden behind nothing; one owned by the
    // asking window stays usable while that window is modal.
    if (window && window->parentWidget() != parent)
        delete window;
    if (!window) {
        window = new TfmHelp(file, parent);
        window->setAttribute(Qt::WA_DeleteOnClose);
    } else {
        window->Browser()->setSource(QUrl::fromLocalFile(file));
    }
    window->show();
    window->raise();
    window->activateWindow();
}
} // namespace

void ShowHelpContents(const QString& helpFile, QWidget* parent)
{
    ShowHelpFile(QFileInfo(helpFile).absolutePath() + QStringLiteral("/index.html"), parent);
}

QString HelpPagesFolder()
{
    const QString language = CurrentLanguage() == QLatin1String("ru") ? QStringLiteral("ru") : QStringLiteral("ua");
    return ProgramDir() + QStringLiteral("help") + QDir::separator() + language + QDir::separator();
}

void ShowHelpPage(const QString& page, QWidget* parent)
{
    ShowHelpFile(HelpPagesFolder() + page, parent);
}

namespace {
const char* const HelpPageProperty = "tallixHelpPage";

// One filter for the whole program, so that F1 in a report window inside the main window shows the report's
// page instead of firing the main window's "Содержание" shortcut as well (two shortcuts on one key fire none).
class THelpKeyFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        const QString page = HelpPageOf(widget);
        if (page.isEmpty())
            return false;
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept(); // the key press comes to us instead of a shortcut
            return true;
        }
        Guarded([&] { ShowHelpPage(page, widget->window()); });
        return true;
    }
};
} // namespace

void SetHelpPage(QWidget* window, const QString& page)
{
    window->setProperty(HelpPageProperty, page);
}

QString HelpPageOf(const QWidget* widget)
{
    for (; widget; widget = widget->parentWidget()) {
        const QString page = widget->property(HelpPageProperty).toString();
        if (!page.isEmpty())
            return page;
    }
    return QString();
}

void InstallHelpKey()
{
    static QPointer<THelpKeyFilter> filter;
    if (!filter && qApp) {
        filter = new THelpKeyFilter(qApp);
        qApp->installEventFilter(filter);
    }
}
