/*
 * Qt test cases for one report in a package: finding or creating its XML parts on load, caption
 * and id, validation on save and upload, and writing a session's rows and parameters into the XML.
 * They also cover reading the stored packet back, the unique-key list, add-info items, and the
 * shipped sample. Most cases build a package from the faculty fixture, load a report, and open it
 * in a TFakeSession whose Packet holds the bytes that SaveData stores. ContingentRows supplies
 * those rows with a null cell, negative and large 64-bit codes, and texts that need XML escaping,
 * so the round trip through a saved package checks them all. Node XML is compared through Xml(),
 * which prints without added indentation.
 */
#include "ModelFixture.h"

#include "base/Exception.h"
#include "base/Helpers.h"
#include "base/Log.h"
#include "model/Archive.h"
#include "model/DataPacket.h"
#include "model/Description.h"
#include "model/FieldOfCDS.h"
#include "model/UniqueFieldValueList.h"
#include "model/ValidationWindowLink.h"
#include "base/XMLHelpers.h"

#include <sstream>

namespace {
// Prints the node in pugixml's raw format, which adds no indentation or line breaks. Whitespace
// text already in the document is printed as is, as the history comparison relies on.
QString Xml(TXMLNode node)
{
    std::ostringstream out;
    node.print(out, "", pugi::format_raw);
    return QString::fromStdString(out.str());
}

// Counts direct children with the given element name; the named range yields only matching
// elements.
int ChildCount(TXMLNode node, const char* name)
{
    int count = 0;
    for (TXMLNode child : node.children(name))
        count += child ? 1 : 0;
    return count;
}

// Rows of the contingent report, with texts that need escaping.
TDataPacket ContingentRows()
{
    TDataPacket packet;
    packet.AddField("dbcode", dtLargeInt);
    packet.AddField("faculty", dtInteger);
    packet.AddField("course", dtSmallInt);
    packet.AddField("level", dtInteger);
    packet.AddField("specialty", dtString, 60, true);
    packet.AddField("citizenship", dtString, 2);
    for (const char* cell : {"cnt1_b", "cnt1_k", "cnt2_b", "cnt2_k"})
        packet.AddField(cell, dtInteger);
    packet.AddField("note", dtString, 200);
    const QStringList specialties = {"121 Інженерія ПЗ", "122 Комп’ютерні науки", "113 \"Прикладна\" математика"};
    for (int i = 0; i < specialties.size(); ++i) {
        const int row = packet.AppendRow();
        // Row 0 gets code -1 and rows 1 and 2 get 4200000001 and 4200000002, past the 32-bit
        // range, so the large-int column must keep all 64 bits.
        packet.SetInteger(row, 0, i == 0 ? -1 : 4200000000LL + i);
        packet.SetInteger(row, 1, 11);
        packet.SetInteger(row, 2, i + 1);
        packet.SetInteger(row, 3, 1);
        packet.SetString(row, 4, specialties[i]);
        packet.SetString(row, 5, i == 2 ? "XX" : "UA");
        // Cells 6 to 9 hold (row + 1) * column: row 1, column 8 gives 2 * 8 = 16. Row 1 leaves
        // column 7 null, which the round trip later checks.
        for (int c = 6; c < 10; ++c)
            if (c != 7 || i != 1)
                packet.SetInteger(row, c, (i + 1) * c);
        // Only row 1 gets a note, with markup characters, an ampersand and a CR-LF line break.
        if (i == 1)
            packet.SetString(row, 10, "Набір <2023> & ліцензія\r\nрядок 2");
    }
    return packet;
}

struct TFakeValidationWindow : IValidationWindow
{
    int Refreshes = 0, Closes = 0;
    void RefreshView() override { ++Refreshes; }
    void CloseWindow() override { ++Closes; }
};

} // namespace

class TestReport : public QObject
{
    Q_OBJECT

private slots:
    void init() { LoggingEnabled = false; }

    void loadFindsOrCreatesItsParts();
    void captionAndDeadline();
    void checkValidOnSaveAndUpload();
    void saveDataWritesParametersOnce();
    void saveDataWithoutRowsChangesNothing();
    void parameterNameXmlCannotCarry();
    void rowsComeBackAfterSavingThePackage();
    void storedDataErrors();
    void uniqueFieldValues();
    void addInfoItems();
    void demoSampleLoads();
};

