/*
 * Opens 300 randomly damaged copies of the faculty package and runs each report through loading,
 * building its data set, loading rows, filtering and saving to a packet. Any failure must be an
 * Exception with a non-empty message. Mutate does the damage from a seeded generator, and TNoView
 * takes the place of the window.
 */
#include "TestSupport.h"

#include "base/Exception.h"
#include "editing/IReportView.h"
#include "editing/ReportDataSet.h"
#include "model/TallixFile.h"

#include <QtTest>

#include <random>

namespace {
// Empty view so TReportDataSet can run without a window.
struct TNoView : IReportView
{
    void ShowDataSet(TMemDataSet&, bool) override {}
    void RefreshReportState() override {}
    void RebuildWindow() override {}
};

// Damages a package document the way broken transfers and hand edits do: cut, garbled, repeated and
// odd values pasted in.
QByteArray Mutate(QByteArray xml, std::mt19937& random)
{
    static const char* words[] = {"-1", "0", "%s", "%d", "99999999999999999999", "", "#last", "#first",
                                  "fkField", "SUM(", "<a/>", "]]>", "&#0;", "\"\""};
    // One to four edits; the loop stops early if cuts empty the document, since picking a position
    // needs a non-zero size.
    const int edits = 1 + int(random() % 4);
    for (int e = 0; e < edits && !xml.isEmpty(); ++e) {
        const qsizetype pos = qsizetype(random() % size_t(xml.size()));
        switch (random() % 5) {
        case 0:
            xml.remove(pos, 1 + qsizetype(random() % 20));
            break;
        case 1:
            xml[pos] = char(random() % 256);
            break;
        case 2:
            // Copies up to 40 bytes from a random place, and mid clips the slice at the document's
            // end.
            xml.insert(pos, xml.mid(qsizetype(random() % size_t(xml.size())), 1 + qsizetype(random() % 40)));
            break;
        case 3:
            xml.insert(pos, "\"0\"");
            break;
        default:
            xml.insert(pos, words[random() % (sizeof(words) / sizeof(words[0]))]);
            break;
        }
    }
    return xml;
}
} // namespace

class TestMalformedPackages : public QObject
{
    Q_OBJECT

private slots:
    void damagedPackagesFailWithAMessage();
};

void TestMalformedPackages::damagedPackagesFailWithAMessage()
{
    // Whatever the damage, opening the package and loading its reports either works or raises the program's
    // error with a text; it never crashes or throws anything else.
    TTestGuard messages;
    const QByteArray original = ReadFileBytes(TestDataPath("package/faculty.xml"));
    // A fixed seed makes std::mt19937 yield the same 300 damaged documents on every run.
    std::mt19937 random(20261212);
    int opened = 0, refused = 0;
    for (int i = 0; i < 300; ++i) {
        const QByteArray damaged = Mutate(original, random);
        try {
            auto file = TTallixFile::Create(damaged, QString());
            ++opened;
            for (const auto& report : file->Reports()) {
                // Caught per report, so one failing report does not stop the others from being
                // tried.
                try {
                    report->Load();
                    TNoView view;
                    TReportDataSet rows(report.get(), &view);
                    rows.BuildDataset();
                    rows.LoadRows();
                    rows.StartFiltering();
                    rows.SaveRowsToPacket();
                } catch (const Exception& e) {
                    QVERIFY(!e.Message().isEmpty());
                }
            }
        } catch (const Exception& e) {
            QVERIFY(!e.Message().isEmpty());
            ++refused;
        }
    }
    // Both outcomes must occur, so the run is known to get past opening as well as to hit
    // refusals.
    QVERIFY(opened > 0 && refused > 0);
}

QTEST_GUILESS_MAIN(TestMalformedPackages)
#include "TestMalformedPackages.moc"
