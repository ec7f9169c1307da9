#include "TestSupport.h"

#include "FuzzTargets.h"

#include <QtTest>

// Every input that once crashed, hung or exhausted memory in a fuzzer is kept under tests/data/fuzz/<target>/
// and replayed here, so the suite keeps them fixed without running the fuzzers. The package target also gets
// the hostile fixtures and the ordinary packages, whose save and reopen must hold.
class TestFuzzReplay : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { FuzzInitialise(); }
    void replay_data();
    void replay();
};

void TestFuzzReplay::replay_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<QString>("path");
    auto addFolder = [](int target, const QString& folder) {
        const QFileInfoList files = QDir(TestDataPath(folder)).entryInfoList(QDir::Files, QDir::Name);
        for (const QFileInfo& file : files)
            QTest::newRow(qPrintable(QString::fromLatin1(FuzzTargets[target].Name) + ": " + folder + "/" +
                                     file.fileName()))
                << target << file.absoluteFilePath();
    };
    for (int target = 0; target < FuzzTargetCount; ++target) {
        const QString name = QString::fromLatin1(FuzzTargets[target].Name);
        addFolder(target, "fuzz/" + name);
        if (name == "package") {
            addFolder(target, "package");
            addFolder(target, "hostile");
        }
    }
}

void TestFuzzReplay::replay()
{
    QFETCH(int, target);
    QFETCH(QString, path);
    TTestGuard guard;
    const QByteArray input = ReadFileBytes(path);
    QCOMPARE(FuzzTargets[target].Run(reinterpret_cast<const std::uint8_t*>(input.constData()), size_t(input.size())),
             QString());
}

QTEST_GUILESS_MAIN(TestFuzzReplay)
#include "TestFuzzReplay.moc"
