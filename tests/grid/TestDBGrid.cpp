/*
 * Drives a shown TDBGrid over a 4×4 QStandardItemModel whose header labels stack title levels with
 * |. It checks the merged header cells, footer aggregates, selection copy, FindNext, key handling
 * and a pick-list delegate. init builds a fresh model and grid before each test and waits for the
 * window to be exposed before any check; cleanup destroys them again. QTRY_COMPARE is used where
 * the checked value follows a model change, polling until it matches.
 */
#include "TestSupport.h"

#include "editing/ui/DBGrid.h"
#include "editing/ui/GridHeader.h"
#include "editing/PickList.h"
#include "editing/ui/PickListDelegate.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

namespace {
std::unique_ptr<QStandardItemModel> MakeModel()
{
    auto model = std::make_unique<QStandardItemModel>(4, 4);
    // Each | starts a lower header level, so the first three columns share Контингент and the
    // first two also share Дневная.
    model->setHorizontalHeaderLabels(
        {"Контингент|Дневная|Бюджет", "Контингент|Дневная|Контракт", "Контингент|Заочная", "Факультет"});
    // Column 0 sums to 10+7+3 = 20 once row 3 is cleared below; column 1 averages (2+0+4+1)/4 =
    // 1.75.
    const int values[4][3] = {{10, 2, 5}, {7, 0, 1}, {3, 4, 0}, {0, 1, 2}};
    // The last name starts in lower case, so a case-sensitive search tells it apart from Физмат.
    const char* names[4] = {"Физмат", "Химфак", "Истфак", "физмат-2"};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c)
            model->setData(model->index(r, c), values[r][c], Qt::EditRole);
        model->setData(model->index(r, 3), QString::fromUtf8(names[r]));
    }
    model->setData(model->index(3, 0), QVariant()); // an empty cell counts for nothing
    return model;
}
} // namespace

class TestDBGrid : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void multiLevelTitlesSpanSharedLevels();
    void footerFollowsData();
    void copiesSelectionAsTabSeparatedText();
    void findNext_data();
    void findNext();
    void keysMoveAddAndDelete();
    void pickListShowsTitlesStoresKeys();

private:
    std::unique_ptr<QStandardItemModel> m_model;
    std::unique_ptr<TDBGrid> m_grid;
};

void TestDBGrid::init()
{
    m_model = MakeModel();
    m_grid = std::make_unique<TDBGrid>();
    m_grid->setModel(m_model.get());
    m_grid->resize(600, 300);
    m_grid->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_grid.get()));
}

void TestDBGrid::cleanup()
{
    // The grid goes first, since it still points at the model.
    m_grid.reset();
    m_model.reset();
}

void TestDBGrid::multiLevelTitlesSpanSharedLevels()
{
    TGridHeader* header = m_grid->Header();
    QCOMPARE(header->LevelCount(), 3);
    for (int c = 0; c < 4; ++c)
        header->resizeSection(c, 100);
    // The header height is split evenly into three level rows.
    const int line = header->height() / 3;
    // CellRect(column, level) returns the merged cell holding that column, so asking through
    // column 1 still starts at column 0.
    QCOMPARE(header->CellRect(1, 0).left(), header->sectionViewportPosition(0));
    QCOMPARE(header->CellRect(1, 0).width(), 300); // "Контингент" over three columns
    QCOMPARE(header->CellRect(0, 1).width(), 200); // "Дневная" over two
    QCOMPARE(header->CellRect(2, 1).width(), 100);
    // Заочная has no lower level, so its cell covers levels 1 and 2.
    QCOMPARE(header->CellRect(2, 1).height(), 2 * line); // "Заочная" fills down to the bottom
    // Факультет has a single level and takes all three rows.
    QCOMPARE(header->CellRect(3, 0).height(), 3 * line);
    QCOMPARE(header->LevelText(1, 2), QStringLiteral("Контракт"));
    // A column moved between them splits the shared title.
    header->moveSection(3, 1);
    // Column 0 keeps a 100-pixel piece, while columns 1 and 2, still side by side, share 200.
    QCOMPARE(header->CellRect(0, 0).width(), 100);
    QCOMPARE(header->CellRect(1, 0).width(), 200);
}

void TestDBGrid::footerFollowsData()
{
    TGridFooter* footer = m_grid->Footer();
    footer->SetColumn(0, fvtSum);
    footer->SetColumn(1, fvtAvg);
    footer->SetColumn(2, fvtCount);
    footer->SetColumn(3, fvtStaticText, "Итого");
    // Called once to fill the footer at the start; later model changes are checked without calling
    // it again.
    footer->Recalculate();
    QCOMPARE(footer->Text(0), QStringLiteral("20"));
    // Formatted in the current locale, as the grid would show it.
    QCOMPARE(footer->Text(1), QLocale().toString(1.75, 'g', 15));
    // Column 2 holds 5, 1, 0, 2, so a zero value still counts.
    QCOMPARE(footer->Text(2), QStringLiteral("4"));
    QCOMPARE(footer->Text(3), QStringLiteral("Итого"));
    // Column 0 becomes 10+17+3 = 30.
    m_model->setData(m_model->index(1, 0), 17, Qt::EditRole);
    QTRY_COMPARE(footer->Text(0), QStringLiteral("30"));
    // Removing row 0 drops its 10: 17+3 = 20.
    m_model->removeRow(0);
    QTRY_COMPARE(footer->Text(0), QStringLiteral("20"));
    footer->SetColumn(3, fvtFieldValue);
    // After the removal, row 1 is Истфак.
    m_grid->setCurrentIndex(m_model->index(1, 0));
    QTRY_COMPARE(footer->Text(3), QStringLiteral("Истфак"));
    QVERIFY(footer->isVisible());
    QVERIFY(footer->geometry().top() >= m_grid->viewport()->geometry().bottom());
}

