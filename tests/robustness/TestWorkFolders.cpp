#include "TestSupport.h"

#include "base/Helpers.h"

#include <QtTest>

#include <chrono>
#include <cstdio>
#include <thread>

#include <sys/time.h>

namespace {
// Run as a child: makes a work folder with a document in it, prints the folder's path and waits to be killed,
// as a save is midway. It ends by itself after a minute so that nothing outlives the test.
int HoldWorkFolder()
{
    TTempDir work;
    WriteFileBytes(work.FilePath(QStringLiteral("data.xml")), "<tallix/>");
    std::printf("%s\n", work.Path().toLocal8Bit().constData());
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::seconds(60));
    return 0;
}

// Starts a child holding a work folder; returns the folder.
QString StartHolder(QProcess& child)
{
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold-work-folder")});
    if (!child.waitForStarted() || !child.waitForReadyRead(20000))
        return QString();
    return QString::fromLocal8Bit(child.readLine()).trimmed();
}

void SetAge(const QString& path, int hours)
{
    const qint64 seconds = QDateTime::currentSecsSinceEpoch() - qint64(hours) * 3600;
    const timeval times[2] = {{time_t(seconds), 0}, {time_t(seconds), 0}};
    utimes(QFile::encodeName(path).constData(), times);
}
} // namespace

class TestWorkFolders : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void staleFoldersGoLiveOnesStay();
    void workFolderIsLockedWhileInUse();

private:
    QTemporaryDir m_temp;
};

void TestWorkFolders::initTestCase()
{
    // A temporary folder of its own: what other programs and other tests keep in the system's is not ours.
    QVERIFY(m_temp.isValid());
    qputenv("TMPDIR", QFile::encodeName(m_temp.path()));
    QCOMPARE(QDir::tempPath(), QDir::cleanPath(m_temp.path()));
}

void TestWorkFolders::staleFoldersGoLiveOnesStay()
{
    // A save killed midway: its process is gone, its folder and lock are left.
    QProcess killed;
    const QString dead = StartHolder(killed);
    QVERIFY(QFileInfo::exists(dead + "data.xml"));
    killed.kill();
    QVERIFY(killed.waitForFinished());
    QVERIFY(QFileInfo::exists(dead + WorkDirLockName));

    // Another run of the program, busy with its folder.
    QProcess running;
    const QString other = StartHolder(running);
    QVERIFY(QFileInfo::exists(other + "data.xml"));

    // This run's own folder.
    TTempDir own;

    // Folders without a lock (older versions, or a kill right after the folder was made): only old ones go.
    const QString oldLockless = CreateTempDir(QStringLiteral("tlx"));
    WriteFileBytes(oldLockless + "data.xml", "<x/>");
    SetAge(oldLockless, AbandonedWorkDirHours + 1);
    const QString youngLockless = CreateTempDir(QStringLiteral("tlx"));
    SetAge(youngLockless, AbandonedWorkDirHours - 1);
    // Not ours by name, however old.
    const QString foreign = CreateTempDir(QStringLiteral("tlq"));
    SetAge(foreign, AbandonedWorkDirHours + 1);
    QDir(m_temp.path()).mkdir(QStringLiteral("tlx-my-notes"));
    SetAge(m_temp.filePath(QStringLiteral("tlx-my-notes")), AbandonedWorkDirHours + 1);

    QCOMPARE(RemoveStaleWorkDirs(), 2);
    QVERIFY(!QFileInfo::exists(dead));
    QVERIFY(!QFileInfo::exists(oldLockless));
    QVERIFY(QFileInfo::exists(other + "data.xml"));
    QVERIFY(QFileInfo::exists(other + WorkDirLockName));
    QVERIFY(QFileInfo::exists(own.Path() + WorkDirLockName));
    QVERIFY(QFileInfo::exists(youngLockless));
    QVERIFY(QFileInfo::exists(foreign));
    QVERIFY(QFileInfo::exists(m_temp.filePath(QStringLiteral("tlx-my-notes"))));

    // Nothing more to do on the next start while the others still run.
    QCOMPARE(RemoveStaleWorkDirs(), 0);
    running.kill();
    QVERIFY(running.waitForFinished());
    QCOMPARE(RemoveStaleWorkDirs(), 1);
    QVERIFY(!QFileInfo::exists(other));
    QVERIFY(QFileInfo::exists(own.Path() + WorkDirLockName));
}

void TestWorkFolders::workFolderIsLockedWhileInUse()
{
    QString path;
    {
        TTempDir work;
        path = work.Path();
        QLockFile lock(work.FilePath(QLatin1String(WorkDirLockName)));
        lock.setStaleLockTime(0);
        QVERIFY(!lock.tryLock(0));
    }
    // The lock goes with the folder.
    QVERIFY(!QFileInfo::exists(path));
}

int main(int argc, char* argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--hold-work-folder") == 0)
        return HoldWorkFolder();
    QCoreApplication app(argc, argv);
    TestWorkFolders test;
    return QTest::qExec(&test, argc, argv);
}

#include "TestWorkFolders.moc"
