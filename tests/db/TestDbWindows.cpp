// The sign-in dialog and the database settings dialog, offscreen; the connection test runs against the demo
// database on the embedded engine.
#include "DbFixture.h"

#include "base/MainSettings.h"
#include "base/Security.h"
#include "base/Settings.h"
#include "db/DMVenlor.h"
#include "db/ui/FmLogin.h"
#include "db/ui/FmVenlorDBSetup.h"
#include "base/ui/FmHelp.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {
// Types text key by key, Cyrillic letters too (QTest::keyClicks takes Latin-1 only).
void TypeText(QWidget* widget, const QString& text)
{
    // Each character goes out as its own key click with no key code and the character as text, so
    // the widget's own key handling inserts it and applies any filtering; an empty string sends
    // nothing.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}
} // namespace

// QtTest runs every private slot below as a test; the fixture is inherited protected so the tests
// reach its helpers and members (m_demo, m_dm, m_guard, m_settings, m_program) directly.
class TestDbWindows : public QObject, protected TDbFixture
{
    Q_OBJECT

private slots:
    // QtTest calls this once before the first test; init and cleanup run around every test
    // function and around every data row.
    void initTestCase();
    void init();
    void cleanup();

    void loginStartsWithAnEmptyPassword();
    void loginOkNeedsBothFields_data();
    void loginOkNeedsBothFields();
    void loginFocus_data();
    void loginFocus();
    void loginModalAnswers();

    void setupLoadsTheSettings();
    void setupEnablingRules();
    void productRadioSetsTheRegistryPath();
    void registryValues_data();
    void registryValues();
    void testConnectionString_data();
    void testConnectionString();
    void testConnectionAgainstTheDemo();
    void okWritesEverything();
    void cancelWritesNothing();
};

void TestDbWindows::initTestCase()
{
    // Made once for the whole run, so every test that needs the demo database (see
    // testConnectionAgainstTheDemo) uses this one copy through m_demo.
    MakeDemoCopy();
}

void TestDbWindows::init()
{
    // A fresh world for each test function and each data row, so settings written by one row do
    // not carry into the next once cleanup drops it.
    MakeWorld();
}

void TestDbWindows::cleanup()
{
    DropWorld();
}

void TestDbWindows::loginStartsWithAnEmptyPassword()
{
    TSignIn data;
    data.User = QStringLiteral("demo");
    data.Password = QStringLiteral("secret");
    TfmLogin dialog(data);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Вход в программу"));
    QCOMPARE(HelpPageOf(dialog.ePassword), QStringLiteral("login.html"));
    // The user handed in as "demo" shows upper-cased, while the password handed in is not shown at
    // all.
    QCOMPARE(dialog.eUser->text(), QStringLiteral("DEMO"));
    QCOMPARE(dialog.ePassword->text(), QString());
    QCOMPARE(dialog.ePassword->echoMode(), QLineEdit::Password);
    QVERIFY(!dialog.cbRemember->isChecked());
    // Whatever is typed into the user field is upper case, Cyrillic too.
    dialog.eUser->clear();
    // Worked case: "опеР1" becomes "ОПЕР1"; with the cursor placed after "ОП", typing "ат" inserts
    // "АТ" there, giving "ОПАТЕР1" with the cursor at 4, after the inserted letters.
    TypeText(dialog.eUser, QStringLiteral("опеР1"));
    dialog.eUser->setCursorPosition(2);
    TypeText(dialog.eUser, QStringLiteral("ат"));
    QCOMPARE(dialog.eUser->text(), QStringLiteral("ОПАТЕР1"));
    QCOMPARE(dialog.eUser->cursorPosition(), 4);
}

void TestDbWindows::loginOkNeedsBothFields_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("enabled");
    // OK is enabled only in the row where both fields are non-empty; any empty field keeps it
    // disabled.
    QTest::newRow("both") << "DEMO"
                          << "demo" << true;
    QTest::newRow("no user") << ""
                             << "demo" << false;
    QTest::newRow("no password") << "DEMO"
                                 << "" << false;
    QTest::newRow("neither") << ""
                             << "" << false;
}

