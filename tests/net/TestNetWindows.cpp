// The server progress window and the connection settings dialog, offscreen.
#include "DemoServer.h"
#include "ModalSupport.h"
#include "TestSupport.h"

#include "app/ui/FmReports.h"
#include "app/ui/PackageTreeModel.h"
#include "base/Helpers.h"
#include "base/MainSettings.h"
#include "base/Security.h"
#include "base/Settings.h"
#include "base/ui/FmHelp.h"
#include "net/ServerOperations.h"
#include "net/SignInState.h"
#include "net/TallixHTTPSend.h"
#include "net/ui/FmConnectSetup.h"
#include "net/ui/FmGetRequests.h"
#include "net/ui/ShowUploadResult.h"
#include "net/ui/FmUrlConnect.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <functional>
#include <memory>

namespace {
// What the progress window showed when it waited for the user, and the user's answer: "Закрыть".
struct TWindowState
{
    // Set only once Poll has found the window closable and recorded it.
    bool Seen = false;
    bool Frameless = false;
    QSize Size;
    bool CloseEnabled = false;
    // Stays -1 unless Poll read the progress bar.
    int Bar = -1;
    bool BarEnabled = true;
    QStringList Lines;
    QString Reason;
    QString Button;
    // Filled by the during callback; it stays empty without one.
    QString SecondOperation; // the error of an operation started while the window waited
};

// Watches for the progress window every few milliseconds; once the exchange is over it notes the window's
// state, calls during (while the window still waits) and presses "Закрыть".
class TCloseWhenFailed : public QObject
{
public:
    // The timer starts in the constructor, so the watcher must exist before the exchange begins.
    // It fires only while an event loop runs, such as the one the progress window keeps while it
    // waits.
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
    // Each tick ignores a missing or hidden window and notes a running one. The first tick that
    // finds the window closable records it once and stops the timer, so State describes that
    // moment.
    void Poll()
    {
        TfmUrlConnect* window = TfmUrlConnect::Instance();
        if (!window || !window->isVisible())
            return;
        if (!window->Closable()) {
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
        State.Reason = window->Reason();
        State.Button = window->btnClose->text();
        // The callback runs while the window is still open, before the click. This lets a test
        // start another operation during the wait.
        if (m_during)
            m_during(State);
        // With TALLIX_SCREENSHOTS set to a folder, every failed exchange leaves a picture of its window there.
        const QString folder = qEnvironmentVariable("TALLIX_SCREENSHOTS");
        if (!folder.isEmpty()) {
            // The static counter is shared by every watcher in the run, so pictures are numbered
            // 01, 02 and so on across the test functions.
            static int shot = 0;
            window->grab().save(QStringLiteral("%1/urlconnect-%2.png").arg(folder).arg(++shot, 2, 10, QLatin1Char('0')));
        }
        // The click closes the window, and only then does the blocked operation return to the
        // test.
        QTest::mouseClick(window->btnClose, Qt::LeftButton);
    }

    QTimer m_timer;
    std::function<void(TWindowState&)> m_during;
};

// Each item's text gets " [x]" appended when the item is checked, so one string list captures both
// the texts and the ticks.
QStringList Entries(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text() + (list->item(i)->checkState() == Qt::Checked ? QStringLiteral(" [x]") : "");
    return out;
}

// Items whose text starts with any of the given prefixes are checked and all others are unchecked;
// an empty list unchecks everything.
void Tick(QListWidget* list, const QStringList& starts)
{
    for (int i = 0; i < list->count(); ++i) {
        bool wanted = false;
        for (const QString& start : starts)
            wanted = wanted || list->item(i)->text().startsWith(start);
        list->item(i)->setCheckState(wanted ? Qt::Checked : Qt::Unchecked);
    }
}

QStringList ShownTexts(const TTestUiServices& services)
{
    QStringList out;
    for (const TTestUiServices::TShown& shown : services.Shown)
        out << shown.Text;
    return out;
}

// The test package with report 1051 marked as validated: it passes the client's check but, without rows, not
// the server's.
QByteArray ReadyPackageDocument()
{
    // The <validresult> element is inserted right after report 1051's request key.
    QByteArray doc = ReadFileBytes(TestDataPath(QStringLiteral("package/faculty.xml")));
    const QByteArray anchor = "<requestnodekey>req-2023-1051</requestnodekey>";
    doc.replace(anchor, anchor + "<validresult>-1</validresult>");
    return doc;
}

// The character format of the first block of the text that starts with start.
QTextCharFormat FormatOf(const QTextEdit* edit, const QString& start)
{
    // The cursor is moved one step right because charFormat gives the format of the character
    // before the cursor. At the start of the block, that would not be the first character's
    // format.
    for (QTextBlock block = edit->document()->begin(); block.isValid(); block = block.next())
        if (block.text().startsWith(start)) {
            QTextCursor cursor(block);
            cursor.movePosition(QTextCursor::Right);
            return cursor.charFormat();
        }
    // If no block starts with the text, a default format is returned, and every property the tests
    // check falls back to its default.
    return QTextCharFormat();
}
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
    void runningWindowIsActiveAboveItsOwnerAndAborts_data();
    void runningWindowIsActiveAboveItsOwnerAndAborts();
    void changedPasswordIsUsedAtTheNextExchange();

