/*
 * Exercises the XML document wrapper through its loading, saving and lookup helpers. Documents are
 * loaded from raw bytes or from a text buffer the document takes over, and the tests check the
 * detected encoding, byte-for-byte round trips, and hex character references for characters the
 * declared encoding cannot hold. They also check that DTD entity declarations, malformed input and
 * unknown encodings are refused. The rest covers the exact wording of lookup errors, how each
 * error mode reports them, and the editing helpers. SameTree compares re-parsed documents as
 * trees, so edits can be checked without depending on how the saved bytes are laid out.
 */
#include "TestSupport.h"

#include "base/Exception.h"
#include "base/XMLHelpers.h"

#include <QStringEncoder>
#include <QtTest>

#include <cstring>

namespace {
// Structural equality of two subtrees: node kinds, names, values and attributes in order.
bool SameTree(pugi::xml_node a, pugi::xml_node b, QString* where)
{
    // The first mismatch of kind, name or value stops the walk and writes a readable path into
    // *where, so where must never be null.
    if (a.type() != b.type() || std::strcmp(a.name(), b.name()) != 0 || std::strcmp(a.value(), b.value()) != 0) {
        *where = NodePath(a) + " / " + QString::fromUtf8(a.name()) + " value " + QString::fromUtf8(a.value());
        return false;
    }
    // Attributes are compared pairwise in document order, so the same attributes in a different
    // order count as a difference.
    auto aa = a.attributes_begin(), ba = b.attributes_begin();
    for (; aa != a.attributes_end() && ba != b.attributes_end(); ++aa, ++ba)
        if (std::strcmp(aa->name(), ba->name()) != 0 || std::strcmp(aa->value(), ba->value()) != 0) {
            *where = NodePath(a) + " @" + QString::fromUtf8(aa->name());
            return false;
        }
    // After the paired loop, if only one side has reached its end, that node has more attributes
    // than the other.
    if ((aa == a.attributes_end()) != (ba == b.attributes_end())) {
        *where = NodePath(a) + " attribute count";
        return false;
    }
    pugi::xml_node ca = a.first_child(), cb = b.first_child();
    // The walk is depth-first, and a failing recursive call has already filled where, so the
    // deepest differing node is the one reported.
    for (; ca && cb; ca = ca.next_sibling(), cb = cb.next_sibling())
        if (!SameTree(ca, cb, where))
            return false;
    // If one sibling chain still has a node when the other has run out, the child counts differ.
    if (bool(ca) != bool(cb)) {
        *where = NodePath(a) + " child count";
        return false;
    }
    return true;
}

// Exceptions from LoadFromBytes pass straight through, so tests that expect a refusal call
// LoadFromBytes themselves inside try.
TXMLDocumentPtr Load(const QByteArray& bytes)
{
    auto doc = std::make_unique<TXMLDocument>();
    doc->LoadFromBytes(bytes);
    return doc;
}
} // namespace

class TestXML : public QObject
{
    Q_OBJECT

private slots:
    void windows1251RoundTrip();
    void windows1251KeepsCharactersTheEncodingLacks();
    void utf8RoundTripKeepsEverything();
    void refusesEntityDeclarationsAndBrokenXml();
    void textLoadMatchesBytesLoad_data();
    void textLoadMatchesBytesLoad();

    void lookupMessages_data();
    void lookupMessages();
    void errorModes_data();
    void errorModes();
    void namesCompareExactlyAttributeValuesIgnoreCase();
    void setChildTextChangesFirstOrAppendsOne();
    void newDocumentWithoutRoot();
    void textOfElementWithChildrenIsAnError();
};

void TestXML::windows1251RoundTrip()
{
    const QByteArray original = ReadFileBytes(TestDataPath("xml/cp1251.xml"));
    auto doc = Load(original);
    // The encoding is read from the file's XML declaration, not assumed.
    QCOMPARE(doc->Encoding(), QStringLiteral("windows-1251"));
    TXMLNode info = FindChildNode(GetDocumentElement(*doc, xeRaise), "info", xeRaise);
    QCOMPARE(GetChildText(info, "orgname", "", xeRaise),
             QStringLiteral("Харківський національний університет «Тест» №1 — ЇїЄєІіҐґ"));
    QCOMPARE(GetAttr(FindChildNode(info, "note", xeRaise), "attr", "", xeRaise), QStringLiteral("Значення"));
    // Untouched, the document comes back byte for byte.
    QCOMPARE(doc->SaveToBytes(), original);
}

