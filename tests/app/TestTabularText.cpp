/*
 * Checks ParseTabSeparated against blocks as they come from a spreadsheet or the grid, and checks
 * WriteCsvFile's exact bytes and its behaviour on failure. Each row of parsesCopiedBlocks_data
 * drives one run of parsesCopiedBlocks through QFETCH, which compares the parsed lines with an
 * expected vector of cell lists.
 */
#include "TestSupport.h"

#include "base/Helpers.h"
#include "base/TabularText.h"

#include <QtTest>

using TLines = std::vector<QStringList>;
// Needed so that QTest::addColumn<TLines> and QFETCH can carry the vector of cell lists in a test
// data row.
Q_DECLARE_METATYPE(TLines)

// Blocks copied from spreadsheets and the grid, and CSV files for spreadsheets.
class TestTabularText : public QObject
{
    Q_OBJECT

private slots:
    void parsesCopiedBlocks_data();
    void parsesCopiedBlocks();
    void csvOpensInSpreadsheets();
};

void TestTabularText::parsesCopiedBlocks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<TLines>("lines");
    QTest::newRow("grid copy") << "1\tА\n2\tБ" << TLines{{"1", "А"}, {"2", "Б"}};
    // A trailing line break adds no empty last line, and CRLF counts as one break.
    QTest::newRow("final line break, CRLF") << "1\tА\r\n2\tБ\r\n" << TLines{{"1", "А"}, {"2", "Б"}};
    // Leading and trailing tabs give empty cells, so a tab, x and a tab give three cells.
    QTest::newRow("empty cells kept") << "\tx\t\n" << TLines{{"", "x", ""}};
    QTest::newRow("one cell") << "42" << TLines{{"42"}};
    // Empty input gives no lines at all, not one line holding one empty cell.
    QTest::newRow("nothing") << "" << TLines{};
    // A cell that starts with a quote runs to its closing quote, so the tab and newline inside
    // stay in the cell and each doubled quote becomes one quote.
    QTest::newRow("quoted cell with tab, break and quote")
        << "\"a\tb\nc \"\"d\"\"\"\t2\n3\t4" << TLines{{"a\tb\nc \"d\"", "2"}, {"3", "4"}};
    // Quotes that do not open a cell are kept as they are.
    QTest::newRow("quote inside a cell stays") << "12\" screen\t\"x\"y\n" << TLines{{"12\" screen", "\"x\"y"}};
    // Without a closing quote the text is kept as written, and the tab still separates the cells.
    QTest::newRow("unclosed quote taken as written") << "\"open\t1" << TLines{{"\"open", "1"}};
    QTest::newRow("old Mac line breaks") << "a\rb" << TLines{{"a"}, {"b"}};
}

void TestTabularText::parsesCopiedBlocks()
{
    QFETCH(QString, text);
    QFETCH(TLines, lines);
    QCOMPARE(ParseTabSeparated(text), lines);
}

void TestTabularText::csvOpensInSpreadsheets()
{
    TTempDir dir;
    const QString file = dir.FilePath("звіт.csv");
    // The old content must be replaced in full, which the exact byte comparison below checks.
    WriteFileBytes(file, "old");
    WriteCsvFile(file, {{"Денна|бюджет", "Примітка"}, {"5", "a;b"}, {"", "сказав \"так\"\nі пішов"}});
    // Expected bytes: a UTF-8 byte order mark, semicolons between cells and CRLF after each line.
    // Only cells with a semicolon, a quote or a line break are quoted, with inner quotes doubled.
    // The pipe needs no quoting, and the newline inside a quoted cell stays a bare LF.
    QCOMPARE(ReadFileBytes(file), QByteArray("\xEF\xBB\xBF") +
                                      QStringLiteral("Денна|бюджет;Примітка\r\n5;\"a;b\"\r\n;\"сказав \"\"так\"\"\nі "
                                                     "пішов\"\r\n")
                                          .toUtf8());
    // A file that cannot be written keeps the old one and says why.
    const QString error = ErrorOf([&] { WriteCsvFile(dir.FilePath("no/such/folder/x.csv"), {{"a"}}); });
    QVERIFY2(error.startsWith("Не удалось записать файл \""), qPrintable(error));
    // Only the one CSV remains, so the failed write left no folder and no other file behind.
    QCOMPARE(ListTree(dir.Path()), QStringList({"звіт.csv"}));
}

QTEST_GUILESS_MAIN(TestTabularText)
#include "TestTabularText.moc"