    void proxyFieldsFollowTheCheckBox();
    void okWithoutChangesKeepsThePasswords();
    void cancelChangesNothing();
    void passwordFromAnotherComputerShowsEmpty();

    void requestDialogFetchesOnceAndDownloadsTheTicked();
    void mainWindowDownloadOpensAnUnnamedModifiedPackage();
    void commitWithoutFileNameSendsEmptyValues();
    void failedCommitShowsTheErrorAndFinishes();
    void mainWindowUploadShowsTheResultAndCommits();
    void f1ShowsTheWindowsHelpPage();

private:
    // The demo server starts once in initTestCase and is shared by every test function. The other
    // members are recreated by init for each test.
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
    // A one-second no-data limit keeps the "hang" case short. That case expects the matching "за 1
    // с." message.
    TTallixHTTPSend::SetNoDataTimeout(1000);
}

// The members are released in reverse order of creation, and afterwards no progress window may be
// left behind.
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
    // The columns are the server fault, whether to start out signed in, the trusted CA file, and
    // the last line expected in the window. An empty lastLine checks only the "ResultMessage = "
    // prefix.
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
    // Marking the session authorized without cookies is enough here, because the faulting request
    // is the one under test.
    if (signedIn)
        TSignInState::Instance().Authorized = true; // the cookies do not matter for these faults
    WriteSetting(QStringLiteral("TrustedCAFile"), caFile);
    m_server->SetFault(fault);

    // While the window waits, the event loop runs and a second exchange is refused.
    TCloseWhenFailed closer([](TWindowState& state) {
        QBuffer other;
        other.open(QIODevice::ReadWrite);
        // The second GetPackage is attempted while the first one's window waits, and ErrorOf keeps
        // its error text for the check below.
        state.SecondOperation = ErrorOf([&other] { GetPackage(QStringLiteral("1052"), other); });
    });
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    // GetPackage reports failure by returning false, and it returns only after the watcher closed
    // the window.
    QVERIFY(!GetPackage(QStringLiteral("1051"), out));
    QVERIFY(!TfmUrlConnect::Instance()); // gone before the operation returned

    const TWindowState& state = closer.State;
    QVERIFY(state.Seen);
    QVERIFY(state.Frameless);
    // The failed window is exactly 510 pixels wide and at least 222 high.
    QCOMPARE(state.Size.width(), 510);
    QVERIFY(state.Size.height() >= 222); // and room for the reason
    QVERIFY(!state.Reason.isEmpty());
    QCOMPARE(state.Button, QStringLiteral("Закрыть"));
    // On failure the bar is at 100 and disabled.
    QCOMPARE(state.Bar, 100);
    QVERIFY(!state.BarEnabled);
    QCOMPARE(state.Lines.value(0), QStringLiteral("Start connection..."));
    if (lastLine.isEmpty())
        QVERIFY(state.Lines.last().startsWith(QStringLiteral("ResultMessage = ")));
    else
        QCOMPARE(state.Lines.last(), lastLine);
    QCOMPARE(state.SecondOperation, QStringLiteral("Уже выполняется обмен с сервером: \"Получение пакета\". Дождитесь "
                                                   "его окончания или прервите его."));
}

