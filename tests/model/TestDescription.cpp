/*
 * Opens the faculty fixture package, loads every report, and checks how the first report's
 * description builds its tree of fields. The checks cover which fields repeaters generate and
 * under what names and titles, how fields are numbered, how they are collected by kind or found by
 * name, and which fields are keys and parameters. Data-driven tests check how column attributes
 * are parsed and how repeater entries are chosen, how "%s" formats are applied, and the exact
 * message each broken element of the package produces. FacultyVariant builds a package from pairs
 * of fixture text and replacement text, so each row changes one detail and every other row sees
 * the unchanged fixture.
 */
#include "ModelFixture.h"

#include "base/Exception.h"
#include "model/CalcField.h"
#include "model/Description.h"
#include "model/GuideKey.h"

namespace {
// Backslash-separated node path of the root group of the description, as it appears in load error
// messages.
const char* const RootPath = "#document\\tallix\\reports\\report\\description\\groupfield";

// Loads every report of a package, as opening their windows would.
std::unique_ptr<TTallixFile> OpenAndLoad(const QByteArray& data)
{
    auto file = TTallixFile::Create(data, QString());
    for (const auto& report : file->Reports())
        report->Load();
    return file;
}

// The first report of the fixture is the contingent report whose description most tests examine.
TDescription* Contingent(TTallixFile& file)
{
    return file.Reports()[0]->Description();
}

TFieldList Collect(TTallixFile& file, TFieldKinds kinds)
{
    TFieldList list;
    Contingent(file)->RootGroup()->Collect(list, kinds);
    return list;
}

// Takes the last match, cast to a column field; it gives null when nothing matched or the match is
// not a TFieldOfCDS.
const TFieldOfCDS* Column(TTallixFile& file, const QString& name)
{
    TFieldList list;
    Contingent(file)->RootGroup()->FindByName(name, list, AllFieldKinds);
    return list.empty() ? nullptr : dynamic_cast<const TFieldOfCDS*>(list.back().Field);
}

// Renders each field as "name:title"; generated fields join their titles with "|", as in
// "cnt1_b:Денна|бюджет".
QStringList NamesAndTitles(const TFieldList& list)
{
    QStringList result;
    for (const TFieldEntry& entry : list)
        result << entry.Field->Name() + ":" + entry.Field->Title();
    return result;
}
} // namespace

class TestDescription : public QObject
{
    Q_OBJECT

private slots:
    void expandedFieldsAndOrder();
    void collectAndFindByName();
    void keysAndParameters();
    void columnAttributes_data();
    void columnAttributes();
    void repeaterEntries_data();
    void repeaterEntries();
    void writtenNamesInsideRepeater();
    void substitutions_data();
    void substitutions();
    void loadErrors_data();
    void loadErrors();
};