void TestDbWindows::loginOkNeedsBothFields()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, enabled);
    // Starts from an empty sign-in, so OK is disabled before any typing; typing an empty string
    // sends no keys and leaves that field empty.
    TfmLogin dialog(TSignIn{});
    QVERIFY(!dialog.btnOk->isEnabled());
    TypeText(dialog.eUser, user);
    TypeText(dialog.ePassword, password);
    QCOMPARE(dialog.btnOk->isEnabled(), enabled);
}

void TestDbWindows::loginFocus_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("focused");
    QTest::newRow("no user") << ""
                             << "eUser";
    QTest::newRow("user given") << "DEMO"
                                << "ePassword";
}

void TestDbWindows::loginFocus()
{
    QFETCH(QString, user);
    QFETCH(QString, focused);
    TSignIn data;
    data.User = user;
    TfmLogin dialog(data);
    // Focus is only settled once the dialog is shown and exposed, so focusWidget is read after the
    // wait.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(dialog.focusWidget());
    QCOMPARE(dialog.focusWidget()->objectName(), focused);
}

void TestDbWindows::loginModalAnswers()
{
    // OK hands back what was typed and the remember box.
    QTimer::singleShot(0, [] {
        // The zero-delay timer fires inside the event loop that ShowLogin's modal dialog runs, so
        // the active modal widget is that login dialog.
        auto* dialog = qobject_cast<TfmLogin*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        TypeText(dialog->eUser, QStringLiteral("demo"));
        TypeText(dialog->ePassword, QStringLiteral("пароль"));
        dialog->cbRemember->setChecked(true);
        dialog->btnOk->click();
    });
    TSignIn data;
    // ShowLogin returns true for OK and copies back the typed values; "demo" comes back
    // upper-cased as "DEMO".
    QVERIFY(ShowLogin(data));
    QCOMPARE(data.User, QStringLiteral("DEMO"));
    QCOMPARE(data.Password, QStringLiteral("пароль"));
    QVERIFY(data.Remember);

    // Cancel leaves the data as it was.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<TfmLogin*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        TypeText(dialog->ePassword, QStringLiteral("x"));
        dialog->btnCancel->click();
    });
    // Cancel makes ShowLogin return false, and the "x" typed into the password never reaches data,
    // which still holds the first round's password.
    QVERIFY(!ShowLogin(data));
    QCOMPARE(data.Password, QStringLiteral("пароль"));
}

void TestDbWindows::setupLoadsTheSettings()
{
    // All settings are written before the dialog is built, because the dialog reads them when it
    // is constructed.
    WriteSetting(QStringLiteral("SoftSupport"), QStringLiteral("ssVenlor6"));
    WriteSetting(QStringLiteral("VenlorRegPath"), QStringLiteral("Software\\Custom"));
    WriteSetting(QStringLiteral("DBConnect"), 1);
    WriteSetting(QStringLiteral("ServerName"), QStringLiteral("dbhost"));
    WriteSetting(QStringLiteral("DBName"), QStringLiteral("/data/v.fdb"));
    WriteSetting(QStringLiteral("VenlorAutorisation"), false);
    WriteSetting(QStringLiteral("VenlorUser"), QStringLiteral("DEMO"));
    WritePasswordSetting(QStringLiteral("VenlorPassword"), QStringLiteral("пароль"));
    TfmVenlorDBSetup dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Настройка подключения к базе \"Venlor\""));
    QCOMPARE(HelpPageOf(dialog.eDBName), QStringLiteral("dbsetup.html"));
    QVERIFY(!dialog.rbVenlor5->isChecked() && dialog.rbVenlor6->isChecked());
    QCOMPARE(dialog.eVenlorRegPath->text(), QStringLiteral("Software\\Custom"));
    // DBConnect 1 loads as connection index 1, the choice that enables the server name field (see
    // registryValues).
    QCOMPARE(dialog.DBConnectIndex(), 1);
    QCOMPARE(dialog.eServerName->text(), QStringLiteral("dbhost"));
    QCOMPARE(dialog.eDBName->text(), QStringLiteral("/data/v.fdb"));
    QVERIFY(!dialog.cbAutorisation->isChecked());
    QCOMPARE(dialog.eUserName->text(), QStringLiteral("DEMO"));
    QCOMPARE(dialog.ePassword->text(), QStringLiteral("пароль"));
    QCOMPARE(dialog.ePassword->echoMode(), QLineEdit::Password);

    // An unknown product selects neither button; a password from another computer loads as empty.
    WriteSetting(QStringLiteral("SoftSupport"), QStringLiteral("ssVenlor7"));
    WriteSetting(QStringLiteral("VenlorPassword"), QStringLiteral("AAAAAAAAAAAA"));
    TfmVenlorDBSetup other;
    QVERIFY(!other.rbVenlor5->isChecked() && !other.rbVenlor6->isChecked());
    // With no product button selected, OK stays disabled.
    QVERIFY(!other.actOk->isEnabled());
    QCOMPARE(other.ePassword->text(), QString());
}