void TestReport::loadFindsOrCreatesItsParts()
{
    auto file = TTallixFile::Create(FacultyXml(), QString());
    TReport* contingent = file->Reports()[0].get();
    TReport* graduates = file->Reports()[1].get();
    // Before the first Load, a report has no description, data node or unique list.
    QVERIFY(!contingent->Description() && !contingent->DataNode() && !contingent->UniqueValues());
    contingent->Load();
    graduates->Load();
    // The contingent report has no "data" and "params": they are appended empty.
    QCOMPARE(LastElement(contingent->XMLNode()).name(), "params");
    QCOMPARE(contingent->DataNode().next_sibling(), contingent->ParamsNode());
    QVERIFY(!contingent->HasData());
    QCOMPARE(contingent->ImportNode().name(), "import");
    QVERIFY(graduates->HasData());
    QVERIFY(!graduates->ImportNode());
    // Four key fields, listed as faculty, course, dbcode, level, an order that differs from the
    // packet's columns.
    QCOMPARE(contingent->UniqueValues()->KeyFieldCount(), 4);
    QCOMPARE(ListedNames(contingent->UniqueValues()->KeyFields()),
             QStringList({"faculty", "course", "dbcode", "level"}));
    // A second load finds what the first created and rebuilds the objects.
    TDescription* first = contingent->Description();
    contingent->Load();
    QCOMPARE(ChildCount(contingent->XMLNode(), "data"), 1);
    QCOMPARE(ChildCount(contingent->XMLNode(), "params"), 1);
    // Reloading replaces the description object, so a pointer taken before Load must not be used
    // afterwards.
    QVERIFY(contingent->Description() != first);
    // Creating the missing nodes during Load does not count as a change to the package.
    QVERIFY(!file->GetModified());
    // "info" is read again by every load.
    SetChildText(contingent->XMLNode().child("info"), "title", "Контингент (уточнений)");
    contingent->Load();
    QCOMPARE(contingent->Title(), QStringLiteral("Контингент (уточнений)"));
}

void TestReport::captionAndDeadline()
{
    auto file = TTallixFile::Create(FacultyXml(), QString());
    QCOMPARE(file->Reports()[0]->Deadline(), QDate(2023, 10, 31));
    QCOMPARE(file->Reports()[0]->GetCaption(),
             QStringLiteral("01.01.2023 - 31.12.2023 (31.10.2023) Контингент студентів за формами навчання"));
    QCOMPARE(file->Reports()[1]->GetCaption(), QStringLiteral("01.07.2022 - 30.06.2023 (05.10.2023) Випуск фахівців"));
    QCOMPARE(file->Reports()[0]->RequestNodeKey(), QStringLiteral("req-2023-1051"));
    QCOMPARE(file->Reports()[0]->ReportID(), qint64(1051));
}

void TestReport::checkValidOnSaveAndUpload()
{
    TTestGuard messages;
    const QString text = "Внимание!\r\nОтчет \"Контингент студентів за формами навчання\" невалидный. \r\n"
                         "Следует выполнить валидацию (Основное меню программы \"Tallix 2\": Отчет -> Валидация).\r\n"
                         "Отчет на сайте приниматься не будет.";
    auto file = TTallixFile::Create(FacultyXml(), QString());
    TReport* contingent = file->Reports()[0].get();
    QVERIFY(contingent->HasValidation() && !contingent->ValidResult());
    QVERIFY(file->Reports()[1]->ValidResult()); // "-1"
    // With false, an invalid report only shows the warning. With true, the same text is thrown
    // instead of shown.
    file->PrepareReports(false);
    QCOMPARE(messages->Shown.size(), size_t(1));
    QCOMPARE(messages->Shown[0].Text, text);
    try {
        file->PrepareReports(true);
        QFAIL("upload of an invalid report went on");
    } catch (const Exception& e) {
        QCOMPARE(e.Message(), text);
    }
    contingent->SetValidResult(true);
    file->PrepareReports(true);
    // After a valid result, upload preparation passes and adds no message.
    QCOMPARE(messages->Shown.size(), size_t(1));

    // An indented but empty "conditions" holds no rules.
    auto empty = TTallixFile::Create(
        FacultyVariant({{"\n          <condition kind=\"fieldsnotnull\" fields=\"specialty\"/>", "<!-- none yet -->"},
                        {"<!-- none yet -->\n        </conditions>", "\n        </conditions>"}}),
        QString());
    QVERIFY(!empty->Reports()[0]->HasValidation());
    empty->Reports()[0]->WriteValidResult(empty->Reports()[0]->XMLNode().child("info"));
    QCOMPARE(GetChildText(empty->Reports()[0]->XMLNode().child("info"), "validresult", "", xeRaise),
             QStringLiteral("-1"));
}

