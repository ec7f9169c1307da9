// tallix-demo-setup: writes the program's settings for the demo set-up (the demo reporting server on loopback,
// its certificate authority, the demo database file) into the settings file beside the program. A settings file
// that already exists is kept, so what the user changed survives the next start, unless --force is given.
//   tallix-demo-setup --server-port N [--database FILE] [--force]
#include "base/Exception.h"
#include "base/Helpers.h"
#include "base/MainSettings.h"
#include "base/Settings.h"
#include "base/ZrJvAppXMLFileStorage.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes the demo settings of the program beside it."));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("server-port"), QStringLiteral("Port of the demo reporting server."),
                                  QStringLiteral("port"));
    const QCommandLineOption database(QStringLiteral("database"), QStringLiteral("Demo database file."),
                                      QStringLiteral("file"));
    const QCommandLineOption force(QStringLiteral("force"), QStringLiteral("Replace existing settings."));
    parser.addOptions({port, database, force});
    parser.process(app);
    bool portOk = false;
    const uint portNumber = parser.value(port).toUInt(&portOk);
    if (!portOk || portNumber == 0 || portNumber > 65535) {
        std::fprintf(stderr, "tallix-demo-setup: --server-port N is required\n");
        return 2;
    }
    const QString fileName = TZrJvAppXMLFileStorage::SettingsFileName();
    if (QFileInfo::exists(fileName) && !parser.isSet(force)) {
        std::printf("settings kept: %s\n", qPrintable(QDir::toNativeSeparators(fileName)));
        return 0;
    }
    try {
        QFile::remove(fileName);
        TMainSettings settings;
        RestoreSettings();
        const QString server = QStringLiteral("https://127.0.0.1:%1").arg(portNumber);
        WriteSetting(QStringLiteral("AuthorizationURL"), server + QStringLiteral("/auth/page/login"));
        WriteSetting(QStringLiteral("RequestListURL"), server + QStringLiteral("/tallix/requests/xml"));
        WriteSetting(QStringLiteral("RequestURL"), server + QStringLiteral("/tallix/export/export/"));
        WriteSetting(QStringLiteral("ReportURL"), server + QStringLiteral("/tallix/import/upload"));
        WriteSetting(QStringLiteral("User"), QStringLiteral("demo"));
        WritePasswordSetting(QStringLiteral("Password"), QStringLiteral("demo"));
        WriteSetting(QStringLiteral("UseProxy"), false);
        // Relative to the program folder, so the build folder can move.
        WriteSetting(QStringLiteral("TrustedCAFile"), QStringLiteral("demo-server/ca.pem"));
        WriteSetting(QStringLiteral("OpenRequest"), ProgramDir() + QStringLiteral("samples"));
        if (parser.isSet(database)) {
            WriteSetting(QStringLiteral("DBConnect"), 0);
            WriteSetting(QStringLiteral("ServerName"), QString());
            WriteSetting(QStringLiteral("DBName"), QFileInfo(parser.value(database)).absoluteFilePath());
            WriteSetting(QStringLiteral("SoftSupport"), QStringLiteral("ssVenlor5"));
        }
        SaveSettings();
    } catch (const Exception& e) {
        std::fprintf(stderr, "tallix-demo-setup: %s\n", e.what());
        return 1;
    }
    std::printf("settings written: %s\n", qPrintable(QDir::toNativeSeparators(fileName)));
    return 0;
}
