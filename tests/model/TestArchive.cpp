/*
 * Checks the package archive helpers ZipFiles, UnzipFile, UnzipStream and UnpackLimit. The tests
 * cover round trips through real files, the choice between stored and deflated members, mask
 * filtering, refusal of member names that would leave the target directory or collide, and damaged
 * or size-misstating archives. They also cover the unpack cap read from the UnpackLimitMB setting
 * and a save cut off by a file-size limit. Archives that ZipFiles would never write are built
 * directly with libzip by MakeZip and inspected with Members. The POSIX calls setrlimit and
 * SIGXFSZ, and the Unix symlink mode bits, tie the tests to Unix-like systems.
 */
#include "TestSupport.h"

#include "base/Exception.h"
#include "base/Helpers.h"
#include "base/MainSettings.h"
#include "base/Settings.h"
#include "base/XMLDocument.h"
#include "model/Archive.h"

#include <QDir>
#include <QRandomGenerator>
#include <QSet>
#include <QtTest>

#include <zip.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {
// One member for MakeZip. With Symlink set, the member is marked as a Unix symbolic link whose
// Data is the link target.
struct TEntry
{
    QByteArray Name;
    QByteArray Data;
    bool Symlink = false;
};

// Builds an archive byte for byte with libzip, whatever the member names.
QByteArray MakeZip(const std::vector<TEntry>& entries)
{
    zip_error_t error;
    zip_error_init(&error);
    // The archive is written into an in-memory buffer rather than a file.
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* za = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    // zip_close would otherwise free the target source, and the finished bytes are read from it
    // afterwards.
    zip_source_keep(target);
    // libzip will not write a name twice: a repeated name goes in under a stand-in of the same length
    // and is patched into the finished bytes.
    std::vector<std::pair<QByteArray, QByteArray>> patches;
    QSet<QByteArray> names;
    for (const TEntry& e : entries) {
        QByteArray name = e.Name;
        // Names are compared in lower case, so "DATA.xml" after "data.xml" also counts as a
        // repeat. It is added as "#ATA.xml", and every occurrence of those bytes is later replaced
        // by "DATA.xml". Because the length is equal, no offset in the archive shifts.
        if (names.contains(name.toLower())) {
            QByteArray standIn = name;
            standIn[0] = '#';
            patches.emplace_back(standIn, name);
            name = standIn;
        }
        names.insert(name.toLower());
        // With freep 0, libzip does not take ownership of the data, so e.Data must stay alive
        // until zip_close; entries outlives that call.
        zip_source_t* src = zip_source_buffer(za, e.Data.constData(), zip_uint64_t(e.Data.size()), 0);
        // ZIP_FL_ENC_RAW stores the name bytes as given, so names such as "..\\evil.xml" or
        // "C:/evil.xml" reach the archive unchanged.
        const zip_int64_t index = zip_file_add(za, name.constData(), src, ZIP_FL_ENC_RAW);
        if (index < 0)
            qFatal("zip_file_add %s: %s", e.Name.constData(), zip_strerror(za));
        if (e.Symlink)
            zip_file_set_external_attributes(za, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777) << 16);
    }
    zip_close(za);
    zip_stat_t st;
    // The size comes from the stat and the whole buffer is read in one call.
    zip_source_stat(target, &st);
    zip_source_open(target);
    QByteArray bytes(qsizetype(st.size), Qt::Uninitialized);
    zip_source_read(target, bytes.data(), st.size);
    zip_source_close(target);
    zip_source_free(target);
    for (const auto& [from, to] : patches)
        bytes.replace(from, to);
    return bytes;
}

struct TMemberInfo
{
    QString Name;
    int Method;
    qint64 Size;
};

std::vector<TMemberInfo> Members(const QString& zipName)
{
    std::vector<TMemberInfo> out;
    int err = 0;
    // ZIP_CHECKCONS makes libzip check the archive's consistency on opening; an archive that
    // cannot be opened gives an empty list.
    zip_t* za = zip_open(zipName.toLocal8Bit().constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!za)
        return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(za, zip_uint64_t(i), 0, &st);
        out.push_back({QString::fromUtf8(st.name), int(st.comp_method), qint64(st.size)});
    }
    zip_close(za);
    return out;
}

QByteArray RandomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // The fixed seed makes the bytes the same on every run. Random bytes do not compress, which
    // storeOrDeflate relies on.
    QRandomGenerator gen(42);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(gen.bounded(256));
    return bytes;
}
} // namespace

