/*
 * Runs the tallix-check program, and tallix with --check, as child processes over package folders
 * built once in initTestCase, and checks exit codes, line counts, CSV, JSON and text output
 * against the check cases. Run starts each child without a display and collects its exit code,
 * stdout and stderr. Checksums hashes the whole temporary folder before and after a run, so a run
 * that changes a package or leaves a file behind fails. ParseCsv reads the CSV back into cells so
 * they can be compared with the JSON of a second run. The last test calls CheckPackageFiles in
 * process to compare one job with four.
 */
#include "CheckCases.h"

#include "app/CheckCommand.h"
#include "base/Helpers.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

namespace {
// ExitCode stays -1 unless the child ends normally.
struct TRun
{
    int ExitCode = -1;
    QByteArray Out;
    QByteArray Err;
};

// Starts TALLIX_BIN_DIR/program with args and waits at most 120000 ms (two minutes). A hung child
// is killed and, like a crashed one, reported with exit code -1, so a hang fails the exit code
// comparison instead of blocking the suite.
TRun Run(const QString& program, const QStringList& args)
{
    QProcess process;
    // No display: the command must not need one.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(TALLIX_BIN_DIR "/") + program, args);
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
    }
    // exitCode() only means something after a normal exit, hence the exitStatus() check.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
            process.readAllStandardError()};
}

// Every file below dir with the SHA-256 of its bytes.
QMap<QString, QByteArray> Checksums(const QString& dir)
{
    QMap<QString, QByteArray> sums;
    // Hidden files are included so that a lock or temporary file left by a run changes the map.
    // Keys are relative so the map does not depend on where the temporary folder lies.
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        sums.insert(QDir(dir).relativeFilePath(file),
                    QCryptographicHash::hash(ReadFileBytes(file), QCryptographicHash::Sha256).toHex());
    }
    return sums;
}

// The CSV the program writes, read back: UTF-8 with a byte order mark, ";" between cells, CRLF line ends, quoted
// cells with doubled quotes.
std::vector<QStringList> ParseCsv(const QByteArray& bytes)
{
    std::vector<QStringList> rows;
    // Without the byte order mark no rows come back, so the row count comparison fails instead of
    // reading the text wrongly.
    if (!bytes.startsWith("\xEF\xBB\xBF"))
        return rows;
    const QString text = QString::fromUtf8(bytes.mid(3));
    QStringList row;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // Inside quotes a doubled quote is one literal quote: for "a""b" the cell is a"b, and
            // i skips the second quote.
            if (c == QLatin1Char('"') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                cell += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(';')) {
            row << cell;
            cell.clear();
        } else if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) {
            row << cell;
            rows.push_back(row);
            row.clear();
            cell.clear();
            ++i;
        } else {
            cell += c;
        }
    }
    return rows;
}
} // namespace

class TestCheckCommand : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Each test function gets a fresh guard, so process state and queued UI answers do not carry
    // over. cleanup destroys the guard, which fails the test if anything queued was left.
    void init() { m_guard = std::make_unique<TTestGuard>(); }
    void cleanup() { m_guard.reset(); }

    void exitCodes_data();
    void exitCodes();
    void csvAndJsonReadBack();
    void textHasOneLinePerReport();
    void programCheckCommandIsTheSame();
    void parallelRunsGiveTheSameVerdicts();

private:
    QString Folder(const QString& name) const { return m_dir.FilePath(name); }

    std::unique_ptr<TTestGuard> m_guard;
    // One temporary folder for the whole test object; initTestCase fills it once and every test
    // only reads it.
    TTempDir m_dir;
};

void TestCheckCommand::initTestCase()
{
    // good/: every report taken, one package a folder deeper; bad/: good ones and one refused; all/: a damaged
    // file too, and a file that is no package by its name.
    for (const char* folder : {"good/deeper", "bad", "all"})
        QVERIFY(QDir().mkpath(Folder(QString::fromLatin1(folder))));
    // Each package holds reports 2001, 2002 and 2003, so each package read gives three report
    // lines.
    WritePackage(Folder(QStringLiteral("good/a.pkg")), CheckCases::Accepted());
    // The subfolder and the upper-case extension must still be found: good/ gives 6 lines, two
    // packages.
    WritePackage(Folder(QStringLiteral("good/deeper/b.PKG")), CheckCases::Accepted());
    WritePackage(Folder(QStringLiteral("bad/a.pkg")), CheckCases::Accepted());
    WritePackage(Folder(QStringLiteral("bad/refused.pkg")), CheckCases::Refused());
    WritePackage(Folder(QStringLiteral("all/a.pkg")), CheckCases::Accepted());
    WritePackage(Folder(QStringLiteral("all/refused.pkg")), CheckCases::Refused());
    // damaged.pkg has a package name but is no archive. notes.txt has no package name and is
    // skipped without being counted as an error.
    WriteFileBytes(Folder(QStringLiteral("all/damaged.pkg")), CheckCases::Damaged());
    WriteFileBytes(Folder(QStringLiteral("all/notes.txt")), "not a package");
}

