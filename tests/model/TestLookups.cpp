/*
 * Qt test cases for lookup fields in a report description: the fixed and guide-backed entries of
 * filter parameters (TLookupParam) and grid columns (TLookupGrid), their registration for
 * guide-change messages, and how bound list boxes and pick lists are refilled, selected and
 * coloured. Each case builds a package from the faculty fixture XML, loads its first report, and
 * fetches fields by name through the helpers in the anonymous namespace. Guide edits are then
 * pushed through AnnounceGuide or the package's event hub. Registration counts come from the
 * shared Messager, read before and after, so the order of Load, SetControl and reset calls in each
 * case matters to what is asserted.
 */
#include "ModelFixture.h"

#include "base/Exception.h"
#include "base/Messager.h"
#include "model/Description.h"
#include "model/GuideList.h"
#include "model/LookupGrid.h"
#include "model/ListLookupBox.h"
#include "model/LookupParam.h"
#include "base/XMLHelpers.h"
#include "editing/PickList.h"

namespace {

// Searches the whole description tree from the root group, across all field kinds, and returns the
// first match cast to T. It yields null both when nothing matches and when the first match has
// another type, so callers that dereference the result rely on the fixture having that field with
// that type.
template <typename T> T* Field(TReport* report, const char* name)
{
    TFieldList list;
    report->Description()->RootGroup()->FindByName(QString::fromLatin1(name), list, AllFieldKinds);
    return list.empty() ? nullptr : dynamic_cast<T*>(list.front().Field);
}

// Renders each entry as "key=title". Entries backed by a guide item get " +" when the item is in
// use and " -" when not, and fixed entries get no suffix. The expected lists rely on this to tell
// the two kinds apart: a faculty from the guide that is in use reads "11=... +".
QStringList Entries(const TGuideKey* key)
{
    QStringList result;
    for (int i = 0; i < key->Items().Count(); ++i) {
        const TLookupEntry& entry = key->Items().Entry(i);
        result << entry.Key + "=" + entry.Title + (!entry.Item ? "" : entry.Item->InUse ? " +" : " -");
    }
    return result;
}

// Finds the element under the named guide's items node whose "id" attribute equals id. FindGuide
// with xeRaise throws for an unknown guide, so a misspelt name fails the test instead of editing
// an empty node.
TXMLNode GuideItem(TTallixFile& file, const char* guide, const char* id)
{
    return FindChildByAttr(file.Guides()->FindGuide(QString::fromLatin1(guide), xeRaise)->ItemsNode(), "id",
                           QString::fromLatin1(id));
}
} // namespace

class TestLookups : public QObject
{
    Q_OBJECT

private slots:
    void useInReportCounter();
    void entriesAndDefaults();
    void registrationFollowsTheDescription();
    void repeaterRebuildsOpenSession();
    void packagesWithTheSameReportIdsKeepTheirEntries();
    void filterBoxFollowsGuideEdits();
    void filterBoxSelection();
    void emptyFilterBox();
    void filterBoxColour();
    void gridColumnOffersUsedEntries();
    void reInitMeetsNewItem();
    void hasItemUsesGuideIds();
};

void TestLookups::useInReportCounter()
{
    // The counter starts at zero, so the item is not yet used in a report.
    TGuideItem item(false);
    QVERIFY(!item.UsedInReport());
    item.UseInReportInc();
    item.UseInReportInc();
    item.UseInReportDec();
    // Two increments and one decrement leave 2 - 1 = 1, which is enough to count as used.
    QVERIFY(item.UsedInReport());
    item.UseInReportDec();
    QVERIFY(!item.UsedInReport());
    // A decrement from zero must throw with the exact message text instead of going negative.
    try {
        item.UseInReportDec();
        QFAIL("counter went below zero");
    } catch (const Exception& e) {
        QCOMPARE(e.Message(), QStringLiteral("[Description: TGuideItem.UseInReportDec] Попытка уменьшить счетчик "
                                             "\"FUseInReportCnt\" меньше \"0\""));
    }
    // The failed decrement left the counter at 0, not -1.
    QCOMPARE(item.UseInReportCnt(), 0);
}

