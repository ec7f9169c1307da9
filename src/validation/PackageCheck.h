#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class TReport;
class TReportSession;
class TTallixFile;

// Where a report stands with its rules.
enum class TValidationState
{
    vsNone,    // the report has no rules
    vsValid,   // its stored result is valid
    vsNotRun,  // not valid, but every failure of the rules as they run now has a note: validation not run since
               // the last change
    vsInvalid, // failures without notes
    vsError,   // the rules could not run
};

// What the check found in one report.
struct TReportVerdict
{
    TReport* Report = nullptr; // while the package it was made from is open
    qint64 ReportID = 0;
    QString Title;
    // The report could not be loaded at all; nothing below it is known then except the refusal.
    QString Error;
    int Rows = 0;
    int OutOfGuideRows = 0; // rows with a value that is not in its guide (red cells)
    int FirstOutOfGuideRow = -1;
    int KeyConflicts = 0;
    // What loading the rows said (duplicate keys, values out of guides).
    QStringList Messages;
    TValidationState Validation = TValidationState::vsNone;
    QString ValidationError;
    int Failures = 0;
    int FailuresWithoutNote = 0;
    // Titles of the required "Доп. инфо." items that are empty.
    QStringList EmptyRequired;
    // Why the upload would refuse it; "" when it would take it.
    QString Refusal;

    bool Refused() const { return !Refusal.isEmpty(); }
    // Nothing left to do: taken by the upload, and nothing else to mend.
    bool Ready() const;
};

// What the check found in one package.
struct TPackageVerdict
{
    QString FileName;
    // The file could not be read as a package; there are no reports then.
    QString Error;
    std::vector<TReportVerdict> Reports;
    // What reading the package said (a header value missing, for one).
    QStringList Messages;
    // The check was cancelled before every report was looked at.
    bool Cancelled = false;

    int ReadyCount() const;
    bool AnyRefused() const;
};

// The open report session of a report (a report window), or none; the check uses it instead of its own.
using TOpenSessionLookup = std::function<TReportSession*(TReport*)>;
// Called before each report with the number done and the total; false cancels the rest.
using TCheckProgress = std::function<bool(int done, int total)>;

// Checks every report of an open package: rows and rows out of their guides, key conflicts and the messages of
// loading, the rules run in memory (nothing stored: no notes, no valid result, no modified mark), the empty
// required items, and whether the upload would refuse it. A report not open in a session is loaded into a
// short-lived session of the check's own. Messages shown while checking are collected, never shown.
TPackageVerdict CheckPackage(TTallixFile& package, const TOpenSessionLookup& openSession = {},
                             const TCheckProgress& progress = {});
// Checks a package file: reads it (nothing is written into it) and checks it as above; a file that cannot be read
// gives a verdict with its Error. Never raises.
TPackageVerdict CheckPackageFile(const QString& fileName);

// The texts of the state, for people (translated) and for files (fixed tokens: none, valid, not-run, invalid,
// error).
QString ValidationStateText(TValidationState state);
QString ValidationStateToken(TValidationState state);

// The verdict as the package check window shows it and exports it: a header, then one row per report (report,
// rows, out of guides, state, failures without notes, empty required items, refused with the reason, remarks).
std::vector<QStringList> VerdictTable(const TPackageVerdict& verdict);
// "Готово к отправке: N из M отчетов".
QString VerdictSummary(const TPackageVerdict& verdict);
