// The server progress window and the connection settings dialog, offscreen.
#include "DemoServer.h"
#include "TestSupport.h"

#include "base/MainSettings.h"
#include "base/Security.h"
#include "base/Settings.h"
#include "net/ServerOperations.h"
#include "net/SignInState.h"
#include "net/TallixHTTPSend.h"
#include "net/ui/FmConnectSetup.h"
#include "net/ui/FmUrlConnect.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {
// What the progress window showed when it waited for the user, and the user's answer: "Закрыть".
struct TWindowState
{
    bool Seen = false;
    bool Frameless = false;
    QSize Size;
    bool CloseEnabled = false;
    int Bar = -1;
    bool BarEnabled = true;
    QStringList Lines;
    QString SecondOperation; // the error of an operation started while the window waited
};

// Watches for the progress window every few milliseconds; once "Закрыть" is enabled it notes the window's
// state, calls during (while the window still waits) and presses the button.
class TCloseWhenFailed : public QObject
{
public:
    explicit TCloseWhenFailed(std::function<void(TWindowState&)> during = {}) : m_during(std::move(during))
    {
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, [this] { Poll(); });
        m_timer.start();
    }
    TWindowState State;
    // True when "Закрыть" was ever seen disabled while the window was up (the request running).
    bool SawRunning = false;

private:
    void Poll()
    {
        TfmUrlConnect* window = TfmUrlConnect::Instance();
        if (!window || !window->isVisible())
            return;
        if (!window->btnClose->isEnabled()) {
            SawRunning = true;
            return;
        }
        m_timer.stop();
        State.Seen = true;
        State.Frameless = window->windowFlags().testFlag(Qt::FramelessWindowHint);
        State.Size = window->size();
        State.CloseEnabled = true;
        State.Bar = window->ProgressBar->value();
        State.BarEnabled = window->ProgressBar->isEnabled();
        State.Lines = window->Lines();
        if (m_during)
            m_during(State);
        QTest::mouseClick(window->btnClose, Qt::LeftButton);
    }

    QTimer m_timer;
    std::function<void(TWindowState&)> m_during;
};
} // namespace

class TestNetWindows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void failureLeavesTheWindowOpenUntilClosed_data();
    void failureLeavesTheWindowOpenUntilClosed();
    void successClosesTheWindow();

    void proxyFieldsFollowTheCheckBox();
    void okWithoutChangesKeepsThePasswords();
    void cancelChangesNothing();
    void passwordFromAnotherComputerShowsEmpty();

private:
    std::unique_ptr<TDemoServerProcess> m_server;
    std::unique_ptr<TTestGuard> m_guard;
    std::unique_ptr<TProgramDirScope> m_program;
    std::unique_ptr<TMainSettings> m_settings;
};

void TestNetWindows::initTestCase()
{
    m_server = std::make_unique<TDemoServerProcess>();
}

void TestNetWindows::init()
{
    m_guard = std::make_unique<TTestGuard>();
    (*m_guard)->ServerProgressWindow = [] { return std::make_unique<TfmUrlConnect>(); };
    m_program = std::make_unique<TProgramDirScope>();
    m_settings = std::make_unique<TMainSettings>();
    m_server->WriteClientSettings(QStringLiteral("demo"), QStringLiteral("demo"));
    m_server->SetFault(QStringLiteral("none"));
    TTallixHTTPSend::SetNoDataTimeout(1000);
}

void TestNetWindows::cleanup()
{
    m_settings.reset();
    m_program.reset();
    m_guard.reset();
    QVERIFY(!TfmUrlConnect::Instance());
}

void TestNetWindows::failureLeavesTheWindowOpenUntilClosed_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("caFile");
    QTest::addColumn<QString>("lastLine");
    QTest::newRow("wrong sign-in") << "wrong-signin" << false << TDemoServerProcess::CAFile() << "ResultMessage = OK";
    QTest::newRow("status 500") << "status" << true << TDemoServerProcess::CAFile()
                                << "ResultMessage = Internal Server Error";
    QTest::newRow("no answer") << "hang" << true << TDemoServerProcess::CAFile()
                               << "ResultMessage = Сервер не передал ни одного байта за 1 с.";
    QTest::newRow("dropped mid-body") << "drop" << true << TDemoServerProcess::CAFile() << "";
    QTest::newRow("error of the client itself")
        << "none" << false << QStringLiteral("/nonexistent/ca.pem")
        << "Файл доверенных сертификатов \"/nonexistent/ca.pem\" не найден или не содержит сертификатов.";
}

void TestNetWindows::failureLeavesTheWindowOpenUntilClosed()
{
    QFETCH(QString, fault);
    QFETCH(bool, signedIn);
    QFETCH(QString, caFile);
    QFETCH(QString, lastLine);
    if (signedIn)
        TSignInState::Instance().Authorized = true; // the cookies do not matter for these faults
    WriteSetting(QStringLiteral("TrustedCAFile"), caFile);
    m_server->SetFault(fault);

    // While the window waits, the event loop runs and a second exchange is refused.
    TCloseWhenFailed closer([](TWindowState& state) {
        QBuffer other;
        other.open(QIODevice::ReadWrite);
        state.SecondOperation = ErrorOf([&other] { GetPackage(QStringLiteral("1052"), other); });
    });
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    QVERIFY(!GetPackage(QStringLiteral("1051"), out));
    QVERIFY(!TfmUrlConnect::Instance()); // gone before the operation returned

    const TWindowState& state = closer.State;
    QVERIFY(state.Seen);
    QVERIFY(state.Frameless);
    QCOMPARE(state.Size, QSize(510, 222));
    QCOMPARE(state.Bar, 100);
    QVERIFY(!state.BarEnabled);
    QCOMPARE(state.Lines.value(0), QStringLiteral("Start connection..."));
    if (lastLine.isEmpty())
        QVERIFY(state.Lines.last().startsWith(QStringLiteral("ResultMessage = ")));
    else
        QCOMPARE(state.Lines.last(), lastLine);
    QCOMPARE(state.SecondOperation,
             QStringLiteral("Обмен с сервером уже выполняется. Дождитесь его окончания и закройте его окно."));
}