void TestCheckCommand::exitCodes_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("lines");
    // lines counts stdout lines: three per package read and one per unreadable or missing file.
    // For example, all/ gives 3 + 3 for a.pkg and refused.pkg plus 1 for damaged.pkg = 7. Exit
    // codes: 0 all accepted, 1 a report refused, 2 a file unreadable or missing (even with a
    // refusal, as in all/), 3 bad usage with no output.
    QTest::newRow("all accepted") << QStringList{Folder("good")} << 0 << 6;
    QTest::newRow("one refused") << QStringList{Folder("bad")} << 1 << 6;
    QTest::newRow("a file damaged") << QStringList{"--jobs", "2", Folder("all")} << 2 << 7;
    QTest::newRow("a missing file") << QStringList{Folder("good/a.pkg"), Folder("gone.pkg")} << 2 << 4;
    QTest::newRow("files and folders") << QStringList{Folder("bad/refused.pkg"), Folder("good")} << 1 << 9;
    QTest::newRow("unknown format") << QStringList{"--format", "xml", Folder("good")} << 3 << 0;
    QTest::newRow("no path") << QStringList{"--jobs=2"} << 3 << 0;
    QTest::newRow("jobs not a number") << QStringList{"--jobs", "many", Folder("good")} << 3 << 0;
}

void TestCheckCommand::exitCodes()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(int, lines);
    // Taken before the run, so the comparison afterwards catches any write into the tree, new
    // files included.
    const QMap<QString, QByteArray> before = Checksums(m_dir.Path());
    const TRun run = Run(QStringLiteral("tallix-check"), args);
    QCOMPARE(run.ExitCode, exitCode);
    QCOMPARE(int(run.Out.count('\n')), lines);
    // A usage error must print the usage text on stderr.
    if (exitCode == 3)
        QVERIFY2(run.Err.contains("usage: tallix-check"), run.Err.constData());
    // Nothing checked was changed, and nothing was left beside the packages.
    QCOMPARE(Checksums(m_dir.Path()), before);
}

