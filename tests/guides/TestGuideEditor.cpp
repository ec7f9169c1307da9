/*
 * Drives the guide editor window TfmGuide against packages built from XML text. Each test loads a
 * TTallixFile, looks up a guide by name and opens a window on it. It then works the grid model,
 * the cell editors and the window's actions, and checks the item nodes' attributes through
 * window.Editor() or the guide. A fresh TTestGuard exists for the length of each test; tests read
 * the messages it recorded in Shown, and one sets LocalDataChoices on it. Package supplies a user
 * guide "people" with its check definition first, a global "forms" guide that people's drop-down
 * refers to, and a static guide.
 */
#include "TestSupport.h"

#include "base/Helpers.h"
#include "base/Messager.h"
#include "base/XMLHelpers.h"
#include "guides/GuideEditor.h"
#include "guides/ui/FmGuide.h"
#include "model/Description.h"
#include "model/GroupField.h"
#include "model/GuideList.h"
#include "model/LookupParam.h"
#include "model/PackageList.h"
#include "model/TallixFile.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

namespace {
// A package with a user guide whose check column stands first, a referenced system guide and a static one.
QByteArray Package(const QByteArray& peopleKind = "local", const QByteArray& formsTable = "g-forms")
{
    // The people guide's kind and its drop-down's fk_table are parameters, so captionsAndCommands
    // can vary the kind and brokenKeyListIsShownOnceAndWindowOpens can point the drop-down at a
    // missing guide. The forms items repeat ids 1 and 3; the tests expect id 1 to read as its
    // later value and id 3 (given an empty val last) not to be listed. Item 2's form="9" matches
    // no forms id, and its active="yes" is not a number.
    return "<tallix><info><packagetype>r</packagetype><version>1.4</version><orgcode>1</orgcode><orgname>o</orgname>"
           "</info><guides>"
           "<guide name=\"people\" key=\"g-people\" title=\"Люди\" version=\"1\" kind=\"" +
           peopleKind +
           "\"><columns>"
           "<column attr=\"active\" ctrltype=\"ctCheck\" kind=\"local\"/>"
           "<column attr=\"val\" title=\"Назва\" ctrltype=\"ctEdit\" kind=\"local\"/>"
           "<column attr=\"form\" title=\"Форма\" ctrltype=\"ctCombobox\" kind=\"local\" fk_table=\"" +
           formsTable +
           "\" fk_key=\"id\" fk_field=\"val\"/>"
           "<column attr=\"note\" title=\"Примітка\" ctrltype=\"ctMemo\" kind=\"local\"/>"
           "<column attr=\"code\" title=\"Код\" ctrltype=\"ctEdit\" kind=\"global\"/>"
           "<column attr=\"label\" title=\"Мітка\" ctrltype=\"ctLabel\" kind=\"local\"/>"
           "</columns><items>"
           "<item id=\"1\" active=\"-1\" val=\"Іван\" form=\"2\" note=\"\" code=\"A\" label=\"x\"/>"
           "<item id=\"2\" active=\"yes\" val=\"Петро\" form=\"9\" note=\"n\" code=\"B\" label=\"y\"/>"
           "</items></guide>"
           "<guide name=\"forms\" key=\"g-forms\" title=\"Форми\" version=\"1\" kind=\"global\"><columns>"
           "<column attr=\"id\" title=\"Назва\" ctrltype=\"ctCombobox\" kind=\"GLOBAL\" fk_table=\"g-forms\" "
           "fk_key=\"id\" fk_field=\"val\"/></columns><items>"
           "<item id=\"1\" val=\"Очна\"/><item id=\"2\" val=\"Заочна\"/><item id=\"3\" val=\"Вечірня\"/>"
           "<item id=\"3\" val=\"\"/><item id=\"1\" val=\"Денна\"/></items></guide>"
           "<guide name=\"levels\" key=\"g-lvl\" title=\"Рівні\" version=\"1\" kind=\"static\"><columns/>"
           "<items><item id=\"1\"/></items></guide>"
           "</guides></tallix>";
}

// Names are converted from Latin-1, so callers pass plain ASCII guide names.
TGuide* GuideOf(TTallixFile& file, const char* name)
{
    return file.Guides()->FindGuide(QString::fromLatin1(name), xeRaise);
}

// Values are read as UTF-8 because the items hold Cyrillic text.
QString Attr(TXMLNode item, const char* name)
{
    return QString::fromUtf8(item.attribute(name).value());
}

// Opens the cell's editor and returns it.
template <typename T> T* OpenEditor(TfmGuide& window, int row, int column)
{
    // Making the cell current first means that later arrow keys move on from this cell.
    QTableView* grid = window.Grid();
    const QModelIndex index = grid->model()->index(row, column);
    grid->setCurrentIndex(index);
    // For a cell that is not editable, edit() opens nothing and indexWidget gives null.
    // readOnlyColumns relies on that null result, as it does on a null result for an editor of
    // another type.
    grid->edit(index);
    return qobject_cast<T*>(grid->indexWidget(index));
}

void Key(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    QTest::keyClick(widget, key, modifiers);
}
} // namespace

