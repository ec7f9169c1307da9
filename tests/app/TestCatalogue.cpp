/*
 * Checks that every text marked for translation in the sources has a translation in the ua
 * catalogue. xgettext extracts the marked texts of all .cpp and .h files under src into a template
 * in a temporary folder, and msgcmp compares the catalogue with it. The test is skipped when
 * either gettext tool cannot be found on the path.
 */
#include "TestSupport.h"

#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {
QString SourceDir()
{
    // The source root comes from the TALLIX_SOURCE_DIR macro given by the build.
    return QStringLiteral(TALLIX_SOURCE_DIR);
}

QStringList SourceFiles()
{
    QStringList files;
    QDirIterator it(SourceDir() + QStringLiteral("/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    // Sorted so that the tool is given the files in the same order on every run.
    files.sort();
    return files;
}

// Runs a gettext tool; its output goes into the failure message.
bool Run(const QString& program, const QStringList& arguments, QString* output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // Waits up to 120000 ms, two minutes; a tool that runs longer counts as failed.
    const bool finished = process.waitForFinished(120000);
    *output = QString::fromUtf8(process.readAll());
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}
} // namespace

class TestCatalogue : public QObject
{
    Q_OBJECT

private slots:
    void everySourceTextHasAUkrainianTranslation();
};

void TestCatalogue::everySourceTextHasAUkrainianTranslation()
{
    const QString xgettext = QStandardPaths::findExecutable(QStringLiteral("xgettext"));
    const QString msgcmp = QStandardPaths::findExecutable(QStringLiteral("msgcmp"));
    if (xgettext.isEmpty() || msgcmp.isEmpty())
        QSKIP("gettext tools are not installed (scripts/install-deps installs them)");
    QTemporaryDir work;
    const QString pot = work.filePath(QStringLiteral("default.pot"));
    const QStringList files = SourceFiles();
    // Stops a wrong source path from passing with no files to check.
    QVERIFY(files.size() > 10);
    QString output;
    // The same keywords as the tallix_pot target: Translate and SourceText mark the program's texts.
    QVERIFY2(Run(xgettext,
                 QStringList{QStringLiteral("--language=C++"), QStringLiteral("--from-code=UTF-8"),
                             QStringLiteral("-k"), QStringLiteral("--keyword=Translate"),
                             QStringLiteral("--keyword=SourceText"), QStringLiteral("-o"), pot} +
                     files,
                 &output),
             qPrintable(output));
    // A text known to be in the sources must appear, which shows the extraction found texts at
    // all.
    QVERIFY2(ReadFileBytes(pot).contains("msgid \"Ошибка декодирования.\""), "xgettext found no texts");
    // Fuzzy and empty translations count as missing.
    const QString po = SourceDir() + QStringLiteral("/locale/ua/default.po");
    // msgcmp fails when the catalogue has no usable translation for a message of the template.
    QVERIFY2(Run(msgcmp, {po, pot}, &output), qPrintable(QStringLiteral("Missing in %1:\n%2").arg(po, output)));
}

QTEST_GUILESS_MAIN(TestCatalogue)
#include "TestCatalogue.moc"