void TestDescription::expandedFieldsAndOrder()
{
    auto file = OpenAndLoad(FacultyXml());
    TDescription* description = Contingent(*file);
    const TFieldList& all = description->AllFields();
    // AllFields returns the same list object on every call rather than building it again.
    QCOMPARE(&all, &description->AllFields()); // built once
    QCOMPARE(ListedNames(all),
             QStringList({"faculty", "course", "dbcode", "level", "specialty", "contingent", "citizenship", "form1",
                          "cnt1_b", "cnt1_k", "form2", "cnt2_b", "cnt2_k", "total", "note"}));
    // all[7] is the group made for the first form; its cells carry the form title followed by the
    // inner repeater's title.
    QCOMPARE(NamesAndTitles({all[7], all[8], all[9], all[11]}),
             QStringList({"form1:Денна", "cnt1_b:Денна|бюджет", "cnt1_k:Денна|контракт", "cnt2_b:Заочна|бюджет"}));

    // "field", "filterparam", "fieldgroupparam" and "dbcode" are numbered across all groups; "calcfield" is not.
    QStringList orders;
    for (const TFieldEntry& entry : all)
        if (auto* ordered = dynamic_cast<const TOrderField*>(entry.Field))
            orders << entry.Name + "=" + QString::number(ordered->Order());
    // The group fields "contingent", "form1" and "form2" and the calculated "total" get no number.
    // The counter therefore runs from 0 to 10 over eleven fields, and OrderCounter is left at the
    // next free number, 11.
    QCOMPARE(orders, QStringList({"faculty=0", "course=1", "dbcode=2", "level=3", "specialty=4", "citizenship=5",
                                  "cnt1_b=6", "cnt1_k=7", "cnt2_b=8", "cnt2_k=9", "note=10"}));
    QCOMPARE(description->OrderCounter(), 11);

    // all[12] is cnt2_k. Its ids and titles come from the outer repeater first and then the inner
    // one, paired with the parameter names of those repeaters.
    const TReportField* cell = all[12].Field;
    QCOMPARE(cell->Kind(), fkField);
    QCOMPARE(cell->SubstIds(), QStringList({"2", "k"}));
    QCOMPARE(cell->SubstTitles(), QStringList({"Заочна", "контракт"}));
    QCOMPARE(cell->SubstParamNames(), QStringList({"form", "fin"}));
    // A generated field belongs to the group made by the outer repeater. That group is itself
    // nested, so its own Group() is null, while a field written directly in the root gets the
    // root.
    QCOMPARE(cell->Group(), all[10].Field);    // generated in the group that holds the repeater
    QCOMPARE(all[10].Field->Group(), nullptr); // a nested group has no enclosing group
    QCOMPARE(all[4].Field->Group(), description->RootGroup());
    // Each "%s" takes the next id in order, so "cnt%s_%s" with ids "2" and "k" gives "cnt2_k".
    QCOMPARE(cell->SubstituteIds("cnt%s_%s"), QStringLiteral("cnt2_k"));
    QStringList values;
    cell->GetParamValues(values);
    // Parameter values are written as "name=id", one for each repeater level.
    QCOMPARE(values, QStringList({"form=2", "fin=k"}));
    QCOMPARE(description->RootGroup()->Name(), QStringLiteral("root"));
    QVERIFY(description->RootGroup()->HasTitle());
    QCOMPARE(static_cast<const TCalcField*>(all[13].Field)->Expression(), QStringLiteral("SUM(contingent[fkField])"));
    QCOMPARE(description->Report(), file->Reports()[0].get());
}

void TestDescription::collectAndFindByName()
{
    auto file = OpenAndLoad(FacultyXml());
    QCOMPARE(ListedNames(Collect(*file, DataFieldKinds)),
             QStringList({"specialty", "cnt1_b", "cnt1_k", "cnt2_b", "cnt2_k", "note"}));
    QCOMPARE(
        ListedNames(Collect(*file, GridColumnKinds)),
        QStringList({"level", "specialty", "citizenship", "cnt1_b", "cnt1_k", "cnt2_b", "cnt2_k", "total", "note"}));
    QCOMPARE(ListedNames(Collect(*file, CommonParamKinds)),
             QStringList({"faculty", "course", "dbcode", "level", "citizenship"}));
    // Only the nested group fields are listed; the root group does not appear among them.
    QCOMPARE(ListedNames(Collect(*file, KindBit(fkGroupField))), QStringList({"contingent", "form1", "form2"}));

    TGroupField* root = Contingent(*file)->RootGroup();
    auto find = [root](const QString& name, TFieldKinds kinds) {
        TFieldList list;
        root->FindByName(name, list, kinds);
        return ListedNames(list);
    };
    // A matching group gives its subtree, then itself; names ignore letter case.
    QCOMPARE(find("FORM1", AllFieldKinds), QStringList({"cnt1_b", "cnt1_k", "form1"}));
    QCOMPARE(find("contingent", DataFieldKinds), QStringList({"cnt1_b", "cnt1_k", "cnt2_b", "cnt2_k"}));
    QCOMPARE(find("Cnt2_K", DataFieldKinds), QStringList({"cnt2_k"}));
    QCOMPARE(find("cnt2_k", FilterParamKinds), QStringList());
    QCOMPARE(find("course", FilterParamKinds), QStringList({"course"}));
    QCOMPARE(find("missing", AllFieldKinds), QStringList());
}

