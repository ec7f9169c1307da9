/*
 * Checks that a data packet, a table of typed fields and rows stored as XML, loads, saves and
 * reloads without losing values. The tests read the packet from the fixture package, a packet with
 * a change log, one built in code, and one of several thousand rows. They also check how unknown
 * field types and control characters in type names are handled, and the exact messages of load and
 * save errors. Rows() renders a whole packet as text so that two packets can be compared in one
 * step.
 */
#include "TestSupport.h"

#include "base/Exception.h"
#include "model/DataPacket.h"
#include "base/XMLHelpers.h"


#include <cstring>
#include <QtTest>

namespace {
// Renders each row as its cells joined by "|", with a null cell shown as "null"; for example
// "12|Математика|40|null". A null cell and the text "null" render the same.
QStringList Rows(const TDataPacket& packet)
{
    QStringList rows;
    for (int row = 0; row < packet.RowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < packet.FieldCount(); ++column)
            cells << (packet.IsNull(row, column) ? QStringLiteral("null") : packet.AsString(row, column));
        rows << cells.join('|');
    }
    return rows;
}

// The packet of the graduates report in the fixture package.
QByteArray StoredPacket()
{
    // Cuts the packet out of the package text, from the start of "<DATAPACKET" through its closing
    // tag. The 13 added to the second index is the length of "</DATAPACKET>".
    const QByteArray package = ReadFileBytes(TestDataPath("package/faculty.xml"));
    const qsizetype from = package.indexOf("<DATAPACKET"), to = package.indexOf("</DATAPACKET>") + 13;
    return package.mid(from, to - from);
}

} // namespace

class TestDataPacket : public QObject
{
    Q_OBJECT

private slots:
    void readsWhatWritersProduce();
    void changeLogGivesCurrentRows();
    void roundTripKeepsEveryValue();
    void typeNameReadsAsItIsWritten();
    void errors_data();
    void errors();
    void largePacketRoundTrips();
};

void TestDataPacket::readsWhatWritersProduce()
{
    TDataPacket packet;
    packet.LoadFromBytes(StoredPacket());
    QCOMPARE(packet.FieldCount(), 4);
    QCOMPARE(packet.Field(1).Name, QStringLiteral("specialty"));
    QCOMPARE(int(packet.Field(1).Type), int(dtString));
    QCOMPARE(packet.Field(1).Width, 60);
    QCOMPARE(int(packet.Field(3).Type), int(dtInteger));
    QCOMPARE(packet.FieldIndex("HONOURS"), 3);
    QCOMPARE(packet.FieldIndex("missing"), -1);
    // Attributes in any order, character references, an inserted row with a missing value.
    QCOMPARE(Rows(packet), QStringList({"11|121 Інженерія програмного забезпечення|84|9",
                                        "11|122 Комп’ютерні науки & \"ШІ\"|97|12", "12|Математика|40|null"}));
    // An integer cell comes back as a qint64 variant. A null cell comes back as an invalid
    // QVariant, and AsInteger reads it as 0.
    QCOMPARE(packet.Value(0, 2), QVariant(qint64(84)));
    QCOMPARE(packet.Value(2, 3), QVariant());
    QCOMPARE(packet.AsInteger(2, 3), qint64(0));
    QCOMPARE(QString::fromUtf8(packet.AsUtf8(2, 1).toByteArray()), QStringLiteral("Математика"));
    // The written packet has no change log; other dataset attributes stay.
    const QByteArray saved = packet.SaveToBytes();
    QVERIFY(saved.contains("<PARAMS LCID=\"1058\"/>"));
    QVERIFY(!saved.contains("CHANGE_LOG") && !saved.contains("RowState"));
}

