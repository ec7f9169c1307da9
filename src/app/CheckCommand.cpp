/*
 * Implements the tallix-check command. Arguments become options, paths expand into a sorted list
 * of package files, and each file is checked, in several threads when more than one job is
 * allowed. The verdicts are printed as text, CSV or JSON, and the exit code is derived from the
 * same verdicts. RunCheckCommand runs these steps in that order. Progress goes to stderr only when
 * stderr is a terminal, which keeps stdout for the report alone.
 */
#include "app/CheckCommand.h"

#include "base/Exception.h"
#include "base/Format.h"
#include "base/Language.h"
#include "base/TabularText.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#ifdef Q_OS_WIN
#include <io.h>
// The Windows C runtime spells these POSIX functions with a leading underscore.
#define TALLIX_ISATTY _isatty
#define TALLIX_FILENO _fileno
#else
#include <unistd.h>
#define TALLIX_ISATTY isatty
#define TALLIX_FILENO fileno
#endif

namespace {
// One line of text for a message that may hold line breaks.
QString OneLine(const QString& text)
{
    QString line = text;
    // "\r\n" is replaced first so a Windows break becomes one space, not two: "a\r\nb" gives "a
    // b"; the result is then trimmed.
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return line.trimmed();
}

QJsonValue TextOrNull(const QString& text)
{
    // An empty text is written as JSON null rather than "".
    return text.isEmpty() ? QJsonValue() : QJsonValue(text);
}

void WriteOut(FILE* stream, const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    // Flushing after each write sends it out at once, which the '\r' progress line on stderr
    // relies on.
    std::fflush(stream);
}

bool IsTerminal(FILE* stream)
{
    return TALLIX_ISATTY(TALLIX_FILENO(stream)) != 0;
}
} // namespace

QString CheckUsage()
{
    return QStringLiteral("usage: tallix-check [--format text|csv|json] [--jobs N] [--lang ru|ua] PATH...");
}

TCheckOptions ParseCheckArguments(const QStringList& args)
{
    TCheckOptions options;
    // Every parse error, and --help, leaves through this throw with the usage appended, so the
    // caller prints it and returns the usage exit code.
    auto fail = [](const QString& what) { throw Exception(what + QLatin1Char('\n') + CheckUsage()); };
    bool onlyPaths = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        // After "--", every argument is a path; an argument like "-x", without two dashes, is also
        // taken as a path.
        if (onlyPaths || !arg.startsWith(QLatin1String("--"))) {
            options.Paths << arg;
            continue;
        }
        if (arg == QLatin1String("--")) {
            onlyPaths = true;
            continue;
        }
        // "--name value" and "--name=value" alike.
        QString name = arg;
        QString value;
        bool hasValue = false;
        // "--jobs=4" splits into name "--jobs" and value "4"; "--jobs 4" takes the value from the
        // next argument instead.
        if (const qsizetype eq = arg.indexOf(QLatin1Char('=')); eq > 0) {
            name = arg.left(eq);
            value = arg.mid(eq + 1);
            hasValue = true;
        }
        // Consumes the next argument by advancing i, so the value is not also read as a path; an
        // option that comes last with no value fails.
        auto takeValue = [&] {
            if (hasValue)
                return;
            if (i + 1 >= args.size())
                fail(Fmt(QStringLiteral("option %s needs a value"), name));
            value = args.at(++i);
        };
        if (name == QLatin1String("--format")) {
            takeValue();
            if (value == QLatin1String("text"))
                options.Format = TCheckFormat::cfText;
            else if (value == QLatin1String("csv"))
                options.Format = TCheckFormat::cfCsv;
            else if (value == QLatin1String("json"))
                options.Format = TCheckFormat::cfJson;
            else
                fail(Fmt(QStringLiteral("unknown format \"%s\""), value));
        } else if (name == QLatin1String("--jobs")) {
            takeValue();
            bool ok = false;
            // toInt rejects text such as "4x", and the accepted range is 1 to 256.
            options.Jobs = value.toInt(&ok);
            if (!ok || options.Jobs < 1 || options.Jobs > 256)
                fail(Fmt(QStringLiteral("--jobs takes a number from 1 to 256, not \"%s\""), value));
        } else if (name == QLatin1String("--lang")) {
            takeValue();
            if (value != QLatin1String("ru") && value != QLatin1String("ua"))
                fail(Fmt(QStringLiteral("--lang takes ru or ua, not \"%s\""), value));
            options.Language = value;
        } else if (name == QLatin1String("--help")) {
            fail(QStringLiteral("tallix-check: checks report packages before the upload"));
        } else {
            // The whole argument is reported, including any "=value".
            fail(Fmt(QStringLiteral("unknown option %s"), arg));
        }
    }
    if (options.Paths.isEmpty())
        fail(QStringLiteral("no package or folder given"));
    return options;
}

