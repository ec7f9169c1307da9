// Report data import of 100k students from the large demo database (target venlor_demo_db_large) into a report
// keyed by student, one row each: our DataImport through a report session, with every log line going to the real
// process log window, against isql-fb fetching the same query from the same file with its output thrown away.
// Both sides attach to the database on the embedded engine in every run and run from a warm file cache; the best
// of the runs counts. Prints both times, our peak memory growth and, last, the ratio.
// Runs on the offscreen platform unless a display is given.
#include "base/Helpers.h"
#include "base/MainSettings.h"
#include "base/Settings.h"
#include "base/UiServices.h"
#include "db/DMVenlor.h"
#include "db/DataImport.h"
#include "db/ui/FmListBox.h"
#include "editing/MemDataSet.h"
#include "editing/ReportSession.h"
#include "model/Report.h"
#include "model/TallixFile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QListView>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <memory>

namespace {
constexpr int Runs = 5;
constexpr int Students = 100000;

// The columns are named like the report's fields (the by-name import); the dates are the report's period.
const char* const Select = R"(select S.FACULTY_ID as FACULTY, S.COURSE, S.ID as DBCODE, SP.LEVEL_ID as "LEVEL",
       S.CITIZENSHIP, S.LAST_NAME || ' ' || S.FIRST_NAME || coalesce(' ' || S.MIDDLE_NAME, '') as STUDENT,
       S.RECORD_BOOK, S.FORM_ID as FORM, S.FIN, cast(S.SCHOLARSHIP as integer) as SCHOLARSHIP
from STUDENT S
join SPECIALITY SP on SP.ID = S.SPECIALITY_ID
where S.ENTRY_DATE <= %2 and (S.LEAVE_DATE is null or S.LEAVE_DATE >= %1))";

QString Query(const QString& from, const QString& to)
{
    return QString::fromUtf8(Select).arg(from, to);
}

QByteArray XmlText(const QString& text)
{
    return text.toHtmlEscaped().toUtf8();
}

// A package with one report of one row per student: the key is faculty, course, student, level and citizenship,
// four of them checked against a guide or the field's own items, as the faculty's real reports are.
QByteArray PackageXml()
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<tallix><info><packagetype>request</packagetype><version>1.4</version><orgcode>1</orgcode><orgname>Bench</orgname>
<localizationversion>1</localizationversion></info><guides>
<guide name="faculties" key="g-fac" title="Факультети" version="1" kind="local"><columns>
<column attr="val" title="Назва" ctrltype="ctEdit" kind="local"/></columns><items>
<item id="11" val="КН"/><item id="12" val="МІ"/><item id="13" val="ФТ"/><item id="14" val="ЕК"/></items></guide>
<guide name="levels" key="g-lvl" title="Рівні" version="1" kind="static"><columns>
<column attr="val" title="Назва" ctrltype="ctEdit" kind="static"/></columns><items>
<item id="1" val="Бакалавр"/><item id="2" val="Магістр"/><item id="3" val="Спеціаліст"/></items></guide>
</guides><reports><report><info><reportid>7001</reportid><title>Студенти</title>
<begindate>01.01.2023</begindate><enddate>31.12.2023</enddate><publicdate>01.10.2023</publicdate>
<timelimit>30</timelimit><comment/><dbversion_venlor5 min="5.2.0.1200"/></info>
<description><groupfield name="root" title="Студенти">
<filterparam name="faculty" title="Факультет" datatype="dtInteger" unique="True"><lookup>
<item id="0" value="Усі"/><items sourceguide="faculties" fieldid="id" fieldtitle="val"/></lookup></filterparam>
<filterparam name="course" title="Курс" datatype="dtSmallInt" unique="True"><lookup defkey="0">
<item id="0" value="Усі"/><item id="1" value="1"/><item id="2" value="2"/><item id="3" value="3"/>
<item id="4" value="4"/><item id="5" value="5"/></lookup></filterparam>
<dbcode name="dbcode" title="Код" datatype="dtLargeInt" unique="True"/>
<fieldgroupparam name="level" title="Рівень" datatype="dtInteger" unique="True"><lookup>
<items sourceguide="levels" fieldid="id" fieldtitle="val"/></lookup></fieldgroupparam>
<fieldgroupparam name="citizenship" title="Громадянство" datatype="dtString" datasize="2" unique="True"><lookup>
<item id="UA" value="Україна"/><item id="XX" value="Іноземці"/></lookup></fieldgroupparam>
<field name="student" title="ПІБ" datatype="dtString" datasize="100"/>
<field name="record_book" title="Залікова книжка" datatype="dtString" datasize="20"/>
<field name="form" title="Форма" datatype="dtSmallInt"/>
<field name="fin" title="Фінансування" datatype="dtString" datasize="1"/>
<field name="scholarship" title="Стипендія" datatype="dtInteger"/>
</groupfield></description>
<import><venlor5><sql order="aoByname">)" +
           XmlText(Query(QStringLiteral(":D1"), QStringLiteral(":D2"))) +
           R"(</sql></venlor5></import></report></reports></tallix>
)";
}

