// The program's start-up to its shown and painted main window, then opening the report window on the generated
// 100k-row report from the package tree (build + first paint), filtering and scrolling its grid.
// Runs on the offscreen platform unless a display is given.
#include "base/Dialogs.h"
#include "base/Helpers.h"
#include "app/ui/Application.h"
#include "app/ui/FmReports.h"
#include "editing/ReportDataSet.h"
#include "editing/ui/DBGrid.h"
#include "editing/ui/FmReport.h"
#include "editing/ui/LookupComboBox.h"
#include "model/TallixFile.h"

#include "GeneratedReport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {
// Every message is dropped and every question is answered Yes, so no dialog can stop the timed
// filter and scroll steps.
struct TQuiet : THeadlessUiServices
{
    void Show(TMessageKind, const QString&) override {}
    TAnswer Ask(const QString&, bool) override { return TAnswer::Yes; }
};

// Converts the nanoseconds since the last start or restart to milliseconds and keeps the fraction:
// 2,500,000 ns gives 2.5.
double Ms(QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}
} // namespace

int main(int argc, char* argv[])
{
    // Qt chooses the platform plugin when QApplication is constructed, so the offscreen choice has
    // to be made before it.
    if (!std::getenv("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The program file path lies in a temporary folder, which is removed when main returns.
    QTemporaryDir programDir;
    SetProgramFilePath(programDir.filePath(QStringLiteral("tallix")));

    QElapsedTimer timer;
    timer.start();
    // A null result ends the run with exit code 1; the repaint and event pass below fall inside
    // the start-up time.
    std::unique_ptr<TfmReports> started = StartTallix();
    if (!started)
        return 1;
    started->repaint();
    QApplication::processEvents();
    const double startMs = Ms(timer);
    SetUiServices(std::make_unique<TQuiet>());

    std::printf("generating %d rows...\n", GeneratedReport::RowCount);
    // The package is generated before the timer restarts, so generating it is not part of the
    // package time.
    const QByteArray xml = GeneratedReport::PackageXml(GeneratedReport::Packet());
    TfmReports& main = *started;
    main.resize(1200, 900);
    QApplication::processEvents();

    timer.restart();
    main.AddPackage(xml, QString());
    const double packageMs = Ms(timer);
    // The generated package has to hold a report, because front() on an empty list is undefined.
    TReport* report = main.CurrentPackage()->Reports().front().get();

    timer.restart();
    TfmReport* window = main.OpenReportWindow(report);
    // repaint() paints at once instead of queueing a paint, so the first paint falls inside the
    // open time.
    window->Grid()->viewport()->repaint();
    QApplication::processEvents();
    const double openMs = Ms(timer);

    // The edit table of one faculty and course.
    auto* faculty = window->findChild<TLookupComboBox*>(QStringLiteral("faculty"));
    auto* course = window->findChild<TLookupComboBox*>(QStringLiteral("course"));
    const int summaryRows = window->Grid()->model()->rowCount();
    timer.restart();
    faculty->setCurrentIndex(1);
    course->setCurrentIndex(1);
    window->actRefresh->trigger();
    window->Grid()->viewport()->repaint();
    QApplication::processEvents();
    const double filterMs = Ms(timer);
    const int rows = window->Grid()->model()->rowCount();

    QScrollBar* bar = window->Grid()->verticalScrollBar();
    const int pages = 200;
    timer.restart();
    // setValue clamps at the maximum, so once the bottom is reached the remaining steps repaint
    // without moving; the printed figure is the mean over all 200 steps.
    for (int page = 0; page < pages; ++page) {
        bar->setValue(bar->value() + bar->pageStep());
        window->Grid()->viewport()->repaint();
    }
    const double scrollMs = Ms(timer) / pages;

    std::printf("start-up to shown main window (of it the 500 ms splash wait): %.0f ms\n", startMs);
    std::printf("package open (parse + tree): %.0f ms\n", packageMs);
    std::printf("report window open (build + load + first paint, summary view): %.0f ms\n", openMs);
    std::printf("summary rows: %d; edit table of one faculty and course (%d rows, summary %s) + paint: %.0f ms\n",
                summaryRows, rows, window->DataSet()->SummaryShown() ? "yes" : "no", filterMs);
    std::printf("scroll one page + repaint: %.2f ms\n", scrollMs);
    main.CloseReportWindows(nullptr);
    return 0;
}