void TestXML::windows1251KeepsCharactersTheEncodingLacks()
{
    auto doc = Load(ReadFileBytes(TestDataPath("xml/cp1251.xml")));
    // The document is edited in place; the added text and attribute must survive a save and a
    // reload.
    TXMLNode info = FindChildNode(doc->DocumentElement(), "info", xeRaise);
    // The text holds CJK characters and a character outside the BMP. The asserts below expect each
    // of them as a single hex reference, for example U+1D11E as &#x1D11E; rather than a surrogate
    // pair.
    const QString text = QStringLiteral("Ґрунт € 中文 𝄞 end");
    SetChildText(info, "added", text);
    SetAttr(info, "mark", QStringLiteral("Ω"));
    const QByteArray saved = doc->SaveToBytes();
    QVERIFY(saved.startsWith("<?xml version=\"1.0\" encoding=\"windows-1251\"?>"));
    QVERIFY(saved.contains("&#x4E2D;"));
    QVERIFY(saved.contains("&#x1D11E;"));
    // A 0xD0 byte would mean Cyrillic was written as UTF-8 into a file that declares a single-byte
    // encoding.
    QVERIFY(!saved.contains("\xD0")); // no UTF-8 lead bytes of Cyrillic leaked into the single-byte file
    // Reloading the saved bytes must turn the character references back into the original
    // characters.
    auto again = Load(saved);
    TXMLNode info2 = FindChildNode(again->DocumentElement(), "info", xeRaise);
    QCOMPARE(GetChildText(info2, "added", "", xeRaise), text);
    QCOMPARE(GetAttr(info2, "mark", "", xeRaise), QStringLiteral("Ω"));
    QCOMPARE(GetChildText(info2, "orgname", "", xeRaise),
             QStringLiteral("Харківський національний університет «Тест» №1 — ЇїЄєІіҐґ"));
}

void TestXML::utf8RoundTripKeepsEverything()
{
    const QByteArray original = ReadFileBytes(TestDataPath("xml/utf8-mixed.xml"));
    auto doc = Load(original);
    // With no edits the UTF-8 file is also reproduced exactly.
    QCOMPARE(doc->SaveToBytes(), original);
    // After an edit the rest of the document is unchanged, compared as trees after a fresh parse.
    SetChildText(FindChildNode(doc->DocumentElement(), "info", xeRaise), "orgcode", "42");
    // The edited save is checked against an identically edited fresh load. Comparing trees rather
    // than bytes tolerates layout changes that the edit itself causes.
    auto saved = Load(doc->SaveToBytes());
    auto expected = Load(original);
    SetChildText(FindChildNode(expected->DocumentElement(), "info", xeRaise), "orgcode", "42");
    QString where;
    QVERIFY2(SameTree(saved->Doc(), expected->Doc(), &where), qPrintable(where));
    TXMLNode info = FindChildNode(saved->DocumentElement(), "info", xeRaise);
    QStringList order;
    for (auto a : info.attributes())
        order << a.name();
    // The attributes keep their source order, not an alphabetical one.
    QCOMPARE(order, QStringList({"z", "a", "m"}));
    // Markup-like characters in this element's text come back as plain text after the save and
    // reload.
    QCOMPARE(GetChildText(saved->DocumentElement(), "unknown", "", xeRaise), QStringLiteral("<not> & parsed"));
    QCOMPARE(GetChildText(FindChildNode(saved->DocumentElement(), "reports", xeRaise), "report", "", xeRaise),
             QStringLiteral("  spaced  text  "));
    QCOMPARE(GetChildText(info, "orgname", "", xeRaise), QStringLiteral("Київський університет & Ко"));
}

void TestXML::refusesEntityDeclarationsAndBrokenXml()
{
    TXMLDocument doc;
    try {
        doc.LoadFromBytes(ReadFileBytes(TestDataPath("xml/entities.xml")));
        QFAIL("entity declarations accepted");
    } catch (const Exception& e) {
        QCOMPARE(e.Message(), QStringLiteral("XML документ объявляет сущности (DTD) и не может быть открыт"));
    }
    // A refused load leaves the document without a root element.
    QVERIFY(!doc.DocumentElement());
    try {
        doc.LoadFromBytes(ReadFileBytes(TestDataPath("xml/broken.xml")));
        QFAIL("broken XML accepted");
    } catch (const Exception& e) {
        QVERIFY2(e.Message().startsWith(QStringLiteral("Ошибка разбора XML: ")), qPrintable(e.Message()));
    }
    // Only the exception type is checked for an unknown encoding name; its message is not.
    QVERIFY_THROWS_EXCEPTION(Exception, doc.LoadFromBytes("<?xml version=\"1.0\" encoding=\"x-no-such\"?><a/>"));
}

