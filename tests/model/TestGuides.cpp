/*
 * Tests how a guide reads its XML: how the kind attribute maps to guide and node kinds, adding,
 * finding and deleting items, columns, lookup lists and item views, and how a report's guide list
 * sits over the package's. Each test builds a new file from the fixture XML with
 * TTallixFile::Create and gets guides by name through PackageGuide. It then edits the XML tree
 * directly and checks what the guide reports, so the tests also show that guides read their node
 * on each call. Error cases catch Exception and compare the exact message.
 */
#include "ModelFixture.h"

#include "base/Exception.h"
#include "model/GuideList.h"
#include "model/LookupList.h"
#include "base/XMLHelpers.h"

namespace {
// Looks the guide up in the file's top-level list; xeRaise makes a missing name throw, so a wrong
// fixture name fails the test at once instead of giving a null pointer.
TGuide* PackageGuide(TTallixFile& file, const char* name)
{
    return file.Guides()->FindGuide(QString::fromLatin1(name), xeRaise);
}

// Renders each entry as "Key=Title" in list order and adds " (not in use)" when the entry's item
// has InUse false, so one comparison checks keys, titles, order and use flags together.
QStringList Keys(const TLookupList& list)
{
    QStringList keys;
    for (int i = 0; i < list.Count(); ++i)
        keys << list.Entry(i).Key + "=" + list.Entry(i).Title + (list.Entry(i).Item->InUse ? "" : " (not in use)");
    return keys;
}
} // namespace

class TestGuides : public QObject
{
    Q_OBJECT

private slots:
    void kinds_data();
    void kinds();
    void itemsAreReadAfresh();
    void columns();
    void fillAndReInitList();
    void findItemView();
    void reportGuidesShadowPackageGuides();
    void listIsWalkedInNameOrderAfterLookup();
};

// The kind value is matched ignoring case ("LOCAL", "Static"), and an unknown value such as
// "other" falls back to gkGlobal; only a local guide gets the nkLocalGuide node kind.
void TestGuides::kinds_data()
{
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<int>("guideKind");
    QTest::addColumn<int>("nodeKind");
    QTest::newRow("LOCAL") << QByteArray("LOCAL") << int(gkLocal) << int(nkLocalGuide);
    QTest::newRow("Static") << QByteArray("Static") << int(gkStatic) << int(nkGuide);
    QTest::newRow("global") << QByteArray("global") << int(gkGlobal) << int(nkGuide);
    QTest::newRow("other") << QByteArray("other") << int(gkGlobal) << int(nkGuide);
}

void TestGuides::kinds()
{
    QFETCH(QByteArray, kind);
    QFETCH(int, guideKind);
    QFETCH(int, nodeKind);
    // FacultyVariant replaces text in the fixture XML; here the faculties guide's kind="local"
    // becomes the row's value.
    auto file = TTallixFile::Create(FacultyVariant({{"kind=\"local\">", "kind=\"" + kind + "\">"}}), QString());
    TGuide* guide = PackageGuide(*file, "faculties");
    QCOMPARE(int(guide->GuideKind()), guideKind);
    QCOMPARE(int(guide->Kind()), nodeKind);
    // The caption is the title followed by the name in parentheses, whatever the kind.
    QCOMPARE(guide->GetCaption(), QStringLiteral("Факультети (faculties)"));
}

void TestGuides::itemsAreReadAfresh()
{
    auto file = TTallixFile::Create(FacultyXml(), QString());
    TGuide* guide = PackageGuide(*file, "faculties");
    // AddItem appends an item element to the guide's items node.
    TXMLNode item = guide->AddItem();
    // One empty attribute per column, in column order.
    QCOMPARE(QString::fromUtf8(item.first_attribute().name()), QStringLiteral("val"));
    QCOMPARE(QString::fromUtf8(item.last_attribute().name()), QStringLiteral("dean"));
    QVERIFY(!guide->HasItem("14"));
    // The id is written straight onto the XML node, bypassing the guide.
    SetAttr(item, "id", "14");
    QVERIFY(guide->HasItem("14")); // no cache: the edit is seen at once
    guide->DeleteItem(item);
    QVERIFY(!guide->HasItem("14"));
    // An element that is not one of the guide's items is refused, and nothing is removed.
    TXMLNode foreign = FirstElement(PackageGuide(*file, "levels")->ItemsNode());
    try {
        guide->DeleteItem(foreign);
        QFAIL("foreign item deleted");
    } catch (const Exception& e) {
        QCOMPARE(e.Message(), QStringLiteral("Нода не найдена в XML документе"));
    }
    QVERIFY(PackageGuide(*file, "levels")->HasItem("1"));
}