void TestLookups::entriesAndDefaults()
{
    auto file = TTallixFile::Create(FacultyXml(), QString());
    TReport* report = file->Reports()[0].get();
    report->Load();
    auto* faculty = Field<TLookupParam>(report, "faculty");
    auto* course = Field<TLookupParam>(report, "course");
    auto* level = Field<TLookupGrid>(report, "level");
    auto* citizenship = Field<TLookupGrid>(report, "citizenship");
    // A fixed "0" entry comes first, then the three faculties from the guide, all in use in the
    // fixture.
    QCOMPARE(Entries(faculty), QStringList({"0=Усі факультети", "11=Комп'ютерних наук +",
                                            "12=Математики і інформатики +", "13=Фізико-технічний +"}));
    QCOMPARE(faculty->DefaultKey(), QStringLiteral("0"));
    QCOMPARE(faculty->SourceGuide(), QStringLiteral("faculties"));
    // Registered under the report id and field name, within the package's own part of the change hub.
    QCOMPARE(faculty->RegisteredName(), file->PackageEvents().HubName("1051_faculty"));
    // A second "item" renames in place, an empty value removes.
    QCOMPARE(Entries(course), QStringList({"0=Усі курси", "1=1 курс", "2=2 курс", "3=3 курс", "4=4 курс (випускний)"}));
    QCOMPARE(course->DefaultKey(), QStringLiteral("1"));
    // Course has fixed entries only, so it has no source guide and nothing is registered for it.
    QCOMPARE(course->SourceGuide(), QString());
    QCOMPARE(course->RegisteredName(), QString());
    // Guide entries not in use are kept by lookups.
    QCOMPARE(Entries(level), QStringList({"1=Бакалавр +", "2=Магістр +", "3=Спеціаліст -"}));
    // The lookup node's defkey "#last" resolves to the key of the last entry, here "3", even
    // though that level is out of use.
    QCOMPARE(level->DefaultKey(), QStringLiteral("3"));
    QCOMPARE(level->LookupNode().attribute("defkey").value(), "#last");
    QCOMPARE(citizenship->DefaultKey(), QStringLiteral("UA"));
    QCOMPARE(level->Order(), 3);
}

void TestLookups::registrationFollowsTheDescription()
{
    const int before = Messager().Count();
    auto file = TTallixFile::Create(FacultyXml(), QString());
    TReport* report = file->Reports()[0].get();
    report->Load();
    // Faculty and level (course and citizenship have fixed entries only), and the report for its repeater.
    QCOMPARE(Messager().Count(), before + 3);
    TListLookupBox box;
    Field<TLookupParam>(report, "faculty")->SetControl(&box);
    // Guide names match regardless of case: announcing "FACULTIES" reaches the faculty lookup,
    // which refills its box with all four entries.
    QVERIFY(AnnounceGuide(*file, "FACULTIES"));
    QCOMPARE(box.Count(), 4);
    // A new load replaces the fields; the new ones stay registered.
    report->Load();
    QCOMPARE(Messager().Count(), before + 3);
    // The box is emptied first, so a count of zero after the next announcement shows that nothing
    // refilled it.
    box.Clear();
    QVERIFY(AnnounceGuide(*file, "faculties"));
    QCOMPARE(box.Count(), 0); // the old field is gone, the new one has no box
    TListLookupBox second;
    Field<TLookupParam>(report, "faculty")->SetControl(&second);
    QVERIFY(AnnounceGuide(*file, "faculties"));
    QCOMPARE(second.Count(), 4);
    // The hub name is taken before the package is freed. Afterwards all three registrations are
    // gone, so Send finds no receiver and returns false.
    const QString message = file->PackageEvents().HubName("faculties");
    file.reset();
    QCOMPARE(Messager().Count(), before);
    QVERIFY(!Messager().Send(message));
}

void TestLookups::repeaterRebuildsOpenSession()
{
    TFakeSession session;
    auto file = TTallixFile::Create(FacultyXml(), QString());
    TReport* report = file->Reports()[0].get();
    report->Load();
    QVERIFY(AnnounceGuide(*file, "forms")); // registered, but nothing is open to rebuild
    session.Open(report);
    // With the report open in the fake session, an announcement of the guide (spelt in any case)
    // produces exactly one rebuild request.
    QVERIFY(AnnounceGuide(*file, "Forms"));
    QCOMPARE(session.RebuildRequests, 1);
    // The session is looked up when the message comes.
    session.Close();
    QVERIFY(AnnounceGuide(*file, "forms"));
    // The count stays at one because no session holds the report any more.
    QCOMPARE(session.RebuildRequests, 1);
    const QString message = file->PackageEvents().HubName("forms");
    file.reset();
    QVERIFY(!Messager().Send(message));
}