// A path that is not a folder is passed through as given, even if it does not exist, so its check
// reports it. Folders are searched recursively for readable "*.pkg" files, hidden ones included.
QStringList CollectPackageFiles(const QStringList& paths)
{
    QStringList files;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (!info.isDir()) {
            files << path;
            continue;
        }
        QStringList found;
        QDirIterator it(path, {QStringLiteral("*.pkg")}, QDir::Files | QDir::Readable | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        // The same order on every run and every file system.
        std::sort(found.begin(), found.end());
        files << found;
    }
    return files;
}

std::vector<TPackageVerdict> CheckPackageFiles(const QStringList& files, int jobs, const TFilesProgress& progress)
{
    const int total = int(files.size());
    // Each file has a slot at its own index, so verdicts keep input order whatever order the
    // threads finish in.
    std::vector<TPackageVerdict> verdicts(static_cast<size_t>(total));
    // Jobs are clamped to the range 1 to the file count: 8 jobs for 3 files start 3 threads, and
    // no files gives one pass over nothing and an empty result.
    jobs = std::max(1, std::min(jobs, total));
    if (jobs == 1) {
        for (int i = 0; i < total; ++i) {
            verdicts[size_t(i)] = CheckPackageFile(files.at(i));
            if (progress)
                progress(i + 1, total);
        }
        return verdicts;
    }
    // Packages are documents of their own: each thread opens, checks and frees its packages. What they share
    // (the change hub, translation, the log) is guarded or only read; messages go to each thread's capture.
    std::atomic<int> next{0};
    std::mutex mutex;
    std::condition_variable changed;
    int done = 0;
    std::vector<std::thread> workers;
    for (int j = 0; j < jobs; ++j)
        workers.emplace_back([&] {
            for (int i = next++; i < total; i = next++) {
                // The check itself runs outside the lock; only storing the verdict and counting it
                // are guarded.
                TPackageVerdict verdict = CheckPackageFile(files.at(i));
                {
                    std::lock_guard lock(mutex);
                    verdicts[size_t(i)] = std::move(verdict);
                    ++done;
                }
                changed.notify_one();
            }
        });
    int reported = 0;
    {
        std::unique_lock lock(mutex);
        while (reported < total) {
            // Several completions between wakeups collapse into one call: if done jumps from 3 to
            // 5, progress sees only 5. The loop ends once total has been reported.
            changed.wait(lock, [&] { return done > reported; });
            reported = done;
            if (progress) {
                // The lock is released during the callback so that slow output does not hold up
                // the workers.
                lock.unlock();
                progress(reported, total);
                lock.lock();
            }
        }
    }
    // Joining after every result has been seen, the threads only have to leave their loops.
    for (std::thread& worker : workers)
        worker.join();
    return verdicts;
}

int CheckExitCode(const std::vector<TPackageVerdict>& verdicts)
{
    bool refused = false;
    for (const TPackageVerdict& verdict : verdicts) {
        // An unreadable package decides the code at once, ahead of any refusal; an empty list
        // counts as accepted.
        if (!verdict.Error.isEmpty())
            return CheckExitUnreadable;
        refused = refused || verdict.AnyRefused();
    }
    return refused ? CheckExitRefused : CheckExitAccepted;
}

