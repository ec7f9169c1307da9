#include "DemoServer.h"
#include "FirebirdSupport.h"
#include "ModalSupport.h"
#include "TestSupport.h"

#include "app/ui/ComparePeriods.h"
#include "app/ui/FmLocalizationSelect.h"
#include "app/ui/FmReports.h"
#include "app/ui/GuiServices.h"
#include "app/ui/PackageTreeModel.h"
#include "base/Format.h"
#include "base/Language.h"
#include "base/XMLHelpers.h"
#include "base/Settings.h"
#include "db/DMVenlor.h"
#include "db/ui/FmListBox.h"
#include "db/ui/FmLogin.h"
#include "db/ui/FmPopupVenlorList.h"
#include "db/ui/FmVenlorDBSetup.h"
#include "editing/MemDataSet.h"
#include "editing/ReportComparison.h"
#include "editing/ReportSession.h"
#include "editing/ui/ComparisonModel.h"
#include "editing/ui/DBGrid.h"
#include "editing/ui/DataSetModel.h"
#include "editing/ui/FmComparison.h"
#include "editing/ui/FmReport.h"
#include "editing/ui/LookupComboBox.h"
#include "guides/ui/FmGuide.h"
#include "model/Guide.h"
#include "model/GuideList.h"
#include "model/Report.h"
#include "model/TallixFile.h"
#include "model/UniqueFieldValueList.h"
#include "net/ui/FmConnectSetup.h"
#include "net/ui/FmGetRequests.h"
#include "net/ui/ShowUploadResult.h"
#include "validation/ValidationTree.h"
#include "validation/ui/FmSolutionEditor.h"
#include "validation/ui/FmValidationMaster.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QHeaderView>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include <deque>
#include <memory>

namespace {
// The program's own windows, progress windows, process logs and local-data choice; only message boxes and the
// save dialog are answered here, so that the test reads what the user would have read.
class TRoadServices : public TGuiServices
{
public:
    void Show(TMessageKind, const QString& text) override { Shown << text; }
    TAnswer Ask(const QString& text, bool) override
    {
        Shown << text;
        if (Answers.empty()) {
            Unexpected << text;
            return TAnswer::Cancel;
        }
        const TAnswer answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
    QString GetSaveFileName(const TFileRequest&) override { return SaveNames.isEmpty() ? QString() : SaveNames.takeFirst(); }

    QStringList Shown;
    QStringList Unexpected;
    std::deque<TAnswer> Answers;
    QStringList SaveNames;
};

// A fresh process state with the road's services for the lifetime of the object.
class TRoadScope
{
public:
    TRoadScope() : Ui(new TRoadServices)
    {
        ResetProcessState();
        m_previous = SetUiServices(std::unique_ptr<IUiServices>(Ui));
    }
    ~TRoadScope()
    {
        SetUiServices(std::move(m_previous));
        ResetProcessState();
    }
    TRoadServices* Ui;

private:
    std::unique_ptr<IUiServices> m_previous;
};

template <typename T> T* Child(QObject* parent, const char* name)
{
    auto* child = parent->findChild<T*>(QLatin1String(name));
    if (!child)
        qFatal("no child named %s", name);
    return child;
}

// Selects the entry with key in a filter box, as the user would.
bool Choose(TLookupComboBox* box, const QString& key)
{
    for (int i = 0; i < box->Count(); ++i)
        if (box->KeyAt(i) == key) {
            box->setCurrentIndex(i);
            return true;
        }
    return false;
}

QWidget* VisibleTopLevel(const char* name)
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String(name) && widget->isVisible())
            return widget;
    return nullptr;
}

// With TALLIX_SCREENSHOTS set to a folder, the road leaves a picture of the windows it passes there, in the
// program's default language: the pictures of the README.
QString ShotFolder()
{
    return qEnvironmentVariable("TALLIX_SCREENSHOTS");
}

void Shot(QWidget* widget, const QString& name)
{
    if (ShotFolder().isEmpty() || !widget)
        return;
    QApplication::processEvents();
    widget->grab().save(QDir(ShotFolder()).filePath(name + QStringLiteral(".png")));
}

