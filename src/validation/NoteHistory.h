#pragma once

#include "base/XMLDocument.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class TTallixFile;
class TValidationTree;

// One explanatory note as the history keeps it: whose it is (organisation, report, rule kind, note key), the text,
// the values it explained (the item's two arguments as stored beside the note), the period of the report and the
// package file it came from.
struct TRememberedNote
{
    qint64 Id = 0;
    QString OrgCode;
    qint64 ReportId = 0;
    QString ReportTitle;
    QString Kind;
    QString NoteKey;
    QString Note;
    QString Arg1, Arg2;
    QDate BeginDate, EndDate;
    QString PackageFile;
};

// A package the history knows of: its file and the period its report covered.
struct TKnownPackage
{
    QString FileName;
    QDate BeginDate, EndDate;
};

// The local memory of the explanatory notes a user stored, in an SQLite file of the user's data folder. Saving a
// package records its notes; the validation window asks it for a note of an earlier period for every failure
// still without one. A note is found by organisation, report id, rule kind and note key; a later period wins.
// Every operation raises Exception with a readable text when the file cannot be opened, read or written.
class TNoteHistory
{
public:
    // Opens (creates when missing) the history file; the folder is made when it does not exist.
    explicit TNoteHistory(const QString& fileName);
    ~TNoteHistory();
    TNoteHistory(const TNoteHistory&) = delete;
    TNoteHistory& operator=(const TNoteHistory&) = delete;

    const QString& FileName() const { return m_fileName; }

    // Records the notes of every report of a package document, in one transaction: the notes of a report's period
    // replace what the history held for that organisation, report and period, so that a note erased since is
    // forgotten too. Empty notes are not kept. Returns the number of notes kept.
    int Record(TXMLNode packageRoot, const QString& packageFile);
    int Record(const TTallixFile& package);

    struct TImportResult
    {
        int Packages = 0;   // package files read
        int Notes = 0;      // notes kept
        QStringList Errors; // one line per file that could not be read: its name and why
    };
    // Before each file: how many are done, how many there are, and the file; false stops the import there.
    using TImportProgress = std::function<bool(int done, int total, const QString& file)>;
    // Fills the history from a package file, or from every package file in a folder and its subfolders. A file
    // that cannot be read is passed over and named in Errors.
    TImportResult Import(const QString& path, const TImportProgress& progress = {});

    // What a failure without a note is offered.
    struct TWanted
    {
        QString Kind;
        QString NoteKey;
    };
    struct TFound
    {
        bool Found = false;
        TRememberedNote Note;
    };
    // For each wanted failure, the note of the latest period that holds one for the same organisation, report,
    // kind and key.
    std::vector<TFound> Find(const QString& orgCode, qint64 reportId, const std::vector<TWanted>& wanted);

    // The history as the history window lists it: the latest periods first; search (letter case ignored) looks in
    // the note, the report's title, the arguments, the organisation and the package file. limit < 0: all.
    std::vector<TRememberedNote> Entries(const QString& search = QString(), int limit = -1);
    int Count();
    int Remove(const std::vector<qint64>& ids);
    // Forgets the notes of periods that ended before date.
    int RemoveBefore(const QDate& date);
    void Clear();

    // The package files the history knows for a report, the latest period first, each file once.
    std::vector<TKnownPackage> Packages(const QString& orgCode, qint64 reportId);

    // A remembered choice of the user (the package compared last, the folder imported from); "" when none.
    QString Value(const QString& name);
    void SetValue(const QString& name, const QString& value);

    // The organisation code of a package, read quietly: the header's own reader shows a box when it is missing.
    static QString OrgCodeOf(const TTallixFile& package);

    // "2026/1": the year the period begins in and its number among the periods of its length in that year.
    static QString PeriodLabel(const QDate& begin, const QDate& end);

private:
    void Open();
    void Exec(const QString& sql);
    int RecordReports(TXMLNode packageRoot, const QString& packageFile);
    [[noreturn]] void Fail(const QString& what, const QString& detail) const;

    QString m_fileName;
    QString m_connection;
};

// Offers every failure item of the tree without a note the note the history holds for it (see TNoteHistory::Find);
// returns how many got one. The tree keeps the offers beside the notes: nothing is stored in the report unless
// accepted.
int OfferSuggestions(TNoteHistory& history, TValidationTree& tree, const QString& orgCode, qint64 reportId);

// The history the program uses, installed by the main window at start-up (none without one, in tests unless they
// install their own). Not owned.
TNoteHistory* InstalledNoteHistory();
void InstallNoteHistory(TNoteHistory* history);
