/*
 * Exercises the shared helper routines, one behaviour per slot: the log file and its switch, the
 * TMessager registry of named handlers, removal of directory trees and temporary directories, and
 * parsing and formatting of strings and paths. Tests that write the log use TProgramDirScope, so
 * the log file lands in a throwaway program directory. The data-driven checks pair a _data slot,
 * which adds rows, with a slot that QFETCHes each row and compares one call. Everything runs
 * without a GUI through QTEST_GUILESS_MAIN.
 */
#include "TestSupport.h"

#include "base/Exception.h"
#include "base/Format.h"
#include "base/Helpers.h"
#include "base/Log.h"
#include "base/Messager.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

class TestHelpers : public QObject
{
    Q_OBJECT

private slots:
    void logEntriesAreByteExact();
    void logIsSilentWhileSwitchedOff();
    void streamToString();

    void messagerSendsInOrderWithAsciiCaseFolding();
    void messagerReRegisterKeepsPlace();
    void messagerNamesIgnoreCaseIncludingCyrillic();

    void deleteTreeRemovesEverything();
    void deleteTreeKeepsDirWhenAsked();
    void tempDirIsRemovedAfterError();

    void extractField_data();
    void extractField();
    void versionBuild_data();
    void versionBuild();
    void pathHelpers();
    void fmtFillsPlaceholders();
    void delayKeepsDispatchingEvents();
};

void TestHelpers::logEntriesAreByteExact()
{
    TProgramDirScope program;
    // Context and value go in verbatim: the CRLF inside the value is kept and the Cyrillic text is
    // written as UTF-8, which the regex below matches byte for byte.
    WriteLog(QStringLiteral("[TTallixFile.Create] Ошибка XML: "), QStringLiteral("line1\r\nline2"));
    // A null value is logged as an empty quoted string.
    WriteLog(QStringLiteral("[X.Y]"), QString());
    QCOMPARE(LogFileName(), program.File(QStringLiteral("tallix.log")));
    const QByteArray bytes = ReadFileBytes(LogFileName());
    const QString text = QString::fromUtf8(bytes);
    // Each entry is "<<<msg>>> ", a day.month.year time stamp, the context in parentheses, " = "
    // and the quoted value, ended by CRLF; the ^ and $ anchors require that the file holds exactly
    // these two entries.
    static const QRegularExpression entry(QStringLiteral(
        "^<<<msg>>> \\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d \\(\\[TTallixFile\\.Create\\] Ошибка XML: \\) = "
        "\"line1\r\nline2\"\r\n<<<msg>>> \\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d \\(\\[X\\.Y\\]\\) = \"\"\r\n$"));
    QVERIFY2(entry.match(text).hasMatch(), bytes.constData());
    // The date is today's in day.month.year order.
    QVERIFY(text.mid(10, 10) == QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")) ||
            text.mid(10, 10) == QDate::currentDate().addDays(-1).toString(QStringLiteral("dd.MM.yyyy")));
}

void TestHelpers::logIsSilentWhileSwitchedOff()
{
    TProgramDirScope program;
    // LogIfEnabled writes only while the global LoggingEnabled is true; the test sets it back to
    // false when done.
    LoggingEnabled = false;
    LogIfEnabled(QStringLiteral("[A.B]"), QStringLiteral("x"));
    QVERIFY(!QFile::exists(LogFileName()));
    LoggingEnabled = true;
    LogIfEnabled(QStringLiteral("[A.B]"), QStringLiteral("x"));
    LoggingEnabled = false;
    QVERIFY(QFile::exists(LogFileName()));
}

void TestHelpers::streamToString()
{
    // A null stream gives an empty string.
    QCOMPARE(StreamToString(nullptr), QString());
    QByteArray data("Привет, мир");
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    // The buffer is moved past its start, yet the whole text comes back, so StreamToString reads
    // from the beginning and not from the current position.
    buffer.seek(5);
    QCOMPARE(StreamToString(&buffer), QStringLiteral("Привет, мир"));
}

void TestHelpers::messagerSendsInOrderWithAsciiCaseFolding()
{
    TMessager m;
    QStringList calls;
    // Send returns false when no handler took the message, here because nothing is registered yet.
    QVERIFY(!m.Send(QStringLiteral("guide")));
    m.Register(QStringLiteral("a"), QStringLiteral("Guide1"), [&](const QString& msg) { calls << "a:" + msg; });
    m.Register(QStringLiteral("b"), QStringLiteral("GUIDE1"), [&](const QString& msg) { calls << "b:" + msg; });
    m.Register(QStringLiteral("c"), QStringLiteral("Справочник"), [&](const QString& msg) { calls << "c:" + msg; });
    // A registration with a null handler still counts toward Count (4 below) but is not called on
    // Send.
    m.Register(QStringLiteral("d"), QStringLiteral("guide1"), nullptr);
    // "gUiDe1" matches both "Guide1" and "GUIDE1" because Latin letters compare without case; the
    // handlers run in registration order.
    QVERIFY(m.Send(QStringLiteral("gUiDe1")));
    QCOMPARE(calls, QStringList({"a:gUiDe1", "b:gUiDe1"}));
    calls.clear();
    // Only Latin letters fold: a Cyrillic message must match exactly.
    QVERIFY(!m.Send(QStringLiteral("СПРАВОЧНИК")));
    QVERIFY(m.Send(QStringLiteral("Справочник")));
    QCOMPARE(calls, QStringList({"c:Справочник"}));
    // Unregistering an unknown name does nothing and leaves all four registrations.
    m.Unregister(QStringLiteral("nobody"));
    QCOMPARE(m.Count(), 4);
}