void TestDbWindows::setupEnablingRules()
{
    // Empty product, local connection and the sign-in request ticked: the server field and both
    // credential fields start disabled, and so does OK.
    WriteSetting(QStringLiteral("SoftSupport"), QString());
    WriteSetting(QStringLiteral("DBConnect"), 0);
    WriteSetting(QStringLiteral("VenlorAutorisation"), true);
    TfmVenlorDBSetup dialog;
    // The OK button is found by object name to check that it follows actOk's enabled state.
    auto* okButton = dialog.findChild<QPushButton*>(QStringLiteral("btnOk"));
    QVERIFY(okButton);
    QVERIFY(!dialog.eServerName->isEnabled());
    QVERIFY(!dialog.eUserName->isEnabled() && !dialog.ePassword->isEnabled());
    QVERIFY(!dialog.actOk->isEnabled() && !okButton->isEnabled());

    // Server enables the server name field and Local disables it again; ticking the sign-in box
    // disables user and password, unticking enables them; picking a product enables OK.
    dialog.rbServer->click();
    QVERIFY(dialog.eServerName->isEnabled());
    dialog.rbLocal->click();
    QVERIFY(!dialog.eServerName->isEnabled());
    dialog.cbAutorisation->click();
    QVERIFY(dialog.eUserName->isEnabled() && dialog.ePassword->isEnabled());
    dialog.cbAutorisation->click();
    QVERIFY(!dialog.eUserName->isEnabled());
    dialog.rbVenlor6->click();
    QVERIFY(dialog.actOk->isEnabled() && okButton->isEnabled());
}

void TestDbWindows::productRadioSetsTheRegistryPath()
{
    TfmVenlorDBSetup dialog;
    // Each product button overwrites whatever path was typed with that product's fixed registry
    // path.
    dialog.eVenlorRegPath->setText(QStringLiteral("typed by hand"));
    dialog.rbVenlor6->click();
    QCOMPARE(dialog.eVenlorRegPath->text(), QStringLiteral("Software\\Orvane\\Venlor\\6"));
    dialog.eVenlorRegPath->setText(QStringLiteral("typed again"));
    dialog.rbVenlor5->click();
    QCOMPARE(dialog.eVenlorRegPath->text(), QStringLiteral("Software\\Orvane\\Venlor\\5"));
}

void TestDbWindows::registryValues_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("serverShown");
    QTest::addColumn<QString>("pathShown");
    // "$Personal" in any letter case switches to the local index 0 and empties the server field,
    // leaving the path as given.
    QTest::newRow("$Personal") << "$Personal"
                               << "C:\\Venlor\\V.FDB" << 0 << ""
                               << "C:\\Venlor\\V.FDB";
    QTest::newRow("$PERSONAL in capitals") << "$PERSONAL"
                                           << "D:\\V.FDB" << 0 << ""
                                           << "D:\\V.FDB";
    // Any other server name switches to index 1 and fills both fields.
    QTest::newRow("a server") << "dbhost"
                              << "/srv/v.fdb" << 1 << "dbhost"
                              << "/srv/v.fdb";
    // No key (and no registry on this system): the typed values stay.
    QTest::newRow("nothing in the registry") << ""
                                             << "" << 1 << "typed-host"
                                             << "typed-path";
}