// Takes the picture of a window that shows and goes by itself (a progress window) once it has lines enough.
class TShotWhenShown : public QObject
{
public:
    TShotWhenShown(QString name, std::function<bool(QWidget*)> ready) : m_name(std::move(name)), m_ready(std::move(ready))
    {
        if (ShotFolder().isEmpty() || m_name.isEmpty())
            return;
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (widget->objectName() == QLatin1String("fmUrlConnect") && widget->isVisible() && m_ready(widget)) {
                    m_timer.stop();
                    widget->grab().save(QDir(ShotFolder()).filePath(m_name + QStringLiteral(".png")));
                }
        });
        m_timer.start();
    }

private:
    QString m_name;
    std::function<bool(QWidget*)> m_ready;
    QTimer m_timer;
};

// The date conditions of the sample's import and person list, for the report's period.
const QString InPeriod = QStringLiteral(
    "S.ENTRY_DATE <= '2023-12-31' and (S.LEAVE_DATE is null or S.LEAVE_DATE >= '2023-01-01')");
} // namespace

// One period's work on a package, through the windows, against the demo reporting server and a copy of the demo
// student-records database.
class TestPackageRoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void wholeRoad();
    void invalidReportIsRefusedBeforeSending();

private:
    // "Загрузить пакет с сервера": the requests of one year ticked (every listed one starts ticked), the others
    // not; listed: what the list shows first.
    TTallixFile* Download(const QString& year, const QStringList& listed);
    TfmReport* OpenReport(TReport* report);
    void Import(TfmReport* window);
    TReport* Report(qint64 id) { return m_window->CurrentPackage()->FindReport(id); }

    QTemporaryDir m_dir;
    QString m_database;
    std::unique_ptr<TDemoServerProcess> m_server;
    std::unique_ptr<TRoadScope> m_scope;
    std::unique_ptr<TProgramDirScope> m_program;
    std::unique_ptr<TDMVenlor> m_dm;
    std::unique_ptr<TfmReports> m_window;
};

void TestPackageRoad::initTestCase()
{
    UsePrivateFirebirdEngine();
    m_database = CopyDemoDatabase(m_dir.path());
}

void TestPackageRoad::init()
{
    // A server of each run's own: a committed request leaves the list.
    TDemoServerProcess::TOptions options;
    // Two periods of the sample, as scripts/run serves them.
    options.PackageFolders = {QStringLiteral(TALLIX_TEST_DATA "/../../samples"),
                              QStringLiteral(TALLIX_TEST_DATA "/../../samples/next-period")};
    m_server = std::make_unique<TDemoServerProcess>(options);
    m_scope = std::make_unique<TRoadScope>();
    m_program = std::make_unique<TProgramDirScope>();
    if (!ShotFolder().isEmpty())
        m_program->CopyCatalogues();
    // As at start-up: the database module first, then the main window with its settings.
    m_dm = std::make_unique<TDMVenlor>();
    m_window = std::make_unique<TfmReports>();
    // The explanation memory of this run alone.
    QFile::remove(m_dir.filePath(QStringLiteral("history.sqlite")));
    m_window->UseNoteHistory(m_dir.filePath(QStringLiteral("history.sqlite")));
    m_server->WriteClientSettings(QStringLiteral("demo"), QStringLiteral("demo"));
    WriteDemoDatabaseSettings(m_database);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_server->ClearRecorded();
}

void TestPackageRoad::cleanup()
{
    if (m_window) {
        if (m_window->AnyPackageModified())
            m_scope->Ui->Answers.push_back(TAnswer::No); // quit without saving
        m_window->close();
        m_window.reset();
    }
    m_dm.reset();
    m_server.reset();
    QVERIFY2(m_scope->Ui->Unexpected.isEmpty(), qPrintable(m_scope->Ui->Unexpected.join(" | ")));
    m_program.reset();
    m_scope.reset();
}

// The request list before anything is committed: both periods' requests.
const QStringList BothYears = {
    "01.10.2023 Контингент студентів за формами навчання [x]", "15.09.2023 Випуск фахівців [x]",
    "01.10.2024 Контингент студентів за формами навчання [x]", "15.09.2024 Випуск фахівців [x]"};