void TestNetWindows::successClosesTheWindow()
{
    TCloseWhenFailed watcher;
    QVERIFY(!GetRequestList().isEmpty());
    // Nothing was recorded, so the window never waited for the user and closed by itself.
    QVERIFY(!watcher.State.Seen); // "Закрыть" never became enabled
    QVERIFY(!TfmUrlConnect::Instance());
}

void TestNetWindows::runningWindowIsActiveAboveItsOwnerAndAborts_data()
{
    QTest::addColumn<bool>("escape"); // else the button
    QTest::newRow("Прервать") << false;
    QTest::newRow("Esc") << true;
}

// The server drips one byte now and then, so the exchange would run on; the user ends it.
void TestNetWindows::runningWindowIsActiveAboveItsOwnerAndAborts()
{
    QFETCH(bool, escape);
    // The shared settings object is released before the main window is created, and the client
    // settings are written again afterwards.
    m_settings.reset(); // the main window keeps its own
    TfmReports mainWindow;
    m_server->WriteClientSettings(QStringLiteral("demo"), QStringLiteral("demo"));
    mainWindow.show();
    QApplication::setActiveWindow(&mainWindow);
    // A first, successful exchange signs in before the server switches to dripping.
    QVERIFY(!GetRequestList().isEmpty());
    m_server->SetFault(QStringLiteral("drip"));

    bool above = false, active = false, abortText = false, raised = false;
    QString second;
    QElapsedTimer aborted;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        TfmUrlConnect* window = TfmUrlConnect::Instance();
        if (!window || !window->isVisible())
            return;
        // The aborted timer also serves as a flag, so the checks and the abort run on the first
        // tick that sees the exchange running, and only once.
        if (!aborted.isValid() && window->tProgress->isActive()) {
            // The window is its own top-level window, parented to the main window, with the main
            // window's handle as its transient parent.
            above = window->parentWidget() == &mainWindow && window->isWindow() &&
                    window->windowHandle()->transientParent() == mainWindow.windowHandle();
            active = QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }, 1000);
            abortText = window->btnClose->text() == QStringLiteral("Прервать") && window->btnClose->isEnabled();
            // Another exchange asked for meanwhile: refused with the running one's name, whose window comes up.
            QApplication::setActiveWindow(&mainWindow);
            QBuffer other;
            other.open(QIODevice::ReadWrite);
            second = ErrorOf([&other] { GetPackage(QStringLiteral("1052"), other); });
            raised = QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }, 1000);
            aborted.start();
            if (escape)
                QTest::keyClick(window, Qt::Key_Escape);
            else
                QTest::mouseClick(window->btnClose, Qt::LeftButton);
        }
    });
    poll.start();
    // This watcher is created after poll. It records the window once the abort makes "Закрыть"
    // available, and then closes it.
    TCloseWhenFailed closer;
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    QVERIFY(!GetPackage(QStringLiteral("1051"), out));
    QVERIFY(above);
    QVERIFY(active);
    QVERIFY(abortText);
    QCOMPARE(second, QStringLiteral("Уже выполняется обмен с сервером: \"Получение пакета\". Дождитесь его "
                                    "окончания или прервите его."));
    QVERIFY(raised);
    QVERIFY(closer.State.Seen);
    QCOMPARE(closer.State.Reason, QStringLiteral("Обмен прерван."));
    QCOMPARE(closer.State.Button, QStringLiteral("Закрыть"));
    // An aborted download writes nothing to the output buffer.
    QVERIFY(out.data().isEmpty());
    mainWindow.close();
}