void TestDescription::keysAndParameters()
{
    auto file = OpenAndLoad(FacultyXml());
    TGroupField* root = Contingent(*file)->RootGroup();
    TFieldList keys;
    root->GetUniqueKeyFields(keys);
    // "citizenship" is unique but nested; "unique" written "true" counts.
    QCOMPARE(ListedNames(keys), QStringList({"faculty", "course", "dbcode", "level"}));
    QStringList composite;
    root->GetCompositeParams(composite);
    // Composite parameters come out as "name=value" pairs in the order the groups list them.
    QCOMPARE(composite, QStringList({"form=frm", "fin=vol"}));
    TFieldList graduates;
    file->Reports()[1]->Description()->RootGroup()->GetUniqueKeyFields(graduates);
    QCOMPARE(ListedNames(graduates), QStringList({"faculty"})); // a unique "field" does not take part
}

void TestDescription::columnAttributes_data()
{
    QTest::addColumn<QByteArray>("attributes");
    QTest::addColumn<int>("dataType");
    QTest::addColumn<int>("dataSize");
    QTest::addColumn<bool>("required");
    QTest::addColumn<bool>("unique");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<int>("footer");
    QTest::addColumn<int>("ctrlType");
    QTest::addColumn<int>("width");
    // Columns give the expected values for the specialty field when the row's attributes replace
    // its fixture attributes. A datasize or boolean that does not parse leaves the default (size
    // 10, false), and "-1", "TRUE" and "true" all read as true. Enumeration names match regardless
    // of letter case.
    QTest::newRow("fixture") << QByteArray(R"(datatype="dtString" datasize="60" required="1")") << int(dtString) << 60
                             << true << false << false << int(fvtNon) << int(ctEdit) << 250;
    QTest::newRow("defaults") << QByteArray(R"(datatype="DTINTEGER")") << int(dtInteger) << 10 << false << false
                              << false << int(fvtNon) << int(ctEdit) << 250;
    QTest::newRow("not numbers") << QByteArray(R"(datatype="dtSmallInt" datasize="ten" required="yes" readonly="x")")
                                 << int(dtSmallInt) << 10 << false << false << false << int(fvtNon) << int(ctEdit)
                                 << 250;
    QTest::newRow("boolean texts")
        << QByteArray(R"(datatype="dtLargeInt" required="TRUE" readonly="-1" unique="true" footer="FVTAVG")")
        << int(dtLargeInt) << 10 << true << true << true << int(fvtAvg) << int(ctEdit) << 250;
    QTest::newRow("unique 1 and zero") << QByteArray(
                                              R"(datatype="dtString" required="0.0" unique="1" readonly="False")")
                                       << int(dtString) << 10 << false << false << false << int(fvtNon) << int(ctEdit)
                                       << 250;
    // An unknown data type gives dtUnknown and an unknown footer gives fvtNon. With no
    // componentwidth the width falls back to 100, because ctrltype in the row removes the
    // fixture's width.
    QTest::newRow("unknown names") << QByteArray(R"(datatype="dtFloat" footer="sum" ctrltype="ctEdit" ctrltype2="x")")
                                   << int(dtUnknown) << 10 << false << false << false << int(fvtNon) << int(ctEdit)
                                   << 100;
    // A componentwidth that is not a number also gives 100.
    QTest::newRow("control and width")
        << QByteArray(R"(datatype="dtString" datasize="5" ctrltype="ctMemo" componentwidth="wide")") << int(dtString)
        << 5 << false << false << false << int(fvtNon) << int(ctMemo) << 100;
}

void TestDescription::columnAttributes()
{
    QFETCH(QByteArray, attributes);
    // The specialty field with other column attributes; an unknown control type falls back to ctLabel.
    QByteArray edited = attributes;
    QByteArray rest = R"( ctrltype="ctEdit" componentwidth="250")";
    // When a row sets its own control type or width, the fixture's defaults are not appended, so
    // only the row's values are present.
    if (attributes.contains("ctrltype") || attributes.contains("componentwidth"))
        rest.clear();
    // Replaces the specialty field's attributes in the fixture with the row's attributes.
    auto file = OpenAndLoad(FacultyVariant({{R"(datatype="dtString" datasize="60" required="1"
                 ctrltype="ctEdit" componentwidth="250")",
                                             edited + rest}}));
    const TFieldOfCDS* field = Column(*file, "specialty");
    QVERIFY(field);
    QTEST(int(field->DataType()), "dataType");
    QTEST(field->DataSize(), "dataSize");
    QTEST(field->Required(), "required");
    QTEST(field->Unique(), "unique");
    QTEST(field->ReadOnly(), "readOnly");
    QTEST(int(field->Footer()), "footer");
    QTEST(int(field->CtrlType()), "ctrlType");
    QTEST(field->ComponentWidth(), "width");
}