void TestDBGrid::copiesSelectionAsTabSeparatedText()
{
    QItemSelection selection(m_model->index(0, 1), m_model->index(1, 3));
    m_grid->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    // Cells within a row are joined by tabs and rows by line feeds, with no trailing line feed.
    QCOMPARE(m_grid->SelectionText(), QStringLiteral("2\t5\tФизмат\n0\t1\tХимфак"));
    QTest::keySequence(m_grid.get(), QKeySequence::Copy);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("2\t5\tФизмат\n0\t1\tХимфак"));
    QCOMPARE(m_grid->SelectedRows(), QList<int>({0, 1}));
}

void TestDBGrid::findNext_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("currentColumnOnly");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<QList<QPoint>>("hits"); // (row, column) of successive finds
    // Search starts after the current cell (0,1) and wraps around: ignoring case, rows 0 and 3
    // match, then row 0 again.
    QTest::newRow("any column, case ignored") << "физмат" << false << false << QList<QPoint>{{0, 3}, {3, 3}, {0, 3}};
    QTest::newRow("match case") << "физмат" << false << true << QList<QPoint>{{3, 3}, {3, 3}};
    // Column 1 becomes 1, 11, 4, 1; 11 is found, so a cell matches when it contains the text.
    QTest::newRow("current column only") << "1" << true << false << QList<QPoint>{{1, 1}, {3, 1}, {0, 1}};
    // {-1,-1} marks a find that must fail.
    QTest::newRow("nothing") << "нет такого" << false << false << QList<QPoint>{{-1, -1}};
}

void TestDBGrid::findNext()
{
    QFETCH(QString, text);
    QFETCH(bool, currentColumnOnly);
    QFETCH(bool, matchCase);
    QFETCH(QList<QPoint>, hits);
    m_model->setData(m_model->index(0, 1), 1, Qt::EditRole);
    m_model->setData(m_model->index(1, 1), 11, Qt::EditRole);
    m_grid->setCurrentIndex(m_model->index(0, 1));
    for (const QPoint& hit : hits) {
        const bool found = m_grid->FindNext(text, currentColumnOnly, matchCase);
        QCOMPARE(found, hit.x() >= 0);
        if (found)
            QCOMPARE(QPoint(m_grid->currentIndex().row(), m_grid->currentIndex().column()), hit);
    }
}

void TestDBGrid::keysMoveAddAndDelete()
{
    QSignalSpy add(m_grid.get(), &TDBGrid::AddRowRequested);
    QSignalSpy del(m_grid.get(), &TDBGrid::DeleteRowsRequested);
    m_grid->setCurrentIndex(m_model->index(0, 3));
    QTest::keyClick(m_grid.get(), Qt::Key_Return);
    QCOMPARE(m_grid->currentIndex(), m_model->index(1, 0)); // past the last column: next row
    // Insert and Ctrl+Delete only emit requests; the spies count signals, and no rows change.
    QTest::keyClick(m_grid.get(), Qt::Key_Insert);
    QTest::keyClick(m_grid.get(), Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(add.count(), 1);
    QCOMPARE(del.count(), 1);
    // Typing starts an edit; Escape leaves the value as it was.
    QTest::keyClick(m_grid.get(), Qt::Key_9);
    QVERIFY(m_grid->IsEditing());
    // Escape goes to the editor, which holds the focus while editing.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(m_model->index(1, 0).data().toInt(), 7);
    m_grid->SetReadOnly(true);
    // In read-only mode neither typing nor Insert has any effect.
    QTest::keyClick(m_grid.get(), Qt::Key_9);
    QTest::keyClick(m_grid.get(), Qt::Key_Insert);
    QVERIFY(!m_grid->IsEditing());
    QCOMPARE(add.count(), 1);
}

void TestDBGrid::pickListShowsTitlesStoresKeys()
{
    TPickList pickList;
    pickList.Keys = QStringList{"1", "2", "3"};
    pickList.Titles = QStringList{"Дневная", "Заочная", "Вечерняя"};
    // The grid becomes the delegate's parent.
    auto* delegate = new TPickListDelegate(&pickList, m_grid.get());
    m_grid->setItemDelegateForColumn(3, delegate);
    // The model stores key 2, and the delegate shows the title at the same position.
    m_model->setData(m_model->index(0, 3), "2");
    QCOMPARE(delegate->displayText(m_model->index(0, 3).data(), QLocale()), QStringLiteral("Заочная"));
    m_grid->setCurrentIndex(m_model->index(0, 3));
    m_grid->edit(m_model->index(0, 3));
    auto* box = m_grid->findChild<QComboBox*>("pickListEditor");
    QVERIFY(box);
    QCOMPARE(box->currentText(), QStringLiteral("Заочная"));
    // Index 2 selects Вечерняя; committing with Return stores its key 3.
    box->setCurrentIndex(2);
    QTest::keyClick(box, Qt::Key_Return);
    QTRY_COMPARE(m_model->index(0, 3).data().toString(), QStringLiteral("3"));
}

QTEST_MAIN(TestDBGrid)
#include "TestDBGrid.moc"
