/*
 * Builds the splash window, which doubles as the About window: a fixed-size, frameless,
 * translucent widget with the splash picture and a right-aligned label holding the translated
 * caption and the compiled-in version, centred on the primary screen. ShowSplash either shows it
 * without blocking and hands it to the caller, or makes it application-modal and runs a local
 * event loop. That loop ends when closeEvent emits Closed, which happens on every close, including
 * the left click accepted only in About mode.
 */
#include "app/ui/FmSplash.h"

#include "base/Language.h"

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>

QString ProgramVersion()
{
    return QStringLiteral(TALLIX_VERSION);
}

TfmSplash::TfmSplash(bool asAbout, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint), m_about(asAbout), m_label(new QLabel(this))
{
    setObjectName(QStringLiteral("fmSplash"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(499, 299);
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("imgSplash"));
    picture->setPixmap(QPixmap(QStringLiteral(":/images/splash.svg")).scaled(500, 300));
    picture->setGeometry(0, 0, 500, 300);
    m_label->setObjectName(QStringLiteral("lblCredits"));
    m_label->setGeometry(304, 77, 171, 84);
    m_label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    m_label->setWordWrap(true);
    m_label->setText(Translate("Отчетность высших учебных заведений") + QLatin1Char('\n') + QStringLiteral("v. ") +
                     ProgramVersion());
    // The label is created before the picture, so the picture sits above it; raise brings the text
    // back on top.
    m_label->raise();
    // With no primary screen, the window keeps its default position.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void TfmSplash::mousePressEvent(QMouseEvent* event)
{
    if (m_about && event->button() == Qt::LeftButton)
        close();
}

void TfmSplash::closeEvent(QCloseEvent* event)
{
    emit Closed();
    QWidget::closeEvent(event);
}

TfmSplash* ShowSplash(bool asAbout)
{
    auto* splash = new TfmSplash(asAbout, asAbout ? QApplication::activeWindow() : nullptr);
    if (!asAbout) {
        splash->show();
        // repaint and processEvents draw the window now, before the caller goes on with start-up
        // work that keeps the event loop busy.
        splash->repaint();
        QApplication::processEvents();
        return splash;
    }
    // The About window deletes itself on close, so no pointer to it is returned.
    splash->setAttribute(Qt::WA_DeleteOnClose);
    splash->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    QObject::connect(splash, &TfmSplash::Closed, &loop, &QEventLoop::quit);
    splash->show();
    loop.exec();
    return nullptr;
}