class TestArchive : public QObject
{
    Q_OBJECT

private slots:
    void roundTripWritesOneMemberAndReplaces();
    void storeOrDeflate_data();
    void storeOrDeflate();
    void extractsMatchingMembersWithPaths();
    void unsafeMembersAreRefused_data();
    void unsafeMembersAreRefused();
    void damagedArchiveIsAnError();
    void misstatedSizeIsNeverCut_data();
    void misstatedSizeIsNeverCut();
    void unpackingIsBounded_data();
    void unpackingIsBounded();
    void interruptedSaveKeepsOldArchive();
};

void TestArchive::roundTripWritesOneMemberAndReplaces()
{
    TTempDir work, out, target;
    const QByteArray xml = "<?xml version=\"1.0\"?><tallix>" + QByteArray(5000, 'x') + "</tallix>";
    WriteFileBytes(work.FilePath("data.xml"), xml);
    WriteFileBytes(work.FilePath("other.xml"), "<o/>");
    const QString zipName = target.FilePath("report.pkg");
    // Zipping twice checks that the second call replaces the archive rather than adding a second
    // member. other.xml stays out because only "data.xml" is named.
    ZipFiles(zipName, "data.xml", work.Path());
    ZipFiles(zipName, "data.xml", work.Path());
    const auto members = Members(zipName);
    QCOMPARE(members.size(), size_t(1));
    QCOMPARE(members[0].Name, QStringLiteral("data.xml"));
    UnzipFile(zipName, "*.xml", out.Path());
    QCOMPARE(ReadFileBytes(out.FilePath("data.xml")), xml);
    QCOMPARE(ListTree(out.Path()), QStringList({"data.xml"}));
    // The replacement leaves no temporary file beside the archive.
    QCOMPARE(ListTree(target.Path()), QStringList({"report.pkg"})); // no temporary file left beside it
}

void TestArchive::storeOrDeflate_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("method");
    // Empty and tiny data are stored, random data is stored because deflating would not shrink it,
    // and 20000 repeated rows are deflated.
    QTest::newRow("empty is stored") << QByteArray() << int(ZIP_CM_STORE);
    QTest::newRow("a few bytes are stored") << QByteArray("<a/>") << int(ZIP_CM_STORE);
    QTest::newRow("random data is stored") << RandomBytes(65536) << int(ZIP_CM_STORE);
    QTest::newRow("text is deflated") << QByteArray("<row a=\"1\" b=\"2\"/>").repeated(20000) << int(ZIP_CM_DEFLATE);
}

void TestArchive::storeOrDeflate()
{
    QFETCH(QByteArray, data);
    QFETCH(int, method);
    TTempDir work, out;
    WriteFileBytes(work.FilePath("data.xml"), data);
    ZipFiles(work.FilePath("p.pkg"), "data.xml", work.Path());
    const auto members = Members(work.FilePath("p.pkg"));
    QCOMPARE(members.size(), size_t(1));
    QCOMPARE(members[0].Method, method);
    UnzipFile(work.FilePath("p.pkg"), "*.xml", out.Path());
    QCOMPARE(ReadFileBytes(out.FilePath("data.xml")), data);
    // Kept in memory as well, the member is the same bytes as its work file.
    TXMLText kept;
    // The member is matched to "DATA.xml" despite the different case; its text is kept in memory
    // and still written to disk.
    UnzipFile(work.FilePath("p.pkg"), "*.xml", out.Path(), "DATA.xml", &kept);
    QCOMPARE(kept.ToBytes(), data);
    QCOMPARE(ReadFileBytes(out.FilePath("data.xml")), data);
}

void TestArchive::extractsMatchingMembersWithPaths()
{
    TTempDir out;
    // The mask is matched without regard to case and across directories, so "DATA2.XML" and
    // "docs/readme.xml" are extracted and "notes.txt" is skipped. ListTree also lists the created
    // "docs" directory.
    UnzipStream(MakeZip({{"data.xml", "<a/>"}, {"docs/readme.xml", "<r/>"}, {"notes.txt", "x"}, {"DATA2.XML", "<b/>"}}),
                "*.xml", out.Path());
    QCOMPARE(ListTree(out.Path()), QStringList({"DATA2.XML", "data.xml", "docs", "docs/readme.xml"}));
    QCOMPARE(ReadFileBytes(out.FilePath("docs/readme.xml")), QByteArray("<r/>"));
}

