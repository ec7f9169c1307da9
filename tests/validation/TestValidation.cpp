/*
 * Tests the validation master: running a report's rules into a tree of failure groups and items,
 * building note keys, transliteration, errors from broken rules, how filters and sum modes affect
 * the results, storing notes in the report's "solutions" element, and how stored validity and
 * upload readiness follow the notes. Most tests open report 2001 of RulesXml through
 * TOpenedReport, call Validate, which returns an error message that is empty on success, and then
 * read Tree() by group and item index. Any edit to the fixture therefore shifts the expected
 * indices and counts. Notes are typed into the tree, CheckNotes decides validity and SaveNotes
 * writes them, and while the master is attached SaveData and PrepareReports do both on their own.
 */
#include "ValidationFixture.h"

#include "base/Helpers.h"
#include "base/XMLHelpers.h"
#include "editing/MemDataSet.h"
#include "validation/NoteKey.h"

#include <QtTest>

#include <pugixml.hpp>

namespace {
// One failure item as the tests expect it: "kind|display|id key|argument 1|argument 2|note key|attributes".
QString Describe(const TNodeData& item)
{
    // Attributes are joined as name=value with spaces, in the container's order, so the expected
    // strings fix both names and order.
    QStringList attributes;
    for (const auto& [name, value] : item.Attributes)
        attributes << name + QLatin1Char('=') + value;
    return QStringList{item.Kind,
                       item.Display,
                       item.IdKey,
                       item.Argument1(),
                       item.Argument2(),
                       item.NoteKey(),
                       attributes.join(QLatin1Char(' '))}
        .join(QLatin1Char('|'));
}

QStringList DescribeAll(TValidationTree& tree)
{
    // Flattens the tree into one "group kind|display" line per group, followed by its items, each
    // with its note appended as one more field. A list index counts groups and items together,
    // which is what the data rows of rulesFindEveryFailure use.
    QStringList all;
    for (int group = 0; group < tree.GroupCount(); ++group) {
        all << QStringLiteral("group %1|%2").arg(tree.Group(group).Kind, tree.Group(group).Display);
        for (int item = 0; item < tree.ItemCount(group); ++item)
            all << Describe(tree.Item(group, item)) + QLatin1Char('|') + tree.Item(group, item).Note;
    }
    return all;
}

// The report's "solutions" element as text.
QString Solutions(TReport* report)
{
    // Printed raw, without indentation, so the text can be matched with startsWith and contains.
    TXMLNode solutions = report->XMLNode().child("validation").child("solutions");
    std::ostringstream out;
    solutions.print(out, "", pugi::format_raw);
    return QString::fromStdString(out.str());
}
} // namespace

class TestValidation : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_guard = std::make_unique<TTestGuard>(); }
    void cleanup() { m_guard.reset(); }

    void rulesFindEveryFailure_data();
    void rulesFindEveryFailure();
    void passingRulesLeaveOnlyGroups();
    void transliteration_data();
    void transliteration();
    void mendedNoteKey_data();
    void mendedNoteKey();
    void failures_data();
    void failures();
    void filterStateRestoredAfterRunAndError();
    void uncheckedSumsFollowTheWindowFilter();
    void groupedSumsMatchTheFilteredWalk_data();
    void groupedSumsMatchTheFilteredWalk();
    void notesSurviveSaveAndReopen();
    void storedNotesFormat();
    void reportWithoutValidationIsValid();
    void saveDataRechecksWhileAttached();
    void uploadReadinessNeedsEveryNote();

private:
    std::unique_ptr<TTestGuard> m_guard;
};