void TestGuides::columns()
{
    auto file = TTallixFile::Create(FacultyXml(), QString());
    TGuide* levels = PackageGuide(*file, "levels");
    QStringList list;
    // The list is replaced on each call, not appended to: "LOCAL" keeps only columns whose kind
    // matches ignoring case, and "all" returns every column's attr, duplicates included.
    levels->GetColumns("LOCAL", list);
    QCOMPARE(list, QStringList({"code"}));
    levels->GetColumns("all", list);
    QCOMPARE(list, QStringList({"code", "val", "code"}));
    // "kind" is required on every column, also for "all".
    FirstElement(levels->XMLNode().child("columns")).remove_attribute("kind");
    try {
        levels->GetColumns("all", list);
        QFAIL("column without kind accepted");
    } catch (const Exception& e) {
        QCOMPARE(e.Message(),
                 QStringLiteral(
                     "У ноды: \"#document\\tallix\\guides\\guide\\columns\\column\" не найден атрибут: \"kind\""));
    }
}

void TestGuides::fillAndReInitList()
{
    auto file = TTallixFile::Create(FacultyXml(), QString());
    TGuide* levels = PackageGuide(*file, "levels");
    TLookupList all, used;
    // With the flag false every item gets an entry, including one marked not in use; with true
    // only items in use do. The key comes from the named attribute, so "id" gives 1, 2, 3 and
    // "code" gives B, M.
    levels->FillList(all, "id", false, "val");
    levels->FillList(used, "code", true, "val");
    QCOMPARE(Keys(all), QStringList({"1=Бакалавр", "2=Магістр", "3=Спеціаліст (not in use)"}));
    QCOMPARE(Keys(used), QStringList({"B=Бакалавр", "M=Магістр"}));

    // "use" is re-read, keys match with letter case ignored, the entries stay.
    TLookupList byCode;
    levels->FillList(byCode, "code", false, "val");
    // Trace: the first item gets use="0" and code "b", and the third loses its use attribute.
    // ReInitList matches "b" to entry "B" ignoring case, keeps the key "B" and marks it not in
    // use, while the third item now counts as in use.
    SetAttr(FirstElement(levels->ItemsNode()), "use", "0");
    SetAttr(FirstElement(levels->ItemsNode()), "code", "b");
    LastElement(levels->ItemsNode()).remove_attribute("use");
    levels->ReInitList(byCode, "code");
    QCOMPARE(Keys(byCode), QStringList({"B=Бакалавр (not in use)", "M=Магістр", "S=Спеціаліст"}));
    // An item added after the list was made has no entry.
    SetAttr(levels->AddItem(), "code", "D");
    try {
        levels->ReInitList(byCode, "code");
        QFAIL("item missing from the list accepted");
    } catch (const Exception& e) {
        QCOMPARE(
            e.Message(),
            QStringLiteral("(Err: TGuide.ReInitList): В списке не найдено Id=\"D\" справочника \"Освітні рівні\"."));
    }
    // A guide item without the title attribute cannot give an entry.
    FirstElement(levels->ItemsNode()).remove_attribute("val");
    try {
        levels->FillList(all, "id", false, "val");
        QFAIL("item without title accepted");
    } catch (const Exception& e) {
        QCOMPARE(
            e.Message(),
            QStringLiteral("У ноды: \"#document\\tallix\\guides\\guide\\items\\item\" не найден атрибут: \"val\""));
    }
}