void TestXML::textLoadMatchesBytesLoad_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray mixed = ReadFileBytes(TestDataPath("xml/utf8-mixed.xml"));
    // WriteBom makes the encoded bytes begin with a UTF-16LE byte order mark, so the loader has to
    // detect the encoding from the BOM.
    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    QTest::newRow("utf-8") << mixed;
    QTest::newRow("utf-8 with BOM") << "\xEF\xBB\xBF" + mixed;
    QTest::newRow("windows-1251") << ReadFileBytes(TestDataPath("xml/cp1251.xml"));
    QTest::newRow("utf-16 with BOM") << QByteArray(utf16.encode(QString::fromUtf8(mixed)));
    // The document's last byte closes its last element or its text: nothing after it to spare.
    QTest::newRow("ends at the last tag") << QByteArray("<a b=\"1\">текст</a>");
    QTest::newRow("ends inside text") << QByteArray("<a/>tail");
    QTest::newRow("one byte") << QByteArray("x");
    QTest::newRow("broken") << ReadFileBytes(TestDataPath("xml/broken.xml"));
    // Cutting the file in half leaves unclosed elements, which is one more malformed case.
    QTest::newRow("truncated") << mixed.left(mixed.size() / 2);
    QTest::newRow("entities") << ReadFileBytes(TestDataPath("xml/entities.xml"));
    QTest::newRow("unknown encoding") << QByteArray("<?xml version=\"1.0\" encoding=\"x-no-such\"?><a/>");
}

// Text the document takes over is parsed where it lies: the result, or the refusal, is the same as from bytes.
void TestXML::textLoadMatchesBytesLoad()
{
    QFETCH(QByteArray, bytes);
    // The buffer is sized, filled and given its size before being moved into the document. This
    // exercises in-place parsing of text the document now owns.
    TXMLText text{size_t(bytes.size())};
    std::memcpy(text.Data(), bytes.constData(), size_t(bytes.size()));
    text.SetSize(size_t(bytes.size()));
    TXMLDocument fromBytes, fromText;
    // Both errors start as "none", so two successful loads compare equal, and a refusal on only
    // one side shows up as a mismatch.
    QString bytesError = "none", textError = "none";
    try {
        fromBytes.LoadFromBytes(bytes);
    } catch (const Exception& e) {
        bytesError = e.Message();
    }
    try {
        fromText.LoadFromText(std::move(text));
    } catch (const Exception& e) {
        textError = e.Message();
    }
    QCOMPARE(textError, bytesError);
    QCOMPARE(fromText.Encoding(), fromBytes.Encoding());
    // Saves and trees are compared even after a refusal, so both paths must leave the document in
    // the same state when they fail.
    QCOMPARE(fromText.SaveToBytes(), fromBytes.SaveToBytes());
    QString where;
    QVERIFY2(SameTree(fromText.Doc(), fromBytes.Doc(), &where), qPrintable(where));
}

void TestXML::lookupMessages_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("message");
    QTest::newRow("child of header") << "child"
                                     << "У ноды: \"#document\\tallix\\info\" не найден элемент: \"packagetype\"";
    QTest::newRow("child text") << "text" << "У ноды: \"#document\\tallix\\info\" не найден элемент: \"version\"";
    QTest::newRow("attribute of third guide")
        << "attr" << "У ноды: \"#document\\tallix\\guides\\guide\" не найден атрибут: \"key\"";
    QTest::newRow("no root") << "root" << "В XML документе не найден документ-элемент";
}

void TestXML::lookupMessages()
{
    QFETCH(QString, call);
    QFETCH(QString, message);
    // The third guide has no key attribute. The messages below name node paths starting at
    // "#document", with backslash separators.
    auto doc = Load("<tallix><info/><guides><guide key='a'/><guide key='b'/><guide/></guides></tallix>");
    TXMLNode info = doc->DocumentElement().child("info");
    TXMLNode guide3 = doc->DocumentElement().child("guides").last_child();
    try {
        if (call == "child")
            FindChildNode(info, "packagetype", xeRaise);
        else if (call == "text")
            GetChildText(info, "version", "", xeRaise);
        else if (call == "attr")
            GetAttr(guide3, "key", "", xeRaise);
        else
            GetDocumentElement(*NewXMLDocument(""), xeRaise);
        QFAIL("no error raised");
    } catch (const Exception& e) {
        QCOMPARE(e.Message(), message);
    }
}

void TestXML::errorModes_data()
{
    QTest::addColumn<int>("mode");
    // -1 marks the rows where no message may be shown at all.
    QTest::addColumn<int>("kind"); // -1: no box
    QTest::newRow("silent") << int(xeSilent) << -1;
    QTest::newRow("warning") << int(xeWarning) << int(TMessageKind::mkWarning);
    QTest::newRow("error") << int(xeError) << int(TMessageKind::mkError);
    QTest::newRow("information") << int(xeInformation) << int(TMessageKind::mkInformation);
    // 9 matches none of the named modes and must behave like xeSilent.
    QTest::newRow("unknown mode is silent") << 9 << -1;
}