void TestHelpers::messagerReRegisterKeepsPlace()
{
    TMessager m;
    QStringList calls;
    m.Register(QStringLiteral("first"), QStringLiteral("x"), [&](const QString&) { calls << "first"; });
    m.Register(QStringLiteral("second"), QStringLiteral("x"), [&](const QString&) { calls << "second"; });
    // "FIRST" names the same registration as "first", so its message and handler are replaced in
    // the first slot; the same happens for "second". Both now answer "y" in their original order,
    // and nobody answers "x".
    m.Register(QStringLiteral("FIRST"), QStringLiteral("y"), [&](const QString&) { calls << "first-y"; });
    m.Register(QStringLiteral("second"), QStringLiteral("y"), [&](const QString&) { calls << "second-y"; });
    QVERIFY(m.Send(QStringLiteral("y")));
    QCOMPARE(calls, QStringList({"first-y", "second-y"}));
    QVERIFY(!m.Send(QStringLiteral("x")));
    // Unregister also finds the name without regard to case.
    m.Unregister(QStringLiteral("First"));
    calls.clear();
    m.Send(QStringLiteral("y"));
    QCOMPARE(calls, QStringList({"second-y"}));
}

void TestHelpers::messagerNamesIgnoreCaseIncludingCyrillic()
{
    TMessager m;
    int calls = 0;
    m.Register(QStringLiteral("Отчет_5"), QStringLiteral("m"), [&](const QString&) { ++calls; });
    m.Register(QStringLiteral("ОТЧЕТ_5"), QStringLiteral("m"), [&](const QString&) { calls += 10; });
    // Names compare without case even in Cyrillic, so the second Register replaces the first: one
    // entry remains, and Send adds 10, not 11.
    QCOMPARE(m.Count(), 1);
    m.Send(QStringLiteral("M"));
    QCOMPARE(calls, 10);
    // A handler that changes the list while a message is walking it is refused, not undefined.
    m.Register(QStringLiteral("x"), QStringLiteral("z"), [&](const QString&) { m.Unregister(QStringLiteral("x")); });
    QVERIFY_THROWS_EXCEPTION(Exception, m.Send(QStringLiteral("z")));
}

void TestHelpers::deleteTreeRemovesEverything()
{
    // CreateTempDir returns the path of an existing directory ending in the separator, so file
    // names are appended directly below.
    const QString dir = CreateTempDir(QStringLiteral("tst"));
    QVERIFY(DirectoryExists(dir));
    QVERIFY(dir.endsWith(QDir::separator()));
    QDir(dir).mkpath(QStringLiteral("sub/deeper"));
    WriteFileBytes(dir + "ro.txt", "x");
    // A read-only file, dot-files and nested folders are all placed in the tree, so DeleteTree
    // must remove each kind.
    QFile::setPermissions(dir + "ro.txt", QFileDevice::ReadOwner);
    WriteFileBytes(dir + ".hidden", "x");
    WriteFileBytes(dir + "sub/deeper/a.xml", "x");
    WriteFileBytes(dir + "sub/.b", "x");
    QVERIFY(DeleteTree(dir, true));
    QVERIFY(!QFileInfo::exists(dir));
    // A second call on the directory, now gone, returns false.
    QVERIFY(!DeleteTree(dir, true));
}

void TestHelpers::deleteTreeKeepsDirWhenAsked()
{
    const QString dir = CreateTempDir(QStringLiteral("tst"));
    WriteFileBytes(dir + "a", "x");
    QDir(dir).mkpath(QStringLiteral("sub"));
    WriteFileBytes(dir + "sub/b", "x");
    // Passing false keeps the directory itself; afterwards ListTree shows only the "sub" entry,
    // and the file "a" is gone.
    QVERIFY(DeleteTree(dir, false));
    QCOMPARE(ListTree(dir), QStringList({"sub"}));
    QVERIFY(DeleteTree(dir, true));
    QVERIFY(!QFileInfo::exists(dir));
}

void TestHelpers::tempDirIsRemovedAfterError()
{
    QString path;
    try {
        // TTempDir removes its directory when it goes out of scope, also when an exception unwinds
        // the block, as the checks after the catch confirm.
        TTempDir work;
        path = work.Path();
        WriteFileBytes(work.FilePath(QStringLiteral("data.xml")), "<x/>");
        throw Exception(QStringLiteral("boom"));
    } catch (const Exception& e) {
        QCOMPARE(e.Message(), QStringLiteral("boom"));
    }
    QVERIFY(!path.isEmpty());
    QVERIFY(!QFileInfo::exists(path));
}

