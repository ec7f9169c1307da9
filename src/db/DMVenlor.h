#pragma once

#include "db/Database.h"
#include "db/Statement.h"
#include "db/Transaction.h"

#include <QString>

// The one connection of the program to the student-records database. Made at start-up, it connects only on
// demand: features that need the database call EnsureConnected; the database settings dialog calls Connect
// with the values typed in it.
class TDMVenlor
{
public:
    TDMVenlor();
    // Commits active transactions and disconnects.
    ~TDMVenlor();
    TDMVenlor(const TDMVenlor&) = delete;
    TDMVenlor& operator=(const TDMVenlor&) = delete;

    // The module of the run (the first one made); nullptr before start-up made it.
    static TDMVenlor* Instance();

    TDatabase DB;
    // The program's own statements (the sign-in check and the version) run on TR.
    TTransaction TR;
    // SQL that comes with a package runs on TRRead, which the engine keeps from changing anything.
    TTransaction TRRead;
    TStatement quUsers;
    TStatement quVersion;
    // No text of its own: reused by the report import and the database-backed guides, on TRRead, as an
    // untrusted statement (only plain selects run; a running one can be cancelled).
    TStatement qrSQL;

    // True when connected and, if asked, the user was accepted by the database's user table. With an empty
    // dbPath the settings give the place, whether to ask for sign-in and whether to check the user. Errors are
    // caught and, with showErrors, shown; a failed attempt leaves the database disconnected.
    bool Connect(bool askLogin, bool showErrors, const QString& dbPath, bool checkUser, const QString& user,
                 const QString& password);
    // True at once when connected; otherwise connects with what the settings say.
    bool EnsureConnected();
    // The database's build number, and its version as "%s от %s" (version, release date). Commits TR. A
    // database whose CLIENT_UPDATES has no row raises TDatabaseError saying so: there is no version to compare.
    int ReadVersion(QString& versionText);
    // The sign-in dialog with the user name preset; true on OK, with what the user entered.
    static bool ShowLogin(QString& user, QString& password, bool& remember);

    // The database string the settings give: "" without a path, the path for a database on this computer
    // (DBConnect 0), "server:path" for one on a server.
    static QString SettingsDatabaseString();

private:
    static TDMVenlor*& Current();
};
