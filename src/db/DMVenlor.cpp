/*
 * Owns the program's database connection, with a write transaction TR for the program's own
 * statements and a read-only TRRead for SQL that comes with packages. The first instance made is
 * registered as the one for the whole program and is found through Instance. Connect closes the
 * database, takes the place and sign-in data from its arguments or from the settings, opens the
 * database and, if asked, checks the user against SEC_USERSGROUPS. A failed Connect closes the
 * database again, logs the failure and can show it. ReadVersion reads the newest row of
 * CLIENT_UPDATES and commits TR.
 */
#include "db/DMVenlor.h"

#include "db/DatabaseError.h"
#include "base/Dialogs.h"
#include "base/Format.h"
#include "base/Language.h"
#include "base/Log.h"
#include "base/Security.h"
#include "base/Settings.h"
#include "base/UiServices.h"

namespace {
// The user check found nobody with that name and password.
class TUserRejected : public std::exception
{
};
} // namespace

TDMVenlor::TDMVenlor()
    : TR(DB, TTransaction::tmWrite), TRRead(DB, TTransaction::tmReadOnly), quUsers(DB, &TR), quVersion(DB, &TR),
      qrSQL(DB, &TRRead)
{
    DB.DefaultTransaction = &TR;
    qrSQL.SetUntrusted(true);
    // Connect fills the LOGIN and PASS parameters; any returned row means the user is accepted.
    quUsers.SetSQL(QStringList{QStringLiteral("select SU.UGNAME"), QStringLiteral("from SEC_USERSGROUPS SU"),
                               QStringLiteral("where SU.UGNAME = :LOGIN"), QStringLiteral("and SU.PASSWD = :PASS")});
    // Sorting by build descending and taking the first row yields the row with the highest build.
    quVersion.SetSQL(QStringList{QStringLiteral("select first 1 CU.UPD_BUILD, CU.UPD_VERSION, CU.UPD_DATE"),
                                 QStringLiteral("from CLIENT_UPDATES CU"),
                                 QStringLiteral("order by CU.UPD_BUILD desc")});
    // Only the first instance becomes the current one; later instances never replace it.
    if (!Current())
        Current() = this;
}

TDMVenlor::~TDMVenlor()
{
    // Clearing the pointer keeps Instance from returning a destroyed module.
    if (Current() == this)
        Current() = nullptr;
    // Commit errors are swallowed so that the destructor never throws.
    for (TTransaction* transaction : {&TR, &TRRead}) {
        try {
            transaction->Commit();
        } catch (const std::exception&) {
            // The program is ending; the connection goes away below either way.
        }
    }
    DB.Close();
}

TDMVenlor*& TDMVenlor::Current()
{
    static TDMVenlor* current = nullptr;
    return current;
}

TDMVenlor* TDMVenlor::Instance()
{
    return Current();
}

QString TDMVenlor::SettingsDatabaseString()
{
    const QString name = ReadSetting(QStringLiteral("DBName")).toString();
    if (name.isEmpty())
        return QString();
    // For example, DBName "C:/data/base.fdb" with DBConnect 1 and ServerName "srv" gives
    // "srv:C:/data/base.fdb"; with DBConnect 0 it gives just the path.
    if (ReadSetting(QStringLiteral("DBConnect")).toInt() == 0)
        return name;
    return ReadSetting(QStringLiteral("ServerName")).toString() + QLatin1Char(':') + name;
}

bool TDMVenlor::ShowLogin(QString& user, QString& password, bool& remember)
{
    TSignIn data;
    data.User = user;
    // A cancelled dialog leaves user, password and remember unchanged.
    if (!UiServices().SignIn(data))
        return false;
    user = data.User;
    password = data.Password;
    remember = data.Remember;
    return true;
}