// Qt Test runs init before and cleanup after each private slot that is a test.
class TestGuideEditor : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void captionsAndCommands_data();
    void captionsAndCommands();
    void checkFirstLayoutAddressesOwnDefinitions();
    void readOnlyColumns();
    void editKeys();
    void memoStoresOneLine();
    void dropDownShowsAndStoresKeys();
    void keyList_data();
    void keyList();
    void brokenKeyListIsShownOnceAndWindowOpens();
    void newItemAndDelete();
    void checkMarks();
    void okAnnouncesChangedGuide();
    void mergedGuideEditReachesReportLookup();

private:
    // Recreated for each test, so messages recorded in Shown and choices such as LocalDataChoices
    // do not carry over into the next test.
    std::unique_ptr<TTestGuard> m_guard;
};

void TestGuideEditor::init()
{
    m_guard = std::make_unique<TTestGuard>();
}

void TestGuideEditor::cleanup()
{
    m_guard.reset();
}

void TestGuideEditor::captionsAndCommands_data()
{
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("commands");
    // "Local" with a capital letter still counts as a user guide, and an unknown kind such as
    // "other" gets the same caption as "global".
    QTest::newRow("local") << QByteArray("Local") << "Справочник пользователя: people" << true;
    QTest::newRow("static") << QByteArray("static") << "Справочник системный (static): people" << false;
    QTest::newRow("global") << QByteArray("global") << "Справочник системный: people" << false;
    QTest::newRow("other") << QByteArray("other") << "Справочник системный: people" << false;
}

void TestGuideEditor::captionsAndCommands()
{
    QFETCH(QByteArray, kind);
    QFETCH(QString, caption);
    QFETCH(bool, commands);
    auto file = TTallixFile::Create(Package(kind), QString());
    TfmGuide window(GuideOf(*file, "people"));
    QCOMPARE(window.windowTitle(), caption);
    QCOMPARE(window.findChild<QAction*>("actAddItem")->isEnabled(), commands);
    QCOMPARE(window.findChild<QAction*>("actDeleteItem")->isEnabled(), commands);
    // A disabled command does nothing even when reached another way.
    window.actAddItem->trigger();
    // With the commands enabled, the add makes a third row; otherwise the two items from Package
    // remain.
    QCOMPARE(window.Grid()->model()->rowCount(), commands ? 3 : 2);
}

void TestGuideEditor::checkFirstLayoutAddressesOwnDefinitions()
{
    auto file = TTallixFile::Create(Package(), QString());
    TfmGuide window(GuideOf(*file, "people"));
    window.show();
    QAbstractItemModel* model = window.findChild<QTableView*>("vstGuide")->model();
    QStringList titles;
    for (int c = 0; c < model->columnCount(); ++c)
        titles << model->headerData(c, Qt::Horizontal).toString();
    // The ctCheck definition gets no grid column of its own. Its check box sits on grid column 0
    // (see checkMarks), so six definitions give five columns, and the untitled check definition
    // adds no header.
    QCOMPARE(titles, QStringList({"Назва", "Форма", "Примітка", "Код", "Мітка"}));
    QCOMPARE(window.Grid()->horizontalHeader()->sectionSize(0), 200);
    QCOMPARE(model->rowCount(), 2);
    // Each grid column shows and edits its own attribute, although the check definition stands first.
    QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("Іван"));
    // form="2" is shown as the forms item whose id is 2, not as the key itself.
    QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("Заочна"));
    QCOMPARE(model->index(0, 3).data().toString(), QStringLiteral("A"));
    // Editing grid column 0 writes "val"; "active", although defined first, keeps its "-1".
    QVERIFY(model->setData(model->index(0, 0), "Іван І.", Qt::EditRole));
    TXMLNode item = window.Editor().Item(0);
    QCOMPARE(Attr(item, "val"), QStringLiteral("Іван І."));
    QCOMPARE(Attr(item, "active"), QStringLiteral("-1"));
    QVERIFY(GuideOf(*file, "people")->GetModified());
}

