/*
 * Tests saving and loading of local-data files for a package and the choice of local data offered
 * when a package is opened. SaveLocalization writes a header with the file type and the package's
 * localization version, then one entry per guide that has local columns. A local-kind guide is
 * copied whole, and a system guide becomes one element per item, named "n" plus its id, holding
 * only the local columns. LoadLocalization checks the type and version, then merges guide by
 * guide: a user guide's items replace the package's, and a system guide takes only non-empty
 * values for items it already has. TTempDir holds the files, TTestGuard collects shown messages
 * and supplies local-data choices, and ErrorOf returns the message of the exception its function
 * throws.
 */
#include "ModelFixture.h"

#include "base/Exception.h"
#include "base/Helpers.h"
#include "base/XMLHelpers.h"
#include "model/GuideList.h"
#include "model/PackageList.h"

namespace {
// The faculty fixture with another local-data version.
QByteArray FacultyVersion(const QByteArray& version)
{
    // The fixture's localization version is 7; this swaps in another so save and load can be run
    // against different versions.
    return FacultyVariant({{"<localizationversion>7</localizationversion>",
                            "<localizationversion>" + version + "</localizationversion>"}});
}

// Gives "(no item)" instead of crashing when the id is not found, so a missing item shows up in
// the compared text.
QString Attr(TTallixFile& file, const char* guide, const char* id, const char* attr)
{
    TXMLNode item = FindChildByAttr(file.Guides()->FindGuide(QString::fromLatin1(guide), xeRaise)->ItemsNode(), "id",
                                    QString::fromLatin1(id));
    return item ? QString::fromUtf8(item.attribute(attr).value()) : QStringLiteral("(no item)");
}

TXMLNode Item(TTallixFile& file, const char* guide, const char* id)
{
    // May return a null node when no item has that id.
    return FindChildByAttr(file.Guides()->FindGuide(QString::fromLatin1(guide), xeRaise)->ItemsNode(), "id",
                           QString::fromLatin1(id));
}

// A local-data file of version 7 holding guidesXml.
QString WriteLocalData(const TTempDir& dir, const QByteArray& guidesXml, const QByteArray& info = QByteArray())
{
    // A null info gives a valid version 7 header; passing info replaces it whole. guidesXml must
    // bring its own guides element.
    const QString name = dir.FilePath("local.xml");
    WriteFileBytes(name, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tallix>" +
                             (info.isNull() ? QByteArray("<info><packagetype>Localization (for VELT Tallix)</packagetype>"
                                                         "<version>7</version></info>")
                                            : info) +
                             guidesXml + "</tallix>");
    return name;
}

// A user faculty guide as a file holds it.
QByteArray FileFaculties(const QByteArray& version)
{
    // A faculties guide holding only item 21. The version is a parameter so tests can match the
    // package's version 5 or differ from it.
    return "<guide name=\"FACULTIES\" key=\"g-fac\" title=\"Факультети\" version=\"" + version +
           "\" kind=\"local\"><columns><column attr=\"val\" title=\"Назва\" ctrltype=\"ctEdit\" kind=\"local\"/>"
           "</columns><items><item id=\"21\" val=\"Економічний\" dean=\"\"/></items></guide>";
}

QString NoticeFor(const QString& caption)
{
    // The information text expected when a user guide's version in the file differs from the
    // package's.
    return "Внимание!!! Изменилась структура справочника: \"" + caption +
           "\". Следует проверить справочник, дозаполнить новые поля и сохранить новую локализацию.";
}
} // namespace

class TestLocalization : public QObject
{
    Q_OBJECT

private slots:
    void savedFileLoadsIntoSameVersionOnly();
    void refusedFiles_data();
    void refusedFiles();
    void userGuideTakesFileItems_data();
    void userGuideTakesFileItems();
    void systemGuideTakesOnlyNonEmptyValues();
    void guideWithoutLocalColumnsIsLeftAlone();
    void loadRebuildsOpenReportsAndKeepsFlags();
    void saveStopsAtItemWithoutLocalValue();
    void errorInOneGuideKeepsEarlierMerges();
    void openingActsOnChoice();
    void refusedFileKeepsPackageFromOpening();
    void databaseChoice();
};