void TestDataPacket::changeLogGivesCurrentRows()
{
    TDataPacket packet;
    // Row 2 is followed by a row that gives only a new name. Row 3 and the element that is not a
    // ROW are left out of the result. The row marked 4 stays, its empty "big" value becomes null
    // and its unknown attribute is ignored.
    packet.LoadFromBytes(R"(<?xml version="1.0" standalone="yes"?>
<DATAPACKET Version="2.0"><METADATA><FIELDS>
  <FIELD attrname="id" fieldtype="i4" required="true"/>
  <FIELD attrname="name" fieldtype="string.uni" WIDTH="40"/>
  <FIELD attrname="rate" fieldtype="r8"/>
  <FIELD attrname="big" fieldtype="i8"><PARAMS DISPLAYLABEL="x"/></FIELD>
</FIELDS><PARAMS CHANGE_LOG="1 0 8 2 1 8"/></METADATA>
<ROWDATA>
  <ROW id="1" name="Перший" rate="0.5" big="-9223372036854775808"/>
  <ROW RowState="1" id="2" name="Другий" rate="1.5"/>
  <ROW RowState="8" name="Другий, змінений"/>
  <ROW RowState="3" id="3" name="Видалений"/>
  <ROW RowState="4" id="4" big="" unknown="x"/>
  <EXTRA/>
</ROWDATA><MORE/></DATAPACKET>)");
    // The second row takes its name from the row after it and keeps its own rate. Its "big" value
    // is null because no row gave one.
    QCOMPARE(Rows(packet),
             QStringList({"1|Перший|0.5|-9223372036854775808", "2|Другий, змінений|1.5|null", "4|null|null|null"}));
    QVERIFY(packet.Field(0).Required);
    QCOMPARE(int(packet.Field(1).Type), int(dtString));
    QCOMPARE(int(packet.Field(2).Type), int(dtUnknown));
    // A type the program does not know is kept as text and written back under its own name.
    const QByteArray saved = packet.SaveToBytes();
    QVERIFY(saved.contains(R"(<FIELD attrname="rate" fieldtype="r8"/>)"));
    // The "string.uni" type reads as dtString but is written back under its own name and width.
    QVERIFY(saved.contains(R"(<FIELD attrname="name" fieldtype="string.uni" WIDTH="40"/>)"));
    TDataPacket again;
    again.LoadFromBytes(saved);
    QCOMPARE(Rows(again), Rows(packet));
}

void TestDataPacket::roundTripKeepsEveryValue()
{
    TDataPacket packet;
    // The AddField arguments are name, type, width and required. The first column has a non-Latin
    // name, to check that attribute names are written and read back as given.
    packet.AddField("код", dtLargeInt, 0, true);
    packet.AddField("course", dtSmallInt);
    packet.AddField("count", dtInteger);
    packet.AddField("text", dtString, 200);
    // Each text exercises one writer case: markup and quote characters, line breaks with a tab,
    // empty text, outer spaces, a character outside the 16-bit range, and a control character.
    const QStringList texts = {"<a href=\"x\">&amp;</a> 'q'",
                               "рядок 1\r\nрядок 2\tтаб",
                               "",
                               "  пробіли  ",
                               QString::fromUtf8("\xF0\x9F\x8E\x93 emoji"),
                               "ctl\x01 dropped"};
    for (int i = 0; i < texts.size(); ++i) {
        const int row = packet.AppendRow();
        // Row 0 holds the largest qint64, and the other rows hold -i.
        packet.SetInteger(row, 0, i == 0 ? std::numeric_limits<qint64>::max() : -i);
        // Only rows 0, 2 and 4 get a course, so the others stay null. The text is parsed into the
        // small-int column.
        if (i % 2 == 0)
            packet.SetString(row, 1, QString::number(i + 1));
        packet.SetValue(row, 2, i == 3 ? QVariant() : QVariant(i * 1000));
        packet.SetString(row, 3, texts[i]);
    }
    const int extra = packet.AddField("late", dtString, 5); // a column added after rows: null in all of them
    packet.SetString(0, extra, "x");

    const QByteArray saved = packet.SaveToBytes();
    QVERIFY(saved.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DATAPACKET Version=\"2.0\">"));
    QVERIFY(saved.contains(R"(<FIELD attrname="код" fieldtype="i8" required="true"/>)"));
    QVERIFY(saved.contains(R"(<FIELD attrname="text" fieldtype="string" WIDTH="200"/>)"));
    TDataPacket loaded;
    loaded.LoadFromBytes(saved);
    QCOMPARE(loaded.RowCount(), texts.size());
    // The expected rows come from the source packet, except that row 5 loses its control character
    // because the writer drops it.
    QStringList expected = Rows(packet);
    expected[5].remove(QChar(1));
    QCOMPARE(Rows(loaded), expected);
    QCOMPARE(loaded.AsString(1, 3), QStringLiteral("рядок 1\r\nрядок 2\tтаб"));
    QCOMPARE(loaded.AsString(5, 3), QStringLiteral("ctl dropped"));
    QVERIFY(!loaded.IsNull(2, 3) && loaded.AsString(2, 3).isEmpty()); // empty text is not null
    QVERIFY(loaded.IsNull(3, 2));
    QCOMPARE(loaded.AsInteger(0, 0), std::numeric_limits<qint64>::max());
    // A second save of the loaded packet must be byte-identical, so reading and writing are
    // stable.
    QCOMPARE(loaded.SaveToBytes(), saved);
    // Through the document model, as the package stores it.
    TXMLDocument document;
    document.LoadFromBytes(saved);
    TDataPacket fromNode;
    fromNode.Load(document.DocumentElement());
    QCOMPARE(fromNode.SaveToBytes(), saved);
}