void TestValidation::rulesFindEveryFailure_data()
{
    // index runs over DescribeAll's list: groups sit at 0, 5 and 8, with items in between. Item
    // rows leave out the kind field, which the test strips.
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("expected");
    const QString ks = QStringLiteral("Комп'ютерних наук");
    QTest::newRow("fieldsnotnull group") << 0 << "group fieldsnotnull|Проверка на незаполненные данные";
    // An empty cell and a 0; the column two pieces match is reported twice, with one note key.
    QTest::newRow("empty cnt2") << 1
                                << ks + ", 1 курс, Магістр|11_1_2|Заочна: ||_11_1_2-cnt2|faculty=11 course=1 level=2 "
                                        "form=2|";
    QTest::newRow("zero cnt1") << 2
                               << ks + ", 2 курс, Бакалавр|11_2_1|Денна: 0||_11_2_1-cnt1|faculty=11 course=2 level=1 "
                                       "form=1|";
    QTest::newRow("zero cnt1 again") << 3
                                     << ks + ", 2 курс, Бакалавр|11_2_1|Денна: 0||_11_2_1-cnt1|faculty=11 course=2 "
                                             "level=1 form=1|";
    QTest::newRow("empty plan")
        << 4 << "Математики, 1 курс, Бакалавр|12_1_1|План: ||_12_1_1-plan|faculty=12 course=1 level=1|";
    QTest::newRow("fieldsequal group") << 5 << "group FieldsEqual|Проверка на соответствие данных между собой";
    // A calculated column against a typed one: the note is keyed by the typed one and read from the stored notes.
    QTest::newRow("total differs") << 6
                                   << ks + ", 1 курс, Магістр|11_1_2|Разом: 20|План: 25|_11_1_2-plan|faculty=11 "
                                           "course=1 level=2|План уточнено в жовтні";
    QTest::newRow("plan missing")
        << 7 << "Математики, 1 курс, Бакалавр|12_1_1|Разом: 20||_12_1_1-plan|faculty=12 course=1 level=1|";
    QTest::newRow("fieldsdata group")
        << 8 << "group fieldsdata|Проверка на соответствие данных отчета планам приема и предыдущим отчетам";
    // The key values of the subset's last row, including those the check does not restrict.
    QTest::newRow("subset sum") << 9
                                << ks + ", 1 курс, Магістр|11_1_2|Денна: 50|План прийому: 60|_11_1_2-cnt1|faculty=11 "
                                        "course=1 level=2 form=1|";
    // An empty subset is named by the check's own key values.
    QTest::newRow("empty subset") << 10 << "Фізико-технічний|13|План: 0|План прийому: 5|_13-plan|faculty=13|";
    // No node key: the rows the window's filter shows (all); faculty 99 is in no guide and is left out.
    QTest::newRow("window filter") << 11
                                   << "1 курс, Бакалавр|1_1|Заочна: 21|Попередній звіт: 16|_1_1-cnt2|course=1 level=1 "
                                      "form=2|";
}

void TestValidation::rulesFindEveryFailure()
{
    QFETCH(int, index);
    QFETCH(QString, expected);
    TOpenedReport open(RulesXml(), 2001);
    QCOMPARE(open.Validate(), QString());
    const QStringList all = DescribeAll(open.Tree());
    // Three groups and nine failures.
    QCOMPARE(all.size(), 12);
    QString actual = all.at(index);
    if (!actual.startsWith(QLatin1String("group ")))
        actual = actual.section(QLatin1Char('|'), 1); // the kind is checked by the group rows
    QCOMPARE(actual, expected);
    // Items carry their group's kind as the rules spell it, capitals included.
    QCOMPARE(open.Tree().Item(1, 0).Kind, QStringLiteral("FieldsEqual"));
    // One item without a note: invalid, and the report is marked modified.
    QVERIFY(!open.Report->ValidResult());
    QVERIFY(open.Report->GetModified());
}

void TestValidation::passingRulesLeaveOnlyGroups()
{
    // All of 2002's rules pass: the three groups are still created, each empty, and the report is
    // valid.
    TOpenedReport open(RulesXml(), 2002);
    QCOMPARE(open.Validate(), QString());
    QCOMPARE(open.Tree().GroupCount(), 3);
    QCOMPARE(open.Tree().TotalItemCount(), 0);
    QVERIFY(open.Report->ValidResult());
}