void TestDescription::repeaterEntries_data()
{
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<QStringList>("cells");
    // Each row edits the form or funding list of the contingent repeaters and lists the cells
    // generated under "contingent".
    const QByteArray innerSource =
        "<source defkey=\"b\">\n                      <item id=\"b\" value=\"бюджет\"/>\n"
        "                      <item id=\"k\" value=\"контракт\"/>\n                    </source>";
    const QByteArray outerItems = R"(<items sourceguide="forms" fieldid="id" fieldtitle="val"/>)";
    // Item 3 of the forms guide is marked as not in use, so no cells are made for it.
    QTest::newRow("fixture: the evening form is not in use")
        << QByteArray() << QByteArray()
        << QStringList(
               {"cnt1_b:Денна|бюджет", "cnt1_k:Денна|контракт", "cnt2_b:Заочна|бюджет", "cnt2_k:Заочна|контракт"});
    // Removing the use mark is enough to bring item 3 into use, since an item without the mark is
    // used, as item 1 shows.
    QTest::newRow("evening form in use") << QByteArray(R"(val="Вечірня" use="0")") << QByteArray(R"(val="Вечірня")")
                                         << QStringList({"cnt1_b:Денна|бюджет", "cnt1_k:Денна|контракт",
                                                         "cnt2_b:Заочна|бюджет", "cnt2_k:Заочна|контракт",
                                                         "cnt3_b:Вечірня|бюджет", "cnt3_k:Вечірня|контракт"});
    // An empty inner list makes no cells at all, even though it still names a default key.
    QTest::newRow("empty list with a default key")
        << innerSource << QByteArray("<source defkey=\"b\"/>") << QStringList();
    // A fixed item with the same id as a guide item changes that entry's title where it stands
    // instead of adding an entry.
    QTest::newRow("fixed entry renames in place")
        << outerItems << outerItems + "<item id=\"1\" value=\"Денна (очна)\"/>"
        << QStringList({"cnt1_b:Денна (очна)|бюджет", "cnt1_k:Денна (очна)|контракт", "cnt2_b:Заочна|бюджет",
                        "cnt2_k:Заочна|контракт"});
    // A fixed item with an empty value removes the guide entry with that id.
    QTest::newRow("empty value removes") << outerItems << outerItems + "<item id=\"1\" value=\"\"/>"
                                         << QStringList({"cnt2_b:Заочна|бюджет", "cnt2_k:Заочна|контракт"});
    // A fixed item given before the guide items comes first. Giving the guide items twice repeats
    // their entries, duplicates included.
    QTest::newRow("fixed entries and duplicates")
        << outerItems << "<item id=\"9\" value=\"Екстернат\"/>" + outerItems + outerItems
        << QStringList({"cnt9_b:Екстернат|бюджет", "cnt9_k:Екстернат|контракт", "cnt1_b:Денна|бюджет",
                        "cnt1_k:Денна|контракт", "cnt2_b:Заочна|бюджет", "cnt2_k:Заочна|контракт",
                        "cnt1_b:Денна|бюджет", "cnt1_k:Денна|контракт", "cnt2_b:Заочна|бюджет",
                        "cnt2_k:Заочна|контракт"});
}

void TestDescription::repeaterEntries()
{
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(QStringList, cells);
    auto file = OpenAndLoad(from.isEmpty() ? FacultyXml() : FacultyVariant({{from, to}}));
    TFieldList fields;
    Contingent(*file)->RootGroup()->FindByName("contingent", fields, DataFieldKinds);
    QCOMPARE(NamesAndTitles(fields), cells);
}