void TestNetWindows::changedPasswordIsUsedAtTheNextExchange()
{
    QVERIFY(!GetRequestList().isEmpty());
    QVERIFY(TSignInState::Instance().Authorized);
    {
        TfmConnectSetup dialog;
        dialog.ePassword->setText(QStringLiteral("changed"));
        dialog.actOk->trigger();
    }
    // Confirming a changed password drops the sign-in state and its cookies, so the next exchange
    // has to sign in again.
    QVERIFY(!TSignInState::Instance().Authorized);
    QVERIFY(TSignInState::Instance().SessionCookies.isEmpty());
    m_server->ClearRecorded();
    TCloseWhenFailed closer;
    QVERIFY(GetRequestList().isEmpty());
    // The first request recorded after clearing is the sign-in form, carrying the new password.
    QCOMPARE(m_server->Recorded().value(0).Body, QByteArray("username=demo&password=changed&submit=submit&woredir=1"));
    // The wrong password fails the exchange, and the window's reason starts with the sign-in
    // error.
    QVERIFY2(closer.State.Reason.startsWith(
                 QStringLiteral("Неверное имя пользователя или пароль: сервер не подтвердил вход.")),
             qPrintable(closer.State.Reason));
    // The right one again: the next exchange signs in with it.
    {
        TfmConnectSetup dialog;
        dialog.ePassword->setText(QStringLiteral("demo"));
        dialog.actOk->trigger();
    }
    QVERIFY(!GetRequestList().isEmpty());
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
    // The proxy fields stay disabled while the check box is unchecked, even though a server and
    // port are stored.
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
        // The OK action is found by object name and triggered; the dialog must finish as accepted.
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
    // A port that is not a number is saved as typed and reads back as the default, 8080.
    dialog.eProxyPort->setText(QStringLiteral("80a"));
    // Surrounding spaces are trimmed from the trusted CA file path before it is saved.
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
    // Every main-window setting is read as a string before and after, so any write made by a
    // cancelled dialog would show as a difference.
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
    // The password is encoded with the key MachineNumber() + 1 modulo 255 instead of this
    // machine's own key.
    WriteSetting(QStringLiteral("Password"), EncodeString(QStringLiteral("secret"), (MachineNumber() + 1) % 255));
    TfmConnectSetup dialog;
    QCOMPARE(dialog.ePassword->text(), QString());
    dialog.actOk->trigger();
    QCOMPARE(ReadPasswordSetting(QStringLiteral("Password")), QString());
    // Confirming the dialog stores the encoding of an empty password in place of the foreign one.
    QCOMPARE(ReadSetting(QStringLiteral("Password")).toString(), EncodePassword(QString()));
}

void TestNetWindows::requestDialogFetchesOnceAndDownloadsTheTicked()
{
    m_server->ClearRecorded();
    TfmGetRequests dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Список требований на сайте"));
    QCOMPARE(dialog.size(), QSize(562, 290));
    dialog.show();
    // The list timer is running once the dialog is shown, but the list stays empty until the timer
    // fires and the server answers.
    QVERIFY(dialog.tGetRequestList->isActive());
    QCOMPARE(dialog.cbRequestList->count(), 0);
    QTRY_COMPARE(dialog.cbRequestList->count(), 3);
    QCOMPARE(Entries(dialog.cbRequestList),
             QStringList({QStringLiteral("01.10.2023 Контингент студентів за формами навчання [x]"),
                          QStringLiteral("15.09.2023 Випуск фахівців [x]"),
                          QStringLiteral("01.09.2010 Контингент студентов [x]")}));
    QCOMPARE(dialog.SelectedIds(), QStringLiteral("1051,1052,17"));
    // The 700 ms wait gives the timer room to fire again; still only the sign-in and one list
    // request are recorded.
    QTest::qWait(700);
    QCOMPARE(m_server->Recorded().size(), 2); // the sign-in and one list, fetched once

    // Nothing ticked: the dialog says so and stays open.
    Tick(dialog.cbRequestList, {});
    dialog.actOk->trigger();
    QCOMPARE(ShownTexts(**m_guard),
             QStringList{QStringLiteral("Не выбрано ни одного требования для загрузки с сайта.")});
    QVERIFY(dialog.isVisible());
    QCOMPARE(m_server->Recorded().size(), 2);

    // A failed download, or an archive without a package, says so and leaves the dialog for another try.
    Tick(dialog.cbRequestList, {QStringLiteral("15.09.2023"), QStringLiteral("01.09.2010")});
    // With a status fault the progress window waits for the user, and the scoped watcher closes
    // it.
    m_server->SetFault(QStringLiteral("status"));
    {
        TCloseWhenFailed closer;
        dialog.actOk->trigger();
        QVERIFY(closer.State.Seen);
    }
    // With the no-data fault the archive comes without data.xml, which is reported as a message,
    // and no package is kept.
    m_server->SetFault(QStringLiteral("no-data"));
    dialog.actOk->trigger();
    QCOMPARE(ShownTexts(**m_guard),
             QStringList({QStringLiteral("Не выбрано ни одного требования для загрузки с сайта."),
                          QStringLiteral("Полученный с сервера архив не содержит документа \"data.xml\".")}));
    QVERIFY(dialog.isVisible());
    QVERIFY(dialog.Package().isEmpty());

    m_server->SetFault(QStringLiteral("none"));
    // Clicking btnOk has the same effect as triggering actOk.
    QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
    QCOMPARE(ShownTexts(**m_guard).last(), QStringLiteral("Готово."));
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // Only the two items still ticked, 1052 and 17, are requested.
    QCOMPARE(m_server->Recorded().last().RequestLine(),
             QByteArray("GET /tallix/export/export/?id=1052,17 HTTP/1.1"));
    QVERIFY(dialog.Package().contains("<reportid>1052</reportid>"));
    QVERIFY(dialog.Package().contains("<reportid>17</reportid>"));
}