void TestValidation::transliteration_data()
{
    // Each of the 33 Russian letters maps to Latin in both cases. ь and ъ both become an
    // apostrophe, e.g. щ, ь, ы, ъ, э give "shch'y'e".
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("latin");
    QTest::newRow("lower") << "абвгдеёжзийклмнопрстуфхцчшщьыъэюя"
                           << "abvgdeyozhziyklmnoprstufkhtschshshch'y'eyuya";
    QTest::newRow("upper") << "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЬЫЪЭЮЯ"
                           << "ABVGDEYoZhZIYKLMNOPRSTUFKhTsChShShch'Y'EYuYa";
    // Letters outside the 66 (Ukrainian і, ї, є, ґ) and everything else stay.
    QTest::newRow("others stay") << "Київ-2023_їєґ і x"
                                 << "Kiїv-2023_їєґ і x";
    QTest::newRow("empty") << ""
                           << "";
}

void TestValidation::transliteration()
{
    QFETCH(QString, text);
    QFETCH(QString, latin);
    // Transliterate leaves any character not in its table as it is.
    QCOMPARE(Transliterate(text), latin);
}

void TestValidation::mendedNoteKey_data()
{
    // NoteKey joins the id key and the field with "-" and transliterates the result. It puts "_"
    // in front when the result starts with a digit or "-", and writes characters an XML name
    // cannot hold as _xHHHH_ with their hex code: space 0x20 and slash 0x2F turn "a b" and "x/y"
    // into "a_x0020_b-x_x002F_y".
    QTest::addColumn<QString>("idKey");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("key");
    // Valid names stay exactly as built.
    QTest::newRow("valid") << "ab_1"
                           << "cnt1"
                           << "ab_1-cnt1";
    QTest::newRow("cyrillic valid") << "Ф_2"
                                    << "поле"
                                    << "F_2-pole";
    QTest::newRow("letter first") << "x"
                                  << "поле"
                                  << "x-pole";
    // A digit or "-" first gets "_" in front.
    QTest::newRow("digit first") << "11_1_2"
                                 << "cnt2"
                                 << "_11_1_2-cnt2";
    // An empty id key leaves "-plan", which starts with "-" and so gets the "_".
    QTest::newRow("no key values") << ""
                                   << "plan"
                                   << "_-plan";
    // Apostrophes (from ь, ъ) and other characters names cannot hold are written as their codes.
    QTest::newRow("soft sign") << "Ь"
                               << "объем"
                               << "_x0027_-ob_x0027_em";
    // Ukrainian і is not in the table but is a valid name character, so it stays; ь becomes an
    // apostrophe and is escaped.
    QTest::newRow("ukrainian soft sign") << "Ф_2"
                                         << "кількість"
                                         << "F_2-kіl_x0027_kіst_x0027_";
    QTest::newRow("space and slash") << "a b"
                                     << "x/y"
                                     << "a_x0020_b-x_x002F_y";
    // The escape runs after transliteration: "сь" becomes "s'" and then "s_x0027_".
    QTest::newRow("apostrophe after digit") << "1"
                                            << "сь"
                                            << "_1-s_x0027_";
}

void TestValidation::mendedNoteKey()
{
    QFETCH(QString, idKey);
    QFETCH(QString, field);
    QFETCH(QString, key);
    QCOMPARE(NoteKey(idKey, field), key);
    // IsXMLName and pugixml both accept the key, so it can name an element in "solutions".
    QVERIFY(IsXMLName(key));
    // The name really makes a document that parses.
    pugi::xml_document doc;
    QVERIFY(doc.load_string(("<" + key.toStdString() + "/>").c_str()));
}

