#pragma once

#include <QString>
#include <QVariant>

#include <vector>

// The main window's named values, reachable from every part of the program.

struct TSettingDefault
{
    QString Name;
    QVariant Default; // its type is the value's type: text, boolean or integer
};

// Every named value of the main window with its default, in the order the file keeps them.
const std::vector<TSettingDefault>& MainWindowValues();
// The host of the four default server addresses: a placeholder until the organisation sets its own.
QString DefaultServerHost();

// The current value in the type of its default. Before the main window has made its settings (TMainSettings)
// this is the default. Raises Exception for a name that is not in the table.
QVariant ReadSetting(const QString& name);
// Replaces the value in memory; the file gets it at the end of the run. Raises Exception when the main
// window's settings do not exist.
void WriteSetting(const QString& name, const QVariant& value);
// The main window's placement and named values from and into the settings tree; nothing without settings.
void RestoreSettings();
void SaveSettings();

// Values of the type encoded text ("Password", "ProxyPassword", "VenlorPassword") hold EncodePassword's output;
// these read and write them in clear.
QString ReadPasswordSetting(const QString& name);
void WritePasswordSetting(const QString& name, const QString& password);