// Local data kept as they came.
TTallixFile* TestPackageRoad::Download(const QString& year, const QStringList& expected)
{
    QStringList listed;
    TOnModal<TfmGetRequests> choose(
        [&](TfmGetRequests* dialog) { return Child<QListWidget>(dialog, "cbRequestList")->count() == expected.size(); },
        [&](TfmGetRequests* dialog) {
            auto* list = Child<QListWidget>(dialog, "cbRequestList");
            for (int i = 0; i < list->count(); ++i) {
                listed << list->item(i)->text() + (list->item(i)->checkState() == Qt::Checked ? " [x]" : " [ ]");
                if (!list->item(i)->text().contains(QLatin1Char('.') + year + QLatin1Char(' ')))
                    list->item(i)->setCheckState(Qt::Unchecked);
            }
            if (year == QLatin1String("2023"))
                Shot(dialog, QStringLiteral("requests"));
            QTest::mouseClick(Child<QPushButton>(dialog, "btnOk"), Qt::LeftButton);
        });
    TOnModal<TfmLocalizationSelect> keep([](TfmLocalizationSelect*) { return true; },
                                         [&](TfmLocalizationSelect* dialog) {
                                             Child<QRadioButton>(dialog, "rbLocalizationReport")->setChecked(true);
                                             if (year == QLatin1String("2023"))
                                                 Shot(dialog, QStringLiteral("localdata-choice"));
                                             QTest::mouseClick(Child<QPushButton>(dialog, "btnOk"), Qt::LeftButton);
                                         });
    TShotWhenShown progress(year == QLatin1String("2023") ? QStringLiteral("server-progress") : QString(),
                            [](QWidget* window) {
        return Child<QPlainTextEdit>(window, "mLog")->toPlainText().count(QLatin1Char('\n')) >= 1;
    });
    m_window->UpdateActions();
    auto* download = Child<QAction>(m_window.get(), "actDownLoadPackage");
    if (!download->isEnabled())
        return nullptr;
    download->trigger();
    if (!choose.Done || !keep.Done)
        return nullptr;
    if (listed != expected) {
        qWarning() << listed;
        return nullptr;
    }
    return m_window->CurrentPackage();
}

// A double click's keyboard twin on the report's node in the package tree.
TfmReport* TestPackageRoad::OpenReport(TReport* report)
{
    m_window->PackageTree()->setCurrentIndex(m_window->PackageModel()->IndexOf(report));
    QTest::keyClick(m_window->PackageTree(), Qt::Key_Return);
    return m_window->ReportWindowOf(report);
}

// "Импорт данных из БД \"Venlor\"", then the finished process log closed.
void TestPackageRoad::Import(TfmReport* window)
{
    auto* import = Child<QAction>(window, "actAddFromVenlor");
    QVERIFY(import->isEnabled());
    import->trigger();
    QWidget* log = VisibleTopLevel("fmListBox");
    QVERIFY(log);
    const QStringList lines = qobject_cast<TfmListBox*>(log)->Lines();
    QVERIFY(lines.size() > 10);
    QCOMPARE(lines.last(), Translate("Импорт завершен"));
    Shot(log, QStringLiteral("processlog"));
    QTest::mouseClick(Child<QPushButton>(log, "btnClose"), Qt::LeftButton);
    QVERIFY(!log->isVisible());
}