void TestLocalization::savedFileLoadsIntoSameVersionOnly()
{
    TTestGuard messages;
    TTempDir dir;
    auto source = TTallixFile::Create(FacultyVersion("2"), QString());
    // Local values are edited before saving so the saved file and the later load can be checked
    // for them.
    SetAttr(Item(*source, "levels", "2"), "code", "Mag");
    SetAttr(Item(*source, "faculties", "12"), "dean", "Бондар Т. С.");
    const QString fileName = dir.FilePath("Localization.xml");
    source->SaveLocalization(fileName);

    // The file: header, the user guide copied whole, the system guide's local column per item, and nothing of
    // the guides without local columns. The walk follows the list's name order.
    TXMLDocument saved;
    saved.LoadFromBytes(ReadFileBytes(fileName));
    QVERIFY(ReadFileBytes(fileName).startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    TXMLNode root = saved.DocumentElement();
    QCOMPARE(NodeName(root), QStringLiteral("tallix"));
    QCOMPARE(GetChildText(root.child("info"), "packagetype", "", xeRaise),
             QStringLiteral("Localization (for VELT Tallix)"));
    QCOMPARE(GetChildText(root.child("info"), "version", "", xeRaise), QStringLiteral("2"));
    QStringList written;
    ForEachElement(root.child("guides"), [&](TXMLNode g) { written << GetAttr(g, "name", "", xeRaise); });
    // Forms has no local columns and is not written; the rest follow the list's name order.
    QCOMPARE(written, QStringList({"faculties", "levels"}));
    TXMLNode faculties = FirstElement(root.child("guides"));
    // The user guide is written whole with its package version 5 and its columns, and the edited
    // dean is in its items.
    QCOMPARE(GetAttr(faculties, "version", "", xeRaise), QStringLiteral("5"));
    QVERIFY(faculties.child("columns"));
    QCOMPARE(QString::fromUtf8(faculties.child("items").find_child_by_attribute("id", "12").attribute("dean").value()),
             QStringLiteral("Бондар Т. С."));
    TXMLNode levels = faculties.next_sibling("guide");
    QCOMPARE(GetAttr(levels, "key", "", xeRaise), QStringLiteral("g-lvl"));
    QStringList items;
    ForEachElement(levels, [&](TXMLNode n) {
        QStringList attrs;
        for (pugi::xml_attribute a : n.attributes())
            attrs << QString::fromUtf8(a.name()) + "=" + QString::fromUtf8(a.value());
        items << NodeName(n) + " " + attrs.join(",");
    });
    // Each levels item becomes n plus its id with only the local code column; val is not written.
    // Trace: ids 1, 2, 3 give n1 code=B, n2 code=Mag, n3 code=S.
    QCOMPARE(items, QStringList({"n1 code=B", "n2 code=Mag", "n3 code=S"}));

    // Same version: taken over.
    auto same = TTallixFile::Create(FacultyVersion("2"), QString());
    same->LoadLocalization(fileName);
    QCOMPARE(Attr(*same, "levels", "2", "code"), QStringLiteral("Mag"));
    QCOMPARE(Attr(*same, "faculties", "12", "dean"), QStringLiteral("Бондар Т. С."));
    QVERIFY(same->Info()->IsLocalizationLoaded());

    // Another version: refused with both versions named, nothing changed.
    auto other = TTallixFile::Create(FacultyVersion("3"), QString());
    // The version check happens before any merge, so the refused load leaves the codes as they
    // were and the flag clear.
    QCOMPARE(ErrorOf([&] { other->LoadLocalization(fileName); }),
             QStringLiteral("Ожидалась версия файла: \"3\". Найдена: \"2\""));
    QCOMPARE(Attr(*other, "levels", "2", "code"), QStringLiteral("M"));
    QVERIFY(!other->Info()->IsLocalizationLoaded());
    // Errors go out as exceptions, not as shown messages.
    QVERIFY(messages->Shown.empty());
}

void TestLocalization::refusedFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    const QByteArray guides = "<guides>" + FileFaculties("5") + "</guides>";
    // The file type must be the localization type; a request file is refused, naming both types.
    QTest::newRow("request type") << "<tallix><info><packagetype>Request (for VELT Tallix)</packagetype>"
                                     "<version>7</version></info>" +
                                         guides + "</tallix>"
                                  << "Ожидался тип файла: \"Localization (for VELT Tallix)\". Найден: \"Request (for "
                                     "VELT Tallix)\"";
    // The type matches ignoring case, so this file passes that check and fails next on its missing
    // guides element.
    QTest::newRow("type case ignored, no guides")
        << QByteArray("<tallix><info><packagetype>LOCALIZATION (for velt tallix)</packagetype><version>7</version>"
                      "</info></tallix>")
        << "У ноды: \"#document\\tallix\" не найден элемент: \"guides\"";
    QTest::newRow("no info") << "<tallix>" + guides + "</tallix>"
                             << "У ноды: \"#document\\tallix\" не найден элемент: \"info\"";
    QTest::newRow("no version")
        << "<tallix><info><packagetype>Localization (for VELT Tallix)</packagetype></info>" + guides + "</tallix>"
        << "У ноды: \"#document\\tallix\\info\" не найден элемент: \"version\"";
    // The parser's message is appended after the file name, so this row holds a %1 placeholder and
    // is checked as a prefix.
    QTest::newRow("not XML") << QByteArray("<tallix><info>")
                             << "Не удалось прочитать файл локальных данных \"%1\": Ошибка разбора XML: ";
}