void TestReport::saveDataWritesParametersOnce()
{
    TProgramDirScope program;
    TFakeSession session;
    TFakeValidationWindow validation;
    auto file = TTallixFile::Create(FacultyXml(), QString());
    TReport* report = file->Reports()[0].get();
    report->Load();
    session.Open(report);
    report->SetValidationWindow(&validation);
    // The session hands these bytes over when the report saves.
    session.Packet = ContingentRows().SaveToBytes();
    LoggingEnabled = true;
    report->SaveData();
    LoggingEnabled = false;

    // Params list the common filter fields, the composite dimensions, and each data cell with its
    // composite values, each carrying a node key where the description gives one.
    const QString params =
        "<params><common><faculty nodekey=\"fac\"/><course/><dbcode/><level nodekey=\"lvl\"/><citizenship/></common>"
        "<composite><form nodekey=\"frm\"/><fin nodekey=\"vol\"/></composite>"
        "<compositeparamvalue><specialty/><cnt1_b form=\"1\" fin=\"b\"/><cnt1_k form=\"1\" fin=\"k\"/>"
        "<cnt2_b form=\"2\" fin=\"b\"/><cnt2_k form=\"2\" fin=\"k\"/><note/></compositeparamvalue></params>";
    QCOMPARE(Xml(report->ParamsNode()), params);
    TDataPacket stored;
    // The stored packet equals the session's bytes, so the rows reached the data node unchanged.
    report->GetData(stored);
    QCOMPARE(stored.SaveToBytes(), session.Packet);
    // Saving writes validresult "0" and refreshes the open validation window once.
    QCOMPARE(GetChildText(report->XMLNode().child("info"), "validresult", "", xeRaise), QStringLiteral("0"));
    QCOMPARE(validation.Refreshes, 1);
    QVERIFY(!report->GetModified()); // SaveData leaves the flag to the package's save
    const QString log = QString::fromUtf8(ReadFileBytes(LogFileName()));
    QVERIFY(log.contains("([TReport.SaveData]) = \"Сохранение данных отчета\""));
    QVERIFY(log.contains("([TReport.SaveData]) = \"Сохранение данных отчета... ОК\""));

    // Written once: a changed description does not change them until the report is cleared.
    SetAttr(report->Description()->Node().child("groupfield").child("filterparam"), "nodekey", "fac2");
    report->Load();
    report->SaveData();
    QCOMPARE(Xml(report->ParamsNode()), params);
    // Clear empties params and data and marks the report modified, so the next SaveData writes
    // params from the changed description.
    report->Clear();
    QVERIFY(report->GetModified());
    QCOMPARE(Xml(report->ParamsNode()), QStringLiteral("<params/>"));
    QCOMPARE(Xml(report->DataNode()), QStringLiteral("<data/>"));
    report->SaveData();
    QCOMPARE(Xml(report->ParamsNode()), QString(params).replace("\"fac\"", "\"fac2\""));

    // Freeing the report closes its validation window.
    file.reset();
    QCOMPARE(validation.Closes, 1);
}

void TestReport::saveDataWithoutRowsChangesNothing()
{
    TFakeSession session; // a session without an open dataset hands over nothing
    auto file = TTallixFile::Create(FacultyXml(), QString());
    for (const auto& report : file->Reports())
        report->Load();
    // A snapshot of the whole document: neither of the following saves may change a byte.
    const QByteArray before = file->Document()->SaveToBytes();
    file->Reports()[0]->SaveData();
    session.Open(file->Reports()[1].get());
    file->Reports()[1]->SaveData();
    QCOMPARE(file->Document()->SaveToBytes(), before);

    // A session that refuses (an empty required add-info item) stops the save before anything is written.
    struct TRefusingSession : TFakeSession
    {
        QByteArray SaveRowsToPacket() override { throw Exception("add-info"); }
    } refusing;
    refusing.Open(file->Reports()[0].get());
    QVERIFY_THROWS_EXCEPTION(Exception, file->Reports()[0]->SaveData());
    QCOMPARE(file->Document()->SaveToBytes(), before);
}