void TestDescription::writtenNamesInsideRepeater()
{
    auto file = OpenAndLoad(FacultyVariant(
        {{"<groupfield name=\"form%s\"", "<fieldgroupparam name=\"kind%s\" title=\"Вид %s\" datatype=\"dtInteger\">"
                                         "<lookup defkey=\"none\"/></fieldgroupparam><groupfield name=\"form%s\""}}));
    const TFieldList params = Collect(*file, GroupParamKinds);
    // The listed names stay as written ("kind%s"), while each field's own Name() and Title() have
    // the form's id or title substituted.
    QCOMPARE(ListedNames(params), QStringList({"level", "citizenship", "kind%s", "kind%s"}));
    QCOMPARE(params[2].Field->Name(), QStringLiteral("kind1"));
    QCOMPARE(params[3].Field->Title(), QStringLiteral("Вид Заочна"));
    QCOMPARE(static_cast<const TGuideKey*>(params[3].Field)->DefaultKey(), QStringLiteral("none"));
}

void TestDescription::substitutions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("result"); // "!" marks the format error
    // The formatting follows Pascal Format rules for "%s". "%%" gives a percent sign. "%N:s" picks
    // value N, and a following "%s" takes the value after it, so "%1:s-%0:s-%s" gives b, a, then
    // b. Width pads on the left, "-" pads on the right, and precision cuts the text. Extra values
    // are ignored.
    QTest::newRow("one") << "rate%s" << QStringList({"10"}) << "rate10";
    QTest::newRow("nested") << "rate%s_%s" << QStringList({"1", "7"}) << "rate1_7";
    QTest::newRow("extra values") << "rate%s" << QStringList({"1", "7"}) << "rate1";
    QTest::newRow("empty") << "" << QStringList() << "";
    // Text without a lowercase "%s" is returned as it is, even with a stray "%".
    QTest::newRow("no %s") << "100% x%S" << QStringList() << "100% x%S";
    QTest::newRow("percent sign") << "50%% of %s" << QStringList({"x"}) << "50% of x";
    QTest::newRow("index") << "%1:s-%0:s-%s" << QStringList({"a", "b"}) << "b-a-b";
    QTest::newRow("width and precision") << "[%4s][%-4s][%.1s]%s" << QStringList({"ab", "cd", "ef", "!"})
                                         << "[  ab][cd  ][e]!";
    // Too few values, any conversion other than "s", a trailing "%" or a "*" width all raise the
    // format error.
    QTest::newRow("too few values") << "cnt%s_%s" << QStringList({"1"}) << "!";
    QTest::newRow("outside a repeater") << "rate%s" << QStringList() << "!";
    QTest::newRow("%d next to %s") << "cnt%s_%d" << QStringList({"1", "2"}) << "!";
    QTest::newRow("trailing percent") << "%s %" << QStringList({"1"}) << "!";
    QTest::newRow("star width") << "%*s%s" << QStringList({"1", "2"}) << "!";
    // A title padded to megabytes for every guide item would exhaust memory: width and precision are capped.
    QTest::newRow("width at the limit") << "%s%0:1000s" << QStringList({"x"}) << "x" + QString(999, ' ') + "x";
    QTest::newRow("width past the limit") << "%s%0:1001s" << QStringList({"x"}) << "!";
    QTest::newRow("huge width") << "%s%0:999999s" << QStringList({"x"}) << "!";
    QTest::newRow("precision past the limit") << "%s%.1001s" << QStringList({"x", "y"}) << "!";
}

void TestDescription::substitutions()
{
    QFETCH(QString, text);
    QFETCH(QStringList, values);
    QFETCH(QString, result);
    // Rows that do not expect an error compare the result and stop here.
    if (result != "!") {
        QCOMPARE(ApplySubstitutions(text, values), result);
        return;
    }
    try {
        ApplySubstitutions(text, values);
        QFAIL("format accepted");
    } catch (const Exception& e) {
        // The message quotes the whole format text, not only the failing part.
        QCOMPARE(e.Message(), "Format '" + text + "' invalid or incompatible with argument");
    }
}