void TestGuides::findItemView()
{
    auto file = TTallixFile::Create(FacultyXml(), QString());
    TGuide* faculties = PackageGuide(*file, "faculties");
    // HasItem matches the id ignoring letter case, as "A1" against "a1" shows.
    SetAttr(FirstElement(faculties->ItemsNode()), "id", "A1");
    QVERIFY(faculties->HasItem("a1"));
    IGuideFieldPtr found = faculties->FindItem("ID", "12");
    QVERIFY(!found); // the attribute name is exact, only the value ignores case
    found = faculties->FindItem("id", "a1");
    QVERIFY(found);
    QCOMPARE(found->GetNode(), FirstElement(faculties->ItemsNode()));
    // The view's GetValue finds the attribute name ignoring case, unlike FindItem's first
    // argument.
    QCOMPARE(found->GetValue("DEAN"), QStringLiteral("Сидоренко О. П."));
    IGuideFieldPtr second = faculties->FindItem("val", "МАТЕМАТИКИ і інформатики");
    QVERIFY(!second); // only Latin letters fold
    second = faculties->FindItem("id", "12");
    // Item 12 has id and val filled; its empty dean is left out, giving 2. Empty and unknown names
    // both read back as an empty string.
    QCOMPARE(second->GetValues().size(), 2); // "dean" is empty and not listed
    QCOMPARE(second->GetValue("dean"), QString());
    QCOMPARE(second->GetValue("missing"), QString());
    // The view keeps what it saw.
    SetAttr(second->GetNode(), "val", "змінено");
    QCOMPARE(second->GetValue("val"), QStringLiteral("Математики і інформатики"));
    QVERIFY(!faculties->FindItem("id", "99"));
}

void TestGuides::reportGuidesShadowPackageGuides()
{
    auto file = TTallixFile::Create(FacultyXml(), QString());
    TReport* report = file->Reports()[0].get();
    // Before Load the report has no guide list at all.
    QVERIFY(!report->Guides()); // report guides are read by Load only
    report->Load();
    TGuideList* guides = report->Guides();
    // The report list points to the package list as its Parent and reads its own localization
    // version.
    QCOMPARE(guides->Parent(), file->Guides());
    QCOMPARE(guides->LocalizationVersion(), QStringLiteral("7"));
    QCOMPARE(guides->Count(), 1);
    // Lookup ignores case and checks the report's own guides first ("FORMS" gives r-forms), then
    // falls back to the parent ("levels" gives g-lvl); the package list still sees its own forms.
    QCOMPARE(guides->FindGuide("FORMS", xeRaise)->Key(), QStringLiteral("r-forms"));
    QCOMPARE(guides->FindGuide("levels", xeRaise)->Key(), QStringLiteral("g-lvl"));
    QCOMPARE(file->Guides()->FindGuide("forms", xeRaise)->Key(), QStringLiteral("g-forms"));
    try {
        guides->FindGuide("specialties", xeRaise);
        QFAIL("missing guide found");
    } catch (const Exception& e) {
        QCOMPARE(e.Message(), QStringLiteral("Не найден справочник: \"specialties\""));
    }
    // Messages shown while the guard lives are collected in Shown, so a non-raising lookup can be
    // checked for its single notice.
    TTestGuard messages;
    // With xeInformation a missing guide returns null and shows one message instead of throwing.
    QVERIFY(!guides->FindGuide("specialties", xeInformation));
    QCOMPARE(messages->Shown.size(), size_t(1));
    // Every load builds the list again.
    report->Load();
    // A second Load leaves one guide, not two, so the list is rebuilt rather than added to.
    QVERIFY(report->Guides() != nullptr && report->Guides()->Count() == 1);
}

void TestGuides::listIsWalkedInNameOrderAfterLookup()
{
    // A second guide named like the first, later in the document: the first one is found.
    auto file = TTallixFile::Create(
        FacultyVariant(
            {{"    <guide name=\"levels\"",
              "    <guide name=\"Forms\" key=\"g-forms-2\" title=\"t\" version=\"1\" kind=\"global\"><items/>"
              "</guide>\n    <guide name=\"levels\""}}),
        QString());
    TGuideList* list = file->Guides();
    auto order = [list] {
        QStringList names;
        for (int i = 0; i < list->Count(); ++i)
            names << list->Guide(i)->Key();
        return names;
    };
    // Before any lookup Guide(i) follows document order, with the inserted "Forms" guide third.
    QCOMPARE(order(), QStringList({"g-forms", "g-fac", "g-forms-2", "g-lvl"}));
    // The lookup sorts the list by name ignoring case; the two forms guides keep their document
    // order, so the first is found.
    QCOMPARE(list->FindGuide("forms", xeRaise)->Key(), QStringLiteral("g-forms"));
    QCOMPARE(order(), QStringList({"g-fac", "g-forms", "g-forms-2", "g-lvl"}));
    // The tree keeps the document order.
    QCOMPARE(FirstElement(file->GuidesNode()->XMLNode()).attribute("key").value(), "g-forms");
}

QTEST_GUILESS_MAIN(TestGuides)
#include "TestGuides.moc"