void TestValidation::failures_data()
{
    // Each row edits the fixture by one byte replacement. message is the exact error Validate
    // returns, and itemsBefore counts the items already in the tree when the run stopped, which
    // shows the run keeps what it found.
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<QString>("message");
    // Items the run had found before the error.
    QTest::addColumn<int>("itemsBefore");

    // The path in the message is the node chain joined by backslashes, starting at "#document".
    QTest::newRow("no conditions")
        << QByteArray("conditions>") << QByteArray("conds>")
        << "У ноды: \"#document\\tallix\\reports\\report\\validation\" не найден элемент: \"conditions\"" << 0;
    QTest::newRow("equal without field2") << QByteArray("field2=\"plan\"") << QByteArray("f2=\"plan\"")
                                          << "У ноды: \"#document\\tallix\\reports\\report\\validation\\conditions\\"
                                             "FieldsEqual\\equal\" не найден атрибут: \"field2\""
                                          << 4;
    QTest::newRow("equal column missing")
        << QByteArray("field2=\"plan\"") << QByteArray("field2=\"plans\"")
        << "[TfmValidationMaster.TagFieldsEquals] Проверяемое поле не найдено: plans" << 4;
    QTest::newRow("check without fieldname")
        << QByteArray("fieldname=\"plan\" fac=\"13\"") << QByteArray("fac=\"13\"")
        << "У ноды: \"#document\\tallix\\reports\\report\\validation\\conditions\\fieldsdata\\plan\\check\" "
           "не найден атрибут: \"fieldname\""
        << 7;
    QTest::newRow("data column missing") << QByteArray("fieldname=\"plan\" fac=\"13\"")
                                         << QByteArray("fieldname=\"plans\" fac=\"13\"")
                                         << "[TfmValidationMaster.TagFieldsData] Поле \"plans\" не найдено в датасете."
                                         << 7;
    // A key column is no field the user reports on.
    QTest::newRow("key column empty") << QByteArray("faculty=\"99\" ") << QByteArray() << "Поле \"faculty\" не найдено."
                                      << 4;
    // The check forces faculty 14, which the faculty guide does not hold.
    QTest::newRow("forced value not in guide") << QByteArray("fac=\"13\">5") << QByteArray("fac=\"14\">5")
                                               << "Для ID = \"14\" не найдено значение в справочнике: \"faculty\"" << 7;
    // The expected value must convert to an integer, and the conversion's own error text comes
    // back unchanged.
    QTest::newRow("expected not an integer")
        << QByteArray(">67<") << QByteArray(">67 студентів<") << "'67 студентів' is not a valid integer value" << 8;
    QTest::newRow("key field without guide")
        << QByteArray("<guide name=\"course\"") << QByteArray("<guide name=\"courses\"")
        << "Не найден справочник: \"course\"" << 0;
}

void TestValidation::failures()
{
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(QString, message);
    QFETCH(int, itemsBefore);
    QByteArray xml = RulesXml({{from, to}});
    // Two rows need a second edit that one from/to pair cannot express, so they are picked out by
    // data tag.
    if (QByteArray(QTest::currentDataTag()) == "key column empty")
        xml.replace("<field>plan</field>", "<field>plan</field><field>faculty</field>");
    if (QByteArray(QTest::currentDataTag()) == "key field without guide")
        xml.replace("sourceguide=\"course\"", "sourceguide=\"courses\"");
    TOpenedReport open(xml, 2001);
    const QString error = open.Validate();
    QCOMPARE(error, message);
    QCOMPARE(open.Tree().TotalItemCount(), itemsBefore);
    // The notes were not checked: the stored result stays.
    QVERIFY(!open.Report->ValidResult());
    // And a failure without a group.
    QCOMPARE(ErrorOf([&] { open.Master->AddNotValid(-1, "plan", QString(), 0); }),
             QStringLiteral("[TfmValidationMaster.AddNotValid] У предка не задан вид проверки."));
}

void TestValidation::filterStateRestoredAfterRunAndError()
{
    // For both sum modes, and for a clean and a failing run, the user's filter keys, forced filter
    // and enabled controls must be as they were before Validate.
    for (TSumMode mode : {smGrouped, smRefilter}) {
        for (const bool failing : {false, true}) {
            TOpenedReport open(failing ? RulesXml({{">67<", ">x<"}}) : RulesXml(), 2001);
            open.Master->SetSumMode(mode);
            open.Session->ChooseFilterKey("faculty", "11");
            open.Session->ChooseFilterKey("course", "1");
            open.Session->Refresh();
            TMemDataSet& data = open.Session->Data();
            // Faculty 11 and course 1 show 2 rows; the forced level=2 narrows them to 1.
            QCOMPARE(data.RecordCount(), 2);
            open.Session->SetForcedFilter({"level=2"});
            data.Refilter();
            QCOMPARE(data.RecordCount(), 1);
            QCOMPARE(open.Validate().isEmpty(), !failing);
            QCOMPARE(open.Session->ForcedFilter(), QStringList{"level=2"});
            QVERIFY(data.Filtered());
            QCOMPARE(data.RecordCount(), 1);
            QVERIFY(!data.ControlsDisabled());
            QVERIFY(!open.Session->DataSet().PivotData().ControlsDisabled());
            // Items found before the error stay.
            QCOMPARE(open.Tree().TotalItemCount(), failing ? 8 : 9);
        }
    }
}