void TestGuideEditor::readOnlyColumns()
{
    auto file = TTallixFile::Create(Package(), QString());
    {
        TfmGuide window(GuideOf(*file, "people"));
        QAbstractItemModel* model = window.Grid()->model();
        // "global" edit column and a label column: never edited.
        for (int column : {3, 4}) {
            QVERIFY(!(model->flags(model->index(0, column)) & Qt::ItemIsEditable));
            QVERIFY(!model->setData(model->index(0, column), "Z", Qt::EditRole));
        }
        window.show();
        // The view opens no editor on a cell that is not editable, so the cast yields null.
        QVERIFY(!OpenEditor<QLineEdit>(window, 0, 3));
    }
    // A "GLOBAL" drop-down of another guide either.
    TfmGuide forms(GuideOf(*file, "forms"));
    // Kind "GLOBAL" in capitals is read-only just as "global" is.
    QVERIFY(!(forms.Grid()->model()->flags(forms.Grid()->model()->index(0, 0)) & Qt::ItemIsEditable));
    // The forms item with id 1 that comes later supplies the text shown for id 1.
    QCOMPARE(forms.Grid()->model()->index(0, 0).data().toString(), QStringLiteral("Денна"));
    // None of the refused edits marked people as modified.
    QVERIFY(!GuideOf(*file, "people")->GetModified());
}

void TestGuideEditor::editKeys()
{
    auto file = TTallixFile::Create(Package(), QString());
    TfmGuide window(GuideOf(*file, "people"));
    window.show();
    // The click below needs a mapped viewport, so the test waits until the window is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    TXMLNode first = window.Editor().Item(0);
    TXMLNode second = window.Editor().Item(1);

    // One click on a cell starts editing it.
    QTableView* grid = window.Grid();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 0)).center());
    // The editor opens through the event loop after the click, so the check polls until it
    // appears.
    QTRY_VERIFY(qobject_cast<QLineEdit*>(grid->indexWidget(grid->model()->index(0, 0))));
    auto* edit = qobject_cast<QLineEdit*>(grid->indexWidget(grid->model()->index(0, 0)));
    QCOMPARE(edit->text(), QStringLiteral("Іван"));
    edit->setText("Скасовано");
    Key(edit, Qt::Key_Escape);
    // Escape discards the typed text; the attribute and the guide's modified flag stay unchanged.
    QCOMPARE(Attr(first, "val"), QStringLiteral("Іван"));
    QVERIFY(!GuideOf(*file, "people")->GetModified());

    edit = OpenEditor<QLineEdit>(window, 0, 0);
    edit->setText("Іванко");
    // Down both commits "Іванко" to item 0 and makes row 1 current, as the next two checks show.
    Key(edit, Qt::Key_Down); // accepts and moves on
    QCOMPARE(Attr(first, "val"), QStringLiteral("Іванко"));
    QCOMPARE(window.Grid()->currentIndex().row(), 1);

    edit = OpenEditor<QLineEdit>(window, 1, 0);
    edit->setText("Петрик");
    // Up commits in the same way and moves back to row 0.
    Key(edit, Qt::Key_Up);
    QCOMPARE(Attr(second, "val"), QStringLiteral("Петрик"));
    QCOMPARE(window.Grid()->currentIndex().row(), 0);

    edit = OpenEditor<QLineEdit>(window, 1, 0);
    edit->setText("Петро");
    Key(edit, Qt::Key_Return);
    QCOMPARE(Attr(second, "val"), QStringLiteral("Петро"));
    QVERIFY(window.isVisible()); // Enter belongs to the editor, not to the window's buttons
}