void TestLookups::packagesWithTheSameReportIdsKeepTheirEntries()
{
    TFakeSession sessionA, sessionB;
    auto a = TTallixFile::Create(FacultyXml(), QString());
    auto b = TTallixFile::Create(FacultyXml(), QString());
    TReport* reportA = a->Reports()[0].get();
    TReport* reportB = b->Reports()[0].get();
    // Both packages come from the same XML, so their reports share an id. Registrations must still
    // be kept apart for each package.
    QCOMPARE(reportA->ReportID(), reportB->ReportID());
    reportA->Load();
    const int one = Messager().Count();
    reportB->Load();
    // Loading B adds as many registrations as loading A did, so the count doubles instead of
    // staying level.
    QCOMPARE(Messager().Count(), 2 * one); // nothing of A's was replaced by B's
    sessionA.Open(reportA);
    sessionB.Open(reportB);
    TListLookupBox boxA, boxB;
    Field<TLookupParam>(reportA, "faculty")->SetControl(&boxA);
    Field<TLookupParam>(reportB, "faculty")->SetControl(&boxB);

    // A guide change in one package reaches only that package's report and lookups.
    a->PackageEvents().GuideSaved(a->Guides()->FindGuide("forms", xeRaise));
    QCOMPARE(sessionA.RebuildRequests, 1);
    QCOMPARE(sessionB.RebuildRequests, 0);
    QVERIFY(AnnounceGuide(*b, "faculties"));
    // boxA stays empty: B's announcement reached only B's faculty lookup.
    QCOMPARE(boxA.Count(), 0);
    QCOMPARE(boxB.Count(), 4);

    // With A gone, B keeps hearing its guides.
    sessionA.Close();
    a.reset();
    // Freeing A removes exactly A's registrations and leaves B's count.
    QCOMPARE(Messager().Count(), one);
    b->PackageEvents().GuideSaved(b->Guides()->FindGuide("forms", xeRaise));
    QCOMPARE(sessionB.RebuildRequests, 1);
    boxB.Clear();
    QVERIFY(AnnounceGuide(*b, "faculties"));
    QCOMPARE(boxB.Count(), 4);
}

void TestLookups::filterBoxFollowsGuideEdits()
{
    auto file = TTallixFile::Create(FacultyXml(), QString());
    TReport* report = file->Reports()[0].get();
    report->Load();
    auto* faculty = Field<TLookupParam>(report, "faculty");
    TListLookupBox box;
    faculty->SetControl(&box);
    // RefreshControl fills the box from the offered entries and selects the given key. Here "12"
    // lands at index 2, after the fixed "0" and "11".
    faculty->RefreshControl("12");
    QCOMPARE(box.Keys, QStringList({"0", "11", "12", "13"}));
    QCOMPARE(box.Titles[2], QStringLiteral("Математики і інформатики"));
    QCOMPARE(faculty->Value(), QVariant("12"));

    // The guide editor takes faculty 12 out of use: it is no longer offered and the first entry is selected.
    SetAttr(GuideItem(*file, "faculties", "12"), "use", "0");
    QVERIFY(AnnounceGuide(*file, "faculties"));
    QCOMPARE(box.Keys, QStringList({"0", "11", "13"}));
    QCOMPARE(box.Index, 0);
    // A loaded row holds it: offered again while counted.
    TGuideItem* state = faculty->Items().Entry(2).Item.get();
    state->UseInReportInc();
    // An empty key keeps the box's current selection instead of choosing a new key.
    faculty->RefreshControl("");
    QCOMPARE(box.Keys, QStringList({"0", "11", "12", "13"}));
    // Index 3 selects "13" in the four-entry box. Once 12 is hidden again, the remembered key 13
    // is found at index 2 and stays the value.
    box.Index = 3;
    state->UseInReportDec();
    faculty->RefreshControl("");
    QCOMPARE(box.Keys, QStringList({"0", "11", "13"}));
    QCOMPARE(faculty->Value(), QVariant("13")); // the selection survives where it still exists
}