bool TDMVenlor::Connect(bool askLogin, bool showErrors, const QString& dbPath, bool checkUser, const QString& user,
                        const QString& password)
{
    bool result = false;
    QString message;
    try {
        // Reconnecting under a running query would pull the connection from under it.
        DB.CheckNotBusy();
        DB.Close();
        QString path = dbPath;
        // With no path given, the settings override both askLogin and checkUser: the user is
        // checked only for a database on this computer (DBConnect 0).
        if (path.isEmpty()) {
            path = SettingsDatabaseString();
            checkUser = ReadSetting(QStringLiteral("DBConnect")).toInt() == 0;
            askLogin = ReadSetting(QStringLiteral("VenlorAutorisation")).toBool();
        }
        QString userName = user;
        QString pass = password;
        bool remember = false;
        if (askLogin) {
            userName.clear();
            // Returning here, inside the try, skips the failure branch below: a cancelled sign-in
            // is neither logged nor shown, and the database is already closed.
            if (!ShowLogin(userName, pass, remember))
                return false;
        } else if (user.isEmpty() && password.isEmpty()) {
            userName = ReadSetting(QStringLiteral("VenlorUser")).toString();
            pass = ReadPasswordSetting(QStringLiteral("VenlorPassword"));
        }

        DB.DBName = path;
        DB.UserName = userName;
        DB.Password = pass;
        DB.Open();
        // TR is started once, so the user check and the statements after it have a transaction to
        // run in.
        if (!TR.Active())
            TR.StartTransaction();

        if (checkUser) {
            quUsers.Close();
            quUsers.SetParamText(QStringLiteral("LOGIN"), userName);
            // The table keeps the Base64 form of the password's windows-1251 bytes.
            quUsers.SetParamText(QStringLiteral("PASS"), QString::fromLatin1(AnsiBytes(pass).toBase64()));
            quUsers.ExecQuery();
            const bool found = !quUsers.Eof();
            quUsers.Close();
            if (!found)
                throw TUserRejected();
        }
        result = DB.Connected();

        // Only the sign-in dialog can set remember. Saving then switches VenlorAutorisation off,
        // so the next connect from the settings signs in with the saved data and no dialog.
        if (result && remember) {
            WriteSetting(QStringLiteral("VenlorUser"), userName);
            WritePasswordSetting(QStringLiteral("VenlorPassword"), pass);
            WriteSetting(QStringLiteral("VenlorAutorisation"), false);
        }
    } catch (const TUserRejected&) {
        message = Translate("Имя пользователя или пароль введены не верно.");
    } catch (const TDatabaseError& e) {
        // A login refused by the server and a user missing from the user table give the same
        // message.
        if (e.Status() == fbLoginRejected)
            message = Translate("Имя пользователя или пароль введены не верно.");
        else if (e.Status() == fbNetworkError)
            message = Translate("Проблемы в работе сети. Обратитесь к администратору.");
        else
            message = e.Message();
    } catch (const Exception& e) {
        message = e.Message();
    } catch (const std::exception& e) {
        // The last handler covers any other std::exception, using its what() text in the local
        // 8-bit encoding.
        message = QString::fromLocal8Bit(e.what());
    }
    // A connect that fails without an exception leaves message empty: the failure is logged with
    // no text and no box is shown.
    if (!result) {
        // A half-made connection would let the next feature skip the sign-in.
        DB.Close();
        LogIfEnabled(QStringLiteral("[TDMVenlor.Connect]"), message);
        if (showErrors && !message.isEmpty())
            ShowError(message);
    }
    return result;
}

bool TDMVenlor::EnsureConnected()
{
    if (DB.Connected())
        return true;
    // The empty path lets the settings decide whether to ask for sign-in and whether to check the
    // user.
    return Connect(true, true, QString(), false, QString(), QString());
}

int TDMVenlor::ReadVersion(QString& versionText)
{
    quVersion.Close();
    quVersion.ExecQuery();
    if (quVersion.Eof()) {
        quVersion.Close();
        // TR is committed before the throw, so an empty version table does not leave the
        // transaction open.
        TR.Commit();
        throw TDatabaseError(
            Translate("В базе данных \"Venlor\" нет сведений о ее версии (таблица CLIENT_UPDATES пуста)."), 0);
    }
    // versionText is the UPD_VERSION text and the UPD_DATE as dd.MM.yyyy, put into the translated
    // "%s от %s".
    versionText = Fmt(Translate("%s от %s"), quVersion.FieldByNameText(QStringLiteral("UPD_VERSION")),
                      quVersion.FieldByNameDateTime(QStringLiteral("UPD_DATE")).toString(QStringLiteral("dd.MM.yyyy")));
    const int build = int(quVersion.FieldByNameInt(QStringLiteral("UPD_BUILD")));
    quVersion.Close();
    TR.Commit();
    return build;
}