void TestDbWindows::registryValues()
{
    QFETCH(QString, server);
    QFETCH(QString, path);
    QFETCH(int, index);
    QFETCH(QString, serverShown);
    QFETCH(QString, pathShown);
    TfmVenlorDBSetup dialog;
    // Index 1 and typed values are preset so that each row shows exactly what ApplyRegistryValues
    // replaces and what it leaves.
    dialog.SetDBConnectIndex(1);
    dialog.eServerName->setText(QStringLiteral("typed-host"));
    dialog.eDBName->setText(QStringLiteral("typed-path"));
    dialog.ApplyRegistryValues(server, path);
    QCOMPARE(dialog.DBConnectIndex(), index);
    QCOMPARE(dialog.eServerName->text(), serverShown);
    QCOMPARE(dialog.eDBName->text(), pathShown);
    QCOMPARE(dialog.eServerName->isEnabled(), index == 1);
    // Only this row also triggers the registry button, after the direct call has left the typed
    // values in place.
    if (QTest::currentDataTag() == QByteArray("nothing in the registry")) {
        // This system has no registry: the button reads nothing and changes nothing.
        dialog.actGetRegVenlor->trigger();
        QCOMPARE(dialog.eDBName->text(), QStringLiteral("typed-path"));
    }
}

void TestDbWindows::testConnectionString_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    // The server prefix is added only for index 1 with a non-empty server: "dbhost" and "/v.fdb"
    // give "dbhost:/v.fdb"; in every other row the result is the path alone, "" when the path is
    // empty.
    QTest::newRow("server") << 1 << "dbhost"
                            << "/v.fdb"
                            << "dbhost:/v.fdb";
    QTest::newRow("local with a server name") << 0 << "dbhost"
                                              << "/v.fdb"
                                              << "/v.fdb";
    QTest::newRow("server without a name") << 1 << ""
                                           << "/v.fdb"
                                           << "/v.fdb";
    QTest::newRow("nothing") << 1 << ""
                             << ""
                             << "";
}

void TestDbWindows::testConnectionString()
{
    QFETCH(int, index);
    QFETCH(QString, server);
    QFETCH(QString, path);
    QFETCH(QString, expected);
    TfmVenlorDBSetup dialog;
    dialog.SetDBConnectIndex(index);
    dialog.eServerName->setText(server);
    dialog.eDBName->setText(path);
    QCOMPARE(dialog.TestDatabaseString(), expected);
}

void TestDbWindows::testConnectionAgainstTheDemo()
{
    // The settings hold nothing useful; the dialog's values are tested.
    WriteSetting(QStringLiteral("DBName"), QString());
    TfmVenlorDBSetup dialog;
    // Local connection to the demo copy with the sign-in box unticked, so the check uses the user
    // and password typed into the dialog.
    dialog.SetDBConnectIndex(0);
    dialog.eDBName->setText(m_demo);
    dialog.cbAutorisation->setChecked(false);
    dialog.eUserName->setText(QStringLiteral("DEMO"));
    dialog.ePassword->setText(QStringLiteral("wrong"));
    dialog.actCheckConnect->trigger();
    // The guard records every message shown, one per check: the wrong password adds the first, the
    // program stays disconnected.
    QCOMPARE((*m_guard)->Shown.size(), size_t(1));
    QCOMPARE((*m_guard)->Shown[0].Text, QStringLiteral("Имя пользователя или пароль введены не верно."));
    QVERIFY(!m_dm->DB.Connected());

    dialog.ePassword->setText(QStringLiteral("demo"));
    dialog.actCheckConnect->trigger();
    // The right password adds a second message, of the information kind.
    QCOMPARE((*m_guard)->Shown.size(), size_t(2));
    QCOMPARE((*m_guard)->Shown[1].Kind, TMessageKind::mkInformation);
    QCOMPARE((*m_guard)->Shown[1].Text,
             QStringLiteral("Проверка подключения к базе данных выполнена.\r\nВсе настроено верно!"));
    // The test leaves the program connected with the tested values, even when the dialog is cancelled.
    dialog.actCancel->trigger();
    // Even after Cancel the program is connected, and its database name is the one typed into the
    // dialog.
    QVERIFY(m_dm->DB.Connected());
    QCOMPARE(m_dm->DB.DBName, m_demo);

    // With the sign-in request ticked the dialog asks, and the user check runs for a local database.
    TfmVenlorDBSetup asking;
    asking.SetDBConnectIndex(0);
    asking.eDBName->setText(m_demo);
    asking.cbAutorisation->setChecked(true);
    TSignIn answer;
    answer.User = QStringLiteral("ОПЕРАТОР");
    answer.Password = QStringLiteral("пароль");
    (*m_guard)->SignIns.push_back(answer);
    asking.actCheckConnect->trigger();
    QCOMPARE((*m_guard)->Shown.size(), size_t(3));
    QCOMPARE((*m_guard)->Shown[2].Kind, TMessageKind::mkInformation);
}