void TestLookups::filterBoxSelection()
{
    // Faculties listed twice, and a course lookup whose guide items are all out of use.
    auto file = TTallixFile::Create(
        FacultyVariant({{"<items sourceguide=\"faculties\" fieldid=\"id\" fieldtitle=\"val\"/>\n            </lookup>\n"
                         "          </filterparam>\n          <filterparam name=\"course\"",
                         "<items sourceguide=\"faculties\" fieldid=\"id\" fieldtitle=\"val\"/>"
                         "<items sourceguide=\"faculties\" fieldid=\"id\" fieldtitle=\"val\"/>\n            </lookup>\n"
                         "          </filterparam>\n          <filterparam name=\"course\""},
                        {"<lookup defkey=\"1\">", "<lookup defkey=\"1\"><items sourceguide=\"levels\" fieldid=\"id\" "
                                                  "fieldtitle=\"val\"/>"}}),
        QString());
    TReport* report = file->Reports()[0].get();
    report->Load();
    auto* faculty = Field<TLookupParam>(report, "faculty");
    TListLookupBox box;
    QCOMPARE(faculty->Value(), QVariant()); // no box yet
    faculty->RefreshControl("13");          // does nothing without a box
    faculty->SetControl(&box);
    faculty->RefreshControl("11");
    // The doubled guide items list each faculty twice, after the single fixed "0".
    QCOMPARE(box.Keys, QStringList({"0", "11", "12", "13", "11", "12", "13"}));
    QCOMPARE(box.Index, 1); // the first of two equal keys
    // An unknown key falls back to the first entry.
    faculty->RefreshControl("99");
    QCOMPARE(box.Index, 0);
    faculty->RefreshControl("");
    QCOMPARE(box.Index, 0); // the first entry stays selected
    // Index 5 is the second "12". The refresh remembers its key and then selects the first place
    // that key occurs, index 2.
    box.Index = 5;
    faculty->RefreshControl("");
    QCOMPARE(box.Index, 2); // remembered key 12, found at its first place

    // Fixed items after guide items rename the guide entries with their keys in place; those entries keep
    // their guide state, so out of use they are not offered and the default key falls back to the first entry.
    for (const char* id : {"1", "2"})
        SetAttr(GuideItem(*file, "levels", id), "use", "0");
    // Reloading rebuilds the course lookup from the edited guide.
    report->Load();
    auto* course = Field<TLookupParam>(report, "course");
    QCOMPARE(Entries(course),
             QStringList({"1=1 курс -", "2=2 курс -", "3=3 курс -", "0=Усі курси", "4=4 курс (випускний)"}));
    TListLookupBox courses;
    course->SetControl(&courses);
    course->RefreshControl("");
    // Only keys 0 and 4 are offered; keys 1 to 3 are renamed guide entries that are out of use.
    QCOMPARE(courses.Keys, QStringList({"0", "4"}));
    course->SelectDefault();
    QCOMPARE(course->Value(), QVariant("0"));
}

void TestLookups::emptyFilterBox()
{
    // Dropping the fixed "0" item and then taking all three faculties out of use leaves the lookup
    // nothing to offer.
    auto file = TTallixFile::Create(FacultyVariant({{R"(<item id="0" value="Усі факультети"/>)", ""}}), QString());
    for (const char* id : {"11", "12", "13"})
        SetAttr(GuideItem(*file, "faculties", id), "use", "0");
    TReport* report = file->Reports()[0].get();
    report->Load();
    auto* faculty = Field<TLookupParam>(report, "faculty");
    TListLookupBox box;
    faculty->SetControl(&box);
    // A stale index is set so the refresh has to reset it to -1 for the empty box.
    box.Index = 0;
    faculty->RefreshControl("11");
    QCOMPARE(box.Count(), 0);
    QCOMPARE(box.Index, -1);
    QCOMPARE(faculty->Value(), QVariant());
    faculty->SelectDefault();
    QCOMPARE(box.Index, -1);
    faculty->RememberValue();
    QVERIFY(faculty->ValueApplied()); // nothing selected and nothing applied: not a change
}

void TestLookups::filterBoxColour()
{
    auto file = TTallixFile::Create(FacultyXml(), QString());
    TReport* report = file->Reports()[0].get();
    report->Load();
    auto* faculty = Field<TLookupParam>(report, "faculty");
    auto* course = Field<TLookupParam>(report, "course");
    QVERIFY(!course->ValueApplied());
    course->RememberValue(); // without a box the applied value is 0
    QCOMPARE(course->AppliedValue(), QVariant(0));
    // Value() is empty while no box is bound, so it differs from the applied 0.
    QVERIFY(!course->ValueApplied());

    TListLookupBox facultyBox, courseBox;
    faculty->SetControl(&facultyBox);
    course->SetControl(&courseBox);
    // Each lookup is refreshed with its default key: "0" for faculty and "1" for course. Course
    // key 1 sits at index 1, after "0".
    faculty->RefreshControl(faculty->DefaultKey());
    course->RefreshControl(course->DefaultKey());
    course->SelectDefault();
    QCOMPARE(courseBox.Index, 1);
    QCOMPARE(courseBox.Color, ILookupBox::clYellow); // never applied
    // RememberFilterValues stores the current selections as applied values, and the course box
    // turns back to the window colour.
    report->RememberFilterValues();
    QCOMPARE(courseBox.Color, ILookupBox::clWindow);
    QCOMPARE(course->AppliedValue(), QVariant("1"));
    QCOMPARE(faculty->AppliedValue(), QVariant("0"));
    // Key 3 differs from the applied "1", so UpdateColor shows yellow. Moving back to index 1
    // restores the window colour.
    courseBox.Index = 3;
    course->UpdateColor();
    QCOMPARE(courseBox.Color, ILookupBox::clYellow);
    courseBox.Index = 1;
    course->UpdateColor();
    QCOMPARE(courseBox.Color, ILookupBox::clWindow);
    // RememberValue both stores the new selection and recolours the box, with no separate
    // UpdateColor call.
    courseBox.Index = 4;
    course->RememberValue();
    QVERIFY(course->ValueApplied());
    QCOMPARE(courseBox.Color, ILookupBox::clWindow);
}