void TestNetWindows::mainWindowDownloadOpensAnUnnamedModifiedPackage()
{
    m_settings.reset(); // the main window keeps its own
    TfmReports window;
    m_server->WriteClientSettings(QStringLiteral("demo"), QStringLiteral("demo"));
    window.show();
    window.UpdateActions();
    QVERIFY(window.actDownLoadPackage->isEnabled());
    QVERIFY(!window.actUpLoadPackage->isEnabled());

    // A failed download opens nothing.
    m_server->SetFault(QStringLiteral("status"));
    // The first lambda is the condition, checked while the dialog is modal; the second acts once
    // the condition holds. Here the dialog is cancelled after the failed list fetch has finished
    // and its progress window is gone.
    TOnModal<TfmGetRequests> failing(
        [](TfmGetRequests* dialog) { return !dialog->tGetRequestList->isActive() && !TfmUrlConnect::Instance(); },
                                     [](TfmGetRequests* dialog) { dialog->actCancel->trigger(); });
    TCloseWhenFailed closer;
    window.actDownLoadPackage->trigger();
    QVERIFY(failing.Done);
    QVERIFY(closer.State.Seen);
    QCOMPARE(window.Packages().Count(), 0);
    // A failed download shows no message box of its own.
    QVERIFY((*m_guard)->Shown.empty());

    m_server->SetFault(QStringLiteral("none"));
    TOnModal<TfmGetRequests> choose([](TfmGetRequests* dialog) { return dialog->cbRequestList->count() == 3; },
                                    [](TfmGetRequests* dialog) {
                                        Tick(dialog->cbRequestList,
                                             {QStringLiteral("01.10.2023"), QStringLiteral("01.09.2010")});
                                        dialog->actOk->trigger();
                                    });
    window.actDownLoadPackage->trigger();
    QVERIFY(choose.Done);
    QCOMPARE(ShownTexts(**m_guard), QStringList{QStringLiteral("Готово.")});
    QCOMPARE(window.Packages().Count(), 1);
    TTallixFile* package = window.CurrentPackage();
    QVERIFY(package);
    QCOMPARE(package->FileName(), QString());
    // Like any package it came with the offer of local data, here for a package without a file.
    QCOMPARE((*m_guard)->LocalDataOffers.size(), size_t(1));
    QCOMPARE((*m_guard)->LocalDataOffers[0].first, QString());
    QCOMPARE(package->Reports().size(), size_t(2));
    for (const auto& report : package->Reports())
        QVERIFY(report->GetModified());
    QCOMPARE(package->Reports()[0]->ReportID(), qint64(1051));
    QCOMPARE(package->Reports()[1]->ReportID(), qint64(17));
    window.UpdateActions();
    // With no file name, Save is disabled while Save As and upload are enabled.
    QVERIFY(!window.actSavePackage->isEnabled());
    QVERIFY(window.actSavePackageAs->isEnabled());
    QVERIFY(window.actUpLoadPackage->isEnabled());
    // Modified reports are shown in the tree with a trailing " *".
    QVERIFY(window.PackageModel()->IndexOf(package->Reports()[0].get()).data().toString().endsWith(" *"));

    // Saved under a name, it saves like any other package.
    TTempDir dir;
    (*m_guard)->FileNames.push_back({dir.FilePath(QStringLiteral("download.pkg"))});
    window.actSavePackageAs->trigger();
    QCOMPARE(package->FileName(), dir.FilePath(QStringLiteral("download.pkg")));
    window.UpdateActions();
    QVERIFY(window.actSavePackage->isEnabled());
    QVERIFY(!package->GetModified());
    window.close();
}