void TestDataPacket::typeNameReadsAsItIsWritten()
{
    // The writer drops control characters; a type that only became "i8" on saving read "-0" as text first
    // and 0 after the save (and a text value not at all).
    TDataPacket packet;
    packet.LoadFromBytes("<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"n\" fieldtype=\"\x06i8\"/></FIELDS>"
                         "</METADATA><ROWDATA><ROW n=\"-0\"/></ROWDATA></DATAPACKET>");
    // The control character is dropped from the type name on reading, so the field is already an
    // i8 field. The value "-0" is therefore read as the integer 0, as it would be after a save.
    QCOMPARE(packet.Field(0).Type, dtLargeInt);
    QCOMPARE(packet.AsString(0, 0), QStringLiteral("0"));
    const QByteArray saved = packet.SaveToBytes();
    QVERIFY(saved.contains(R"(<FIELD attrname="n" fieldtype="i8"/>)"));
    TDataPacket again;
    again.LoadFromBytes(saved);
    // The saved packet must produce the same bytes again after a reload.
    QCOMPARE(again.SaveToBytes(), saved);
}

void TestDataPacket::errors_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("message");
    // Each row pairs a packet with the exact text of the exception its loading must raise.
    QTest::newRow("number with a comma") << QByteArray(R"(<DATAPACKET><METADATA><FIELDS><FIELD attrname="a" )"
                                                       R"(fieldtype="i4"/></FIELDS></METADATA><ROWDATA><ROW a="1,5"/>)"
                                                       R"(</ROWDATA></DATAPACKET>)")
                                         << "'1,5' is not a valid integer value";
    // This value is one above the largest qint64, so it overflows the integer parse.
    QTest::newRow("number too large") << QByteArray(R"(<DATAPACKET><METADATA><FIELDS><FIELD attrname="a" )"
                                                    R"(fieldtype="i8"/></FIELDS></METADATA><ROWDATA>)"
                                                    R"(<ROW a="9223372036854775808"/></ROWDATA></DATAPACKET>)")
                                      << "'9223372036854775808' is not a valid integer value";
    QTest::newRow("field without name") << QByteArray(R"(<DATAPACKET><METADATA><FIELDS><FIELD fieldtype="i4"/>)"
                                                      R"(</FIELDS></METADATA></DATAPACKET>)")
                                        << "У ноды: \"#document\\DATAPACKET\\METADATA\\FIELDS\\FIELD\" не найден "
                                           "атрибут: \"attrname\"";
    QTest::newRow("other root") << QByteArray("<data/>")
                                << "Ожидался документ-элемент: \"DATAPACKET\". Найден: \"data\"";
}

void TestDataPacket::errors()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, message);
    TDataPacket packet;
    try {
        packet.LoadFromBytes(xml);
        // This line is reached only when loading did not throw.
        QFAIL("packet accepted");
    } catch (const Exception& e) {
        QCOMPARE(e.Message(), message);
    }
    // A column name that cannot be an attribute would make an unreadable packet.
    TDataPacket named;
    // A "%" cannot appear in an XML attribute name, so saving must throw instead of writing the
    // packet. This check runs once for every data row.
    named.AddField("cnt%s", dtInteger);
    QVERIFY_THROWS_EXCEPTION(Exception, named.SaveToBytes());
}

void TestDataPacket::largePacketRoundTrips()
{
    // Big enough to cross every internal buffer growth; speed is measured in bench/.
    const int rows = 5000, columns = 40;
    TDataPacket source;
    for (int c = 0; c < columns; ++c)
        source.AddField(QStringLiteral("col%1").arg(c), c % 4 == 3 ? dtString : dtInteger, 30);
    for (int r = 0; r < rows; ++r) {
        source.AppendRow();
        for (int c = 0; c < columns; ++c) {
            // Text columns always get a value. An integer cell stays null when (r + c) is
            // divisible by 11; for example row 9, column 2 gives 11.
            if (c % 4 == 3)
                source.SetString(r, c, QStringLiteral("Факультет %1").arg(r % 97));
            else if ((r + c) % 11)
                source.SetInteger(r, c, qint64(r) * c);
        }
    }
    const QByteArray bytes = source.SaveToBytes();
    TXMLDocument document;
    document.LoadFromBytes(bytes);
    TDataPacket packet;
    packet.Load(document.DocumentElement());
    QCOMPARE(packet.RowCount(), rows);
    // Row 4998, column 2 holds 4998 * 2 = 9996; (4998 + 2) % 11 = 6, so the cell is not null.
    QCOMPARE(packet.AsInteger(rows - 2, 2), qint64(rows - 2) * 2);
    QVERIFY(packet.IsNull(9, 2));
    // Column 7 is a text column, and 500 % 97 = 15.
    QCOMPARE(packet.AsString(500, 7), QStringLiteral("Факультет 15"));
    QCOMPARE(packet.SaveToBytes(), bytes);
}

// The test runs without a GUI application. The moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(TestDataPacket)
#include "TestDataPacket.moc"