void TestLookups::gridColumnOffersUsedEntries()
{
    auto file = TTallixFile::Create(FacultyXml(), QString());
    TReport* report = file->Reports()[0].get();
    report->Load();
    auto* level = Field<TLookupGrid>(report, "level");
    // Called before a column is bound, the refresh returns without effect.
    level->RefreshControl(""); // nothing bound: nothing happens
    TPickList column;
    level->SetColumn(&column);
    // A grid column is filled only with entries in use; level 3 is out of use in the fixture, so
    // two keys remain.
    level->RefreshControl("2");
    QCOMPARE(column.Keys, QStringList({"1", "2"}));
    QCOMPARE(column.Titles, QStringList({"Бакалавр", "Магістр"}));
    // Counting one use of entry 2 (level 3) puts it back into the column on the next announcement
    // of the levels guide.
    level->Items().Entry(2).Item->UseInReportInc();
    QVERIFY(AnnounceGuide(*file, "levels"));
    QCOMPARE(column.Keys, QStringList({"1", "2", "3"}));
    auto* citizenship = Field<TLookupGrid>(report, "citizenship");
    TPickList fixed;
    citizenship->SetColumn(&fixed);
    // Citizenship has fixed items only, so its titles come straight from the description.
    citizenship->RefreshControl("");
    QCOMPARE(fixed.Titles, QStringList({"Україна", "Іноземці"}));
}

void TestLookups::reInitMeetsNewItem()
{
    auto file = TTallixFile::Create(FacultyXml(), QString());
    TReport* report = file->Reports()[0].get();
    report->Load();
    TListLookupBox box;
    Field<TLookupParam>(report, "faculty")->SetControl(&box);
    TGuide* faculties = file->Guides()->FindGuide("faculties", xeRaise);
    // An item added to the guide after the report loaded has no matching entry in the lookup's
    // list.
    TXMLNode item = faculties->AddItem();
    SetAttr(item, "id", "14");
    SetAttr(item, "val", "Економічний");
    try {
        // On announcement the list is re-initialised by looking each guide id up among the loaded
        // entries, and the unknown "14" makes it throw.
        AnnounceGuide(*file, "faculties");
        QFAIL("new guide item accepted");
    } catch (const Exception& e) {
        QCOMPARE(e.Message(),
                 QStringLiteral("(Err: TGuide.ReInitList): В списке не найдено Id=\"14\" справочника \"Факультети\"."));
    }
    QCOMPARE(box.Count(), 0); // the refresh stopped after emptying the box
    // The hub is usable again.
    faculties->DeleteItem(item);
    QVERIFY(AnnounceGuide(*file, "faculties"));
    QCOMPARE(box.Count(), 4);
}

void TestLookups::hasItemUsesGuideIds()
{
    // The level lookup now takes its keys from the "code" column instead of "id", so entry keys
    // and guide ids differ.
    auto file =
        TTallixFile::Create(FacultyVariant({{R"(<items sourceguide="levels" fieldid="id" fieldtitle="val"/>)",
                                             R"(<items sourceguide="levels" fieldid="code" fieldtitle="val"/>)"}}),
                            QString());
    TReport* report = file->Reports()[0].get();
    report->Load();
    auto* level = Field<TLookupGrid>(report, "level");
    // The first entry's key is now a code, "B".
    QCOMPARE(level->Items().KeyAt(0), QStringLiteral("B"));
    // HasItem checks guide ids, not entry keys: ids "1" and "3" (out of use) are found, while the
    // key "B" is not.
    QVERIFY(level->HasItem("1"));
    QVERIFY(level->HasItem("3")); // not in use, still an item
    QVERIFY(!level->HasItem("B"));
    QVERIFY(!Field<TLookupGrid>(report, "citizenship")->HasItem("UA")); // no source guide
}

QTEST_GUILESS_MAIN(TestLookups)
#include "TestLookups.moc"