// Counts the lines and keeps none: the import's own share, for comparison.
struct TDroppedLog : IProcessLog
{
    int& Lines;
    explicit TDroppedLog(int& lines) : Lines(lines) {}
    void AddLine(const QString&) override { ++Lines; }
    void Finish() override {}
};

// What the running program does with the log, without the boxes: the real process log window.
struct TBenchServices : THeadlessUiServices
{
    QPointer<TfmListBox> Window;
    QStringList Shown;
    bool DropLog = false;
    int DroppedLines = 0;

    void Show(TMessageKind, const QString& text) override { Shown << text; }
    TAnswer Ask(const QString&, bool) override { return TAnswer::No; }
    std::unique_ptr<IProcessLog> OpenProcessLog(const QString& caption) override
    {
        if (DropLog)
            return std::make_unique<TDroppedLog>(DroppedLines);
        std::unique_ptr<IProcessLog> log = TfmListBox::Open(caption, nullptr);
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<TfmListBox*>(widget))
                Window = window;
        return log;
    }
};

qint64 StatusKiB(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

void ResetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

double Seconds(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

struct TOurRun
{
    double Seconds = 0;
    qint64 PeakGrowthKiB = 0; // the highest resident size during the import above the size before it
    qint64 KeptKiB = 0;       // resident size after the import above the size before it, the log window closed
    int Rows = 0;
    int LogLines = 0;
    QString Error;
};

TOurRun ImportOnce(TBenchServices& services, TDMVenlor& dm, const QByteArray& xml)
{
    TOurRun run;
    std::unique_ptr<TTallixFile> file = TTallixFile::Create(xml, QString());
    TReport* report = file->FindReport(7001);
    auto session = std::make_unique<TReportSession>(report);
    session->Build();
    QApplication::processEvents();

    services.DroppedLines = 0;
    // Heap the runs before freed goes back first, or this run would grow into it unseen.
    malloc_trim(0);
    const qint64 before = StatusKiB("VmRSS:");
    ResetPeakMemory();
    QElapsedTimer timer;
    timer.start();
    try {
        DataImport(report, session->Data());
    } catch (const std::exception& e) {
        run.Error = QString::fromUtf8(e.what());
    }
    run.Seconds = Seconds(timer);
    run.PeakGrowthKiB = StatusKiB("VmHWM:") - before;
    run.Rows = session->Data().RecordCount();
    run.LogLines = services.DroppedLines;
    if (services.Window) {
        // Finish showed every line; the list's model is read in place, so as not to add a copy of the log.
        const QAbstractItemModel* lines = services.Window->lbList->model();
        run.LogLines = lines->rowCount();
        const QString last = lines->index(run.LogLines - 1, 0).data().toString();
        if (run.Error.isEmpty() && last != QStringLiteral("Импорт завершен"))
            run.Error = last;
        services.Window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    if (run.Error.isEmpty() && !services.Shown.isEmpty())
        run.Error = services.Shown.join(QLatin1Char('\n'));
    malloc_trim(0);
    run.KeptKiB = StatusKiB("VmRSS:") - before;
    // The next side attaches on its own; a Super-mode embedded engine lets one process at a time have the file.
    dm.DB.Close();
    return run;
}

double IsqlOnce(const QString& database, const QString& script)
{
    QProcess isql;
    isql.setStandardOutputFile(QProcess::nullDevice());
    isql.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    isql.start(QStringLiteral(TALLIX_ISQL), {QStringLiteral("-user"), QStringLiteral("DEMO"), QStringLiteral("-password"),
                                              QStringLiteral("demo"), QStringLiteral("-ch"), QStringLiteral("WIN1251"),
                                              QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-i"), script,
                                              database});
    if (!isql.waitForFinished(300000) || isql.exitStatus() != QProcess::NormalExit || isql.exitCode() != 0) {
        std::fprintf(stderr, "isql-fb failed: %s\n%s\n", qPrintable(isql.errorString()),
                     isql.readAllStandardError().constData());
        std::exit(1);
    }
    return Seconds(timer);
}

// The offscreen platform's notes about window features it lacks say nothing about the import.
QtMessageHandler PreviousHandler = nullptr;

void DropPlatformNotes(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("This plugin does not support")))
        return;
    if (PreviousHandler)
        PreviousHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(message));
}
} // namespace

