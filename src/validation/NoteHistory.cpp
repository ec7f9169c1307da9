/*
 * Keeps the notes that explained failed checks in an SQLite file, so later periods can offer them
 * again. Record collects each report's notes from a package document and, in one transaction,
 * replaces what the history held for that organisation, report and period. Import does the same
 * for one package file or for every package under a folder. Find returns the latest period's note
 * for each wanted kind and key, and OfferSuggestions turns those notes into suggestions on the
 * validation tree. Dates are stored as ISO text, so string order is date order, which the sorting,
 * the lookups and RemoveBefore rely on.
 */
#include "validation/NoteHistory.h"

#include "base/Exception.h"
#include "base/Format.h"
#include "base/Helpers.h"
#include "base/Language.h"
#include "base/XMLHelpers.h"
#include "model/Archive.h"
#include "model/TallixFile.h"
#include "validation/ValidationTree.h"

#include <QAtomicInteger>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

namespace {
// Gives each instance a connection name of its own, even when instances are created on several
// threads.
QAtomicInteger<int> ConnectionCount;

// Dates are kept as ISO text: they sort as they compare.
QString IsoDate(const QDate& date)
{
    // An invalid date gives empty text.
    return date.isValid() ? date.toString(Qt::ISODate) : QString();
}

QDate FromIso(const QVariant& value)
{
    return QDate::fromString(value.toString(), Qt::ISODate);
}

QString ChildText(TXMLNode node, const char* name)
{
    return QString::fromUtf8(node.child(name).text().get()).trimmed();
}

QDate PackageDate(TXMLNode info, const char* name)
{
    // The format is day, month and four-digit year, separated by dots; text that does not fit
    // gives an invalid date.
    return QDate::fromString(ChildText(info, name), QStringLiteral("d.M.yyyy"));
}

// The text children of an element, whatever else it holds (as the notes are read back).
QString TextOf(TXMLNode node)
{
    // Only text and CDATA children count: child elements and comments add nothing, and an element
    // without text gives an empty note.
    QString text;
    for (TXMLNode child = node.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            text += QString::fromUtf8(child.value());
    return text;
}

TXMLNode ChildNoCase(TXMLNode node, const char* name)
{
    // Returns the first element child whose name matches ignoring case, else a null node.
    for (TXMLNode child = node.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element && SameNameNoCase(child, name))
            return child;
    return TXMLNode();
}

// One report's notes as the package document holds them.
struct TReportNotes
{
    qint64 ReportId = 0;
    QString Title;
    QDate Begin, End;
    std::vector<TRememberedNote> Notes;
};

std::vector<TReportNotes> CollectNotes(TXMLNode root, QString& orgCode)
{
    std::vector<TReportNotes> reports;
    TXMLNode info = root.child("info");
    // The organisation code is read once from the package header and serves all of its reports.
    orgCode = ChildText(info, "orgcode");
    TXMLNode list = ChildNoCase(root, "reports");
    ForEachElement(list, [&](TXMLNode report) {
        if (!SameNameNoCase(report, "report"))
            return;
        TXMLNode header = report.child("info");
        bool ok = false;
        TReportNotes notes;
        notes.ReportId = ChildText(header, "reportid").toLongLong(&ok);
        notes.Title = ChildText(header, "title");
        notes.Begin = PackageDate(header, "begindate");
        notes.End = PackageDate(header, "enddate");
        // A report without an identity or a period cannot be told from another one.
        if (!ok || !notes.Begin.isValid() || !notes.End.isValid())
            return;
        TXMLNode solutions = report.child("validation").child("solutions");
        QSet<QString> seen;
        ForEachElement(solutions, [&](TXMLNode kind) {
            const QString kindName = NodeName(kind);
            // Notes sit two levels below solutions: one element per kind, and inside it one
            // element per note key.
            ForEachElement(kind, [&](TXMLNode item) {
                const QString note = TextOf(item);
                const QString key = NodeName(item);
                // The first element of a name is the one validation reads back.
                if (note.trimmed().isEmpty() || seen.contains(kindName + QLatin1Char('/') + key))
                    return;
                seen.insert(kindName + QLatin1Char('/') + key);
                TRememberedNote remembered;
                remembered.Kind = kindName;
                remembered.NoteKey = key;
                remembered.Note = note;
                // The arguments as they stood when the note was written; a missing attribute gives
                // empty text.
                remembered.Arg1 = QString::fromUtf8(item.attribute("arg1").value());
                remembered.Arg2 = QString::fromUtf8(item.attribute("arg2").value());
                notes.Notes.push_back(std::move(remembered));
            });
        });
        // A report with no notes is still returned, so recording it clears whatever notes the
        // history held for its period.
        reports.push_back(std::move(notes));
    });
    return reports;
}

TRememberedNote NoteOf(const QSqlQuery& query)
{
    // The column positions follow NoteColumns: 0 is the id, 4 the kind, 5 the key, 9 and 10 the
    // period, 11 the package file.
    TRememberedNote note;
    note.Id = query.value(0).toLongLong();
    note.OrgCode = query.value(1).toString();
    note.ReportId = query.value(2).toLongLong();
    note.ReportTitle = query.value(3).toString();
    note.Kind = query.value(4).toString();
    note.NoteKey = query.value(5).toString();
    note.Note = query.value(6).toString();
    note.Arg1 = query.value(7).toString();
    note.Arg2 = query.value(8).toString();
    note.BeginDate = FromIso(query.value(9));
    note.EndDate = FromIso(query.value(10));
    note.PackageFile = query.value(11).toString();
    return note;
}

const char* const NoteColumns =
    "id, orgcode, reportid, title, kind, notekey, note, arg1, arg2, begindate, enddate, packagefile";
} // namespace

TNoteHistory::TNoteHistory(const QString& fileName)
    : m_fileName(fileName), m_connection(QStringLiteral("tallix-history-%1").arg(++ConnectionCount))
{
    Open();
}

TNoteHistory::~TNoteHistory()
{
    {
        // The database handle lives in its own scope, so no copy of it is alive when
        // removeDatabase drops the connection.
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

void TNoteHistory::Fail(const QString& what, const QString& detail) const
{
    // Always throws. The message names the file and then what failed, and the driver's detail
    // follows on a line of its own when there is one.
    throw Exception(Fmt(Translate("История пояснений \"%s\": %s"), QDir::toNativeSeparators(m_fileName), what) +
                    (detail.isEmpty() ? QString() : QStringLiteral("\n") + detail));
}

void TNoteHistory::Open()
{
    // The driver is checked first, so a missing driver gets its own message instead of a failed
    // open.
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        Fail(Translate("нет драйвера SQLite (пакет libqt6sql6-sqlite)"), QString());
    // The folder is created first, since SQLite creates the file but not the folder it goes in.
    QDir().mkpath(QFileInfo(m_fileName).absolutePath());
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(m_fileName);
    if (!db.open())
        Fail(Translate("файл не открывается"), db.lastError().text());
    // Another running copy of the program may be saving at the same moment: wait for it a little.
    Exec(QStringLiteral("PRAGMA busy_timeout = 5000"));
    Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS notes ("
                        "id INTEGER PRIMARY KEY, orgcode TEXT NOT NULL, reportid INTEGER NOT NULL, "
                        "title TEXT NOT NULL, kind TEXT NOT NULL, notekey TEXT NOT NULL, note TEXT NOT NULL, "
                        "arg1 TEXT NOT NULL, arg2 TEXT NOT NULL, begindate TEXT NOT NULL, enddate TEXT NOT NULL, "
                        "packagefile TEXT NOT NULL, stored TEXT NOT NULL)"));
    // The lookup of a failure's note: organisation, report, kind, key, then the latest period.
    Exec(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS notes_lookup "
                        "ON notes (orgcode, reportid, kind, notekey, begindate, enddate)"));
    // Serves the per-period delete in RecordReports and the report-wide scans in Find and
    // Packages.
    Exec(QStringLiteral("CREATE INDEX IF NOT EXISTS notes_period ON notes (orgcode, reportid, begindate, enddate)"));
    // A name-to-value table that Value reads and SetValue writes.
    Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS choices (name TEXT PRIMARY KEY, value TEXT NOT NULL)"));
}

QString TNoteHistory::Value(const QString& name)
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral("SELECT value FROM choices WHERE name = ?"));
    query.addBindValue(name);
    if (!query.exec())
        Fail(Translate("ошибка базы данных"), query.lastError().text());
    // A name that was never set gives empty text.
    return query.next() ? query.value(0).toString() : QString();
}