void TestReport::parameterNameXmlCannotCarry()
{
    // A parameter written inside a repeater is listed under its written name, which no element can have.
    TFakeSession session;
    // Inserts a parameter named "kind%s" ahead of the "form%s" group field.
    auto file =
        TTallixFile::Create(FacultyVariant({{"<groupfield name=\"form%s\"",
                                             "<fieldgroupparam name=\"kind%s\" datatype=\"dtInteger\">"
                                             "<lookup defkey=\"1\"/></fieldgroupparam><groupfield name=\"form%s\""}}),
                            QString());
    TReport* report = file->Reports()[0].get();
    report->Load();
    session.Open(report);
    session.Packet = ContingentRows().SaveToBytes();
    try {
        report->SaveData();
        QFAIL("invalid element name written");
    } catch (const Exception& e) {
        QCOMPARE(e.Message(), QStringLiteral("Имя \"kind%s\" недопустимо в XML"));
    }
    // The exception leaves params empty, and the document still serialises to XML that parses.
    QCOMPARE(Xml(report->ParamsNode()), QStringLiteral("<params/>"));
    TXMLDocument reread;
    reread.LoadFromBytes(file->Document()->SaveToBytes()); // the document stays readable
}

void TestReport::rowsComeBackAfterSavingThePackage()
{
    TTestGuard messages;
    TFakeSession session;
    TTempDir dir;
    const QString pkg = dir.FilePath("faculty.pkg");
    auto file = TTallixFile::Create(FacultyXml(), QString());
    TReport* report = file->Reports()[0].get();
    report->Load();
    const TDataPacket rows = ContingentRows();
    session.Packet = rows.SaveToBytes();
    session.Open(report);
    report->SetValidResult(false); // a posted row
    // Saving the package takes the rows from the open session into the report before writing.
    file->SaveAs(pkg);
    session.Close();

    auto reopened = TTallixFile::Create(ReadPackageDocument(pkg), pkg);
    TReport* again = reopened->Reports()[0].get();
    again->Load();
    QVERIFY(again->HasData());
    TDataPacket loaded;
    again->GetData(loaded);
    QCOMPARE(loaded.SaveToBytes(), session.Packet);
    // The escaped note and the null cell survive writing and re-reading.
    QCOMPARE(loaded.AsString(1, 10), QStringLiteral("Набір <2023> & ліцензія\r\nрядок 2"));
    QVERIFY(loaded.IsNull(1, 7));
    QCOMPARE(again->GetData(), report->GetData());
    // Everything the program does not interpret is still there.
    QCOMPARE(
        Xml(again->XMLNode().child("history")),
        QStringLiteral("<history>\n        <entry date=\"01.10.2023\">Запит опубліковано</entry>\n      </history>"));
    QCOMPARE(Xml(again->ImportNode()), Xml(report->ImportNode()));
    QCOMPARE(Xml(again->XMLNode().child("addinfo")), Xml(report->XMLNode().child("addinfo")));
    // The graduates report was not touched: its element reads as it came, packet and indentation included.
    QCOMPARE(Xml(reopened->Reports()[1]->XMLNode()), Xml(file->Reports()[1]->XMLNode()));
}

