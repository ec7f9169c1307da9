/*
 * A modal dialog that edits the server connection settings: the four server addresses, the
 * account, the trusted certificate file and the proxy. The constructor builds every widget and
 * layout, wires the buttons through QActions, translates the window, fixes its size, restores its
 * saved placement, and only then loads the current settings into the fields. Ok writes every field
 * back, saves the settings and resets the shared sign-in state. done stores the window placement
 * whichever way the dialog closes.
 */
#include "net/ui/FmConnectSetup.h"
#include "base/ui/FmHelp.h"

#include "base/Dialogs.h"
#include "base/Helpers.h"
#include "base/Language.h"
#include "base/Settings.h"
#include "net/SignInState.h"
#include "base/UiServices.h"
#include "base/ZrJvFormStorage.h"
#include "base/ui/FormPlacement.h"
#include "base/ui/TranslateWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The edit is made without a parent; the dialog takes ownership once the layout holding it is
// attached.
QLineEdit* NewEdit(const char* objectName, bool password = false)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(objectName));
    if (password)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}

QLabel* NewLabel(const QString& text, QWidget* buddy)
{
    auto* label = new QLabel(text);
    // The buddy lets a mnemonic in the label's text move focus to its edit.
    label->setBuddy(buddy);
    return label;
}
} // namespace

