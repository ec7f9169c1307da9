#include "TestSupport.h"

#include "base/Helpers.h"
#include "editing/ReportSession.h"
#include "model/Archive.h"
#include "model/PackageList.h"

#include <QtTest>

// The open report without any window: what the report window, validation, import and upload build on.
class TestReportSession : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_guard = std::make_unique<TTestGuard>(); }
    void cleanup() { m_guard.reset(); }
    void editsRowsAndSavesThePackageHeadless();
    void oneSessionPerReport();
    void requiredAddInfoStopsTheSave();
    void filterBoxesFollowChoices();

private:
    // The sample package the program opens on its demo set-up, copied so that saving does not change it.
    QString SamplePackage(const QString& dir);

    std::unique_ptr<TTestGuard> m_guard;
};

QString TestReportSession::SamplePackage(const QString& dir)
{
    const QString copy = dir + QStringLiteral("faculty.pkg");
    QFile::copy(QStringLiteral(TALLIX_BIN_DIR "/samples/faculty.pkg"), copy);
    return copy;
}

void TestReportSession::editsRowsAndSavesThePackageHeadless()
{
    TTempDir dir;
    const QString file = SamplePackage(dir.Path());
    QString savedRow;
    {
        TPackageList packages;
        TTallixFile* package = packages.Open(file);
        QVERIFY(package);
        TReport* report = package->FindReport(1051);
        TReportSession session(report);
        session.Build();
        const int stored = session.Data().RowCount();
        QVERIFY(stored > 0);

        // A row for faculty 13, first course, as a window would add it.
        session.ChooseFilterKey("faculty", "13");
        session.Refresh();
        session.AddRow();
        TMemDataSet& data = session.Data();
        QCOMPARE(data.Value(data.FieldIndex("faculty")).toInt(), 13);
        data.SetValue(data.FieldIndex("level"), 2);
        data.SetValue(data.FieldIndex("specialty"), QStringLiteral("105 Прикладна фізика"));
        data.SetValue(data.FieldIndex("citizenship"), QStringLiteral("UA"));
        data.SetValue(data.FieldIndex("cnt1_b"), 4);
        session.PostRow();
        // And an edit of the new row.
        data.Edit();
        data.SetValue(data.FieldIndex("cnt1_k"), 3);
        session.PostRow();
        QVERIFY(report->GetModified());
        QCOMPARE(data.RowCount(), stored + 1);

        session.SetAddInfoText(2, QStringLiteral("+380 57 700 00 00"));
        package->Save();
        QVERIFY(!package->GetModified());
        savedRow = QStringLiteral("%1 rows").arg(stored + 1);
    }

    // Read back from the file, again without a window.
    TPackageList packages;
    TReport* report = packages.Open(file)->FindReport(1051);
    TReportSession session(report);
    session.Build();
    QCOMPARE(QStringLiteral("%1 rows").arg(session.Data().RowCount()), savedRow);
    session.ChooseFilterKey("faculty", "13");
    session.Refresh();
    TMemDataSet& data = session.Data();
    QCOMPARE(data.RecordCount(), 1);
    data.First();
    QCOMPARE(data.Value(data.FieldIndex("specialty")).toString(), QStringLiteral("105 Прикладна фізика"));
    QCOMPARE(data.Value(data.FieldIndex("cnt1_k")).toInt(), 3);
    QCOMPARE(data.Value(data.FieldIndex("total")).toInt(), 7);
    QCOMPARE(report->AddInfo()[2]->Value, QStringLiteral("+380 57 700 00 00"));
}

void TestReportSession::oneSessionPerReport()
{
    TTempDir dir;
    TPackageList packages;
    TReport* report = packages.Open(SamplePackage(dir.Path()))->FindReport(1051);
    auto first = std::make_unique<TReportSession>(report);
    QCOMPARE(ErrorOf([&] { TReportSession second(report); }),
             QStringLiteral("Отчет \"%1\" уже открыт.").arg(report->Title()));
    QCOMPARE(report->Session(), first.get());
    first->Build();
    first->Close(false);
    // Closed: the report can be opened again at once, and the closed session refuses work.
    TReportSession again(report);
    QCOMPARE(ErrorOf([&] { first->AddRow(); }), QStringLiteral("Отчет закрыт."));
    first.reset();
    QCOMPARE(report->Session(), &again);
}

void TestReportSession::requiredAddInfoStopsTheSave()
{
    TTempDir dir;
    const QString file = SamplePackage(dir.Path());
    const QByteArray before = ReadFileBytes(file);
    TPackageList packages;
    TTallixFile* package = packages.Open(file);
    TReportSession session(package->FindReport(1051));
    session.Build();
    session.AddRow();
    session.Data().Cancel();
    package->FindReport(1051)->SetModified(true);
    // The message names the report and the item the clerk has to fill.
    const TReport* report = package->FindReport(1051);
    QCOMPARE(ErrorOf([&] { package->Save(); }),
             QStringLiteral("Внимание! На вкладке \"Доп. инфо.\" заполнены не все поля обязательные для заполнения.\n"
                            "Отчет 1051 \"%1\": не заполнено поле \"Телефон\".")
                 .arg(report->Title()));
    QCOMPARE(ReadFileBytes(file), before);
    QVERIFY(package->GetModified());
}

void TestReportSession::filterBoxesFollowChoices()
{
    TTempDir dir;
    TPackageList packages;
    TReportSession session(packages.Open(SamplePackage(dir.Path()))->FindReport(1051));
    session.Build();
    const int faculty = session.FilterIndex("faculty");
    TListLookupBox& box = session.FilterBox(faculty);
    QCOMPARE(box.Keys.first(), QStringLiteral("0"));
    QVERIFY(session.DataSet().SummaryShown()); // "all faculties" shows the summary
    // Without automatic refresh a choice waits, yellow, for Refresh.
    session.ChooseFilterKey("faculty", "11");
    QCOMPARE(box.Color, ILookupBox::clYellow);
    QVERIFY(session.DataSet().SummaryShown());
    session.Refresh();
    QCOMPARE(box.Color, ILookupBox::clWindow);
    QVERIFY(!session.DataSet().SummaryShown());
    // With it, the rows follow at once.
    session.SetRefreshLock(true);
    session.ChooseFilterKey("faculty", "0");
    QCOMPARE(box.Color, ILookupBox::clWindow);
    QVERIFY(session.DataSet().SummaryShown());
    session.ResetParams();
    QCOMPARE(box.KeyAt(box.ItemIndex()), QStringLiteral("0"));
}

QTEST_GUILESS_MAIN(TestReportSession)
#include "TestReportSession.moc"