void TestCheckCommand::csvAndJsonReadBack()
{
    const QMap<QString, QByteArray> before = Checksums(m_dir.Path());
    // The CSV run uses two jobs and the default language, the JSON run one job in Russian. Only
    // language-free fields are compared between them below.
    const TRun csv = Run(QStringLiteral("tallix-check"), {"--format", "csv", "--jobs", "2", Folder("all")});
    const TRun json = Run(QStringLiteral("tallix-check"), {"--format=json", "--lang", "ru", Folder("all")});
    QCOMPARE(csv.ExitCode, 2);
    QCOMPARE(json.ExitCode, 2);
    QCOMPARE(Checksums(m_dir.Path()), before);

    const std::vector<QStringList> rows = ParseCsv(csv.Out);
    QCOMPARE(int(rows.size()), 8); // the header, 3 + 3 reports and the damaged file
    QCOMPARE(rows[0].join(QLatin1Char(',')),
             QStringLiteral("file,report_id,title,rows,out_of_guide_rows,key_conflicts,validation,failures,"
                            "failures_without_note,empty_required,refused,reason,error,messages"));
    // Folders come sorted by name: a.pkg, damaged.pkg, refused.pkg.
    auto row = [&](int i) { return rows[size_t(i)]; };
    QVERIFY(row(1)[0].endsWith(QStringLiteral("a.pkg")));
    // Cells 1 to 11 of a.pkg's 2001 are id, title, 5 rows, 1 out of guide, 0 key conflicts,
    // validation, 9 failures, 8 without note, empty_required, refused and reason. An accepted
    // report has an empty reason.
    QCOMPARE(row(1).mid(1, 11), (QStringList{"2001", "План прийому", "5", "1", "0", "valid", "9", "8", "", "no", ""}));
    QVERIFY(row(4)[0].endsWith(QStringLiteral("damaged.pkg")));
    // An unreadable file gets one row with no report id and its message in the error cell, index
    // 12.
    QCOMPARE(row(4)[1], QString());
    QVERIFY(!row(4)[12].isEmpty());
    // The reason cell is compared with itself and checked non-empty below, since its text depends
    // on the language.
    QCOMPARE(row(5).mid(1, 11), (QStringList{"2001", "План прийому", "5", "1", "0", "invalid", "9", "8", "", "yes",
                                             row(5)[11]}));
    QVERIFY(!row(5)[11].isEmpty());
    // Cells 6 to 10 of refused.pkg's other reports: 2002 was not validated since its rows came and
    // is refused; 2003 has no rules and passes.
    QCOMPARE(row(6).mid(6, 5), (QStringList{"not-run", "0", "0", "", "yes"}));
    QCOMPARE(row(7).mid(6, 5), (QStringList{"none", "0", "0", "", "no"}));

    // The same verdicts in JSON.
    QJsonParseError error;
    const QJsonObject root = QJsonDocument::fromJson(json.Out, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(root.value("format").toInt(), 1);
    QCOMPARE(root.value("exit_code").toInt(), 2);
    const QJsonArray packages = root.value("packages").toArray();
    QCOMPARE(packages.size(), 3);
    QCOMPARE(packages[1].toObject().value("reports").toArray().size(), 0);
    QVERIFY(!packages[1].toObject().value("error").toString().isEmpty());
    // csvRow walks the CSV rows alongside the JSON reports. The damaged package has no reports but
    // took one CSV row, so it is stepped over.
    int csvRow = 1;
    for (const QJsonValue& package : packages) {
        const QJsonArray reports = package.toObject().value("reports").toArray();
        if (reports.isEmpty())
            ++csvRow;
        for (const QJsonValue& value : reports) {
            const QJsonObject report = value.toObject();
            const QStringList& line = rows[size_t(csvRow++)];
            QCOMPARE(QString::number(report.value("report_id").toInteger()), line[1]);
            QCOMPARE(report.value("title").toString(), line[2]);
            QCOMPARE(QString::number(report.value("rows").toInt()), line[3]);
            QCOMPARE(report.value("validation").toString(), line[6]);
            QCOMPARE(QString::number(report.value("failures_without_note").toInt()), line[8]);
            QCOMPARE(report.value("refused").toBool() ? QStringLiteral("yes") : QStringLiteral("no"), line[10]);
        }
    }
    const QJsonObject summary = root.value("summary").toObject();
    QCOMPARE(summary.value("packages").toInt(), 3);
    QCOMPARE(summary.value("unreadable").toInt(), 1);
    QCOMPARE(summary.value("reports").toInt(), 6);
    // Refused counts reports, not packages: 2001 and 2002 of refused.pkg.
    QCOMPARE(summary.value("refused").toInt(), 2);
    // In Russian, as asked: the reason is the program's own source text.
    QCOMPARE(packages[2].toObject().value("reports").toArray()[0].toObject().value("reason").toString(),
             QStringLiteral("Отчет невалидный: не выполнена валидация или не все ошибки пояснены"));
}

void TestCheckCommand::textHasOneLinePerReport()
{
    // One file checked in Russian to plain text gives one stdout line per report, three here.
    const TRun run = Run(QStringLiteral("tallix-check"), {"--lang", "ru", Folder("bad/refused.pkg")});
    QCOMPARE(run.ExitCode, 1);
    const QStringList lines = QString::fromUtf8(run.Out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines[0].contains(QStringLiteral("2001 \"План прийому\": строк 5; вне справочников 1; Невалидный "
                                               "(ошибок без пояснений 8); будет отклонен: ")),
             qPrintable(lines[0]));
    QVERIFY2(lines[2].endsWith(QStringLiteral("2003 \"Звіт без перевірок\": строк 0; Валидация отсутствует; будет "
                                              "принят")),
             qPrintable(lines[2]));
    // Not a terminal: no progress lines.
    QVERIFY2(run.Err.isEmpty(), run.Err.constData());
}

void TestCheckCommand::programCheckCommandIsTheSame()
{
    const QStringList args{"--format", "json", Folder("bad")};
    const TRun check = Run(QStringLiteral("tallix-check"), args);
    // tallix --check takes the same arguments and must give byte-identical JSON and exit code 1
    // for the bad folder.
    const TRun program = Run(QStringLiteral("tallix"), QStringList{"--check"} + args);
    QCOMPARE(program.ExitCode, 1);
    QCOMPARE(program.ExitCode, check.ExitCode);
    QCOMPARE(program.Out, check.Out);
}

void TestCheckCommand::parallelRunsGiveTheSameVerdicts()
{
    // Many packages on several threads: the same verdicts as one after another, in the same order.
    TTempDir many;
    // The zero-padded names p00 to p11 sort in the order of i. i % 3 cycles duplicate-key, refused
    // and accepted packages.
    for (int i = 0; i < 12; ++i)
        WritePackage(many.FilePath(QStringLiteral("p%1.pkg").arg(i, 2, 10, QLatin1Char('0'))),
                     i % 3 == 0 ? CheckCases::DuplicateKey() : (i % 3 == 1 ? CheckCases::Refused() : CheckCases::Accepted()));
    const QStringList files = CollectPackageFiles({many.Path()});
    QCOMPARE(files.size(), 12);
    int progressCalls = 0;
    // One job is the reference. With four jobs the CSV bytes must match, so results must come back
    // in input order whichever thread finishes first.
    const QByteArray serial = CheckCsvOutput(CheckPackageFiles(files, 1));
    const QByteArray parallel =
        CheckCsvOutput(CheckPackageFiles(files, 4, [&](int done, int total) {
            // Each progress report must have done between 1 and total.
            QVERIFY(done > 0 && done <= total);
            ++progressCalls;
        }));
    QCOMPARE(parallel, serial);
    QVERIFY(progressCalls > 0);
    // A command-line check must show no message box through the UI services.
    QVERIFY((*m_guard)->Shown.empty());
}

QTEST_GUILESS_MAIN(TestCheckCommand)
#include "TestCheckCommand.moc"
