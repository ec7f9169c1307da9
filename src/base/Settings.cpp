/*
 * Holds the table of the main window's named values with their defaults and routes reads and
 * writes to the current TMainSettings. Reads fall back to the table while no settings exist;
 * writes require them. Password values pass through the machine-keyed encoding on their way in and
 * out.
 */
#include "base/Settings.h"

#include "base/Exception.h"
#include "base/Format.h"
#include "base/Helpers.h"
#include "base/Language.h"
#include "base/MainSettings.h"
#include "base/Security.h"

namespace {
QString ServerAddress(const char* path)
{
    // All four default server addresses are built from the one host, so changing DefaultServerHost
    // moves them together.
    return QStringLiteral("https://") + DefaultServerHost() + QLatin1String(path);
}

TMainSettings& RequireSettings()
{
    if (auto* settings = TMainSettings::Current())
        return *settings;
    throw Exception(Translate("[WriteSetting] Настройки главного окна ещё не созданы."));
}
} // namespace

QString DefaultServerHost()
{
    return QStringLiteral("reports.example.org");
}

const std::vector<TSettingDefault>& MainWindowValues()
{
    // Built once on first use; TMainSettings registers these names and defaults with its form
    // storage, so the type of each default is the type the value is read in.
    static const std::vector<TSettingDefault> values = {
        {QStringLiteral("OpenRequest"), QStringLiteral("c:\\")},
        {QStringLiteral("AuthorizationURL"), ServerAddress("/auth/page/login")},
        {QStringLiteral("RequestListURL"), ServerAddress("/tallix/requests/xml")},
        {QStringLiteral("RequestURL"), ServerAddress("/tallix/export/export/")},
        {QStringLiteral("ReportURL"), ServerAddress("/tallix/import/upload")},
        {QStringLiteral("User"), QString()},
        {QStringLiteral("Password"), QString()},
        {QStringLiteral("UseProxy"), false},
        {QStringLiteral("ProxyServer"), QStringLiteral("proxy")},
        {QStringLiteral("ProxyPort"), 8080},
        {QStringLiteral("ProxyUser"), QString()},
        {QStringLiteral("ProxyPassword"), QString()},
        // A PEM file of certificate authorities trusted beyond the system's store; relative to the program folder.
        {QStringLiteral("TrustedCAFile"), QString()},
        // Seconds an exchange may take as a whole: sign-in, request list and commit; a package download or upload.
        {QStringLiteral("RequestDeadline"), 60},
        {QStringLiteral("TransferDeadline"), 1800},
        // Megabytes: the largest package answer taken from the server, and the most an unpacking writes.
        {QStringLiteral("DownloadLimitMB"), 2048},
        {QStringLiteral("UnpackLimitMB"), 4096},
        {QStringLiteral("ServerName"), QString()},
        {QStringLiteral("DBName"), QString()},
        {QStringLiteral("VenlorRegPath"), QStringLiteral("Software\\Orvane\\Venlor\\5")},
        {QStringLiteral("VenlorAutorisation"), true},
        {QStringLiteral("VenlorUser"), QString()},
        {QStringLiteral("VenlorPassword"), QString()},
        {QStringLiteral("DBConnect"), 0},
        {QStringLiteral("SaveLocalization"), QString()},
        {QStringLiteral("SoftSupport"), QStringLiteral("ssVenlor5")},
        {QStringLiteral("RefreshLock"), false},
        {QStringLiteral("Language"), QStringLiteral("ua")},
    };
    return values;
}

QVariant ReadSetting(const QString& name)
{
    // Without settings the name is matched ignoring ASCII case, so "password" finds "Password";
    // with settings the form storage decides how names match.
    if (auto* settings = TMainSettings::Current())
        return settings->FormStorage().ReadValue(name);
    for (const TSettingDefault& value : MainWindowValues())
        if (SameTextAscii(value.Name, name))
            return value.Default;
    throw Exception(Fmt(Translate("[TZrJvFormStorage] Неизвестное имя значения настроек: \"%s\""), name));
}

void WriteSetting(const QString& name, const QVariant& value)
{
    // Unlike ReadSetting there is no fallback: without settings the value would have nowhere to be
    // kept, so this throws.
    RequireSettings().FormStorage().WriteValue(name, value);
}

void RestoreSettings()
{
    // Both are silent before the settings exist, so early calls need no check of their own.
    if (auto* settings = TMainSettings::Current())
        settings->RestoreSettings();
}

void SaveSettings()
{
    if (auto* settings = TMainSettings::Current())
        settings->SaveSettings();
}

QString ReadPasswordSetting(const QString& name)
{
    // A stored value that fails to decode, such as one written on another computer, reads as an
    // empty password.
    return DecodePassword(ReadSetting(name).toString());
}

void WritePasswordSetting(const QString& name, const QString& password)
{
    // The setting holds only the encoded text.
    WriteSetting(name, EncodePassword(password));
}