void TestNetWindows::commitWithoutFileNameSendsEmptyValues()
{
    // The result has an orgcode but no filename, so the commit sends empty filename and
    // validreports values.
    TShowUploadResult window("<?xml version=\"1.0\"?><result><orgcode>0042</orgcode></result>");
    QCOMPARE(window.windowTitle(), QStringLiteral("Результат загрузки пакета"));
    QCOMPARE(window.size(), QSize(590, 409));
    QCOMPARE(window.reMessages->toPlainText(),
             QStringLiteral("Заголовок пакета:\nКод организации: 0042\nОтчеты пакета:\n"));
    QVERIFY(window.reMessages->isReadOnly());
    // The heading is bold and the line below it uses a 10-point font.
    QCOMPARE(FormatOf(window.reMessages, QStringLiteral("Заголовок")).fontWeight(), int(QFont::Bold));
    QCOMPARE(FormatOf(window.reMessages, QStringLiteral("Код")).font().pointSize(), 10);
    window.show();
    m_server->ClearRecorded();
    QTest::mouseClick(window.btnUpload, Qt::LeftButton);
    QCOMPARE(m_server->Recorded().last().Body, QByteArray("step=2&filename=&validreports="));
    // After the commit the upload button is disabled and the window counts as finished.
    QVERIFY(!window.btnUpload->isEnabled());
    QVERIFY(window.Finished());
    QVERIFY(window.reMessages->toPlainText().endsWith(
        QStringLiteral("Результат загрузки пакета:\nЗавантажений пакет \"\" не знайдено.")));
    // Once the commit has gone, closing does not ask for confirmation.
    window.close(); // no question once the commit went
    QVERIFY(!window.isVisible());
}

void TestNetWindows::failedCommitShowsTheErrorAndFinishes()
{
    // The commit fails on a status fault; its empty answer cannot be parsed as XML.
    TShowUploadResult window("<result><filename>upload-0000000000000000.pkg</filename></result>");
    window.show();
    m_server->SetFault(QStringLiteral("status"));
    {
        TCloseWhenFailed closer;
        QTest::mouseClick(window.btnUpload, Qt::LeftButton);
        QVERIFY(closer.State.Seen);
    }
    // The empty answer of the failed commit is no XML: an error, and the upload is over all the same.
    QCOMPARE((*m_guard)->Shown.size(), size_t(1));
    QCOMPARE((*m_guard)->Shown[0].Kind, TMessageKind::mkError);
    QVERIFY(window.Finished());
    QVERIFY(!window.btnUpload->isEnabled());
    // The result section heading is present but followed by nothing.
    QVERIFY(window.reMessages->toPlainText().endsWith(QStringLiteral("Результат загрузки пакета:\n")));
    window.close();
    QVERIFY(!window.isVisible());
}