void TestValidation::uncheckedSumsFollowTheWindowFilter()
{
    TOpenedReport open(RulesXml(), 2001);
    // Only faculty 11 is shown, so the last fieldsdata item sums cnt2 over the shown rows alone.
    open.Session->ChooseFilterKey("faculty", "11");
    open.Session->Refresh();
    QCOMPARE(open.Validate(), QString());
    const TNodeData& last = open.Tree().Item(2, open.Tree().ItemCount(2) - 1);
    QCOMPARE(last.Name1, QStringLiteral("cnt2"));
    QCOMPARE(last.Value1, QStringLiteral("15")); // faculty 11 only: 10 + 5
    QCOMPARE(last.IdKey, QStringLiteral("11_2_1"));
}

void TestValidation::groupedSumsMatchTheFilteredWalk_data()
{
    // Both sum modes must give identical trees. Empty checks keep the fixture's checks; otherwise
    // they replace the one total check.
    QTest::addColumn<QByteArray>("checks");
    QTest::addColumn<QString>("faculty");
    QTest::newRow("fixture") << QByteArray() << "0";
    QTest::newRow("fixture, one faculty shown") << QByteArray() << "12";
    // Every subset of every key, expected 0, so that each non-empty subset fails with its sum and last row.
    QByteArray checks;
    // 4 fields × 7 faculty choices × 3 courses × 3 levels makes 252 checks, each expecting 0.
    for (const char* field : {"cnt1", "cnt2", "plan", "total"}) {
        // "011" and " 12 " differ from 11 and 12 as text, and both modes must treat them alike.
        for (const char* fac :
             {"", " fac=\"11\"", " fac=\"12\"", " fac=\"13\"", " fac=\"99\"", " fac=\"011\"", " fac=\" 12 \""})
            for (const char* crs : {"", " crs=\"1\"", " crs=\"2\""})
                for (const char* lvl : {"", " lvl=\"1\"", " lvl=\"2\""})
                    checks += QByteArray("<check fieldname=\"") + field + "\"" + fac + crs + lvl + ">0</check>";
    }
    QTest::newRow("all subsets") << checks << "0";
    QTest::newRow("all subsets, one faculty shown") << checks << "11";
}

void TestValidation::groupedSumsMatchTheFilteredWalk()
{
    QFETCH(QByteArray, checks);
    QFETCH(QString, faculty);
    QByteArray xml = RulesXml();
    if (!checks.isEmpty())
        xml.replace("<check fieldname=\"total\" lvl=\"1\">67</check>", checks);
    // Indexed by the enum value, so smGrouped and smRefilter must be 0 and 1.
    QStringList results[2];
    for (TSumMode mode : {smGrouped, smRefilter}) {
        // Unknown faculties (99, "011") need a guide item to name an empty subset; 13 is in the guide.
        TOpenedReport open(xml.replace("<item id=\"13\" val=\"Фізико-технічний\"/>",
                                       "<item id=\"13\" val=\"Фізико-технічний\"/><item id=\"99\" val=\"Інший\"/>"
                                       "<item id=\"011\" val=\"Нуль\"/><item id=\" 12 \" val=\"Пробіл\"/>"),
                           2001);
        open.Master->SetSumMode(mode);
        open.Session->ChooseFilterKey("faculty", faculty);
        open.Session->Refresh();
        QCOMPARE(open.Validate(), QString());
        results[mode] = DescribeAll(open.Tree());
    }
    QCOMPARE(results[smGrouped], results[smRefilter]);
    // At least the fixture's 12 lines, so an empty result cannot pass as equal.
    QVERIFY(results[smGrouped].size() >= 12);
}