void TestArchive::unsafeMembersAreRefused_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("symlink");
    QTest::addColumn<QString>("message");
    const QString unsafe = QStringLiteral("Архив содержит недопустимый файл \"%1\"");
    // Each row adds a second member after "data.xml"; the two duplicate rows differ only in case
    // and expect different messages.
    QTest::newRow("parent") << QByteArray("../evil.xml") << false << unsafe.arg("../evil.xml");
    QTest::newRow("nested parent") << QByteArray("sub/../../evil.xml") << false << unsafe.arg("sub/../../evil.xml");
    QTest::newRow("absolute") << QByteArray("/tmp/evil.xml") << false << unsafe.arg("/tmp/evil.xml");
    QTest::newRow("drive") << QByteArray("C:/evil.xml") << false << unsafe.arg("C:/evil.xml");
    QTest::newRow("backslash") << QByteArray("..\\evil.xml") << false << unsafe.arg("..\\evil.xml");
    QTest::newRow("symlink") << QByteArray("link.xml") << true << unsafe.arg("link.xml");
    QTest::newRow("duplicate") << QByteArray("data.xml") << false
                               << QStringLiteral("Архив содержит несколько файлов с одним именем");
    QTest::newRow("duplicate other case") << QByteArray("DATA.xml") << false
                                          << QStringLiteral("Архив содержит несколько файлов \"DATA.xml\"");
}

void TestArchive::unsafeMembersAreRefused()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, symlink);
    QFETCH(QString, message);
    TTempDir parent;
    const QString work = parent.FilePath("work");
    QDir().mkpath(work);
    // For the symlink row, the data is the link target rather than XML.
    const QByteArray archive = MakeZip({{"data.xml", "<tallix/>"}, {name, symlink ? "/etc/passwd" : "<evil/>", symlink}});
    try {
        UnzipStream(archive, "*.xml", work);
        QFAIL("archive accepted");
    } catch (const Exception& e) {
        QCOMPARE(e.Message(), message);
    }
    // Nothing was written, inside or outside the work directory.
    QCOMPARE(ListTree(parent.Path()), QStringList({"work"}));
    QVERIFY(!QFile::exists(QDir::tempPath() + "/evil.xml"));
}

void TestArchive::damagedArchiveIsAnError()
{
    TTempDir out;
    QByteArray archive = MakeZip({{"data.xml", QByteArray("<tallix/>").repeated(100)}});
    // A truncated archive, non-zip bytes and a missing file each throw, and none of them leaves a
    // file in out.
    QVERIFY_THROWS_EXCEPTION(Exception, UnzipStream(archive.left(archive.size() / 2), "*.xml", out.Path()));
    QVERIFY_THROWS_EXCEPTION(Exception, UnzipStream("not a zip at all", "*.xml", out.Path()));
    QVERIFY_THROWS_EXCEPTION(Exception, UnzipFile(out.FilePath("missing.pkg"), "*.xml", out.Path()));
    QCOMPARE(ListTree(out.Path()), QStringList());
}

void TestArchive::misstatedSizeIsNeverCut_data()
{
    QTest::addColumn<quint32>("claimed");
    QTest::newRow("understated") << quint32(1000);
    QTest::newRow("zero") << quint32(0);
    QTest::newRow("overstated") << quint32(1u << 31);
}

// A header that lies about a member's size: the member is read whole or refused, never cut short.
void TestArchive::misstatedSizeIsNeverCut()
{
    QFETCH(quint32, claimed);
    // 100000 rows of 18 bytes make 1,800,000 bytes.
    const QByteArray data = QByteArray("<row a=\"1\" b=\"2\"/>").repeated(100000);
    QByteArray archive = MakeZip({{"data.xml", data}});
    // Writes claimed as four little-endian bytes at the uncompressed-size field. That field is 22
    // bytes past the local header signature and 24 bytes past the central directory signature in
    // the ZIP format.
    const auto patch = [&](const char* signature, int offset) {
        const qsizetype at = archive.indexOf(QByteArray(signature, 4));
        QVERIFY(at >= 0);
        for (int i = 0; i < 4; ++i)
            archive[at + offset + i] = char((claimed >> (8 * i)) & 0xFF);
    };
    patch("PK\x03\x04", 22); // local header
    patch("PK\x01\x02", 24); // central directory
    TTempDir work, out;
    WriteFileBytes(work.FilePath("p.pkg"), archive);
    TXMLText kept;
    try {
        UnzipFile(work.FilePath("p.pkg"), "*.xml", out.Path(), "data.xml", &kept);
    } catch (const Exception& e) {
        QVERIFY2(e.Message().contains("p.pkg"), qPrintable(e.Message()));
        return;
    }
    QCOMPARE(kept.Size(), size_t(data.size()));
    QCOMPARE(kept.ToBytes(), data);
}