void TestHelpers::extractField_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("delimiter");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("expected");
    // Fields are numbered from 1: in "1.2.3.4.5" field 4 is "4", and a number past the last field
    // gives an empty string.
    QTest::newRow("fourth") << "1.2.3.4.5" << "." << 4 << "4";
    QTest::newRow("missing") << "1.2.3" << "." << 4 << "";
    QTest::newRow("whole") << "abc" << "." << 1 << "abc";
    // The last field takes everything after the final delimiter, spaces included.
    QTest::newRow("last runs to end") << "a;b;c d" << ";" << 3 << "c d";
    QTest::newRow("empty text") << "" << "." << 1 << "";
    QTest::newRow("empty field") << "a..b" << "." << 2 << "";
    // A delimiter of several characters is matched as a whole.
    QTest::newRow("long delimiter") << "a::b::c" << "::" << 2 << "b";
}

void TestHelpers::extractField()
{
    QFETCH(QString, text);
    QFETCH(QString, delimiter);
    QFETCH(int, n);
    QFETCH(QString, expected);
    QCOMPARE(ExtractField(text, delimiter, n), expected);
}

void TestHelpers::versionBuild_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<int>("build");
    // The build is the fourth dot-separated field as an integer; -1 when that field is absent or
    // not a number, and any fields after it are ignored.
    QTest::newRow("full") << "2.3.3.117" << 117;
    QTest::newRow("short") << "2.3.3" << -1;
    QTest::newRow("letters") << "2.3.3.b7" << -1;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("more fields") << "1.2.3.4.5" << 4;
}

void TestHelpers::versionBuild()
{
    QFETCH(QString, version);
    QFETCH(int, build);
    QCOMPARE(VersionBuild(version), build);
}

void TestHelpers::pathHelpers()
{
    const QString sep = QDir::separator();
    // Both path helpers leave an empty string empty instead of returning a lone separator, and
    // never add a second separator.
    QCOMPARE(IncludePathDelimiter(QString()), QString());
    QCOMPARE(IncludePathDelimiter(QStringLiteral("/tmp")), "/tmp" + sep);
    QCOMPARE(IncludePathDelimiter("/tmp" + sep), "/tmp" + sep);
    QCOMPARE(IncludeTrailingBackslash(QString()), QString());
    QCOMPARE(IncludeTrailingBackslash(QStringLiteral("a")), "a" + sep);
    QCOMPARE(IncludeTrailingBackslash("a" + sep), "a" + sep);
    // Only the part after the last dot of the file name counts: a dot in a directory name is
    // ignored and the case is kept.
    QCOMPARE(FileExtNoDot(QStringLiteral("/x/REPORT.PKG")), QStringLiteral("PKG"));
    QCOMPARE(FileExtNoDot(QStringLiteral("/x.d/noext")), QString());
    QCOMPARE(FileExtNoDot(QStringLiteral("a.tar.gz")), QStringLiteral("gz"));
    QVERIFY(DirectoryExists(QDir::tempPath()));
    QVERIFY(!DirectoryExists(QString()));
    QVERIFY(!DirectoryExists(QDir::tempPath() + "/no-such-dir-here"));
    QCOMPARE(ReadRegistryString(QStringLiteral("HKLM"), QStringLiteral("Software\\X"), QStringLiteral("Path")),
             QString());
    QVERIFY(SameTextAscii(QStringLiteral("Data.XML"), QStringLiteral("data.xml")));
    // SameTextAscii folds only Latin letters, so Cyrillic upper and lower case differ.
    QVERIFY(!SameTextAscii(QStringLiteral("Я"), QStringLiteral("я")));
}

void TestHelpers::fmtFillsPlaceholders()
{
    // Each %s takes the next argument in order; backslashes in the arguments are copied unchanged.
    QCOMPARE(Fmt(QStringLiteral("У ноды: \"%s\" не найден элемент: \"%s\""), QStringLiteral("#document\\tallix"),
                 QStringLiteral("info")),
             QStringLiteral("У ноды: \"#document\\tallix\" не найден элемент: \"info\""));
    // %d also takes a string argument, %% becomes a single percent sign, and a placeholder left
    // without an argument stays as written.
    QCOMPARE(Fmt(QStringLiteral("%d%% of %s, %s"), QStringLiteral("5"), QStringLiteral("x")),
             QStringLiteral("5% of x, %s"));
    // A width past the limit stays as written, like any placeholder that does not parse.
    QCOMPARE(Fmt(QStringLiteral("[%5s][%1001s][%s]"), QStringLiteral("a"), QStringLiteral("b")),
             QStringLiteral("[    a][%1001s][b]"));
}

void TestHelpers::delayKeepsDispatchingEvents()
{
    bool fired = false;
    // The 10 ms timer can fire only if Delay keeps processing events during its 60 ms instead of
    // blocking.
    QTimer::singleShot(10, [&] { fired = true; });
    Delay(60);
    QVERIFY(fired);
}

QTEST_GUILESS_MAIN(TestHelpers)
#include "TestHelpers.moc"