void TestDbWindows::okWritesEverything()
{
    TfmVenlorDBSetup dialog;
    // Clicking product 6 also sets the registry path that is expected below.
    dialog.rbVenlor6->click();
    dialog.SetDBConnectIndex(1);
    dialog.eServerName->setText(QStringLiteral("dbhost/3051"));
    dialog.eDBName->setText(QStringLiteral("/data/venlor.fdb"));
    dialog.cbAutorisation->setChecked(false);
    dialog.eUserName->setText(QStringLiteral("ОПЕРАТОР"));
    dialog.ePassword->setText(QStringLiteral("пароль"));
    dialog.actOk->trigger();
    // OK accepts the dialog, then every field can be read back from the settings.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(ReadSetting(QStringLiteral("SoftSupport")).toString(), QStringLiteral("ssVenlor6"));
    QCOMPARE(ReadSetting(QStringLiteral("VenlorRegPath")).toString(), QStringLiteral("Software\\Orvane\\Venlor\\6"));
    QCOMPARE(ReadSetting(QStringLiteral("DBConnect")).toInt(), 1);
    QCOMPARE(ReadSetting(QStringLiteral("ServerName")).toString(), QStringLiteral("dbhost/3051"));
    QCOMPARE(ReadSetting(QStringLiteral("DBName")).toString(), QStringLiteral("/data/venlor.fdb"));
    QCOMPARE(ReadSetting(QStringLiteral("VenlorAutorisation")).toBool(), false);
    QCOMPARE(ReadSetting(QStringLiteral("VenlorUser")).toString(), QStringLiteral("ОПЕРАТОР"));
    // Stored encoded, never in clear.
    QVERIFY(ReadSetting(QStringLiteral("VenlorPassword")).toString() != QStringLiteral("пароль"));
    // The password reader turns the stored form back into the typed password.
    QCOMPARE(ReadPasswordSetting(QStringLiteral("VenlorPassword")), QStringLiteral("пароль"));
    // Saved: the settings file holds the new values once the run ends.
    m_settings.reset();
    QVERIFY(ReadFileBytes(m_program->File(QStringLiteral("TallixIniFile.xml"))).contains("dbhost/3051"));
    // Gives the test a settings object again after the reset above.
    m_settings = std::make_unique<TMainSettings>();
}

void TestDbWindows::cancelWritesNothing()
{
    WriteSetting(QStringLiteral("DBName"), QStringLiteral("/old.fdb"));
    TfmVenlorDBSetup dialog;
    dialog.rbVenlor6->click();
    dialog.eDBName->setText(QStringLiteral("/new.fdb"));
    dialog.cbAutorisation->setChecked(false);
    // Cancel rejects the dialog; the settings keep the old database name and the values already
    // stored (product 5, sign-in request on), not the clicked product 6 or the unticked box.
    dialog.actCancel->trigger();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(ReadSetting(QStringLiteral("DBName")).toString(), QStringLiteral("/old.fdb"));
    QCOMPARE(ReadSetting(QStringLiteral("SoftSupport")).toString(), QStringLiteral("ssVenlor5"));
    QCOMPARE(ReadSetting(QStringLiteral("VenlorAutorisation")).toBool(), true);
}

// QTEST_MAIN creates the application object the widgets need and runs every private slot of the
// class.
QTEST_MAIN(TestDbWindows)
#include "TestDbWindows.moc"