void TestGuideEditor::memoStoresOneLine()
{
    auto file = TTallixFile::Create(Package(), QString());
    TfmGuide window(GuideOf(*file, "people"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Column 2 is the ctMemo definition "note", which opens a QPlainTextEdit rather than a line
    // edit.
    auto* memo = OpenEditor<QPlainTextEdit>(window, 0, 2);
    QVERIFY(memo);
    QCOMPARE(memo->height(), 80);
    QTest::keyClicks(memo, "first");
    // Ctrl+Return inserts a line break, giving "first\nsecond" in the memo below.
    Key(memo, Qt::Key_Return, Qt::ControlModifier); // a new line, editing goes on
    QTest::keyClicks(memo, "second");
    QCOMPARE(memo->toPlainText(), QStringLiteral("first\nsecond"));
    // A plain Return commits, and the stored value has the line break turned into one blank.
    Key(memo, Qt::Key_Return);
    QCOMPARE(Attr(window.Editor().Item(0), "note"), QStringLiteral("first second"));
    // Pairs of carriage return and line feed become one blank as well.
    window.Editor().SetValue(1, 2, "a\r\nb\nc");
    QCOMPARE(Attr(window.Editor().Item(1), "note"), QStringLiteral("a b c"));
}

void TestGuideEditor::dropDownShowsAndStoresKeys()
{
    auto file = TTallixFile::Create(Package(), QString());
    TfmGuide window(GuideOf(*file, "people"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QAbstractItemModel* model = window.Grid()->model();
    // Key 9 is stored but shown as empty text.
    QCOMPARE(model->index(1, 1).data().toString(), QString()); // key 9 is not in the list
    auto* combo = OpenEditor<QComboBox>(window, 1, 1);
    QVERIFY(combo);
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i) + "=" + combo->itemData(i).toString();
    // Each entry shows the forms item's val as its text and carries its id as data. Id 3 is absent
    // because its last item has an empty val.
    QCOMPARE(texts, QStringList({"Денна=1", "Заочна=2"}));
    // No entry is selected because the stored key 9 is not in the list.
    QCOMPARE(combo->currentIndex(), -1);
    // Return with nothing chosen leaves the stored "9" untouched.
    Key(combo, Qt::Key_Return); // nothing chosen: nothing stored
    QCOMPARE(Attr(window.Editor().Item(1), "form"), QStringLiteral("9"));

    combo = OpenEditor<QComboBox>(window, 1, 1);
    // Index 1 holds "Заочна" with key 2, which is what gets stored.
    combo->setCurrentIndex(1);
    Key(combo, Qt::Key_Return);
    QCOMPARE(Attr(window.Editor().Item(1), "form"), QStringLiteral("2"));
    QCOMPARE(model->index(1, 1).data().toString(), QStringLiteral("Заочна"));
}

void TestGuideEditor::keyList_data()
{
    QTest::addColumn<int>("guideCase");
    QTest::addColumn<QString>("error");
    // Case 0 passes an empty guide node, case 1 the document node, case 2 an fk_table naming no
    // guide, and case 3 a guide whose second item lacks the fk_field "val".
    QTest::newRow("no guide") << 0 << "Нарушение структуры пакета. Не передан справочник";
    QTest::newRow("no parent") << 1 << "Нарушение структуры пакета. У справочника не найден предок";
    QTest::newRow("no table") << 2 << "Нарушение структуры пакета. Не найден справочник ForentGuideKey = \"g-none\"";
    QTest::newRow("item without field") << 3 << "У ноды: \"#document\\guides\\guide\\items\\item\" не найден атрибут: \"val\"";
}

void TestGuideEditor::keyList()
{
    QFETCH(int, guideCase);
    QFETCH(QString, error);
    TXMLDocument doc;
    // The column definition sits beside the guide under <guides>, and its fk_table names "g-f"
    // except in case 2.
    doc.LoadFromBytes("<guides><guide key=\"g-f\"><items><item id=\"1\" val=\"a\"/><item id=\"2\"/></items></guide>"
                      "<column attr=\"f\" ctrltype=\"ctCombobox\" kind=\"local\" title=\"t\" fk_key=\"id\" "
                      "fk_field=\"val\" fk_table=\"" +
                      QByteArray(guideCase == 2 ? "g-none" : "g-f") + "\"/></guides>");
    TXMLNode guides = doc.DocumentElement();
    // Cases 2 and 3 pass the real guide element; TForentKey finds the referenced table starting
    // from it.
    TXMLNode guide = guideCase == 0 ? TXMLNode() : guideCase == 1 ? TXMLNode(doc.Doc()) : guides.child("guide");
    TForentKey key(guides.child("column"), guide);
    QCOMPARE(key.Error(), error);
    // The pairs read before the error stay.
    QCOMPARE(int(key.Values().size()), guideCase == 3 ? 1 : 0);
}

void TestGuideEditor::brokenKeyListIsShownOnceAndWindowOpens()
{
    // People's drop-down now refers to "g-none", a guide the package lacks.
    auto file = TTallixFile::Create(Package("local", "g-none"), QString());
    TfmGuide window(GuideOf(*file, "people"));
    // Opening the window reports the broken key list exactly once, as an error message.
    QCOMPARE((*m_guard)->Shown.size(), size_t(1));
    QCOMPARE((*m_guard)->Shown[0].Text,
             QStringLiteral("Нарушение структуры пакета. Не найден справочник ForentGuideKey = \"g-none\""));
    QCOMPARE(int((*m_guard)->Shown[0].Kind), int(TMessageKind::mkError));
    // The window still opens with both items, and the drop-down column shows empty text because no
    // keys could be read.
    QCOMPARE(window.Grid()->model()->rowCount(), 2);
    QCOMPARE(window.Grid()->model()->index(0, 1).data().toString(), QString());
}

void TestGuideEditor::newItemAndDelete()
{
    auto file = TTallixFile::Create(Package(), QString());
    TGuide* people = GuideOf(*file, "people");
    TfmGuide window(people);
    window.show();
    window.actAddItem->trigger();
    QAbstractItemModel* model = window.Grid()->model();
    QCOMPARE(model->rowCount(), 3);
    // The new item is appended after the existing ones, as the last child of the guide's items
    // node.
    TXMLNode item = window.Editor().Item(2);
    QCOMPARE(item, people->ItemsNode().last_child());
    // Every column attribute is created, empty, including the check column's "active".
    for (const char* attr : {"active", "val", "form", "note", "code", "label"}) {
        QVERIFY2(item.attribute(attr), attr);
        QCOMPARE(Attr(item, attr), QString());
    }
    // Reports find items by id, which no column of this guide holds: the next free number.
    QCOMPARE(Attr(item, "id"), QStringLiteral("3"));
    // An empty "active" reads as unchecked.
    QCOMPARE(model->index(2, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    QCOMPARE(window.Grid()->currentIndex().row(), 2);
    QVERIFY(people->GetModified());

    // Any cell of row 0 will do, because delete acts on the current row.
    window.Grid()->setCurrentIndex(model->index(0, 1));
    window.actDeleteItem->trigger();
    QCOMPARE(model->rowCount(), 2);
    // Deleting removes the item node itself, so the guide no longer has id 1 and row 0 now shows
    // the former second item.
    QVERIFY(!people->HasItem("1"));
    QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("Петро"));
    // The deletion showed no message.
    QVERIFY((*m_guard)->Shown.empty());
}

void TestGuideEditor::checkMarks()
{
    auto file = TTallixFile::Create(Package(), QString());
    TfmGuide window(GuideOf(*file, "people"));
    QAbstractItemModel* model = window.Grid()->model();
    // Only column 0 carries the check box of the "active" definition.
    QVERIFY(model->flags(model->index(0, 0)) & Qt::ItemIsUserCheckable);
    QVERIFY(!(model->flags(model->index(0, 1)) & Qt::ItemIsUserCheckable));
    // "-1" is a number other than 0; "yes" is neither a number nor true/false.
    QCOMPARE(model->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QCOMPARE(model->index(1, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    // Checking stores "1" and unchecking stores "0", whatever spelling the attribute had before.
    QVERIFY(model->setData(model->index(1, 0), Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(Attr(window.Editor().Item(1), "active"), QStringLiteral("1"));
    QVERIFY(model->setData(model->index(0, 0), Qt::Unchecked, Qt::CheckStateRole));
    QCOMPARE(Attr(window.Editor().Item(0), "active"), QStringLiteral("0"));
    // The check role writes only "active", never the "val" shown in the same grid column.
    QCOMPARE(Attr(window.Editor().Item(0), "val"), QStringLiteral("Іван"));
}

void TestGuideEditor::okAnnouncesChangedGuide()
{
    auto file = TTallixFile::Create(Package(), QString());
    TGuide* people = GuideOf(*file, "people");
    QStringList heard;
    // The listener hears the people guide's change messages; the lambda captures the local heard
    // list by reference.
    Messager().Register("listener", file->PackageEvents().HubName("people"),
                        [&](const QString& message) { heard << message; });
    {
        TfmGuide window(people);
        // The window is accepted, but the guide was not modified, so no message is sent.
        window.actOk->trigger(); // unchanged: nothing to tell
        QCOMPARE(window.result(), int(QDialog::Accepted));
    }
    QVERIFY(heard.isEmpty());
    // Whether OK announces depends on the guide's modified flag, not on edits made in this window.
    people->SetModified(true); // changed before the window opened
    {
        TfmGuide window(people);
        // Clicking the OK button announces just as the action does.
        window.findChild<QPushButton*>("btnOk")->click();
    }
    QCOMPARE(heard.size(), 1);
    // "Отмена" tells nothing, but the edit stays in the guide.
    {
        TfmGuide window(people);
        window.Grid()->model()->setData(window.Grid()->model()->index(0, 0), "Зміна", Qt::EditRole);
        window.actCancel->trigger();
    }
    QCOMPARE(heard.size(), 1);
    QCOMPARE(Attr(FindChildByAttr(people->ItemsNode(), "id", "1"), "val"), QStringLiteral("Зміна"));
    // Unregistering is needed before heard goes out of scope, or a later message would reach a
    // dangling reference.
    Messager().Unregister("listener");
}

void TestGuideEditor::mergedGuideEditReachesReportLookup()
{
    TTempDir dir;
    const QByteArray document = ReadFileBytes(TestDataPath("package/faculty.xml"));
    const QString local = dir.FilePath("local.xml");
    // This localization file holds a faculties guide with a single item 21. The guard offers it as
    // the local-data choice when the package is added below.
    WriteFileBytes(local, "<tallix><info><packagetype>Localization (for VELT Tallix)</packagetype><version>7</version>"
                          "</info><guides><guide name=\"faculties\" key=\"g-fac\" title=\"Факультети\" version=\"5\" "
                          "kind=\"local\"><columns><column attr=\"val\" title=\"Назва\" ctrltype=\"ctEdit\" "
                          "kind=\"local\"/></columns><items><item id=\"21\" val=\"Економічний\"/></items></guide>"
                          "</guides></tallix>");
    (*m_guard)->LocalDataChoices = {local};
    TPackageList packages;
    TTallixFile* file = packages.Add(document, dir.FilePath("a.pkg"));
    TGuide* faculties = file->Guides()->FindGuide("faculties", xeRaise);
    {
        TfmGuide window(faculties);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The added item becomes row 1, and a Return commits the typed name before OK.
        window.actAddItem->trigger();
        auto* edit = OpenEditor<QLineEdit>(window, 1, 0);
        QVERIFY(edit);
        edit->setText("Юридичний");
        Key(edit, Qt::Key_Return);
        window.actOk->trigger();
    }
    TReport* report = file->FindReport(1052);
    report->Load();
    TFieldList list;
    // Field "faculty" of report 1052 is a lookup parameter whose entries come from the faculties
    // guide.
    report->Description()->RootGroup()->FindByName("faculty", list, AllFieldKinds);
    auto* faculty = dynamic_cast<TLookupParam*>(list.front().Field);
    QStringList titles;
    for (int i = 0; i < faculty->Items().Count(); ++i)
        titles << faculty->Items().Entry(i).Key + "=" + faculty->Items().Entry(i).Title;
    // The lookup lists item 21 from the local file and the item added in the editor, which took 22
    // as the next free id after 21.
    QCOMPARE(titles, QStringList({"21=Економічний", "22=Юридичний"}));
}

// QTEST_MAIN creates a QApplication, which the windows and widgets shown by these tests need.
QTEST_MAIN(TestGuideEditor)
#include "TestGuideEditor.moc"