// Every widget is made in the initializer list, so the code below only arranges and wires them;
// actOk and actCancel are children of the dialog from the start.
TfmConnectSetup::TfmConnectSetup(QWidget* parent)
    : QDialog(parent), eAuthorizationURL(NewEdit("eAuthorizationURL")), eRequestListURL(NewEdit("eRequestListURL")),
      eRequestURL(NewEdit("eRequestURL")), eReportURL(NewEdit("eReportURL")), eUser(NewEdit("eUser")),
      ePassword(NewEdit("ePassword", true)), eTrustedCAFile(NewEdit("eTrustedCAFile")),
      btnTrustedCAFile(new QPushButton(QStringLiteral("..."))),
      cbUseProxy(new QCheckBox(SourceText("Использовать proxy-сервер для Интернет соединения"))), pnlProxy(new QWidget),
      eProxyServer(NewEdit("eProxyServer")), eProxyPort(NewEdit("eProxyPort")), eProxyUser(NewEdit("eProxyUser")),
      eProxyPassword(NewEdit("eProxyPassword", true)), actOk(new QAction(TranslateToolkit(QStringLiteral("OK")), this)),
      actCancel(new QAction(TranslateToolkit(QStringLiteral("Cancel")), this)),
      m_storage(std::make_unique<TZrJvFormStorage>(QStringLiteral("fmConnectSetup")))
{
    setObjectName(QStringLiteral("fmConnectSetup"));
    SetHelpPage(this, QStringLiteral("connectsetup.html"));
    setWindowTitle(SourceText("Настройки подключения к серверу"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    btnTrustedCAFile->setObjectName(QStringLiteral("btnTrustedCAFile"));
    // Just wide enough for the "..." text plus 16 pixels of margin.
    btnTrustedCAFile->setFixedWidth(btnTrustedCAFile->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 16);
    cbUseProxy->setObjectName(QStringLiteral("cbUseProxy"));
    pnlProxy->setObjectName(QStringLiteral("pnlProxy"));
    actOk->setObjectName(QStringLiteral("actOk"));
    actCancel->setObjectName(QStringLiteral("actCancel"));
    // Addresses and certificate paths are never translated.
    for (QLineEdit* edit : {eAuthorizationURL, eRequestListURL, eRequestURL, eReportURL, eTrustedCAFile})
        ExcludeFromTranslation(edit);

    auto* layout = new QVBoxLayout(this);
    const std::pair<QString, QLineEdit*> addresses[] = {
        {SourceText("Запрос авторизации (URL)"), eAuthorizationURL},
        {SourceText("Получить список требований (URL)"), eRequestListURL},
        {SourceText("Получить требование (URL)"), eRequestURL},
        {SourceText("Отправить отчет (URL)"), eReportURL},
    };
    for (const auto& [caption, edit] : addresses) {
        layout->addWidget(NewLabel(caption, edit));
        layout->addWidget(edit);
    }

    auto* account = new QGridLayout;
    account->addWidget(NewLabel(SourceText("Пользователь"), eUser), 0, 0);
    account->addWidget(NewLabel(SourceText("пароль"), ePassword), 0, 1);
    account->addWidget(eUser, 1, 0);
    account->addWidget(ePassword, 1, 1);
    layout->addLayout(account);

    layout->addWidget(NewLabel(SourceText("Файл доверенных сертификатов (PEM)"), eTrustedCAFile));
    auto* caRow = new QHBoxLayout;
    caRow->addWidget(eTrustedCAFile, 1);
    caRow->addWidget(btnTrustedCAFile);
    layout->addLayout(caRow);

    layout->addWidget(cbUseProxy);
    // pnlProxy owns this grid. Its left margin of 16 indents the proxy fields under the check box,
    // and the stretches give the server column 3 parts of the width to the port column's 2.
    auto* proxy = new QGridLayout(pnlProxy);
    proxy->setContentsMargins(16, 0, 0, 0);
    proxy->addWidget(NewLabel(SourceText("Прокси-сервер"), eProxyServer), 0, 0);
    proxy->addWidget(NewLabel(SourceText("порт"), eProxyPort), 0, 1);
    proxy->addWidget(eProxyServer, 1, 0);
    proxy->addWidget(eProxyPort, 1, 1);
    proxy->addWidget(NewLabel(SourceText("Пользователь"), eProxyUser), 2, 0);
    proxy->addWidget(NewLabel(SourceText("пароль"), eProxyPassword), 2, 1);
    proxy->addWidget(eProxyUser, 3, 0);
    proxy->addWidget(eProxyPassword, 3, 1);
    proxy->setColumnStretch(0, 3);
    proxy->setColumnStretch(1, 2);
    layout->addWidget(pnlProxy);
    layout->addStretch(1);

    auto* ok = new QPushButton(actOk->text());
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(actCancel->text());
    cancel->setObjectName(QStringLiteral("btnCancel"));
    // The buttons only trigger the actions, so the behaviour wired to the actions below serves
    // both.
    connect(ok, &QPushButton::clicked, actOk, &QAction::trigger);
    connect(cancel, &QPushButton::clicked, actCancel, &QAction::trigger);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    // toggled fires only when the state changes, so FillFields calls UseProxyClick itself for the
    // state it loads.
    connect(cbUseProxy, &QCheckBox::toggled, this, [this] { UseProxyClick(); });
    connect(btnTrustedCAFile, &QPushButton::clicked, this, [this] { Guarded([this] { ChooseTrustedCAFile(); }); });
    connect(actOk, &QAction::triggered, this, [this] { Guarded([this] { Ok(); }); });
    connect(actCancel, &QAction::triggered, this, &QDialog::reject);

    // Translation comes before sizing, so the height follows the translated texts; the width is
    // fixed at 466, and the height is at least 411.
    TranslateWindow(this);
    setFixedSize(466, std::max(411, sizeHint().height()));
    ConnectFormPlacement(*m_storage, this);
    m_storage->RestoreFormPlacement();
    FillFields();
}

TfmConnectSetup::~TfmConnectSetup() = default;

void TfmConnectSetup::FillFields()
{
    eAuthorizationURL->setText(ReadSetting(QStringLiteral("AuthorizationURL")).toString());
    eRequestListURL->setText(ReadSetting(QStringLiteral("RequestListURL")).toString());
    eRequestURL->setText(ReadSetting(QStringLiteral("RequestURL")).toString());
    eReportURL->setText(ReadSetting(QStringLiteral("ReportURL")).toString());
    eUser->setText(ReadSetting(QStringLiteral("User")).toString());
    ePassword->setText(ReadPasswordSetting(QStringLiteral("Password")));
    eTrustedCAFile->setText(ReadSetting(QStringLiteral("TrustedCAFile")).toString());
    // setChecked(false) on an unchecked box emits no toggled, so UseProxyClick is called directly
    // to set the proxy edits' enabled state either way.
    cbUseProxy->setChecked(ReadSetting(QStringLiteral("UseProxy")).toBool());
    UseProxyClick();
    eProxyServer->setText(ReadSetting(QStringLiteral("ProxyServer")).toString());
    eProxyPort->setText(ReadSetting(QStringLiteral("ProxyPort")).toString());
    eProxyUser->setText(ReadSetting(QStringLiteral("ProxyUser")).toString());
    eProxyPassword->setText(ReadPasswordSetting(QStringLiteral("ProxyPassword")));
}

void TfmConnectSetup::UseProxyClick()
{
    // Disabled edits keep their text, and Ok writes it back whatever the check box says.
    for (QLineEdit* edit : {eProxyServer, eProxyPort, eProxyUser, eProxyPassword})
        edit->setEnabled(cbUseProxy->isChecked());
}

void TfmConnectSetup::ChooseTrustedCAFile()
{
    TFileRequest request;
    const QString current = eTrustedCAFile->text().trimmed();
    // A relative path is resolved against ProgramDir(): "certs/ca.pem" opens the file dialog in
    // ProgramDir()/certs, and an absolute path opens in its own directory.
    request.Directory = current.isEmpty() ? ProgramDir() : QFileInfo(QDir(ProgramDir()), current).absolutePath();
    // Two entries, each a description followed by its patterns, all separated by "|".
    request.Filter =
        Translate("Сертификаты PEM") + QStringLiteral("|*.pem *.crt|") + Translate("Все файлы") + QStringLiteral("|*");
    const QString name = UiServices().GetOpenFileName(request);
    // A cancelled file dialog returns an empty name and leaves the field unchanged.
    if (!name.isEmpty())
        eTrustedCAFile->setText(QDir::toNativeSeparators(name));
}

void TfmConnectSetup::Ok()
{
    WriteSetting(QStringLiteral("AuthorizationURL"), eAuthorizationURL->text());
    WriteSetting(QStringLiteral("RequestListURL"), eRequestListURL->text());
    WriteSetting(QStringLiteral("RequestURL"), eRequestURL->text());
    WriteSetting(QStringLiteral("ReportURL"), eReportURL->text());
    WriteSetting(QStringLiteral("User"), eUser->text());
    WritePasswordSetting(QStringLiteral("Password"), ePassword->text());
    // The flag is stored as the text "True" or "False".
    WriteSetting(QStringLiteral("UseProxy"),
                 cbUseProxy->isChecked() ? QStringLiteral("True") : QStringLiteral("False"));
    WriteSetting(QStringLiteral("ProxyServer"), eProxyServer->text());
    WriteSetting(QStringLiteral("ProxyPort"), eProxyPort->text());
    WriteSetting(QStringLiteral("ProxyUser"), eProxyUser->text());
    WritePasswordSetting(QStringLiteral("ProxyPassword"), eProxyPassword->text());
    // Only the certificate path is trimmed; addresses and names are stored as typed.
    WriteSetting(QStringLiteral("TrustedCAFile"), eTrustedCAFile->text().trimmed());
    // The settings are saved before the reset, so the next sign-in reads the values just written.
    SaveSettings();
    // The next exchange signs in with what was typed here, not with the session of the old values.
    TSignInState::Instance().Reset();
    accept();
}

void TfmConnectSetup::done(int result)
{
    // done is the common exit of accept and reject, so the placement is saved whether the user
    // pressed OK, pressed Cancel or closed the window.
    m_storage->SaveFormPlacement();
    QDialog::done(result);
}

void ShowConnectSetup(QWidget* parent)
{
    // exec runs a local event loop until the dialog closes; the dialog lives on the stack and is
    // destroyed on return.
    TfmConnectSetup dialog(parent);
    dialog.exec();
}