void TestNetWindows::mainWindowUploadShowsTheResultAndCommits()
{
    m_settings.reset();
    TfmReports window;
    m_server->WriteClientSettings(QStringLiteral("demo"), QStringLiteral("demo"));
    window.show();
    TTempDir dir;
    // The package file is written from the document that has report 1051 marked as validated.
    const QString file = WritePackage(dir.FilePath(QStringLiteral("faculty.pkg")), ReadyPackageDocument());
    window.OpenPackageFile(file);
    QVERIFY(window.CurrentPackage());

    // Not ready: report 1051 is required to pass its validation; nothing goes to the server.
    window.CurrentPackage()->FindReport(1051)->SetValidResult(false);
    m_server->ClearRecorded();
    (*m_guard)->Answers.push_back(TAnswer::No); // the refusal offers the package's verdict
    window.actUpLoadPackage->trigger();
    QVERIFY(ShownTexts(**m_guard).value(0).contains(QStringLiteral("невалидный")));
    QVERIFY(m_server->Recorded().isEmpty());
    window.CurrentPackage()->FindReport(1051)->SetValidResult(true);
    (*m_guard)->Shown.clear();

    QString text;
    bool alert = false, normal = false, keptOpen = false;
    // The condition is always true, so the action runs as soon as the result window is modal.
    TOnModal<TShowUploadResult> result([](TShowUploadResult*) { return true; }, [&](TShowUploadResult* w) {
        text = w->reMessages->toPlainText();
        const QTextCharFormat refused = FormatOf(w->reMessages, QStringLiteral("  Отчет: Контингент"));
        // The refused report's line is drawn in yellow on red; the accepted one keeps the ordinary
        // colours with no background brush.
        alert = refused.foreground().color() == QColor(Qt::yellow) && refused.background().color() == QColor(Qt::red);
        const QTextCharFormat accepted = FormatOf(w->reMessages, QStringLiteral("  Отчет: Випуск"));
        normal = accepted.foreground().color() != QColor(Qt::yellow) &&
                 accepted.background().style() == Qt::NoBrush;
        // Closing before the commit asks; No keeps the window.
        (*m_guard)->Answers.push_back(TAnswer::No);
        // Closing before the commit asks whether to abort; the queued No keeps the window open and
        // unfinished.
        w->close();
        keptOpen = w->isVisible() && !w->Finished();
        // The text is read again after the commit, so the checks below see the server's verdict.
        QTest::mouseClick(w->btnUpload, Qt::LeftButton);
        text = w->reMessages->toPlainText();
        w->close();
    });
    window.actUpLoadPackage->trigger();
    QVERIFY(result.Done);
    QVERIFY(alert);
    QVERIFY(normal);
    QVERIFY(keptOpen);
    QCOMPARE(ShownTexts(**m_guard),
             QStringList{QStringLiteral("Внимание! Операция импорта данных пакета не завершена!\r\nПрервать?")});
    QVERIFY2(text.startsWith(QStringLiteral("Заголовок пакета:\nТип пакета: request\nВерсия пакета: 1.4\n"
                                            "Код организации: 02071\n")),
             qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("  Отчет: Випуск фахівців (01.07.2022 - 30.06.2023)\n"
                                          "  Сообщение: Звіт прийнято до завантаження.\n  ==\n")),
             qPrintable(text));
    QVERIFY2(text.endsWith(QStringLiteral("Результат загрузки пакета:\nПрийнято звітів: 1 (1052).")),
             qPrintable(text));
    QVERIFY(QFile::exists(m_server->StoreFolder() + QStringLiteral("/02071_1052.xml")));
    // The upload changed neither the file nor the package's state.
    QVERIFY(!window.CurrentPackage()->FindReport(1052)->GetModified());
    (*m_guard)->Answers.push_back(TAnswer::Yes); // SetValidResult left 1051 modified: quit without saving
    window.close();
}

void TestNetWindows::f1ShowsTheWindowsHelpPage()
{
    InstallHelpKey();
    m_program->CopyHelpPages();
    // The lambda shows and activates the window, focuses the given widget and presses F1. It then
    // returns the file name of the page in any visible help window and closes that window.
    const auto pageAfterF1 = [](QWidget* window, QWidget* focus) {
        window->show();
        QApplication::setActiveWindow(window);
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_F1);
        QString page;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* help = qobject_cast<TfmHelp*>(top); help && help->isVisible()) {
                page = help->Browser()->source().fileName();
                help->close();
            }
        return page;
    };
    TfmGetRequests dialog;
    // Stopping the list timer keeps the dialog from contacting the server during the help check.
    dialog.tGetRequestList->stop();
    QCOMPARE(pageAfterF1(&dialog, dialog.cbRequestList), QStringLiteral("requests.html"));
    TShowUploadResult result("<result><orgcode>1</orgcode></result>");
    QCOMPARE(pageAfterF1(&result, result.reMessages), QStringLiteral("upload.html"));
}

QTEST_MAIN(TestNetWindows)
#include "TestNetWindows.moc"