void TestLocalization::refusedFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    TTestGuard messages;
    TTempDir dir;
    const QString fileName = dir.FilePath("local.xml");
    WriteFileBytes(fileName, content);
    auto file = TTallixFile::Create(FacultyXml(), QString());
    // The document's bytes are kept to prove that a refused file leaves the package untouched.
    const QByteArray before = file->Document()->SaveToBytes();
    const QString error = ErrorOf([&] { file->LoadLocalization(fileName); });
    // The parser's own words follow the file's name.
    if (message.contains("%1"))
        QVERIFY2(error.startsWith(message.arg(fileName)), qPrintable(error));
    else
        QCOMPARE(error, message);
    QCOMPARE(file->Document()->SaveToBytes(), before);
    QVERIFY(!file->Info()->IsLocalizationLoaded());

    // A file that does not exist fails with the same read prefix as unparsable XML.
    const QString missing = dir.FilePath("missing.xml");
    QVERIFY(ErrorOf([&] { file->LoadLocalization(missing); })
                .startsWith("Не удалось прочитать файл локальных данных \"" + missing + "\": "));
}

void TestLocalization::userGuideTakesFileItems_data()
{
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<bool>("notice");
    // Version 5 equals the package's faculties version, so no notice; 6 differs and gives one
    // information notice.
    QTest::newRow("same version") << QByteArray("5") << false;
    QTest::newRow("changed version") << QByteArray("6") << true;
}

void TestLocalization::userGuideTakesFileItems()
{
    QFETCH(QByteArray, version);
    QFETCH(bool, notice);
    TTestGuard messages;
    TTempDir dir;
    const QString fileName = WriteLocalData(dir, "<guides>" + FileFaculties(version) + "</guides>");
    auto file = TTallixFile::Create(FacultyXml(), QString());
    TGuide* faculties = file->Guides()->FindGuide("faculties", xeRaise);
    file->LoadLocalization(fileName);

    if (notice) {
        QCOMPARE(messages->Shown.size(), size_t(1));
        QCOMPARE(int(messages->Shown[0].Kind), int(TMessageKind::mkInformation));
        // The caption in the notice carries the title, the name and the key.
        QCOMPARE(messages->Shown[0].Text, NoticeFor("Факультети (Name = \"faculties\"; Key = \"g-fac\")"));
    } else {
        QVERIFY(messages->Shown.empty());
    }
    // The file's items replace the package's in the guide element and in every later lookup.
    QVERIFY(faculties->HasItem("21"));
    QVERIFY(!faculties->HasItem("11"));
    int itemsElements = 0;
    // The file's items replace the old items element rather than being added beside it, and
    // ItemsNode follows the new one.
    ForEachElement(faculties->XMLNode(), [&](TXMLNode n) { itemsElements += SameNameNoCase(n, "items"); });
    QCOMPARE(itemsElements, 1);
    QCOMPARE(faculties->ItemsNode(), faculties->XMLNode().child("items"));
    QVERIFY(file->Document()->SaveToBytes().contains("val=\"Економічний\""));
    TReport* report = file->Reports()[1].get();
    // A report opened afterwards offers the file's items.
    report->Load(); // a report opened afterwards offers the file's items
    QVERIFY(faculties->FindItem("val", "Економічний"));
    // The merge does not mark the package as modified.
    QVERIFY(!file->GetModified());
}

void TestLocalization::systemGuideTakesOnlyNonEmptyValues()
{
    TTestGuard messages;
    TTempDir dir;
    // n1 empty, n2 a new code and a value for a column that is not local, n3 absent, n9 names no item.
    const QString fileName = WriteLocalData(dir, "<guides><guide name=\"other-name\" key=\"G-LVL\">"
                                                 "<n1 code=\"\"/><n2 code=\"MM\" val=\"Змінено\"/><n9 code=\"Z\"/>"
                                                 "</guide></guides>");
    auto file = TTallixFile::Create(FacultyXml(), QString());
    file->LoadLocalization(fileName);
    // Trace: n1's empty code keeps B; n2 takes MM but not its val, since val is not a local
    // column; n3 is absent and keeps S; n9 names no item, and nothing is added or shown.
    QCOMPARE(Attr(*file, "levels", "1", "code"), QStringLiteral("B"));
    QCOMPARE(Attr(*file, "levels", "2", "code"), QStringLiteral("MM"));
    QCOMPARE(Attr(*file, "levels", "2", "val"), QStringLiteral("Магістр"));
    QCOMPARE(Attr(*file, "levels", "3", "code"), QStringLiteral("S"));
    QVERIFY(!file->Guides()->FindGuide("levels", xeRaise)->HasItem("9"));
    QVERIFY(messages->Shown.empty());
}