void TestDescription::loadErrors_data()
{
    using TEdits = QList<QPair<QByteArray, QByteArray>>;
    QTest::addColumn<TEdits>("edits");
    QTest::addColumn<QString>("message");
    // Paths of nodes under the root group: the nested group field and the repeater nested inside
    // its repeater.
    const QString root = QString::fromLatin1(RootPath);
    const QString group = root + "\\groupfield";
    const QString inner = group + "\\repeater\\content\\groupfield\\repeater";
    // Build the expected messages for a required element or attribute that is missing at a given
    // node path.
    auto noElement = [](const QString& path, const char* name) {
        return QString("У ноды: \"%1\" не найден элемент: \"%2\"").arg(path, name);
    };
    auto noAttr = [](const QString& path, const char* name) {
        return QString("У ноды: \"%1\" не найден атрибут: \"%2\"").arg(path, name);
    };
    const QByteArray citizenshipLookup =
        "<lookup defkey=\"UA\">\n                <item id=\"UA\" value=\"Україна\"/>\n"
        "                <item id=\"XX\" value=\"Іноземці\"/>\n              </lookup>";

    // Description
    QTest::newRow("no groupfield") << TEdits{{"<groupfield name=\"root\" title=\"Контингент\">", "<Groupfield>"},
                                             {"</groupfield>\n      </description>\n      <import>",
                                              "</Groupfield>\n      </description>\n      <import>"}}
                                   << noElement("#document\\tallix\\reports\\report\\description", "groupfield");
    QTest::newRow("field without datatype")
        << TEdits{{R"(datatype="dtString" datasize="60" required="1")", R"(datasize="60" required="1")"}}
        << noAttr(root + "\\field", "datatype");
    QTest::newRow("calcfield without expression")
        << TEdits{{R"x( expression="SUM(contingent[fkField])")x", ""}} << noAttr(group + "\\calcfield", "expression");
    QTest::newRow("repeated field without name")
        << TEdits{{"<field name=\"cnt%s_%s\"", "<field"}} << noAttr(inner + "\\content\\field", "name");
    QTest::newRow("filterparam without name")
        << TEdits{{"<filterparam name=\"course\"", "<filterparam"}} << noAttr(root + "\\filterparam", "name");
    QTest::newRow("fieldgroupparam without lookup")
        << TEdits{{"<lookup defkey=\"#last\">\n              <items sourceguide=\"levels\" fieldid=\"id\" "
                   "fieldtitle=\"val\"/>\n            </lookup>",
                   "<list/>"}}
        << noElement(root + "\\fieldgroupparam", "lookup");
    QTest::newRow("repeater without paramname")
        << TEdits{{"<repeater paramname=\"form\">", "<repeater>"}} << noAttr(group + "\\repeater", "paramname");
    QTest::newRow("repeater without source")
        << TEdits{{"<source>\n                <items", "<origin>\n                <items"},
                  {"</source>\n              <content>", "</origin>\n              <content>"}}
        << noElement(group + "\\repeater", "source");
    QTest::newRow("nested repeater without content")
        << TEdits{{"<content>\n                      <field", "<body>\n                      <field"},
                  {"</content>\n                  </repeater>", "</body>\n                  </repeater>"}}
        << noElement(inner, "content");
    QTest::newRow("lookup item without value") << TEdits{{R"(<item id="XX" value="Іноземці"/>)", R"(<item id="XX"/>)"}}
                                               << noAttr(group + "\\fieldgroupparam\\lookup\\item", "value");
    QTest::newRow("lookup item without id") << TEdits{{R"(<item id="0" value="Усі курси"/>)", R"(<item value="0"/>)"}}
                                            << noAttr(root + "\\filterparam\\lookup\\item", "id");
    QTest::newRow("items without fieldtitle")
        << TEdits{{R"(<items sourceguide="levels" fieldid="id" fieldtitle="val"/>)",
                   R"(<items sourceguide="levels" fieldid="id"/>)"}}
        << noAttr(root + "\\fieldgroupparam\\lookup\\items", "fieldtitle");
    QTest::newRow("repeater items without sourceguide")
        << TEdits{{R"(<items sourceguide="forms" fieldid="id" fieldtitle="val"/>)",
                   R"(<items fieldid="id" fieldtitle="val"/>)"}}
        << noAttr(group + "\\repeater\\source\\items", "sourceguide");
    QTest::newRow("source guide missing") << TEdits{{R"(sourceguide="levels")", R"(sourceguide="specialties")"}}
                                          << "Не найден справочник: \"specialties\"";
    QTest::newRow("guide item without the title attribute")
        << TEdits{{R"(<item id="2" val="Заочна" use="1"/>)", R"(<item id="2" title="Заочна" use="1"/>)"}}
        << noAttr("#document\\tallix\\reports\\report\\guides\\guide\\items\\item", "val");
    // An empty lookup with the default key "#first" asks for index 0, while "#last" asks for index
    // -1, one less than the empty count.
    QTest::newRow("empty lookup, default #first")
        << TEdits{{citizenshipLookup, "<lookup/>"}} << "List index out of bounds (0)";
    QTest::newRow("empty lookup, #last") << TEdits{{citizenshipLookup, "<lookup defkey=\"#last\"/>"}}
                                         << "List index out of bounds (-1)";
    // Marking item 1 as not in use and giving item 2 the mark "2" leaves the repeater with no
    // entries, so its first entry cannot be taken.
    QTest::newRow("repeater over items not in use")
        << TEdits{{R"(<item id="1" val="Денна"/>)", R"(<item id="1" val="Денна" use="0"/>)"},
                  {R"(val="Заочна" use="1")", R"(val="Заочна" use="2")"}}
        << "List index out of bounds (0)";
    // A "%s" in the title of a field outside any repeater has no value to take, so loading fails
    // with the format error.
    QTest::newRow("title with %s outside repeaters")
        << TEdits{{R"(title="Спеціальність" datatype="dtString" datasize="60" required)",
                   R"(title="Спеціальність %s" datatype="dtString" datasize="60" required)"}}
        << "Format 'Спеціальність %s' invalid or incompatible with argument";
    QTest::newRow("%d next to %s") << TEdits{{"name=\"cnt%s_%s\"", "name=\"cnt%s_%d\""}}
                                   << "Format 'cnt%s_%d' invalid or incompatible with argument";
    // Report
    QTest::newRow("report without description")
        << TEdits{{"<description>\n        <groupfield name=\"root\" title=\"Випуск\">",
                   "<descr>\n        <groupfield name=\"root\" title=\"Випуск\">"},
                  {"</description>\n      <data>", "</descr>\n      <data>"}}
        << "Error1 (TReport.Create): В требовании не найдено описание отчета!";
    QTest::newRow("header without comment") << TEdits{{"<comment>Разом з дипломами з відзнакою.</comment>", ""}}
                                            << noElement("#document\\tallix\\reports\\report\\info", "comment");
    QTest::newRow("header without reportid") << TEdits{{"<reportid>1051</reportid>", ""}}
                                             << noElement("#document\\tallix\\reports\\report\\info", "reportid");
    // The publication date is expected in day.month.year form, so an ISO date is rejected.
    QTest::newRow("publication date") << TEdits{{"<publicdate>15.09.2023", "<publicdate>2023-09-15"}}
                                      << "'2023-09-15' is not a valid date";
    QTest::newRow("time limit") << TEdits{{"<timelimit>20<", "<timelimit>20 днів<"}}
                                << "'20 днів' is not a valid integer value";
    QTest::newRow("add-info item without title")
        << TEdits{{R"(<phone editor="text" title="Телефон"/>)", R"(<phone editor="text"/>)"}}
        << noAttr("#document\\tallix\\reports\\report\\addinfo\\phone", "title");
    // Guides
    QTest::newRow("guide without version") << TEdits{{R"(version="2" kind="static")", R"(kind="static")"}}
                                           << noAttr("#document\\tallix\\guides\\guide", "version");
    QTest::newRow("report guide without kind") << TEdits{{R"(version="1" kind="static">)", R"(version="1">)"}}
                                               << noAttr("#document\\tallix\\reports\\report\\guides\\guide", "kind");
}

void TestDescription::loadErrors()
{
    using TEdits = QList<QPair<QByteArray, QByteArray>>;
    QFETCH(TEdits, edits);
    QFETCH(QString, message);
    // Each row must make loading fail; QFAIL is reached only when the edited package loads.
    try {
        OpenAndLoad(FacultyVariant(edits));
        QFAIL("broken package loaded");
    } catch (const Exception& e) {
        QCOMPARE(e.Message(), message);
    }
}

// Runs the tests without a GUI. The moc include builds the Q_OBJECT class declared in this file.
QTEST_GUILESS_MAIN(TestDescription)
#include "TestDescription.moc"