int main(int argc, char* argv[])
{
    if (!std::getenv("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    PreviousHandler = qInstallMessageHandler(DropPlatformNotes);
    QTemporaryDir work;
    // The embedded engine of both sides shares this lock folder, no other program's.
    qputenv("FIREBIRD_LOCK", QFile::encodeName(work.filePath(QStringLiteral("lock"))));
    QApplication app(argc, argv);
    const QString database = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(TALLIX_DEMO_DB_LARGE);
    if (!QFileInfo::exists(database)) {
        std::fprintf(stderr, "no database %s (build the target venlor_demo_db_large)\n", qPrintable(database));
        return 1;
    }
    SetProgramFilePath(work.filePath(QStringLiteral("tallix")));
    TMainSettings settings;
    WriteSetting(QStringLiteral("DBName"), database);
    WriteSetting(QStringLiteral("DBConnect"), 0);
    WriteSetting(QStringLiteral("VenlorAutorisation"), false);
    WriteSetting(QStringLiteral("VenlorUser"), QStringLiteral("DEMO"));
    WritePasswordSetting(QStringLiteral("VenlorPassword"), QStringLiteral("demo"));
    WriteSetting(QStringLiteral("SoftSupport"), QStringLiteral("ssVenlor5"));
    TDMVenlor dm;
    auto services = std::make_unique<TBenchServices>();
    TBenchServices& ui = *services;
    SetUiServices(std::move(services));

    const QString script = work.filePath(QStringLiteral("select.sql"));
    {
        QFile file(script);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write(Query(QStringLiteral("'2023-01-01'"), QStringLiteral("'2023-12-31'")).toUtf8() + ";\n");
    }
    const QByteArray xml = PackageXml();

    // A first run of each warms the file cache and loads the engine; the runs after it count.
    IsqlOnce(database, script);
    TOurRun best, bestDropped;
    best.Seconds = bestDropped.Seconds = 1e9;
    double isql = 1e9;
    qint64 kept = 0;
    auto ours = [&](bool dropLog, TOurRun& fastest, bool counted) {
        ui.DropLog = dropLog;
        const TOurRun run = ImportOnce(ui, dm, xml);
        if (!run.Error.isEmpty() || run.Rows != Students || run.LogLines < Students) {
            std::fprintf(stderr, "import failed: %d rows, %d log lines: %s\n", run.Rows, run.LogLines,
                         qPrintable(run.Error));
            std::exit(1);
        }
        if (counted) {
            fastest.Seconds = std::min(fastest.Seconds, run.Seconds);
            fastest.PeakGrowthKiB = std::max(fastest.PeakGrowthKiB, run.PeakGrowthKiB);
            if (!dropLog)
                kept = std::max(kept, run.KeptKiB);
        }
        return run;
    };
    for (int i = 0; i <= Runs; ++i) {
        const TOurRun run = ours(false, best, i > 0);
        const TOurRun dropped = ours(true, bestDropped, i > 0);
        const double isqlRun = IsqlOnce(database, script);
        if (i == 0)
            continue;
        isql = std::min(isql, isqlRun);
        std::printf("run %d: ours %.0f ms (log lines dropped %.0f ms), isql-fb %.0f ms, our peak memory +%.1f MiB\n", i,
                    run.Seconds * 1000, dropped.Seconds * 1000, isqlRun * 1000, double(run.PeakGrowthKiB) / 1024);
    }
    std::printf("best of %d: import %.0f ms (report of %d rows, log window of every row; log lines dropped %.0f ms), "
                "isql-fb %.0f ms\n",
                Runs, best.Seconds * 1000, Students, bestDropped.Seconds * 1000, isql * 1000);
    std::printf("our peak memory growth %.1f MiB (log lines dropped %.1f MiB), kept after the log window closed "
                "%.1f MiB\n",
                double(best.PeakGrowthKiB) / 1024, double(bestDropped.PeakGrowthKiB) / 1024, double(kept) / 1024);
    std::printf("import 100k rows: ours / isql-fb = %.2f\n", best.Seconds / isql);
    return 0;
}