void TestValidation::notesSurviveSaveAndReopen()
{
    TTempDir dir;
    const QString path = dir.FilePath("rules.pkg");
    // Notes are typed into every item, saved to a real file and read back from it.
    WritePackage(path, RulesXml());
    {
        TOpenedReport open(ReadPackageDocument(path), 2001, path);
        QCOMPARE(open.Validate(), QString());
        TValidationTree& tree = open.Tree();
        QCOMPARE(tree.Item(1, 0).Note, QStringLiteral("План уточнено в жовтні"));
        for (int group = 0; group < tree.GroupCount(); ++group)
            for (int item = 0; item < tree.ItemCount(group); ++item)
                tree.Item(group, item).Note = QStringLiteral("Пояснення %1.%2").arg(group).arg(item);
        // A note of spaces is no note.
        tree.Item(2, 1).Note = QStringLiteral("   ");
        // A note of only spaces counts as empty, so CheckNotes fails and the stored result turns
        // invalid.
        QVERIFY(!open.Master->CheckNotes());
        QVERIFY(!open.Report->ValidResult());
        // Quotes, < and & come back after reopening; the trailing \x01 does not, as the comparison
        // below shows.
        tree.Item(2, 1).Note = QStringLiteral("Факультет ще не набирав. \"<&>\"\x01");
        QVERIFY(open.Master->CheckNotes());
        QVERIFY(open.Report->ValidResult());
        open.Master->SaveNotes();
        open.File->Save();
    }
    // Reopened from the file: every note is found again, the two items with one key get the first one's note.
    TOpenedReport open(ReadPackageDocument(path), 2001, path);
    QVERIFY(open.Report->ValidResult());
    QCOMPARE(open.Validate(), QString());
    TValidationTree& tree = open.Tree();
    QCOMPARE(tree.Item(0, 0).Note, QStringLiteral("Пояснення 0.0"));
    QCOMPARE(tree.Item(0, 1).Note, QStringLiteral("Пояснення 0.1"));
    // Items 0.1 and 0.2 are the repeated zero cnt1 and share one key.
    QCOMPARE(tree.Item(0, 2).NoteKey(), tree.Item(0, 1).NoteKey());
    QCOMPARE(tree.Item(0, 2).Note, QStringLiteral("Пояснення 0.1"));
    QCOMPARE(tree.Item(1, 0).Note, QStringLiteral("Пояснення 1.0"));
    QCOMPARE(tree.Item(2, 1).Note, QStringLiteral("Факультет ще не набирав. \"<&>\""));
    QCOMPARE(tree.Item(2, 2).Note, QStringLiteral("Пояснення 2.2"));
    QVERIFY(open.Report->ValidResult());
}

void TestValidation::storedNotesFormat()
{
    TOpenedReport open(RulesXml(), 2001);
    QCOMPARE(open.Validate(), QString());
    // Item 2,0 is the subset-sum failure, keyed _11_1_2-cnt1.
    open.Tree().Item(2, 0).Note = QStringLiteral("Набір триває");
    open.Master->SaveNotes();
    const QString solutions = Solutions(open.Report);
    // One element per rule and per item, empty notes too, in tree order; the stored note of before is replaced.
    QVERIFY2(solutions.startsWith(
                 "<solutions><fieldsnotnull><_11_1_2-cnt2 faculty=\"11\" course=\"1\" level=\"2\" form=\"2\" "
                 "arg1=\"Заочна: \"/>"),
             qPrintable(solutions));
    // The fixture's stored note stays with its key.
    QVERIFY2(solutions.contains("<_11_1_2-plan faculty=\"11\" course=\"1\" level=\"2\" arg1=\"Разом: 20\" "
                                "arg2=\"План: 25\">План уточнено в жовтні</_11_1_2-plan>"),
             qPrintable(solutions));
    // An item without a note is still written, as an empty element.
    QVERIFY2(solutions.contains("<_12_1_1-plan faculty=\"12\" course=\"1\" level=\"1\" arg1=\"Разом: 20\"/>"),
             qPrintable(solutions));
    QVERIFY2(solutions.contains("<fieldsdata><_11_1_2-cnt1 faculty=\"11\" course=\"1\" level=\"2\" form=\"1\" "
                                "arg1=\"Денна: 50\" arg2=\"План прийому: 60\">Набір триває</_11_1_2-cnt1>"),
             qPrintable(solutions));
    // One element for the FieldsEqual rule, whatever its item count.
    QCOMPARE(solutions.count(QStringLiteral("<FieldsEqual>")), 1);
    // SaveNotes replaces the "solutions" element instead of adding a second one.
    QVERIFY(!open.Report->XMLNode().child("validation").child("solutions").next_sibling("solutions"));
}