void TestPackageRoad::wholeRoad()
{
    // Download two requests: one package without a file, every report modified.
    TTallixFile* package = Download(QStringLiteral("2023"), BothYears);
    QVERIFY(package);
    QCOMPARE(package->FileName(), QString());
    QCOMPARE(package->Reports().size(), size_t(2));
    for (const auto& report : package->Reports()) {
        QVERIFY(report->GetModified());
        QVERIFY(m_window->PackageModel()->IndexOf(report.get()).data().toString().endsWith(" *"));
    }
    m_window->UpdateActions();
    QVERIFY(!Child<QAction>(m_window.get(), "actSavePackage")->isEnabled());

    // The settings dialogs show what the demo set-up wrote.
    QString shown;
    TOnModal<TfmConnectSetup> server([](TfmConnectSetup*) { return true; }, [&](TfmConnectSetup* dialog) {
        shown = Child<QLineEdit>(dialog, "eRequestListURL")->text();
        Shot(dialog, QStringLiteral("connect-setup"));
        QTest::mouseClick(Child<QPushButton>(dialog, "btnCancel"), Qt::LeftButton);
    });
    Child<QAction>(m_window.get(), "actConnectSetup")->trigger();
    QVERIFY(server.Done);
    QCOMPARE(shown, m_server->Url(QStringLiteral("/tallix/requests/xml")));
    TOnModal<TfmVenlorDBSetup> database([](TfmVenlorDBSetup*) { return true; }, [&](TfmVenlorDBSetup* dialog) {
        shown = Child<QLineEdit>(dialog, "eDBName")->text();
        Shot(dialog, QStringLiteral("database-setup"));
        Child<QAction>(dialog, "actCancel")->trigger();
    });
    Child<QAction>(m_window.get(), "actVenlorDBSetup")->trigger();
    QVERIFY(database.Done);
    QCOMPARE(shown, m_database);

    // Local data: the dean the faculties guide lacks, typed into the guide editor.
    TGuide* faculties = package->Guides()->FindGuide(QStringLiteral("faculties"), xeRaise);
    TOnModal<TfmGuide> guide([](TfmGuide*) { return true; }, [](TfmGuide* editor) {
        QAbstractItemModel* items = editor->Grid()->model();
        int dean = -1, row = -1;
        for (int c = 0; c < items->columnCount(); ++c)
            if (items->headerData(c, Qt::Horizontal).toString() == QStringLiteral("Декан"))
                dean = c;
        for (int r = 0; r < items->rowCount(); ++r)
            for (int c = 0; c < items->columnCount(); ++c)
                if (items->index(r, c).data().toString() == QStringLiteral("Математики і інформатики"))
                    row = r;
        if (dean >= 0 && row >= 0)
            items->setData(items->index(row, dean), QStringLiteral("Гончаренко В. А."), Qt::EditRole);
        Shot(editor, QStringLiteral("guide"));
        editor->actOk->trigger();
    });
    m_window->PackageTree()->setCurrentIndex(m_window->PackageModel()->IndexOf(faculties));
    QTest::keyClick(m_window->PackageTree(), Qt::Key_Return);
    QVERIFY(guide.Done);
    QCOMPARE(faculties->FindItem(QStringLiteral("id"), QStringLiteral("12"))->GetValue(QStringLiteral("dean")),
             QStringLiteral("Гончаренко В. А."));

    // Open the contingent report and import its rows from the database, signing in to it on the way.
    TReport* contingent = Report(1051);
    TfmReport* window = OpenReport(contingent);
    QVERIFY(window);
    const int stored = contingent->UniqueValues()->Count();
    WriteSetting(QStringLiteral("VenlorAutorisation"), true);
    TOnModal<TfmLogin> signIn([](TfmLogin*) { return true; }, [](TfmLogin* dialog) {
        Child<QLineEdit>(dialog, "eUser")->setText(QStringLiteral("DEMO"));
        Child<QLineEdit>(dialog, "ePassword")->setText(QStringLiteral("demo"));
        Shot(dialog, QStringLiteral("login"));
        QTest::mouseClick(Child<QPushButton>(dialog, "btnOk"), Qt::LeftButton);
    });
    Import(window);
    QVERIFY(signIn.Done);
    const QString groups = QueryText(m_database, QStringLiteral(
        "select count(*) from (select distinct S.FACULTY_ID, S.COURSE, S.SPECIALITY_ID, S.CITIZENSHIP from STUDENT S "
        "where ") + InPeriod + QStringLiteral(")"));
    QVERIFY(groups.toInt() > 20);
    QCOMPARE(contingent->UniqueValues()->Count(), stored + groups.toInt());

    // The persons behind an imported day-time budget cell: the students of the row's faculty, course, level and
    // citizenship in that form and financing, as many as those rows count.
    TMemDataSet& data = window->Session().Data();
    auto* model = qobject_cast<TDataSetModel*>(window->Grid()->model());
    QVERIFY(model);
    const int cnt1b = data.FieldIndex(QStringLiteral("cnt1_b"));
    const int dbcode = data.FieldIndex(QStringLiteral("dbcode"));
    // "Усі факультети" shows the faculties' totals; one faculty, refreshed, shows its rows.
    auto* faculty = Child<TLookupComboBox>(window, "faculty");
    int row = -1;
    for (const QString key : {"11", "12", "13", "14"}) {
        QVERIFY(Choose(faculty, key));
        Child<QAction>(window, "actRefresh")->trigger();
        for (int r = 0; r < model->rowCount() && row < 0; ++r) {
            const int record = model->RecordOfRow(r);
            if (data.RecordValue(record, cnt1b).toInt() > 1 && data.RecordValue(record, dbcode).toLongLong() > 0)
                row = r;
        }
        if (row >= 0)
            break;
    }
    QVERIFY(row >= 0);
    window->Grid()->setCurrentIndex(model->index(row, model->ColumnOfField(cnt1b)));
    m_window->resize(1280, 760);
    window->parentWidget()->showMaximized();
    Shot(m_window.get(), QStringLiteral("report"));
    const QStringList keyNames{"faculty", "course", "level", "citizenship"};
    QStringList key;
    for (const QString& name : keyNames)
        key << data.Value(data.FieldIndex(name)).toString();
    qint64 behind = 0;
    for (int r = 0; r < data.RecordCount(); ++r) {
        QStringList other;
        for (const QString& name : keyNames)
            other << data.RecordValue(r, data.FieldIndex(name)).toString();
        if (other == key && data.RecordValue(r, dbcode).toLongLong() > 0)
            behind += data.RecordValue(r, cnt1b).toLongLong();
    }
    QString count;
    int listRows = -1;
    TOnModal<TfmPopupVenlorList> list([](TfmPopupVenlorList*) { return true; }, [&](TfmPopupVenlorList* popup) {
        count = Child<QLabel>(popup, "lCount")->text();
        listRows = Child<QTableView>(popup, "grSQL")->model()->rowCount();
        Shot(popup, QStringLiteral("personlist"));
        QTest::mouseClick(Child<QPushButton>(popup, "btnClose"), Qt::LeftButton);
    });
    auto* persons = Child<QAction>(window, "actVenlorList");
    QVERIFY(persons->isEnabled());
    persons->trigger();
    QVERIFY(list.Done);
    QCOMPARE(count, QString::number(behind));
    QCOMPARE(listRows, int(behind));

    // Validation finds rows without day-time budget students; one note explains them all.
    Child<QAction>(window, "actValidation")->trigger();
    TfmValidationMaster* master = TfmValidationMaster::Instance();
    QVERIFY(master && master->isVisible());
    auto* result = Child<QLabel>(master, "lValidationResult");
    QCOMPARE(result->text(), Translate("Пакет невалидный. Дайте пояснения по проблемам валидации"));
    TValidationTree& tree = master->Tree();
    auto* view = Child<QTreeView>(master, "vstValid");
    QItemSelectionModel* selection = view->selectionModel();
    int failures = 0;
    for (int group = 0; group < tree.rowCount(); ++group)
        for (int item = 0; item < tree.ItemCount(group); ++item, ++failures)
            selection->setCurrentIndex(tree.index(item, 0, tree.index(group, 0)),
                                       (failures ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect) |
                                           QItemSelectionModel::Rows);
    QVERIFY(failures > 0);
    TOnModal<TfmSolutionEditor> note([](TfmSolutionEditor*) { return true; }, [](TfmSolutionEditor* editor) {
        Child<QPlainTextEdit>(editor, "mEditor")->setPlainText(QStringLiteral("Лише контрактне або заочне навчання"));
        Shot(editor, QStringLiteral("note-editor"));
        Child<QAction>(editor, "actOK")->trigger();
    });
    Child<QAction>(master, "actEditComment")->trigger();
    QVERIFY(note.Done);
    Child<QAction>(master, "actCheckValidation")->trigger();
    QCOMPARE(result->text(), Translate("Валидация прошла успешно"));
    Shot(master, QStringLiteral("validation"));
    QVERIFY(contingent->ValidResult());
    Child<QAction>(master, "actOk")->trigger();
    QTRY_VERIFY(!TfmValidationMaster::Instance());

    // The required phone on the "Доп. инфо." sheet: without it the package does not save.
    Child<QLineEdit>(window, "E_2")->setText(QStringLiteral("+380 57 707 51 00"));

    // "Сохранить пакет как...": the package gets its file and both save commands.
    const QString file = m_dir.filePath(QStringLiteral("faculty-2023.pkg"));
    m_scope->Ui->SaveNames << file;
    m_window->UpdateActions();
    Child<QAction>(m_window.get(), "actSavePackageAs")->trigger();
    QCOMPARE(package->FileName(), file);
    QVERIFY(!package->GetModified());
    m_window->UpdateActions();
    QVERIFY(Child<QAction>(m_window.get(), "actSavePackage")->isEnabled());
    const QByteArray saved = ReadPackageDocument(file);
    QVERIFY(saved.contains("Лише контрактне або заочне навчання"));
    QVERIFY(saved.contains("dean=\"Гончаренко В. А.\""));

    // Upload: both reports accepted; "Загрузить" commits them.
    m_scope->Ui->Shown.clear();
    QString answer, final;
    TOnModal<TShowUploadResult> upload([](TShowUploadResult*) { return true; }, [&](TShowUploadResult* resultWindow) {
        answer = Child<QTextEdit>(resultWindow, "reMessages")->toPlainText();
        QTest::mouseClick(Child<QPushButton>(resultWindow, "btnUpload"), Qt::LeftButton);
        final = Child<QTextEdit>(resultWindow, "reMessages")->toPlainText();
        Shot(resultWindow, QStringLiteral("upload-result"));
        QTest::mouseClick(Child<QPushButton>(resultWindow, "btnClose"), Qt::LeftButton);
    });
    Child<QAction>(m_window.get(), "actUpLoadPackage")->trigger();
    QVERIFY(upload.Done);
    QVERIFY2(m_scope->Ui->Shown.isEmpty(), qPrintable(m_scope->Ui->Shown.join(" | ")));
    QCOMPARE(answer.count(Fmt(Translate("  Сообщение: %s"), QStringLiteral("Звіт прийнято до завантаження."))), 2);
    QVERIFY2(final.endsWith(Translate("Результат загрузки пакета:") + QStringLiteral("\nПрийнято звітів: 2 (1051, 1052).")),
             qPrintable(final));

    // The server holds exactly the rows of the saved package, the notes with them.
    for (const char* id : {"1051", "1052"}) {
        const QByteArray onServer = ReadFileBytes(m_server->StoreFolder() + QStringLiteral("/02071_%1.xml").arg(id));
        QVERIFY(!ReportRows(saved, id).isEmpty());
        QCOMPARE(ReportRows(onServer, id), ReportRows(saved, id));
    }
    QVERIFY(ReadFileBytes(m_server->StoreFolder() + "/02071_1051.xml").contains("Лише контрактне або заочне навчання"));
    // Uploading changed neither the package nor its file.
    QVERIFY(!package->GetModified());
    QVERIFY(ReadPackageDocument(file) == saved);

    // The next period: the same reports a year later, the committed ones gone from the list.
    TTallixFile* next = Download(QStringLiteral("2024"), {"01.10.2024 Контингент студентів за формами навчання [x]",
                                                          "15.09.2024 Випуск фахівців [x]"});
    QVERIFY(next && next != package);
    TfmReport* nextWindow = OpenReport(next->FindReport(1051));
    QVERIFY(nextWindow);
    Child<QAction>(nextWindow, "actValidation")->trigger();
    master = TfmValidationMaster::Instance();
    QVERIFY(master && master->isVisible());
    // Last year's note is offered, with its period, to the failure it explained then: the foreign students' row.
    TValidationTree& offered = master->Tree();
    const TNodeData* foreign = nullptr;
    for (int group = 0; group < offered.GroupCount(); ++group)
        for (int item = 0; item < offered.ItemCount(group); ++item)
            if (offered.Item(group, item).NoteKey() == QLatin1String("_12_1_1_XX-cnt1_b"))
                foreign = &offered.Item(group, item);
    QVERIFY(foreign);
    QVERIFY(foreign->HasSuggestion());
    QVERIFY(!foreign->HasNote());
    // As the note editor stored it, line end included.
    QCOMPARE(foreign->Suggestion.Note, QStringLiteral("Лише контрактне або заочне навчання\r\n"));
    QCOMPARE(foreign->Suggestion.Period, QStringLiteral("2023/1"));
    const int offers = offered.SuggestionCount();
    QVERIFY(offers > 0);
    master->resize(1280, 300);
    master->vstValid->header()->resizeSection(TValidationTree::colNote, 500);
    Shot(master, QStringLiteral("suggestions"));
    Child<QAction>(master, "actAcceptAllSuggestions")->trigger();
    QCOMPARE(offered.SuggestionCount(), 0);
    QCOMPARE(foreign->Note, foreign->Suggestion.Note);
    Child<QAction>(master, "actOk")->trigger();
    QTRY_VERIFY(!TfmValidationMaster::Instance());

    // Compared with last year: the history proposes the package saved then.
    QString proposed;
    TOnModal<TfmChoosePeriod> choosePeriod([](TfmChoosePeriod*) { return true; },
                                           [&](TfmChoosePeriod* dialog) {
                                               proposed = dialog->lbPackages->currentItem()
                                                              ? dialog->lbPackages->currentItem()->text()
                                                              : QString();
                                               Shot(dialog, QStringLiteral("choose-period"));
                                               QTest::mouseClick(Child<QPushButton>(dialog, "btnOk"), Qt::LeftButton);
                                           });
    Child<QAction>(nextWindow, "actComparePeriods")->trigger();
    QVERIFY(choosePeriod.Done);
    QCOMPARE(proposed, QStringLiteral("01.01.2023 - 31.12.2023   ") + QDir::toNativeSeparators(file));
    auto* comparison = qobject_cast<TfmComparison*>(VisibleTopLevel("fmComparison"));
    QVERIFY(comparison);
    // The sample's rows in both years, one of them new; last year's imported rows only then.
    QCOMPARE(comparison->Model()->Comparison()->OnlyNowCount(), 1);
    QCOMPARE(comparison->Model()->Comparison()->OnlyThenCount(), groups.toInt());
    comparison->FilterBoxes.front()->setCurrentIndex(comparison->FilterBoxes.front()->findData(QStringLiteral("11")));
    comparison->resize(1400, 460);
    Shot(comparison, QStringLiteral("comparison"));
    comparison->close();
    QVERIFY(ReadPackageDocument(file) == saved);
}