void TestLocalization::guideWithoutLocalColumnsIsLeftAlone()
{
    TTestGuard messages;
    TTempDir dir;
    const QString fileName = WriteLocalData(dir, "<guides><guide name=\"forms\" key=\"g-forms\">"
                                                 "<n1 val=\"Змінено\"/></guide></guides>");
    auto file = TTallixFile::Create(FacultyXml(), QString());
    file->LoadLocalization(fileName);
    // A guide without local columns takes nothing from the file.
    QCOMPARE(Attr(*file, "forms", "1", "val"), QStringLiteral("Очна"));

    // Nothing of it is written, even when it is the only guide.
    auto only = TTallixFile::Create(
        "<tallix><info><packagetype>r</packagetype><version>1.4</version><orgcode>1</orgcode><orgname>o</orgname>"
        "<localizationversion>1</localizationversion></info><guides><guide name=\"forms\" key=\"g\" title=\"t\" "
        "version=\"1\" kind=\"static\"><columns><column attr=\"val\" kind=\"static\"/></columns>"
        "<items><item id=\"1\" val=\"a\"/></items></guide></guides></tallix>",
        QString());
    only->SaveLocalization(fileName);
    TXMLDocument saved;
    saved.LoadFromBytes(ReadFileBytes(fileName));
    QVERIFY(saved.DocumentElement().child("guides"));
    // The guides element is still written, just empty, when no guide has local columns.
    QVERIFY(!FirstElement(saved.DocumentElement().child("guides")));
}

void TestLocalization::loadRebuildsOpenReportsAndKeepsFlags()
{
    TTestGuard messages;
    TTempDir dir;
    auto file = TTallixFile::Create(FacultyXml(), QString());
    const QString fileName = dir.FilePath("local.xml");
    // The file is saved from the same package, so its version matches on load.
    file->SaveLocalization(fileName);
    TFakeSession open;
    open.Open(file->Reports()[0].get());
    file->LoadLocalization(fileName);
    // The session with the open report is rebuilt once by the load.
    QCOMPARE(open.Rebuilds, 1);
    QVERIFY(file->Info()->IsLocalizationLoaded());
    QVERIFY(!file->GetModified()); // the merge is no unsaved change
}

void TestLocalization::saveStopsAtItemWithoutLocalValue()
{
    TTestGuard messages;
    TTempDir dir;
    const QString fileName = dir.FilePath("local.xml");
    // The file is given old content first, so a failed save can be seen to leave it as it was.
    WriteFileBytes(fileName, "old");
    auto file = TTallixFile::Create(FacultyXml(), QString());
    Item(*file, "levels", "2").remove_attribute("code");
    // Every system item must carry its local attribute; the save stops at the first one without
    // it.
    QCOMPARE(ErrorOf([&] { file->SaveLocalization(fileName); }),
             QStringLiteral("У ноды: \"#document\\tallix\\guides\\guide\\items\\item\" не найден атрибут: \"code\""));
    QCOMPARE(ReadFileBytes(fileName), QByteArray("old")); // the old file is kept

    // An id that cannot name an element is refused instead of writing a file that never loads again.
    SetAttr(Item(*file, "levels", "2"), "code", "M");
    // An id with a space cannot be part of an element name such as n2, so the save refuses it.
    SetAttr(Item(*file, "levels", "2"), "id", "2 b");
    QCOMPARE(ErrorOf([&] { file->SaveLocalization(fileName); }),
             QStringLiteral("Код \"2 b\" справочника \"Освітні рівні\" нельзя сохранить в файле локальных данных."));
    QCOMPARE(ReadFileBytes(fileName), QByteArray("old"));
}