void TestXML::errorModes()
{
    QFETCH(int, mode);
    QFETCH(int, kind);
    // The guard collects every message shown during this test in Shown.
    TTestGuard messages;
    auto doc = Load("<tallix><info/></tallix>");
    // In every mode a lookup that finds nothing returns the given default instead of throwing.
    QCOMPARE(GetChildText(doc->DocumentElement().child("info"), "orgcode", "none", mode), QStringLiteral("none"));
    QCOMPARE(GetAttr(doc->DocumentElement(), "x", "dflt", mode), QStringLiteral("dflt"));
    if (kind < 0) {
        QVERIFY(messages->Shown.empty());
        return;
    }
    // Each failed lookup shows one message, in call order. The kind of the second message is not
    // checked.
    QCOMPARE(messages->Shown.size(), size_t(2));
    QCOMPARE(int(messages->Shown[0].Kind), kind);
    QCOMPARE(messages->Shown[0].Text,
             QStringLiteral("У ноды: \"#document\\tallix\\info\" не найден элемент: \"orgcode\""));
    QCOMPARE(messages->Shown[1].Text, QStringLiteral("У ноды: \"#document\\tallix\" не найден атрибут: \"x\""));
}

void TestXML::namesCompareExactlyAttributeValuesIgnoreCase()
{
    auto doc = Load("<r><info/><g n='x' id='1'/><g n='ABC' id='2'/><g n='abc' id='3'/></r>");
    TXMLNode root = doc->DocumentElement();
    QVERIFY(!FindChildNode(root, "Info", xeSilent));
    QVERIFY(FindChildNode(root, "info", xeSilent));
    // Attribute values match ignoring case, and the first match in document order wins: "abc"
    // finds n='ABC' with id 2, not id 3.
    QCOMPARE(GetAttr(FindChildByAttr(root, "n", "abc"), "id", "", xeRaise), QStringLiteral("2"));
    QVERIFY(!FindChildByAttr(root, "n", "abd"));
    // An absent attribute reads as "" for the comparison.
    QCOMPARE(NodeName(FindChildByAttr(root, "n", "")), QStringLiteral("info"));
    QVERIFY(SameNameNoCase(root.child("info"), "INFO"));
    QVERIFY(!SameNameNoCase(root.child("info"), "inf"));
}

void TestXML::setChildTextChangesFirstOrAppendsOne()
{
    auto doc = Load("<r><v>1</v><v>2</v></r>");
    TXMLNode root = doc->DocumentElement();
    // Only the first v changes; the second keeps "2".
    SetChildText(root, "v", "one");
    // A name with no matching child gets a new child appended at the end. With empty text, that
    // child is saved as a self-closing element.
    SetChildText(root, "w", "new");
    SetChildText(root, "e", "");
    // The save ends with a newline after the root element.
    QCOMPARE(QString::fromUtf8(doc->SaveToBytes()), QStringLiteral("<r><v>one</v><v>2</v><w>new</w><e/></r>\n"));
}

void TestXML::newDocumentWithoutRoot()
{
    auto source = Load("<guide name='g'><item key='1'>Один</item></guide>");
    auto doc = NewXMLDocument("");
    QVERIFY(!doc->DocumentElement());
    // A copy of the other document's root becomes this document's root element.
    doc->Doc().append_copy(source->DocumentElement());
    auto again = Load(doc->SaveToBytes());
    QCOMPARE(NodeName(again->DocumentElement()), QStringLiteral("guide"));
    QCOMPARE(GetChildText(again->DocumentElement(), "item", "", xeRaise), QStringLiteral("Один"));
    // A new document saves with a UTF-8 declaration.
    QVERIFY(doc->SaveToBytes().startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    // A non-empty name creates a root element with that name.
    QCOMPARE(NodeName(NewXMLDocument("Configuration")->DocumentElement()), QStringLiteral("Configuration"));
}

void TestXML::textOfElementWithChildrenIsAnError()
{
    auto doc = Load("<r><a>x<b/>y</a></r>");
    // Asking for the text of mixed content throws even in xeSilent mode, unlike a lookup that
    // simply finds nothing.
    QVERIFY_THROWS_EXCEPTION(Exception, GetChildText(doc->DocumentElement(), "a", "", xeSilent));
}

QTEST_GUILESS_MAIN(TestXML)
#include "TestXML.moc"