void TNoteHistory::SetValue(const QString& name, const QString& value)
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    // Replaces any value already stored under the same name.
    query.prepare(QStringLiteral("INSERT OR REPLACE INTO choices (name, value) VALUES (?, ?)"));
    query.addBindValue(name);
    query.addBindValue(value);
    if (!query.exec())
        Fail(Translate("ошибка базы данных"), query.lastError().text());
}

QString TNoteHistory::OrgCodeOf(const TTallixFile& package)
{
    // Reads the organisation code the same way CollectNotes does, so lookups use the code the
    // notes were recorded under.
    return ChildText(package.Document()->DocumentElement().child("info"), "orgcode");
}

void TNoteHistory::Exec(const QString& sql)
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (!query.exec(sql))
        Fail(Translate("ошибка базы данных"), query.lastError().text());
}

int TNoteHistory::Record(const TTallixFile& package)
{
    return Record(package.Document()->DocumentElement(), package.FileName());
}

int TNoteHistory::Record(TXMLNode packageRoot, const QString& packageFile)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    // Either all reports of a package are recorded or none: any exception rolls back and is thrown
    // on, and a failed commit rolls back before Fail throws.
    if (!db.transaction())
        Fail(Translate("запись не начинается"), db.lastError().text());
    int kept = 0;
    try {
        kept = RecordReports(packageRoot, packageFile);
    } catch (...) {
        db.rollback();
        throw;
    }
    if (!db.commit()) {
        const QString error = db.lastError().text();
        db.rollback();
        Fail(Translate("запись не завершена"), error);
    }
    return kept;
}