void TestArchive::unpackingIsBounded_data()
{
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("error"); // "" when the archive unpacks
    QTest::addColumn<qint64>("maxWritten");

    // 18-byte rows repeated 100000 times give 1,800,000 bytes, beyond the 1 MB cap of 1,048,576
    // bytes.
    const QByteArray rows = QByteArray("<row a=\"1\" b=\"2\"/>").repeated(100000); // about 1.8 MB
    const QString cap = QStringLiteral("Пакет \"%1\" занял бы на диске более 1 МБ; распаковка остановлена.\r\n"
                                       "Предел задан настройкой \"UnpackLimitMB\".");
    QTest::newRow("one member beyond the cap") << MakeZip({{"data.xml", rows}}) << "*.xml" << cap << qint64(0);
    // Each 600000-byte member is below the cap, but together they make 1,200,000 bytes, above it.
    QTest::newRow("members together beyond the cap")
        << MakeZip({{"data.xml", rows.left(600000)}, {"more.xml", rows.left(600000)}}) << "*.xml" << cap << qint64(0);
    // Only the 9-byte "<tallix/>" is written, since the mask leaves out the large member.
    QTest::newRow("a large member the mask leaves out")
        << MakeZip({{"data.xml", "<tallix/>"}, {"bomb.xml", rows}}) << "data.xml" << "" << qint64(9);

    // The header says 1000 bytes, the data holds far more: writing stops at the declared size.
    QByteArray lying = MakeZip({{"data.xml", rows}});
    // Patches the same size fields as misstatedSizeIsNeverCut, claiming 1000 bytes.
    for (const auto& [signature, offset] : {std::pair<const char*, int>{"PK\x03\x04", 22}, {"PK\x01\x02", 24}}) {
        const qsizetype at = lying.indexOf(QByteArray(signature, 4));
        const quint32 claimed = 1000;
        for (int i = 0; i < 4; ++i)
            lying[at + offset + i] = char((claimed >> (8 * i)) & 0xFF);
    }
    QTest::newRow("member longer than its header")
        << lying << "*.xml"
        << QStringLiteral("Файл \"%1\" не является пакетом или поврежден: data.xml: данные длиннее, чем указано в "
                          "заголовке.")
        << qint64(1000);
}

void TestArchive::unpackingIsBounded()
{
    QFETCH(QByteArray, archive);
    QFETCH(QString, mask);
    QFETCH(QString, error);
    QFETCH(qint64, maxWritten);
    // Set up so that WriteSetting can store UnpackLimitMB = 1 for this test.
    TProgramDirScope program;
    TMainSettings settings;
    WriteSetting(QStringLiteral("UnpackLimitMB"), 1);
    TTempDir work, out;
    const QString file = work.FilePath("p.pkg");
    WriteFileBytes(file, archive);
    // ErrorOf gives the thrown message, or "" when nothing is thrown; rows whose message holds %1
    // get the package path filled in.
    QCOMPARE(ErrorOf([&] { UnzipFile(file, mask, out.Path()); }), error.contains("%1") ? error.arg(file) : error);
    qint64 written = 0;
    // Only regular files count towards the bytes written; directories add 0.
    for (const QString& name : ListTree(out.Path()))
        written += QFileInfo(out.FilePath(name)).isFile() ? QFileInfo(out.FilePath(name)).size() : 0;
    QVERIFY2(written <= maxWritten, qPrintable(QString::number(written)));
    // With the setting at 1, the limit reported for the output directory is at most 1024 * 1024
    // bytes.
    QVERIFY(UnpackLimit(out.Path()) <= 1024 * 1024);
}

void TestArchive::interruptedSaveKeepsOldArchive()
{
    TTempDir work, out;
    const QString zipName = work.FilePath("p.pkg");
    WriteFileBytes(work.FilePath("data.xml"), "<tallix>old</tallix>");
    ZipFiles(zipName, "data.xml", work.Path());
    const QByteArray oldArchive = ReadFileBytes(zipName);

    // The disk "fills up" in the middle of writing the new archive.
    WriteFileBytes(work.FilePath("data.xml"), RandomBytes(1 << 20));
    // Ignoring SIGXFSZ makes a write beyond RLIMIT_FSIZE fail with an error instead of ending the
    // process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 64 * 1024;
    setrlimit(RLIMIT_FSIZE, &small);
    bool failed = false;
    try {
        ZipFiles(zipName, "data.xml", work.Path());
    } catch (const Exception&) {
        failed = true;
    }
    // The limit is restored before any check, because a failing QVERIFY returns from the test and
    // would leave it in place for later tests.
    setrlimit(RLIMIT_FSIZE, &old);
    QVERIFY(failed);
    // The old archive is unchanged byte for byte and still unpacks to the old text.
    QCOMPARE(ReadFileBytes(zipName), oldArchive);
    UnzipFile(zipName, "*.xml", out.Path());
    QCOMPARE(ReadFileBytes(out.FilePath("data.xml")), QByteArray("<tallix>old</tallix>"));
    // No partly written file is left in the work directory.
    QCOMPARE(ListTree(work.Path()), QStringList({"data.xml", "p.pkg"}));
}

// No GUI application is needed here, unlike the guide editor tests.
QTEST_GUILESS_MAIN(TestArchive)
#include "TestArchive.moc"
