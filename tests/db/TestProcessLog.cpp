// The process log window's list: copying the selected lines, following the end, long lines within reach.
#include "TestSupport.h"

#include "base/ui/FmHelp.h"
#include "db/ui/FmListBox.h"

#include <QApplication>
#include <QClipboard>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

namespace {
QString Line(int i)
{
    // The same text as TestPersonList's log lines, numbered so each row is recognisable on the
    // clipboard.
    return QStringLiteral("Ключ: \"%1\" - Запись отсутствует. Будет добавлена.").arg(i);
}

// Lines 0..count-1 added and shown: the window repaints on its own clock, not per line.
void AddShown(TfmListBox& window, int from, int count)
{
    // Lines are added without waiting. QTRY_COMPARE retries until the rows reach the model, since
    // they arrive on the window's timer.
    for (int i = from; i < from + count; ++i)
        window.AddLine(Line(i));
    QTRY_COMPARE(window.lbList->model()->rowCount(), from + count);
}

// A click on the line with the modifiers, as the user selects.
void ClickRow(QListView* list, int row, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex index = list->model()->index(row, 0);
    // Scrolling first puts the row inside the viewport, so its visual rectangle is clickable.
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, list->visualRect(index).center());
}
} // namespace

class TestProcessLog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void copySelectedLines_data();
    void copySelectedLines();
    void followsTheEndUnlessScrolledAway();
    void longLateLineReachable_data();
    void longLateLineReachable();

private:
    // A new guard for each test, released after the window is gone.
    std::unique_ptr<TTestGuard> m_guard;
    // Becomes null when the window deletes itself, which cleanup checks.
    QPointer<TfmListBox> m_window;
};

void TestProcessLog::init()
{
    m_guard = std::make_unique<TTestGuard>();
    // A fresh window for every test. Waiting until it is exposed makes clicks and geometry real.
    m_window = new TfmListBox;
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void TestProcessLog::cleanup()
{
    if (m_window) {
        // Finish first, because close is refused while the process is unfinished.
        m_window->Finish();
        QVERIFY(m_window->close());
        // Running deferred deletes must clear m_window, so the closed window deleted itself.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!m_window);
    }
    m_guard.reset();
}

// Rows clicked (with their modifiers), then optionally Ctrl+A, then Ctrl+C, typed in the list or on Закрыть: the
// lines in log order, one a line.
void TestProcessLog::copySelectedLines_data()
{
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<QList<int>>("modifiers");
    QTest::addColumn<bool>("selectAll");
    QTest::addColumn<bool>("onClose");
    QTest::addColumn<QList<int>>("copied");

    const int ctrl = int(Qt::ControlModifier);
    const int shift = int(Qt::ShiftModifier);
    QTest::newRow("one line") << QList<int>{7} << QList<int>{0} << false << false << QList<int>{7};
    // Ctrl-clicks add rows picked in any order, and the copy still lists them in log order.
    QTest::newRow("picked backwards, copied in log order")
        << QList<int>{250, 3, 40} << QList<int>{0, ctrl, ctrl} << false << false << QList<int>{3, 40, 250};
    QTest::newRow("a range") << QList<int>{12, 15} << QList<int>{0, shift} << false << false
                             << QList<int>{12, 13, 14, 15};
    // Shift selects 2 to 5, then Ctrl-clicking 4 drops it, giving 2, 3 and 5.
    QTest::newRow("range and a line unpicked")
        << QList<int>{2, 5, 4} << QList<int>{0, shift, ctrl} << false << false << QList<int>{2, 3, 5};
    // With focus on the close button, Ctrl+C still copies the list's selection.
    QTest::newRow("copied on Закрыть") << QList<int>{3, 40} << QList<int>{0, ctrl} << false << true
                                       << QList<int>{3, 40};
    QList<int> all;
    for (int i = 0; i < 300; ++i)
        all << i;
    // Ctrl+A after one click selects all 300 lines.
    QTest::newRow("select all") << QList<int>{9} << QList<int>{0} << true << false << all;
    QTest::newRow("select all on Закрыть") << QList<int>{9} << QList<int>{0} << true << true << all;
}

void TestProcessLog::copySelectedLines()
{
    QFETCH(QList<int>, clicks);
    QFETCH(QList<int>, modifiers);
    QFETCH(bool, selectAll);
    QFETCH(bool, onClose);
    QFETCH(QList<int>, copied);

    AddShown(*m_window, 0, 300);
    QListView* list = m_window->lbList;
    QCOMPARE(list->objectName(), QStringLiteral("lbList"));
    // The list carries the process-log help page.
    QCOMPARE(HelpPageOf(list), QStringLiteral("processlog.html"));
    list->setFocus();
    for (int i = 0; i < clicks.size(); ++i)
        ClickRow(list, clicks[i], Qt::KeyboardModifiers(modifiers[i]));
    QWidget* keys = list;
    if (onClose) {
        keys = m_window->btnClose;
        keys->setFocus();
    }
    if (selectAll)
        QTest::keyClick(keys, Qt::Key_A, Qt::ControlModifier);
    // Clearing first means an old clipboard text cannot pass the comparison.
    QApplication::clipboard()->clear();
    QTest::keyClick(keys, Qt::Key_C, Qt::ControlModifier);

    QStringList expected;
    for (int row : copied)
        expected << Line(row);
    // Lines are joined by '\n' with none after the last.
    QCOMPARE(QApplication::clipboard()->text(), expected.join(QLatin1Char('\n')));
}

// New lines scroll into view while the user stays at the end; scrolled away, the view stays put until the
// user comes back to the end.
void TestProcessLog::followsTheEndUnlessScrolledAway()
{
    QListView* list = m_window->lbList;
    QScrollBar* bar = list->verticalScrollBar();
    // True when the last row's rectangle lies wholly inside the viewport.
    const auto lastRowShown = [list] {
        const QModelIndex last = list->model()->index(list->model()->rowCount() - 1, 0);
        return list->viewport()->rect().contains(list->visualRect(last));
    };

    AddShown(*m_window, 0, 500);
    // 500 lines must overflow the view, or following the end would prove nothing.
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());
    QVERIFY(lastRowShown());

    // Scrolling halfway leaves the end, so the next 500 lines must not move the view.
    bar->setValue(bar->maximum() / 2);
    const int away = bar->value();
    AddShown(*m_window, 500, 500);
    QCOMPARE(bar->value(), away);
    QVERIFY(!lastRowShown());

    // Back at the end, following resumes and the last of 1500 lines is in view.
    bar->setValue(bar->maximum());
    AddShown(*m_window, 1000, 500);
    QCOMPARE(bar->value(), bar->maximum());
    QVERIFY(lastRowShown());
    QCOMPARE(m_window->Lines().size(), 1500);
    QCOMPARE(m_window->Lines().last(), Line(1499));
}