int TNoteHistory::RecordReports(TXMLNode packageRoot, const QString& packageFile)
{
    QString orgCode;
    const std::vector<TReportNotes> reports = CollectNotes(packageRoot, orgCode);
    const QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    // Both statements are prepared once and then run for each report and each note.
    QSqlQuery forget(db);
    forget.prepare(
        QStringLiteral("DELETE FROM notes WHERE orgcode = ? AND reportid = ? AND begindate = ? AND enddate = ?"));
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT OR REPLACE INTO notes (orgcode, reportid, title, kind, notekey, note, "
                                  "arg1, arg2, begindate, enddate, packagefile, stored) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    // One time stamp serves every row of this recording.
    const QString stored = QDateTime::currentDateTime().toString(Qt::ISODate);
    const QString file = QDir::toNativeSeparators(packageFile);
    int kept = 0;
    for (const TReportNotes& report : reports) {
        const QString begin = IsoDate(report.Begin);
        const QString end = IsoDate(report.End);
        // The period's old notes go before the inserts, so recording a package again replaces
        // them; a note deleted from the package also leaves the history.
        forget.addBindValue(orgCode);
        forget.addBindValue(report.ReportId);
        forget.addBindValue(begin);
        forget.addBindValue(end);
        if (!forget.exec())
            Fail(Translate("ошибка базы данных"), forget.lastError().text());
        for (const TRememberedNote& note : report.Notes) {
            // Values are bound in the column order of the INSERT. The unique index on
            // organisation, report, kind, key and period makes OR REPLACE overwrite a matching
            // row.
            for (const QVariant& value :
                 {QVariant(orgCode), QVariant(report.ReportId), QVariant(report.Title), QVariant(note.Kind),
                  QVariant(note.NoteKey), QVariant(note.Note), QVariant(note.Arg1), QVariant(note.Arg2),
                  QVariant(begin), QVariant(end), QVariant(file), QVariant(stored)})
                insert.addBindValue(value);
            if (!insert.exec())
                Fail(Translate("ошибка базы данных"), insert.lastError().text());
            ++kept;
        }
    }
    return kept;
}

TNoteHistory::TImportResult TNoteHistory::Import(const QString& path, const TImportProgress& progress)
{
    TImportResult result;
    QStringList files;
    const QFileInfo info(path);
    // A folder is searched with its subfolders for both spellings of the extension, and sorting
    // fixes the order in which packages are recorded.
    if (info.isDir()) {
        QDirIterator it(path, {QStringLiteral("*.pkg"), QStringLiteral("*.PKG")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        // A file matched by both patterns is listed only once.
        files.removeDuplicates();
        files.sort();
    } else {
        files << path;
    }
    for (int done = 0; done < files.size(); ++done) {
        const QString& file = files.at(done);
        // The callback gets the number of files done, the total and the next file; returning false
        // stops the import, and the packages already recorded stay.
        if (progress && !progress(done, int(files.size()), file))
            break;
        // Each package gets its own transaction; a failing one adds a line to Errors, and the
        // import goes on with the next file.
        try {
            TTempDir work;
            TXMLText text;
            // Only data.xml is taken from the package; a package without it leaves the text empty.
            UnzipFile(file, QStringLiteral("data.xml"), work.Path(), QStringLiteral("data.xml"), &text);
            if (text.Size() == 0)
                throw Exception(Translate("в нем нет документа \"data.xml\""));
            TXMLDocument document;
            document.LoadFromText(std::move(text));
            TXMLNode root = document.DocumentElement();
            if (!SameNameNoCase(root, "tallix"))
                throw Exception(Translate("это не пакет"));
            // Notes counts the rows written; Packages counts the packages that got through.
            result.Notes += Record(root, file);
            ++result.Packages;
        } catch (const Exception& e) {
            result.Errors << QDir::toNativeSeparators(file) + QStringLiteral(": ") + e.Message();
        } catch (const std::exception& e) {
            result.Errors << QDir::toNativeSeparators(file) + QStringLiteral(": ") + QString::fromUtf8(e.what());
        }
    }
    return result;
}

std::vector<TNoteHistory::TFound> TNoteHistory::Find(const QString& orgCode, qint64 reportId,
                                                     const std::vector<TWanted>& wanted)
{
    // One result per wanted entry, in the same order; an entry with no stored note keeps Found
    // false.
    std::vector<TFound> found(wanted.size());
    if (wanted.empty())
        return found;
    // Many failures share a key (one note explains them all): each key is looked up once.
    QHash<QString, qsizetype> keyed; // kind and key -> the one failure looked up for them
    keyed.reserve(qsizetype(wanted.size()));
    for (size_t i = 0; i < wanted.size(); ++i)
        keyed.insert(wanted[i].Kind + QChar(0x1F) + wanted[i].NoteKey, qsizetype(i));
    const QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // Up to 32 distinct keys take one indexed query each; more than that take the single scan
    // below.
    if (keyed.size() <= 32) {
        // A few keys: the index finds each one's latest period.
        query.prepare(QStringLiteral("SELECT %1 FROM notes WHERE orgcode = ? AND reportid = ? AND kind = ? AND "
                                     "notekey = ? ORDER BY begindate DESC, enddate DESC LIMIT 1")
                          .arg(QLatin1String(NoteColumns)));
        for (auto it = keyed.constBegin(); it != keyed.constEnd(); ++it) {
            const TWanted& key = wanted[size_t(it.value())];
            query.bindValue(0, orgCode);
            query.bindValue(1, reportId);
            query.bindValue(2, key.Kind);
            query.bindValue(3, key.NoteKey);
            if (!query.exec())
                Fail(Translate("ошибка базы данных"), query.lastError().text());
            if (query.next()) {
                found[size_t(it.value())].Found = true;
                found[size_t(it.value())].Note = NoteOf(query);
            }
            // finish releases the result, so the prepared query can be bound and run again for the
            // next key.
            query.finish();
        }
    } else {
        // Many keys: one pass over the report's notes (the index's first two columns) instead of a query per key;
        // only a note that is wanted and later than the one kept so far is read whole.
        query.prepare(QStringLiteral("SELECT %1 FROM notes WHERE orgcode = ? AND reportid = ?")
                          .arg(QLatin1String(NoteColumns)));
        query.addBindValue(orgCode);
        query.addBindValue(reportId);
        if (!query.exec())
            Fail(Translate("ошибка базы данных"), query.lastError().text());
        // The period kept so far for each looked-up failure, as a pair of ISO texts.
        std::vector<std::pair<QString, QString>> periods(wanted.size());
        while (query.next()) {
            const auto it = keyed.constFind(query.value(4).toString() + QChar(0x1F) + query.value(5).toString());
            if (it == keyed.constEnd())
                continue;
            const size_t at = size_t(it.value());
            std::pair<QString, QString> period(query.value(9).toString(), query.value(10).toString());
            // ISO text compares as the dates do: a period beginning in April beats one beginning
            // in January of the same year. This picks the same latest period as the indexed
            // query's ORDER BY.
            if (found[at].Found && period <= periods[at])
                continue;
            periods[at] = std::move(period);
            found[at].Found = true;
            found[at].Note = NoteOf(query);
        }
    }
    for (size_t i = 0; i < wanted.size(); ++i) {
        // Every failure gets the result of the failure looked up for its key; the looked-up one is
        // left as it is.
        const qsizetype at = keyed.value(wanted[i].Kind + QChar(0x1F) + wanted[i].NoteKey);
        if (size_t(at) != i)
            found[i] = found[size_t(at)];
    }
    return found;
}

std::vector<TRememberedNote> TNoteHistory::Entries(const QString& search, int limit)
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.setForwardOnly(true);
    // Newest period first, then a fixed order by organisation, report, kind and key.
    const QString sql = QStringLiteral("SELECT %1 FROM notes ORDER BY begindate DESC, enddate DESC, orgcode, "
                                       "reportid, kind, notekey")
                            .arg(QLatin1String(NoteColumns));
    if (!query.exec(sql))
        Fail(Translate("ошибка базы данных"), query.lastError().text());
    // SQLite's own lower() folds Latin letters only: the search runs here, for Cyrillic texts too.
    const QString wanted = search.trimmed();
    std::vector<TRememberedNote> entries;
    // The limit counts matches, not rows read; a negative limit means no limit, and zero gives
    // none.
    while (query.next() && (limit < 0 || int(entries.size()) < limit)) {
        TRememberedNote note = NoteOf(query);
        if (!wanted.isEmpty()) {
            bool match = false;
            // A row matches when any of these texts contains the search, ignoring case; an empty
            // search keeps every row.
            for (const QString* text : {&note.Note, &note.ReportTitle, &note.Arg1, &note.Arg2, &note.OrgCode,
                                        &note.PackageFile, &note.Kind, &note.NoteKey})
                if (text->contains(wanted, Qt::CaseInsensitive)) {
                    match = true;
                    break;
                }
            if (!match)
                continue;
        }
        entries.push_back(std::move(note));
    }
    return entries;
}

int TNoteHistory::Count()
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    // A failed query and a query that returns no row both throw.
    if (!query.exec(QStringLiteral("SELECT count(*) FROM notes")) || !query.next())
        Fail(Translate("ошибка базы данных"), query.lastError().text());
    return query.value(0).toInt();
}

int TNoteHistory::Remove(const std::vector<qint64>& ids)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!db.transaction())
        Fail(Translate("запись не начинается"), db.lastError().text());
    QSqlQuery query(db);
    query.prepare(QStringLiteral("DELETE FROM notes WHERE id = ?"));
    int removed = 0;
    // Ids missing from the table, or given twice, add nothing, since numRowsAffected counts only
    // the rows actually deleted.
    for (qint64 id : ids) {
        query.bindValue(0, id);
        if (!query.exec()) {
            const QString error = query.lastError().text();
            db.rollback();
            Fail(Translate("ошибка базы данных"), error);
        }
        removed += query.numRowsAffected();
    }
    if (!db.commit()) {
        const QString error = db.lastError().text();
        db.rollback();
        Fail(Translate("запись не завершена"), error);
    }
    return removed;
}