QByteArray CheckTextOutput(const std::vector<TPackageVerdict>& verdicts)
{
    QString out;
    // Writes one line per unreadable package, or one per report of a readable package; a readable
    // package with no reports prints nothing.
    for (const TPackageVerdict& verdict : verdicts) {
        const QString file = QDir::toNativeSeparators(verdict.FileName);
        if (!verdict.Error.isEmpty()) {
            out += file + QStringLiteral(": ") + Translate("ошибка") + QStringLiteral(": ") + OneLine(verdict.Error) +
                   QLatin1Char('\n');
            continue;
        }
        for (const TReportVerdict& report : verdict.Reports) {
            QStringList parts;
            if (!report.Error.isEmpty()) {
                parts << Translate("ошибка") + QStringLiteral(": ") + OneLine(report.Error);
            } else {
                parts << Fmt(Translate("строк %d"), QString::number(report.Rows));
                // The out-of-guide and key-conflict counts appear only when they are positive.
                if (report.OutOfGuideRows > 0)
                    parts << Fmt(Translate("вне справочников %d"), QString::number(report.OutOfGuideRows));
                if (report.KeyConflicts > 0)
                    parts << Fmt(Translate("повторяющихся ключей %d"), QString::number(report.KeyConflicts));
                QString state = ValidationStateText(report.Validation);
                // The count of failures without a note is added only when validation ran.
                if (report.Validation != TValidationState::vsNone)
                    state += QStringLiteral(" (") +
                             Fmt(Translate("ошибок без пояснений %d"), QString::number(report.FailuresWithoutNote)) +
                             QLatin1Char(')');
                if (!report.ValidationError.isEmpty())
                    state += QStringLiteral(": ") + OneLine(report.ValidationError);
                parts << state;
                if (!report.EmptyRequired.isEmpty())
                    parts << Translate("не заполнено") + QStringLiteral(": ") +
                                 report.EmptyRequired.join(QStringLiteral(", "));
            }
            parts << (report.Refused() ? Translate("будет отклонен") + QStringLiteral(": ") + report.Refusal
                                       : Translate("будет принят"));
            out += file + QStringLiteral(": ") + QString::number(report.ReportID) + QStringLiteral(" \"") +
                   report.Title + QStringLiteral("\": ") + parts.join(QStringLiteral("; ")) + QLatin1Char('\n');
        }
    }
    return out.toUtf8();
}

QByteArray CheckCsvOutput(const std::vector<TPackageVerdict>& verdicts)
{
    // The header has 14 columns, and every row below fills all 14 so the columns line up.
    std::vector<QStringList> rows;
    rows.push_back({QStringLiteral("file"), QStringLiteral("report_id"), QStringLiteral("title"), QStringLiteral("rows"),
                    QStringLiteral("out_of_guide_rows"), QStringLiteral("key_conflicts"), QStringLiteral("validation"),
                    QStringLiteral("failures"), QStringLiteral("failures_without_note"),
                    QStringLiteral("empty_required"), QStringLiteral("refused"), QStringLiteral("reason"),
                    QStringLiteral("error"), QStringLiteral("messages")});
    const QString separator = QStringLiteral(" | ");
    for (const TPackageVerdict& verdict : verdicts) {
        const QString file = QDir::toNativeSeparators(verdict.FileName);
        if (!verdict.Error.isEmpty()) {
            // An unreadable package fills only the file, error and messages columns.
            rows.push_back({file, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, OneLine(verdict.Error),
                            verdict.Messages.join(separator)});
            continue;
        }
        for (const TReportVerdict& report : verdict.Reports) {
            const bool loaded = report.Error.isEmpty();
            // A report that failed to load leaves its numeric columns blank instead of showing
            // zeros.
            auto number = [loaded](int value) { return loaded ? QString::number(value) : QString(); };
            rows.push_back({file, QString::number(report.ReportID), report.Title, number(report.Rows),
                            number(report.OutOfGuideRows), number(report.KeyConflicts),
                            loaded ? ValidationStateToken(report.Validation) : QString(), number(report.Failures),
                            number(report.FailuresWithoutNote), report.EmptyRequired.join(separator),
                            report.Refused() ? QStringLiteral("yes") : QStringLiteral("no"), report.Refusal,
                            OneLine(report.Error.isEmpty() ? report.ValidationError : report.Error),
                            report.Messages.join(separator)});
        }
    }
    return CsvBytes(rows);
}