void TestLocalization::errorInOneGuideKeepsEarlierMerges()
{
    TTestGuard messages;
    TTempDir dir;
    const QString fileName =
        WriteLocalData(dir, "<guides>" + FileFaculties("5") + "<guide key=\"g-lvl\"><n2 code=\"MM\"/></guide></guides>");
    auto file = TTallixFile::Create(FacultyXml(), QString());
    Item(*file, "levels", "1").remove_attribute("id"); // the list is in name order now: faculties, forms, levels
    // Guides are merged one at a time in name order, and earlier merges are not undone when a
    // later guide throws.
    QCOMPARE(ErrorOf([&] { file->LoadLocalization(fileName); }),
             QStringLiteral("У ноды: \"#document\\tallix\\guides\\guide\\items\\item\" не найден атрибут: \"id\""));
    QVERIFY(file->Guides()->FindGuide("faculties", xeRaise)->HasItem("21")); // merged before the error
    QCOMPARE(Attr(*file, "levels", "2", "code"), QStringLiteral("M"));
    // Levels keeps M and the loaded flag stays clear, because the error came before levels was
    // merged.
    QVERIFY(!file->Info()->IsLocalizationLoaded());
}

void TestLocalization::openingActsOnChoice()
{
    TTestGuard messages;
    TTempDir dir;
    const QString fileName = WriteLocalData(dir, "<guides><guide key=\"g-lvl\"><n1 code=\"BB\"/></guide></guides>");
    const QString package = WritePackage(dir.FilePath("a.pkg"), FacultyXml());
    const QString loadedPackage = WritePackage(
        dir.FilePath("b.pkg"), FacultyVariant({{"</localizationversion>", "</localizationversion>"
                                                                          "<localizationstate>loaded</localizationstate>"}}));
    // Each opening takes the next queued answer: the first opening gets the local-data file, the
    // second an empty string.
    messages->LocalDataChoices = {fileName, QString()};
    TPackageList list;
    TTallixFile* merged = list.Open(package);
    // The first package takes code BB from the file, is marked loaded and is not modified.
    QCOMPARE(Attr(*merged, "levels", "1", "code"), QStringLiteral("BB"));
    QVERIFY(merged->Info()->IsLocalizationLoaded());
    QVERIFY(!merged->GetModified());
    // The second package already says localizationstate loaded, so with the empty answer its codes
    // stay and it still counts as loaded.
    TTallixFile* kept = list.Open(loadedPackage); // "Не менять локальные данные"
    QCOMPARE(Attr(*kept, "levels", "1", "code"), QStringLiteral("B"));
    QVERIFY(kept->Info()->IsLocalizationLoaded());
    // Each opening offers local data and records the package path and whether it was already
    // loaded.
    const std::vector<std::pair<QString, bool>> offers = {{package, false}, {loadedPackage, true}};
    QCOMPARE(messages->LocalDataOffers, offers);
}

void TestLocalization::refusedFileKeepsPackageFromOpening()
{
    TTestGuard messages;
    TTempDir dir;
    const QString fileName = dir.FilePath("local.xml");
    // Saved from a version 2 package, so the version 7 package refuses it.
    TTallixFile::Create(FacultyVersion("2"), QString())->SaveLocalization(fileName);
    messages->LocalDataChoices = {fileName};
    TPackageList list;
    QCOMPARE(ErrorOf([&] { list.Add(FacultyXml(), dir.FilePath("a.pkg")); }),
             QStringLiteral("Ожидалась версия файла: \"7\". Найдена: \"2\""));
    // A refused file also stops the package from being added to the list.
    QCOMPARE(list.Count(), 0);
}

void TestLocalization::databaseChoice()
{
    TTestGuard messages;
    TPackageList list;
    // Without the database link the package opens as it came and the user is told.
    messages->LocalDataChoices = {DatabaseLocalizationMarker()};
    TTallixFile* plain = list.Add(FacultyXml(), QString());
    QVERIFY(plain && !plain->Info()->IsLocalizationLoaded());
    QCOMPARE(messages->Shown.size(), size_t(1));
    QCOMPARE(messages->Shown[0].Text, QStringLiteral("Загрузка локальных данных из базы данных \"Venlor\" недоступна."));

    int fills = 0;
    // Once a fill callback is set, choosing the database calls it once with the package. Its edits
    // stay in the package, and the package counts as loaded.
    list.SetDatabaseFill([&](TTallixFile& package) {
        ++fills;
        SetAttr(Item(package, "levels", "1"), "code", "DB");
    });
    messages->LocalDataChoices = {DatabaseLocalizationMarker()};
    TTallixFile* filled = list.Add(FacultyXml(), QString());
    QCOMPARE(fills, 1);
    QCOMPARE(Attr(*filled, "levels", "1", "code"), QStringLiteral("DB"));
    QVERIFY(filled->Info()->IsLocalizationLoaded());
    QCOMPARE(list.Count(), 2);
}

QTEST_GUILESS_MAIN(TestLocalization)
#include "TestLocalization.moc"
