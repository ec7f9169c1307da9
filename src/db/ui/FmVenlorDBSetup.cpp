/*
 * Edits the connection settings of the student-records database in a modal dialog. The constructor
 * builds the form and ties each button to an action, so a button's enabled state follows its
 * action. It then restores the saved window placement and loads every field from the settings
 * store. UpdateEnabled keeps the server field, the credentials and OK in line with the radio
 * buttons and the sign-in box. Reading the registry, testing the connection and OK run through
 * Guarded. OK writes every field and saves the store before accepting, and every way of closing
 * passes through done, which stores the window placement.
 */
#include "db/ui/FmVenlorDBSetup.h"

#include "db/DMVenlor.h"
#include "db/ui/FmLogin.h"
#include "base/Dialogs.h"
#include "base/Exception.h"
#include "base/Helpers.h"
#include "base/Language.h"
#include "base/Settings.h"
#include "base/ZrJvFormStorage.h"
#include "base/ui/FormPlacement.h"
#include "base/ui/TranslateWindow.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
const QString Venlor5Path = QStringLiteral("Software\\Orvane\\Venlor\\5");
const QString Venlor6Path = QStringLiteral("Software\\Orvane\\Venlor\\6");

QLineEdit* NewEdit(const char* objectName)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(objectName));
    // Paths, host and user names are never translated.
    ExcludeFromTranslation(edit);
    return edit;
}

QLabel* NewLabel(const QString& text, QWidget* buddy)
{
    auto* label = new QLabel(text);
    label->setBuddy(buddy);
    return label;
}

// A click on the button triggers the action, and the action's changed signal copies its enabled
// state to the button, so disabling actOk in UpdateEnabled greys the OK button. The button text is
// copied from the action once, here.
QPushButton* ButtonFor(QAction* action, const char* objectName)
{
    auto* button = new QPushButton(action->text());
    button->setObjectName(QString::fromLatin1(objectName));
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
    QObject::connect(action, &QAction::changed, button, [button, action] { button->setEnabled(action->isEnabled()); });
    return button;
}
} // namespace