void TestValidation::reportWithoutValidationIsValid()
{
    TOpenedReport open(RulesXml(), 2003);
    QVERIFY(!open.Report->HasValidation());
    open.Report->CheckValid(true);
    // A report without rules has no failures, so CheckNotes passes.
    QVERIFY(open.Master->CheckNotes()); // nothing failed
    // The package writes it as valid whatever its stored result said.
    open.Report->SaveData();
    // validresult is stored as -1 for a valid report.
    QCOMPARE(GetChildText(open.Report->XMLNode().child("info"), "validresult", "", xeRaise), QStringLiteral("-1"));
}

void TestValidation::saveDataRechecksWhileAttached()
{
    TOpenedReport open(RulesXml(), 2001);
    QCOMPARE(open.Validate(), QString());
    // Validate attaches the master to the report, which is what lets SaveData reach it.
    QCOMPARE(open.Report->ValidationWindow(), open.Master.get());
    TValidationTree& tree = open.Tree();
    for (int group = 0; group < tree.GroupCount(); ++group)
        for (int item = 0; item < tree.ItemCount(group); ++item)
            tree.Item(group, item).Note = QStringLiteral("Пояснено");
    // A posted row made it invalid; saving the rows re-checks the notes and stores them.
    open.Report->SetValidResult(false);
    open.Report->SaveData();
    QVERIFY(open.Report->ValidResult());
    QCOMPARE(GetChildText(open.Report->XMLNode().child("info"), "validresult", "", xeRaise), QStringLiteral("-1"));
    // _13-plan is the empty-subset item, so its note too was written by SaveData.
    QVERIFY(Solutions(open.Report).contains(QStringLiteral(">Пояснено</_13-plan>")));
    // Once detached the report no longer reaches it.
    open.Master->Detach();
    QCOMPARE(open.Report->ValidationWindow(), nullptr);
}

void TestValidation::uploadReadinessNeedsEveryNote()
{
    TOpenedReport open(RulesXml(), 2001);
    TReport* passing = open.File->FindReport(2002);
    // 2002 is marked valid so that only 2001 can cause the refusal.
    passing->SetValidResult(true);
    QCOMPARE(open.Validate(), QString());
    const QString refused = ErrorOf([&] { open.File->PrepareReports(true); });
    QVERIFY2(refused.contains(QStringLiteral("Отчет \"План прийому\" невалидный.")), qPrintable(refused));
    TValidationTree& tree = open.Tree();
    for (int group = 0; group < tree.GroupCount(); ++group)
        for (int item = 0; item < tree.ItemCount(group); ++item)
            tree.Item(group, item).Note = QStringLiteral("Пояснено");
    // Still attached: readiness checks the notes itself and stores them with the rows.
    QCOMPARE(ErrorOf([&] { open.File->PrepareReports(true); }), QString());
    QVERIFY(open.Report->ValidResult());
    QVERIFY(Solutions(open.Report).contains(QStringLiteral(">Пояснено</_1_1-cnt2>")));
    // A posted row makes it invalid again until the notes are checked.
    open.Master->Detach();
    open.Report->SetValidResult(false);
    QVERIFY(!ErrorOf([&] { open.File->PrepareReports(true); }).isEmpty());
}

QTEST_GUILESS_MAIN(TestValidation)
#include "TestValidation.moc"