void TestReport::storedDataErrors()
{
    auto file = TTallixFile::Create(FacultyXml(), QString());
    TReport* contingent = file->Reports()[0].get();
    TReport* graduates = file->Reports()[1].get();
    contingent->Load();
    graduates->Load();
    try {
        // Contingent's data node is empty, so reading throws for the missing DATAPACKET element.
        contingent->GetData();
        QFAIL("empty data read");
    } catch (const Exception& e) {
        QCOMPARE(
            e.Message(),
            QStringLiteral("У ноды: \"#document\\tallix\\reports\\report\\data\" не найден элемент: \"DATAPACKET\""));
    }
    // A packet that does not parse leaves the stored one alone.
    const QByteArray before = graduates->GetData();
    QVERIFY(before.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    // A truncated packet is rejected before the stored one is replaced.
    QVERIFY_THROWS_EXCEPTION(Exception, graduates->SetData("<DATAPACKET><ROWDATA>"));
    QCOMPARE(graduates->GetData(), before);
    TDataPacket packet;
    packet.LoadFromBytes(before);
    QCOMPARE(packet.RowCount(), 3);
}

void TestReport::uniqueFieldValues()
{
    auto file = TTallixFile::Create(FacultyXml(), QString());
    TReport* report = file->Reports()[0].get();
    // Without a loaded description, no key fields are known.
    QCOMPARE(TUniqueFieldValueList(report).KeyFieldCount(), 0); // before the first load
    report->Load();
    TUniqueFieldValueList list(report);
    QCOMPARE(list.KeyFieldCount(), 4);
    // Add returns false only for a key already stored in any letter case.
    QVERIFY(list.Add("11_1_-1_1", 0));
    QVERIFY(list.Add("Київ_a", 5));
    QVERIFY(!list.Add("КИЇВ_A", 7)); // letter case ignored, Cyrillic included
    QCOMPARE(list.IndexOf("київ_A"), 5);
    // A negative index reports success but stores nothing.
    QVERIFY(list.Add("12_1", -1)); // not present: true, but nothing stored
    QCOMPARE(list.IndexOf("12_1"), -1);
    QVERIFY(list.Add("12_1", 3));
    list.Remove("11_1_-1_1");
    list.Remove("absent");
    QCOMPARE(list.IndexOf("11_1_-1_1"), -1);
    QCOMPARE(list.Count(), 2);
    list.Clear();
    QCOMPARE(list.Count(), 0);
    // The empty string is an ordinary key, so the second add is a duplicate.
    QVERIFY(list.Add("", 0));
    QVERIFY(!list.Add("", 1));
    // Codes in ASCII alone, in either case, and spellings that only fold alike.
    QVERIFY(list.Add("11_1_UA", 2));
    QCOMPARE(list.IndexOf("11_1_ua"), 2);
    QCOMPARE(list.IndexOf("11_1_Ua"), 2);
    // "uA" folds to the same key as "UA", which is already stored.
    QVERIFY(!list.Add("11_1_uA", 4));
    QVERIFY(list.Add(QStringLiteral("\u212A_1"), 6)); // the Kelvin sign folds to "k"
    QCOMPARE(list.IndexOf("k_1"), 6);
    QCOMPARE(list.IndexOf("11_1_UB"), -1);
}

void TestReport::addInfoItems()
{
    auto file = TTallixFile::Create(FacultyXml(), QString());
    const auto& items = file->Reports()[0]->AddInfo();
    QCOMPARE(items.size(), size_t(3)); // the comment is not an item
    QCOMPARE(items[0]->Editor, QStringLiteral("label"));
    QCOMPARE(items[1]->Value, QStringLiteral("Петренко Олена Миколаївна"));
    // The third item is required and starts with an empty value and no control name.
    QVERIFY(items[2]->Required && items[2]->Value.isEmpty() && items[2]->ControlName.isEmpty());
    items[2]->SetValue("+380 57 707-51-91");
    // SetValue writes the text into the item's own element, keeping its attributes.
    QCOMPARE(Xml(items[2]->Node), QStringLiteral("<phone editor=\"text\" title=\"Телефон\">+380 57 707-51-91</phone>"));
    QVERIFY(file->Reports()[1]->AddInfo().empty());
    // Removing the three items leaves only a comment in addinfo, and a comment yields no items.
    auto onlyComment = TTallixFile::Create(
        FacultyVariant(
            {{"\n        <caption editor=\"label\" title=\"Відповідальна особа\"/>\n        <person editor=\"text\" "
              "title=\"ПІБ\">Петренко Олена Миколаївна</person>\n        <phone editor=\"text\" "
              "title=\"Телефон\"/>",
              ""}}),
        QString());
    QVERIFY(onlyComment->Reports()[0]->AddInfo().empty());
}

void TestReport::demoSampleLoads()
{
    // The sample package shipped outside the test data folder.
    auto file = TTallixFile::Create(ReadFileBytes(TestDataPath("../../samples/faculty.xml")), QString());
    QStringList rows;
    for (const auto& report : file->Reports()) {
        report->Load();
        TDataPacket packet;
        report->GetData(packet);
        // Every stored column is a data column of the description, with its type.
        TFieldList columns;
        report->Description()->RootGroup()->Collect(columns, CommonParamKinds | DataFieldKinds);
        for (int c = 0; c < packet.FieldCount(); ++c) {
            TFieldList found;
            report->Description()->RootGroup()->FindByName(packet.Field(c).Name, found, AllFieldKinds);
            QVERIFY2(found.size() == 1, qPrintable(packet.Field(c).Name));
            QCOMPARE(int(packet.Field(c).Type), int(static_cast<const TFieldOfCDS*>(found[0].Field)->DataType()));
        }
        QCOMPARE(packet.FieldCount(), int(columns.size()));
        rows << QString::number(packet.RowCount());
    }
    // Row counts of the sample's two reports, in order.
    QCOMPARE(rows, QStringList({"4", "3"}));
}

QTEST_GUILESS_MAIN(TestReport)
#include "TestReport.moc"