TfmVenlorDBSetup::TfmVenlorDBSetup(QWidget* parent)
    : QDialog(parent), rbVenlor5(new QRadioButton(QStringLiteral("Venlor 5"))),
      rbVenlor6(new QRadioButton(QStringLiteral("Venlor 6"))), eVenlorRegPath(NewEdit("eVenlorRegPath")),
      actGetRegVenlor(new QAction(SourceText("Получить парамеры из реестра"), this)),
      rgDBConnect(new QGroupBox(SourceText("БД \"Venlor\" располагается "))),
      rbLocal(new QRadioButton(SourceText("Локально (на текущем компьютере)"))),
      rbServer(new QRadioButton(SourceText("В сети (на сервере)"))), eServerName(NewEdit("eServerName")),
      eDBName(NewEdit("eDBName")), cbAutorisation(new QCheckBox(SourceText("Запрос авторизации при подключении"))),
      eUserName(NewEdit("eUserName")), ePassword(NewEdit("ePassword")),
      actCheckConnect(new QAction(SourceText("Проверить подключение"), this)),
      actOk(new QAction(TranslateToolkit(QStringLiteral("OK")), this)),
      actCancel(new QAction(TranslateToolkit(QStringLiteral("Cancel")), this)),
      m_products(new QButtonGroup(this)), m_places(new QButtonGroup(this)),
      m_storage(std::make_unique<TZrJvFormStorage>(QStringLiteral("fmVenlorDBSetup")))
{
    setObjectName(QStringLiteral("fmVenlorDBSetup"));
    setWindowTitle(SourceText("Настройка подключения к базе \"Venlor\""));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    rbVenlor5->setObjectName(QStringLiteral("rbVenlor5"));
    rbVenlor6->setObjectName(QStringLiteral("rbVenlor6"));
    rbLocal->setObjectName(QStringLiteral("rbLocal"));
    rbServer->setObjectName(QStringLiteral("rbServer"));
    rgDBConnect->setObjectName(QStringLiteral("rgDBConnect"));
    cbAutorisation->setObjectName(QStringLiteral("cbAutorisation"));
    actGetRegVenlor->setObjectName(QStringLiteral("actGetRegVenlor"));
    actCheckConnect->setObjectName(QStringLiteral("actCheckConnect"));
    actOk->setObjectName(QStringLiteral("actOk"));
    actCancel->setObjectName(QStringLiteral("actCancel"));
    ePassword->setEchoMode(QLineEdit::Password);
    ePassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    ForceUpperCase(eUserName);
    // A button group makes each pair exclusive by group rather than by parent widget.
    // SetDBConnectIndex relies on this to clear both place buttons by lifting exclusivity for a
    // moment.
    m_products->addButton(rbVenlor5);
    m_products->addButton(rbVenlor6);
    m_places->addButton(rbLocal, 0);
    m_places->addButton(rbServer, 1);

    auto* layout = new QVBoxLayout(this);

    auto* registry = new QGroupBox(SourceText("Параметры программы \"Venlor\" в реестре"));
    auto* registryLayout = new QGridLayout(registry);
    registryLayout->addWidget(rbVenlor5, 0, 0);
    registryLayout->addWidget(rbVenlor6, 0, 1);
    registryLayout->addWidget(NewLabel(SourceText("Путь к настройкам в реестре"), eVenlorRegPath), 1, 0, 1, 2);
    registryLayout->addWidget(eVenlorRegPath, 2, 0, 1, 2);
    registryLayout->addWidget(ButtonFor(actGetRegVenlor, "btnGetRegVenlor"), 3, 0, 1, 2, Qt::AlignRight);
    layout->addWidget(registry);

    auto* placeLayout = new QVBoxLayout(rgDBConnect);
    placeLayout->addWidget(rbLocal);
    placeLayout->addWidget(rbServer);
    layout->addWidget(rgDBConnect);

    auto* database = new QGridLayout;
    database->addWidget(NewLabel(SourceText("Сервер БД"), eServerName), 0, 0);
    database->addWidget(eServerName, 0, 1);
    database->addWidget(NewLabel(SourceText("Путь к базе"), eDBName), 1, 0);
    database->addWidget(eDBName, 1, 1);
    layout->addLayout(database);
    layout->addWidget(cbAutorisation);

    auto* user = new QGroupBox(SourceText("Пользователь Venlor"));
    auto* userLayout = new QGridLayout(user);
    userLayout->addWidget(NewLabel(SourceText("Пользователь"), eUserName), 0, 0);
    userLayout->addWidget(eUserName, 0, 1);
    userLayout->addWidget(NewLabel(SourceText("Пароль"), ePassword), 1, 0);
    userLayout->addWidget(ePassword, 1, 1);
    layout->addWidget(user);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ButtonFor(actCheckConnect, "btnCheckConnect"));
    buttons->addStretch(1);
    QPushButton* ok = ButtonFor(actOk, "btnOk");
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(ButtonFor(actCancel, "btnCancel"));
    layout->addLayout(buttons);

    // Connected to clicked, which fires only for the user, not for setChecked in FillFields. A
    // stored custom registry path therefore survives loading and is replaced only when the user
    // picks a product.
    connect(rbVenlor5, &QRadioButton::clicked, this, [this] { eVenlorRegPath->setText(Venlor5Path); });
    connect(rbVenlor6, &QRadioButton::clicked, this, [this] { eVenlorRegPath->setText(Venlor6Path); });
    // toggled fires for programmatic changes as well, so loading the fields also updates what is
    // enabled.
    connect(rbVenlor5, &QRadioButton::toggled, this, [this] { UpdateEnabled(); });
    connect(rbVenlor6, &QRadioButton::toggled, this, [this] { UpdateEnabled(); });
    connect(rbLocal, &QRadioButton::toggled, this, [this] { UpdateEnabled(); });
    connect(cbAutorisation, &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
    connect(actGetRegVenlor, &QAction::triggered, this, [this] { Guarded([this] { GetRegVenlor(); }); });
    connect(actCheckConnect, &QAction::triggered, this, [this] { Guarded([this] { CheckConnect(); }); });
    connect(actOk, &QAction::triggered, this, [this] { Guarded([this] { Ok(); }); });
    connect(actCancel, &QAction::triggered, this, &QDialog::reject);

    TranslateWindow(this);
    setMinimumWidth(420);
    ConnectFormPlacement(*m_storage, this);
    // The placement is restored before the fields are filled; FillFields ends with UpdateEnabled,
    // so the dialog opens with a consistent enabled state.
    m_storage->RestoreFormPlacement();
    FillFields();
}

TfmVenlorDBSetup::~TfmVenlorDBSetup() = default;

int TfmVenlorDBSetup::DBConnectIndex() const
{
    // Gives -1 when neither place is checked, as after a stored value other than 0 or 1.
    return rbServer->isChecked() ? 1 : rbLocal->isChecked() ? 0 : -1;
}

void TfmVenlorDBSetup::SetDBConnectIndex(int index)
{
    if (index == 1)
        rbServer->setChecked(true);
    else if (index == 0)
        rbLocal->setChecked(true);
    else {
        // An exclusive group does not let its checked button be unchecked, so exclusivity is
        // lifted while both are cleared. A stored value of, say, 2 ends with neither button
        // checked.
        m_places->setExclusive(false);
        rbLocal->setChecked(false);
        rbServer->setChecked(false);
        m_places->setExclusive(true);
    }
    UpdateEnabled();
}

void TfmVenlorDBSetup::FillFields()
{
    // The product is stored as text. An unknown or empty value leaves both product buttons
    // unchecked, which keeps OK disabled.
    const QString product = ReadSetting(QStringLiteral("SoftSupport")).toString();
    rbVenlor5->setChecked(product == QLatin1String("ssVenlor5"));
    rbVenlor6->setChecked(product == QLatin1String("ssVenlor6"));
    eVenlorRegPath->setText(ReadSetting(QStringLiteral("VenlorRegPath")).toString());
    // A missing setting gives 0 here, which selects the local database.
    SetDBConnectIndex(ReadSetting(QStringLiteral("DBConnect")).toInt());
    eServerName->setText(ReadSetting(QStringLiteral("ServerName")).toString());
    eDBName->setText(ReadSetting(QStringLiteral("DBName")).toString());
    cbAutorisation->setChecked(ReadSetting(QStringLiteral("VenlorAutorisation")).toBool());
    eUserName->setText(ReadSetting(QStringLiteral("VenlorUser")).toString());
    ePassword->setText(ReadPasswordSetting(QStringLiteral("VenlorPassword")));
    UpdateEnabled();
}