QByteArray CheckJsonOutput(const std::vector<TPackageVerdict>& verdicts)
{
    QJsonArray packages;
    int unreadable = 0, reportCount = 0, refused = 0, ready = 0;
    for (const TPackageVerdict& verdict : verdicts) {
        QJsonObject package;
        package[QStringLiteral("file")] = QDir::toNativeSeparators(verdict.FileName);
        package[QStringLiteral("error")] = TextOrNull(verdict.Error);
        package[QStringLiteral("messages")] = QJsonArray::fromStringList(verdict.Messages);
        if (!verdict.Error.isEmpty())
            ++unreadable;
        QJsonArray reports;
        for (const TReportVerdict& report : verdict.Reports) {
            QJsonObject item;
            item[QStringLiteral("report_id")] = QJsonValue(report.ReportID);
            item[QStringLiteral("title")] = report.Title;
            item[QStringLiteral("error")] = TextOrNull(report.Error);
            item[QStringLiteral("rows")] = report.Rows;
            item[QStringLiteral("out_of_guide_rows")] = report.OutOfGuideRows;
            item[QStringLiteral("key_conflicts")] = report.KeyConflicts;
            // Unlike the CSV, the counts are always written; only validation becomes null when the
            // report failed to load.
            item[QStringLiteral("validation")] =
                report.Error.isEmpty() ? QJsonValue(ValidationStateToken(report.Validation)) : QJsonValue();
            item[QStringLiteral("validation_error")] = TextOrNull(report.ValidationError);
            item[QStringLiteral("failures")] = report.Failures;
            item[QStringLiteral("failures_without_note")] = report.FailuresWithoutNote;
            item[QStringLiteral("empty_required")] = QJsonArray::fromStringList(report.EmptyRequired);
            item[QStringLiteral("refused")] = report.Refused();
            item[QStringLiteral("reason")] = TextOrNull(report.Refusal);
            item[QStringLiteral("ready")] = report.Ready();
            item[QStringLiteral("messages")] = QJsonArray::fromStringList(report.Messages);
            reports.append(item);
            ++reportCount;
            refused += report.Refused() ? 1 : 0;
            ready += report.Ready() ? 1 : 0;
        }
        package[QStringLiteral("reports")] = reports;
        packages.append(package);
    }
    QJsonObject summary;
    summary[QStringLiteral("packages")] = int(verdicts.size());
    summary[QStringLiteral("unreadable")] = unreadable;
    summary[QStringLiteral("reports")] = reportCount;
    summary[QStringLiteral("refused")] = refused;
    summary[QStringLiteral("ready")] = ready;
    QJsonObject root;
    root[QStringLiteral("format")] = 1;
    root[QStringLiteral("packages")] = packages;
    root[QStringLiteral("summary")] = summary;
    // The document carries the same code the process exits with, so a reader need not work it out
    // again.
    root[QStringLiteral("exit_code")] = CheckExitCode(verdicts);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

int RunCheckCommand(const QStringList& args)
{
    TCheckOptions options;
    try {
        options = ParseCheckArguments(args);
    } catch (const Exception& e) {
        WriteOut(stderr, e.Message().toUtf8() + '\n');
        return CheckExitUsage;
    }
    // The language is set before anything is translated, so every later message uses it.
    UseLanguage(options.Language);
    const QStringList files = CollectPackageFiles(options.Paths);
    // Finding no files only prints a warning; the run goes on to write empty output and the code
    // for an empty list.
    if (files.isEmpty())
        WriteOut(stderr, Translate("Пакеты не найдены.").toUtf8() + '\n');
    // A non-positive Jobs value falls back to the ideal thread count, and never to fewer than one
    // thread.
    const int jobs = options.Jobs > 0 ? options.Jobs : std::max(1, QThread::idealThreadCount());
    TFilesProgress progress;
    // When stderr is redirected, no progress is written, so a log gets no '\r' lines.
    if (IsTerminal(stderr))
        progress = [](int done, int total) {
            const QString line = Fmt(Translate("Проверено пакетов: %d из %d"), QString::number(done),
                                     QString::number(total));
            // '\r' returns to the start of the line so each count overwrites the last; a newline
            // follows only the final count.
            WriteOut(stderr, '\r' + line.toUtf8() + (done == total ? "\n" : ""));
        };
    const std::vector<TPackageVerdict> verdicts = CheckPackageFiles(files, jobs, progress);
    switch (options.Format) {
    case TCheckFormat::cfText:
        WriteOut(stdout, CheckTextOutput(verdicts));
        break;
    case TCheckFormat::cfCsv:
        WriteOut(stdout, CheckCsvOutput(verdicts));
        break;
    case TCheckFormat::cfJson:
        WriteOut(stdout, CheckJsonOutput(verdicts));
        break;
    }
    return CheckExitCode(verdicts);
}