// A line far longer than the ones before, coming in the first batch or in a later one, shows to its end when the
// list is scrolled right.
void TestProcessLog::longLateLineReachable_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<bool>("sameBatch");

    QTest::newRow("first batch") << 200 << true;
    QTest::newRow("later batch") << 200 << false;
    QTest::newRow("only line") << 0 << true;
}

void TestProcessLog::longLateLineReachable()
{
    QFETCH(int, before);
    QFETCH(bool, sameBatch);

    QListView* list = m_window->lbList;
    for (int i = 0; i < before; ++i)
        m_window->AddLine(Line(i));
    // For the later-batch row the first 200 lines are shown before the long line arrives, so the
    // horizontal range must grow afterwards.
    if (!sameBatch)
        QTRY_COMPARE(list->model()->rowCount(), before);
    // 300 W characters make the line far wider than the short lines around it.
    const QString longLine = QStringLiteral("Пропущена: ") + QString(300, QLatin1Char('W')) + QStringLiteral(" конец");
    m_window->AddLine(longLine);
    for (int i = 0; i < 100; ++i)
        m_window->AddLine(Line(i));
    QTRY_COMPARE(list->model()->rowCount(), before + 101);

    const int row = before;
    const int needed = list->fontMetrics().horizontalAdvance(longLine);
    QScrollBar* bar = list->horizontalScrollBar();
    // The scroll range plus the viewport width must cover the line's full text width.
    QVERIFY2(bar->maximum() + list->viewport()->width() >= needed,
             qPrintable(QStringLiteral("%1 + %2 < %3").arg(bar->maximum()).arg(list->viewport()->width()).arg(needed)));
    list->scrollTo(list->model()->index(row, 0));
    bar->setValue(bar->maximum());
    const QRect item = list->visualRect(list->model()->index(row, 0));
    // Scrolled fully right, the row is at least as wide as its text and ends inside the viewport.
    // The point just inside the right edge still hits that row.
    QVERIFY2(item.width() >= needed, qPrintable(QString::number(item.width())));
    QVERIFY(item.right() <= list->viewport()->width());
    QCOMPARE(list->indexAt(QPoint(list->viewport()->width() - 2, item.center().y())).row(), row);
}

QTEST_MAIN(TestProcessLog)
#include "TestProcessLog.moc"