int TNoteHistory::RemoveBefore(const QDate& date)
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    // Removes the notes whose period ended before the date; ISO text makes the string comparison a
    // date comparison. An invalid date binds empty text, and no stored date sorts below that, so
    // nothing is removed.
    query.prepare(QStringLiteral("DELETE FROM notes WHERE enddate < ?"));
    query.addBindValue(IsoDate(date));
    if (!query.exec())
        Fail(Translate("ошибка базы данных"), query.lastError().text());
    return query.numRowsAffected();
}

void TNoteHistory::Clear()
{
    Exec(QStringLiteral("DELETE FROM notes"));
    // The file gives the room back: a cleared history should not keep the old notes' pages around.
    Exec(QStringLiteral("VACUUM"));
}

std::vector<TKnownPackage> TNoteHistory::Packages(const QString& orgCode, qint64 reportId)
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.setForwardOnly(true);
    // A package file appears once for each period it holds; the loop keeps each file only at its
    // latest period and skips rows without a file name.
    query.prepare(QStringLiteral("SELECT packagefile, begindate, enddate FROM notes WHERE orgcode = ? AND "
                                 "reportid = ? GROUP BY packagefile, begindate, enddate "
                                 "ORDER BY begindate DESC, enddate DESC, packagefile"));
    query.addBindValue(orgCode);
    query.addBindValue(reportId);
    if (!query.exec())
        Fail(Translate("ошибка базы данных"), query.lastError().text());
    std::vector<TKnownPackage> packages;
    QSet<QString> seen;
    while (query.next()) {
        const QString file = query.value(0).toString();
        if (file.isEmpty() || seen.contains(file))
            continue;
        seen.insert(file);
        packages.push_back({file, FromIso(query.value(1)), FromIso(query.value(2))});
    }
    return packages;
}

