/*
 * Checks that a window's placement survives a save and a restore of the main settings.
 * ConnectFormPlacement ties a window to the form storage, SaveSettings writes its placement, and a
 * fresh TMainSettings with RestoreSettings puts it back. Each round trip runs inside a
 * TProgramDirScope. The saving settings and window live in an inner block, so they are destroyed
 * before the restoring pair is built. ApplyWindowPlacement is also called directly to check
 * scaling by pixels per inch and the fallback for a rectangle off every screen.
 */
#include "TestSupport.h"

#include "base/MainSettings.h"
#include "base/ZrJvFormStorage.h"
#include "base/ui/FormPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QtTest>

#include <cmath>

class TestFormPlacement : public QObject
{
    Q_OBJECT

private slots:
    void normalWindowRoundTrip();
    void maximisedWindowKeepsItsNormalGeometry();
    void restoreScalesAndStaysOnScreen();
    void windowGoneKeepsNothing();
};

void TestFormPlacement::normalWindowRoundTrip()
{
    TProgramDirScope program;
    const QRect rect(40, 50, 420, 310);
    {
        TMainSettings settings;
        QWidget window;
        ConnectFormPlacement(settings.FormStorage(), &window);
        window.setGeometry(rect);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const TWindowPlacement p = WindowPlacementOf(window);
        QCOMPARE(p.ShowCmd, int(TWindowPlacement::scNormal));
        QCOMPARE(p.NormalRect, window.geometry());
        settings.SaveSettings();
    }
    TMainSettings settings;
    QWidget window;
    ConnectFormPlacement(settings.FormStorage(), &window);
    // The window is connected before RestoreSettings, so the restored placement has a window to
    // reach.
    settings.RestoreSettings();
    QCOMPARE(window.geometry(), rect);
    QVERIFY(!(window.windowState() & Qt::WindowMaximized));
}

void TestFormPlacement::maximisedWindowKeepsItsNormalGeometry()
{
    TProgramDirScope program;
    const QRect rect(30, 40, 300, 200);
    {
        TMainSettings settings;
        QWidget window;
        ConnectFormPlacement(settings.FormStorage(), &window);
        window.setGeometry(rect);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.setWindowState(Qt::WindowMaximized);
        // QTRY_VERIFY polls because the maximised state may arrive from the window system some
        // time after setWindowState.
        QTRY_VERIFY(window.windowState() & Qt::WindowMaximized);
        const TWindowPlacement p = WindowPlacementOf(window);
        QCOMPARE(p.ShowCmd, int(TWindowPlacement::scMaximized));
        // While maximised, the placement still reports the rect the window had before maximising,
        // here 30,40 300x200.
        QCOMPARE(p.NormalRect, rect);
        // With the minimised flag added on top of maximised, the show command becomes scMinimized,
        // while OpensMaximized still reports that the window returns to maximised.
        window.setWindowState(Qt::WindowMaximized | Qt::WindowMinimized);
        const TWindowPlacement minimised = WindowPlacementOf(window);
        QCOMPARE(minimised.ShowCmd, int(TWindowPlacement::scMinimized));
        QVERIFY(minimised.OpensMaximized());
        settings.SaveSettings();
    }
    TMainSettings settings;
    QWidget window;
    ConnectFormPlacement(settings.FormStorage(), &window);
    settings.RestoreSettings();
    QCOMPARE(window.windowState(), Qt::WindowStates(Qt::WindowMaximized));
    // After restore, the maximised window's normal geometry keeps the saved 300x200 size; its
    // position is not checked.
    QCOMPARE(window.normalGeometry().size(), rect.size());
}

void TestFormPlacement::restoreScalesAndStaysOnScreen()
{
    QWidget window;
    const int ppi = int(std::lround(window.screen()->logicalDotsPerInch()));
    TWindowPlacement p;
    // The saved PixelsPerInch is twice the screen's, so each extent is halved: 400x300 becomes
    // 200x150, while the expected position 20,30 stays as saved.
    p.PixelsPerInch = ppi * 2;
    p.NormalRect = QRect(20, 30, 400, 300);
    ApplyWindowPlacement(window, p);
    QCOMPARE(window.geometry(), QRect(20, 30, 200, 150));

    // Saved on a monitor that is no longer there.
    p.PixelsPerInch = ppi;
    // A rect far outside any screen keeps its 400x300 size but is expected at the top-left of the
    // primary screen's available area.
    p.NormalRect = QRect(-50000, 40000, 400, 300);
    ApplyWindowPlacement(window, p);
    QCOMPARE(window.geometry().size(), QSize(400, 300));
    QCOMPARE(window.geometry().topLeft(), QGuiApplication::primaryScreen()->availableGeometry().topLeft());
}

void TestFormPlacement::windowGoneKeepsNothing()
{
    TProgramDirScope program;
    TMainSettings settings;
    auto* window = new QWidget;
    ConnectFormPlacement(settings.FormStorage(), window);
    // The window is deleted before saving, so no NormPos entry is expected for the form, while its
    // other values, such as Language, are still written.
    delete window;
    settings.SaveSettings();
    QVERIFY(!settings.AppStorage().ValueStored(QStringLiteral("fmReports\\NormPos")));
    QVERIFY(settings.AppStorage().ValueStored(QStringLiteral("fmReports\\values\\Language")));
}

QTEST_MAIN(TestFormPlacement)
#include "TestFormPlacement.moc"