void TfmVenlorDBSetup::UpdateEnabled()
{
    // The server name is editable only in server mode. User and password are editable only while
    // the sign-in request box is off, and OK requires a product version.
    eServerName->setEnabled(DBConnectIndex() == 1);
    eUserName->setEnabled(!cbAutorisation->isChecked());
    ePassword->setEnabled(!cbAutorisation->isChecked());
    actOk->setEnabled(rbVenlor5->isChecked() || rbVenlor6->isChecked());
}

void TfmVenlorDBSetup::ApplyRegistryValues(const QString& server, const QString& path)
{
    // A missing key must not wipe what the user typed.
    if (server.isEmpty() && path.isEmpty())
        return;
    // "$Personal" selects local mode and clears the server name. Any other value, even an empty
    // server with a path, selects server mode. For example, server "" and path "C:\db" give server
    // mode with no server name, and then TestDatabaseString yields just "C:\db".
    if (server.compare(QLatin1String("$Personal"), Qt::CaseInsensitive) == 0) {
        SetDBConnectIndex(0);
        eServerName->clear();
    } else {
        SetDBConnectIndex(1);
        eServerName->setText(server);
    }
    // The path is written in both modes, and may be empty when only the server value was found.
    eDBName->setText(path);
}

void TfmVenlorDBSetup::GetRegVenlor()
{
    // The root is always HKEY_LOCAL_MACHINE. The key comes from the edit, so a hand-edited path is
    // the one read.
    const QString root = QStringLiteral("HKEY_LOCAL_MACHINE");
    const QString key = eVenlorRegPath->text();
    ApplyRegistryValues(ReadRegistryString(root, key, QStringLiteral("ServerName")),
                        ReadRegistryString(root, key, QStringLiteral("DBName")));
}

QString TfmVenlorDBSetup::TestDatabaseString() const
{
    // For example, server "srv" and path "D:\db" in server mode give "srv:D:\db". In local mode,
    // or with an empty server name, the string is just the path.
    if (eServerName->text().isEmpty() || DBConnectIndex() != 1)
        return eDBName->text();
    return eServerName->text() + QLatin1Char(':') + eDBName->text();
}

void TfmVenlorDBSetup::CheckConnect()
{
    TDMVenlor* dm = TDMVenlor::Instance();
    // Without the database module, the test stops with an exception instead of a connection
    // attempt.
    if (!dm)
        throw Exception(QStringLiteral("[TfmVenlorDBSetup.CheckConnect] The database module does not exist."));
    // The dialog's current values are passed, not the stored ones, so a connection can be tested
    // before OK. The confirmation shows only when Connect returns true.
    if (dm->Connect(cbAutorisation->isChecked(), true, TestDatabaseString(), DBConnectIndex() == 0,
                    eUserName->text(), ePassword->text()))
        ShowInformation(Translate("Проверка подключения к базе данных выполнена.\r\nВсе настроено верно!"));
}

void TfmVenlorDBSetup::Ok()
{
    WriteSetting(QStringLiteral("ServerName"), eServerName->text());
    WriteSetting(QStringLiteral("DBName"), eDBName->text());
    WriteSetting(QStringLiteral("VenlorRegPath"), eVenlorRegPath->text());
    // Clamping turns -1, when no place is checked, into 0, so an unset place is stored as local.
    WriteSetting(QStringLiteral("DBConnect"), std::max(DBConnectIndex(), 0));
    WriteSetting(QStringLiteral("VenlorAutorisation"), cbAutorisation->isChecked());
    WriteSetting(QStringLiteral("VenlorUser"), eUserName->text());
    WritePasswordSetting(QStringLiteral("VenlorPassword"), ePassword->text());
    // Empty text is written when neither product is checked.
    WriteSetting(QStringLiteral("SoftSupport"), rbVenlor5->isChecked()   ? QStringLiteral("ssVenlor5")
                                                : rbVenlor6->isChecked() ? QStringLiteral("ssVenlor6")
                                                                         : QString());
    // All values are written first and saved in one step, and the dialog is accepted only after
    // that.
    SaveSettings();
    accept();
}

void TfmVenlorDBSetup::done(int result)
{
    // done is reached by accept, reject and the window's close button alike, so the placement is
    // stored on every close.
    m_storage->SaveFormPlacement();
    QDialog::done(result);
}

void EditDatabaseSettings(QWidget* parent)
{
    // exec's result is ignored: OK writes and saves the settings itself, and Cancel writes
    // nothing.
    TfmVenlorDBSetup dialog(parent);
    dialog.exec();
}