void TestPackageRoad::invalidReportIsRefusedBeforeSending()
{
    TTallixFile* package = Download(QStringLiteral("2023"), BothYears);
    QVERIFY(package);
    TfmReport* window = OpenReport(Report(1051));
    QVERIFY(window);
    // New rows make the report invalid until validation has run and every failure has its note.
    Import(window);
    QVERIFY(!Report(1051)->ValidResult());
    Child<QLineEdit>(window, "E_2")->setText(QStringLiteral("+380 57 707 51 00"));
    m_scope->Ui->SaveNames << m_dir.filePath(QStringLiteral("unchecked.pkg"));
    m_window->UpdateActions();
    Child<QAction>(m_window.get(), "actSavePackageAs")->trigger();
    QVERIFY2(!package->GetModified(), qPrintable(m_scope->Ui->Shown.join(" | ")));

    m_server->ClearRecorded();
    m_scope->Ui->Shown.clear();
    TOnModal<TShowUploadResult> upload([](TShowUploadResult*) { return true; },
                                       [](TShowUploadResult* resultWindow) { resultWindow->close(); });
    // The refusal offers the package's verdict; No leaves it at the message.
    m_scope->Ui->Answers.push_back(TAnswer::No);
    Child<QAction>(m_window.get(), "actUpLoadPackage")->trigger();
    QVERIFY(!upload.Done);
    QCOMPARE(m_scope->Ui->Shown.size(), 1);
    QVERIFY2(m_scope->Ui->Shown[0].contains(Fmt(Translate("Отчет \"%s\" невалидный. "), Report(1051)->Title())),
             qPrintable(m_scope->Ui->Shown[0]));
    QVERIFY(!m_window->findChild<QWidget*>(QStringLiteral("fmPackageCheck")));
    for (const TDemoServerProcess::TRecorded& request : m_server->Recorded())
        QVERIFY2(!request.RequestLine().startsWith("POST"), request.RequestLine().constData());
}

QTEST_MAIN(TestPackageRoad)
#include "TestPackageRoad.moc"