void TestNetWindows::successClosesTheWindow()
{
    TCloseWhenFailed watcher;
    QVERIFY(!GetRequestList().isEmpty());
    QVERIFY(!watcher.State.Seen); // "Закрыть" never became enabled
    QVERIFY(!TfmUrlConnect::Instance());
}

void TestNetWindows::proxyFieldsFollowTheCheckBox()
{
    WriteSetting(QStringLiteral("ProxyServer"), QStringLiteral("proxy.example.org"));
    WriteSetting(QStringLiteral("ProxyPort"), 3128);
    TfmConnectSetup dialog;
    auto* proxyServer = dialog.findChild<QLineEdit*>(QStringLiteral("eProxyServer"));
    auto* useProxy = dialog.findChild<QCheckBox*>(QStringLiteral("cbUseProxy"));
    QVERIFY(proxyServer && useProxy);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Настройки подключения к серверу"));
    QVERIFY(!useProxy->isChecked());
    QCOMPARE(proxyServer->text(), QStringLiteral("proxy.example.org"));
    QCOMPARE(dialog.eProxyPort->text(), QStringLiteral("3128"));
    for (const char* name : {"eProxyServer", "eProxyPort", "eProxyUser", "eProxyPassword"})
        QVERIFY2(!dialog.findChild<QLineEdit*>(QLatin1String(name))->isEnabled(), name);
    QTest::mouseClick(useProxy, Qt::LeftButton);
    for (const char* name : {"eProxyServer", "eProxyPort", "eProxyUser", "eProxyPassword"})
        QVERIFY2(dialog.findChild<QLineEdit*>(QLatin1String(name))->isEnabled(), name);
    QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("ePassword"))->echoMode(), QLineEdit::Password);
}

void TestNetWindows::okWithoutChangesKeepsThePasswords()
{
    WritePasswordSetting(QStringLiteral("Password"), QStringLiteral("сервер&1"));
    WritePasswordSetting(QStringLiteral("ProxyPassword"), QStringLiteral("проксі=2"));
    {
        TfmConnectSetup dialog;
        QCOMPARE(dialog.ePassword->text(), QStringLiteral("сервер&1"));
        dialog.findChild<QAction*>(QStringLiteral("actOk"))->trigger();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    QCOMPARE(ReadPasswordSetting(QStringLiteral("Password")), QStringLiteral("сервер&1"));
    QCOMPARE(ReadPasswordSetting(QStringLiteral("ProxyPassword")), QStringLiteral("проксі=2"));
    QCOMPARE(ReadSetting(QStringLiteral("UseProxy")).toBool(), false);
    QCOMPARE(ReadSetting(QStringLiteral("TrustedCAFile")).toString(), TDemoServerProcess::CAFile());
    QCOMPARE(ReadSetting(QStringLiteral("AuthorizationURL")).toString(),
             m_server->Url(QStringLiteral("/auth/page/login")));

    // Edits reach the settings; a port that is not a number is kept as typed and reads as the default.
    TfmConnectSetup dialog;
    dialog.eUser->setText(QStringLiteral("інший"));
    dialog.eProxyPort->setText(QStringLiteral("80a"));
    dialog.eTrustedCAFile->setText(QStringLiteral("  certs/org.pem "));
    QTest::mouseClick(dialog.cbUseProxy, Qt::LeftButton);
    dialog.actOk->trigger();
    QCOMPARE(ReadSetting(QStringLiteral("User")).toString(), QStringLiteral("інший"));
    QCOMPARE(ReadSetting(QStringLiteral("UseProxy")).toBool(), true);
    QCOMPARE(ReadSetting(QStringLiteral("ProxyPort")).toInt(), 8080);
    QCOMPARE(ReadSetting(QStringLiteral("TrustedCAFile")).toString(), QStringLiteral("certs/org.pem"));
}

void TestNetWindows::cancelChangesNothing()
{
    QStringList before;
    for (const TSettingDefault& value : MainWindowValues())
        before << ReadSetting(value.Name).toString();
    TfmConnectSetup dialog;
    for (QLineEdit* edit : dialog.findChildren<QLineEdit*>())
        edit->setText(QStringLiteral("changed"));
    QTest::mouseClick(dialog.cbUseProxy, Qt::LeftButton);
    dialog.findChild<QAction*>(QStringLiteral("actCancel"))->trigger();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QStringList after;
    for (const TSettingDefault& value : MainWindowValues())
        after << ReadSetting(value.Name).toString();
    QCOMPARE(after, before);
}

void TestNetWindows::passwordFromAnotherComputerShowsEmpty()
{
    WriteSetting(QStringLiteral("Password"), EncodeString(QStringLiteral("secret"), (MachineNumber() + 1) % 255));
    TfmConnectSetup dialog;
    QCOMPARE(dialog.ePassword->text(), QString());
    dialog.actOk->trigger();
    QCOMPARE(ReadPasswordSetting(QStringLiteral("Password")), QString());
    QCOMPARE(ReadSetting(QStringLiteral("Password")).toString(), EncodePassword(QString()));
}

QTEST_MAIN(TestNetWindows)
#include "TestNetWindows.moc"
