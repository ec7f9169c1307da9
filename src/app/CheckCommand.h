#pragma once

#include "validation/PackageCheck.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// The package check from the command line: "tallix-check" and "tallix --check".
//   tallix-check [--format text|csv|json] [--jobs N] [--lang ru|ua] PATH...
// Folders are searched for ".pkg" files, recursively. Exit codes are those of CheckExitCode; a wrong command line
// gives 3.

enum class TCheckFormat
{
    cfText,
    cfCsv,
    cfJson,
};

struct TCheckOptions
{
    TCheckFormat Format = TCheckFormat::cfText;
    int Jobs = 0; // 0: the number of processor cores
    QString Language = QStringLiteral("ua");
    QStringList Paths;
};

constexpr int CheckExitAccepted = 0;
constexpr int CheckExitRefused = 1;
constexpr int CheckExitUnreadable = 2;
constexpr int CheckExitUsage = 3;

// Raises Exception with what is wrong (and the usage line).
TCheckOptions ParseCheckArguments(const QStringList& args);
QString CheckUsage();

// The package files the paths name: a file as it is, a folder's ".pkg" files (letter case ignored) below it,
// each folder's files sorted by name. A path that does not exist stays in the list, to be reported unreadable.
QStringList CollectPackageFiles(const QStringList& paths);

// Called on the calling thread whenever a package is done.
using TFilesProgress = std::function<void(int done, int total)>;
// Checks every file, jobs at a time on threads of their own (1: on the calling thread); the verdicts come in the
// order of files.
std::vector<TPackageVerdict> CheckPackageFiles(const QStringList& files, int jobs, const TFilesProgress& progress = {});

// 2 when a file could not be read, else 1 when the upload would refuse a report, else 0.
int CheckExitCode(const std::vector<TPackageVerdict>& verdicts);

// The outputs: text, one line per report (and per unreadable file); CSV and JSON with the fixed schema the README
// gives.
QByteArray CheckTextOutput(const std::vector<TPackageVerdict>& verdicts);
QByteArray CheckCsvOutput(const std::vector<TPackageVerdict>& verdicts);
QByteArray CheckJsonOutput(const std::vector<TPackageVerdict>& verdicts);

// The whole command: parses args (without the program name), checks, writes the output to standard output and
// the progress (when standard error is a terminal) and errors to standard error; returns the exit code. Needs a
// QCoreApplication.
int RunCheckCommand(const QStringList& args);