QString TNoteHistory::PeriodLabel(const QDate& begin, const QDate& end)
{
    if (!begin.isValid())
        return QString();
    // The length in whole months (a year, a half, a quarter, a month); a period of a year or more is number 1.
    int months = 12;
    // Months are counted inclusively: a period from April to June of one year gives 3, and begin
    // month 4 gives number (4 - 1) / 3 + 1 = 2, so the label is the year followed by "/2". A
    // missing end, or one before the beginning, counts as a year, which gives number 1.
    if (end.isValid() && end >= begin)
        months = std::max(1, (end.year() - begin.year()) * 12 + end.month() - begin.month() + 1);
    const int number = months >= 12 ? 1 : (begin.month() - 1) / months + 1;
    return QStringLiteral("%1/%2").arg(begin.year()).arg(number);
}

int OfferSuggestions(TNoteHistory& history, TValidationTree& tree, const QString& orgCode, qint64 reportId)
{
    std::vector<TNoteHistory::TWanted> wanted;
    std::vector<std::pair<int, int>> places;
    for (int group = 0; group < tree.GroupCount(); ++group)
        for (int item = 0; item < tree.ItemCount(group); ++item) {
            TNodeData& node = tree.Item(group, item);
            // Every item loses its old suggestion first, so an offer from an earlier run cannot
            // outlive it; items with a note of their own are not looked up.
            node.Suggestion = TNodeSuggestion();
            if (node.HasNote())
                continue;
            wanted.push_back({node.Kind, node.NoteKey()});
            // places runs parallel to wanted and to Find's results, so index i leads back to its
            // group and item.
            places.emplace_back(group, item);
        }
    const std::vector<TNoteHistory::TFound> found = history.Find(orgCode, reportId, wanted);
    int offered = 0;
    for (size_t i = 0; i < found.size(); ++i) {
        if (!found[i].Found)
            continue;
        TNodeData& node = tree.Item(places[i].first, places[i].second);
        const TRememberedNote& note = found[i].Note;
        node.Suggestion.Note = note.Note;
        node.Suggestion.Period = TNoteHistory::PeriodLabel(note.BeginDate, note.EndDate);
        // The values differ when either stored argument text differs from what the item shows now;
        // Then lists the non-empty stored arguments, joined by "; ".
        node.Suggestion.ValuesDiffer = note.Arg1 != node.Argument1() || note.Arg2 != node.Argument2();
        QStringList then;
        for (const QString& arg : {note.Arg1, note.Arg2})
            if (!arg.isEmpty())
                then << arg;
        node.Suggestion.Then = then.join(QStringLiteral("; "));
        ++offered;
    }
    // Called once after all items are set, even when nothing was offered, since earlier offers may
    // have been cleared above.
    tree.SuggestionsChanged();
    return offered;
}

namespace {
// Non-owning: InstallNoteHistory only stores the pointer and never deletes it, and until a history
// is installed the pointer is nullptr.
TNoteHistory* Installed = nullptr;
} // namespace

TNoteHistory* InstalledNoteHistory()
{
    return Installed;
}

void InstallNoteHistory(TNoteHistory* history)
{
    Installed = history;
}
