/*
 * Tests the package check, which turns each report of a package into a verdict: row count,
 * out-of-guide rows, key conflicts, validation state, failures without notes, empty required
 * items, and whether the upload would refuse it or it is ready. Each test either writes a
 * CheckCases fixture into a temporary package file and runs CheckPackageFile, or opens the fixture
 * in memory and runs CheckPackage, then finds one report's verdict by id. A TTestGuard is created
 * before each test and destroyed after it, and its Shown list proves the check put nothing on
 * screen. Other tests hold the verdict against the upload's own PrepareReports refusal, and
 * against a live TReportSession handed in through a lookup.
 */
#include "CheckCases.h"

#include "base/Helpers.h"
#include "editing/MemDataSet.h"
#include "validation/PackageCheck.h"

#include <QtTest>

#include <sstream>

namespace {
// Linear search for the first verdict with this ReportID. It returns nullptr when none matches,
// and several tests dereference the result directly, so they rely on the fixture holding that id.
const TReportVerdict* Find(const TPackageVerdict& verdict, qint64 id)
{
    for (const TReportVerdict& report : verdict.Reports)
        if (report.ReportID == id)
            return &report;
    return nullptr;
}

// Prints one child of the report's "validation" element in pugixml's raw format, without
// indentation or newlines. Two prints of an unchanged node therefore give equal strings, which is
// how a test proves the node was not rewritten.
QString ElementText(TReport* report, const char* child)
{
    std::ostringstream out;
    report->XMLNode().child("validation").child(child).print(out, "", pugi::format_raw);
    return QString::fromStdString(out.str());
}
} // namespace

class TestPackageCheck : public QObject
{
    Q_OBJECT

private slots:
    // A new guard for every test function and every data row, so Shown starts empty in each case.
    void init() { m_guard = std::make_unique<TTestGuard>(); }
    void cleanup() { m_guard.reset(); }

    void verdicts_data();
    void verdicts();
    void unreadableFiles_data();
    void unreadableFiles();
    void reportThatCannotLoad();
    void uploadRefusalAgrees_data();
    void uploadRefusalAgrees();
    void nothingStoredOrMarked();
    void openSessionCheckedAsTyped();
    void repeatedKeysInAnOpenSession();

private:
    std::unique_ptr<TTestGuard> m_guard;
    // The temporary directory lives as long as the test object, so each case overwrites its file
    // by name.
    TTempDir m_files;
};

void TestPackageCheck::verdicts_data()
{
    // Each row names one report by id in a fixture package and the verdict expected for it.
    // "state" is the ValidationStateToken text, "emptyRequired" the names joined by commas, and
    // "message" a substring of the joined Messages, where empty demands no messages at all.
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<qint64>("id");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("outOfGuide");
    QTest::addColumn<int>("conflicts");
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("withoutNote");
    QTest::addColumn<QString>("emptyRequired");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<bool>("ready");
    QTest::addColumn<QString>("message");

    // The rules run here as in the validation window: 9 failures, one explained by a stored note.
    QTest::newRow("failure without note") << CheckCases::Refused() << qint64(2001) << 5 << 1 << 0 << "invalid" << 8
                                          << "" << true << false << "которых нет в справочниках (Факультет = 99)";
    // Same package as the row above, but report 2002. Its stored state is not-run, which makes it
    // refused even with no failures.
    QTest::newRow("not run since change")
        << CheckCases::Refused() << qint64(2002) << 2 << 0 << 0 << "not-run" << 0 << "" << true << false << "";
    QTest::newRow("valid") << CheckCases::Accepted() << qint64(2002) << 2 << 0 << 0 << "valid" << 0 << "" << false
                           << true << "";
    // The stored result decides the upload, even where the rules find failures without notes now.
    QTest::newRow("stored valid, failures open") << CheckCases::Accepted() << qint64(2001) << 5 << 1 << 0 << "valid"
                                                 << 8 << "" << false << false << "Факультет = 99";
    // With no rules and nothing else missing the report is ready. The next row shows that an empty
    // required item makes it not ready without making it refused, so Ready and Refused are
    // separate answers.
    QTest::newRow("no rules") << CheckCases::Refused() << qint64(2003) << 0 << 0 << 0 << "none" << 0 << "" << false
                              << true << "";
    QTest::newRow("empty required item") << CheckCases::EmptyRequired() << qint64(2003) << 0 << 0 << 0 << "none" << 0
                                         << "Телефон" << false << false << "";
    // With a repeated key set the verdict carries one key conflict and 9 failures without notes,
    // and it names the non-unique field set in a message.
    QTest::newRow("key conflict") << CheckCases::DuplicateKey() << qint64(2001) << 5 << 0 << 1 << "invalid" << 9 << ""
                                  << true << false << "неуникальный набор полей";
}

void TestPackageCheck::verdicts()
{
    QFETCH(QByteArray, document);
    QFETCH(qint64, id);
    // WritePackage returns the path it wrote, so its result feeds CheckPackageFile directly.
    const QString file = WritePackage(m_files.FilePath(QStringLiteral("case.pkg")), document);
    const TPackageVerdict verdict = CheckPackageFile(file);
    QVERIFY2(verdict.Error.isEmpty(), qPrintable(verdict.Error));
    // Each fixture holds the three reports 2001, 2002 and 2003. The count check fails first if the
    // package was only partly read.
    QCOMPARE(int(verdict.Reports.size()), 3);
    const TReportVerdict* report = Find(verdict, id);
    QVERIFY(report);
    QVERIFY2(report->Error.isEmpty(), qPrintable(report->Error));
    QFETCH(int, rows);
    QFETCH(int, outOfGuide);
    QFETCH(int, conflicts);
    QFETCH(QString, state);
    QFETCH(int, withoutNote);
    QFETCH(QString, emptyRequired);
    QFETCH(bool, refused);
    QFETCH(bool, ready);
    QFETCH(QString, message);
    QCOMPARE(report->Rows, rows);
    QCOMPARE(report->OutOfGuideRows, outOfGuide);
    QCOMPARE(report->KeyConflicts, conflicts);
    QCOMPARE(ValidationStateToken(report->Validation), state);
    QVERIFY2(report->ValidationError.isEmpty(), qPrintable(report->ValidationError));
    QCOMPARE(report->FailuresWithoutNote, withoutNote);
    QCOMPARE(report->EmptyRequired.join(QLatin1Char(',')), emptyRequired);
    QCOMPARE(report->Refused(), refused);
    QCOMPARE(report->Ready(), ready);
    // For an empty expected message any message at all fails the test. The joins with " | " only
    // feed the failure output.
    if (message.isEmpty())
        QVERIFY2(report->Messages.isEmpty(), qPrintable(report->Messages.join(" | ")));
    else
        QVERIFY2(report->Messages.join(QLatin1Char(' ')).contains(message), qPrintable(report->Messages.join(" | ")));
    // Nothing of the check reached the user's screen.
    QVERIFY((*m_guard)->Shown.empty());
}

void TestPackageCheck::unreadableFiles_data()
{
    // Files the check cannot read. Each case must give a package-level Error containing "error",
    // where an empty text matches any error, and no report verdicts at all.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("zipped");
    QTest::addColumn<QString>("error");
    QTest::newRow("no archive") << CheckCases::Damaged() << false << "";
    QTest::newRow("missing") << QByteArray() << false << "";
    QTest::newRow("no package document") << QByteArray("<tallix/>") << true << "info";
    QTest::newRow("not XML") << QByteArray("<tallix><info>") << true << "";
}

void TestPackageCheck::unreadableFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, zipped);
    QFETCH(QString, error);
    const QString file = m_files.FilePath(QStringLiteral("bad.pkg"));
    QFile::remove(file);
    // zipped puts the bytes into a package archive as its document. Otherwise the raw bytes are
    // written, and empty bytes leave no file because it was removed just above, which gives the
    // "missing" case.
    if (zipped)
        WritePackage(file, bytes);
    else if (!bytes.isEmpty())
        WriteFileBytes(file, bytes);
    const TPackageVerdict verdict = CheckPackageFile(file);
    QVERIFY(!verdict.Error.isEmpty());
    QVERIFY2(verdict.Error.contains(error), qPrintable(verdict.Error));
    QVERIFY(verdict.Reports.empty());
    QVERIFY((*m_guard)->Shown.empty());
}

void TestPackageCheck::reportThatCannotLoad()
{
    // The package reads, but one report has no description: it says so, and the others are still checked.
    QByteArray xml = CheckCases::Accepted();
    // The search starts from report 2002's id, so the description element removed is 2002's and
    // 2001's stays. end points past the closing tag, so start..end covers the whole element.
    const qsizetype start = xml.indexOf("<description>", xml.indexOf("<reportid>2002"));
    const qsizetype end = xml.indexOf("</description>", start) + qsizetype(strlen("</description>"));
    xml.remove(start, end - start);
    const TPackageVerdict verdict = CheckPackageFile(WritePackage(m_files.FilePath(QStringLiteral("part.pkg")), xml));
    QVERIFY(verdict.Error.isEmpty());
    // The failure sits in the report's own Error, not the package's, and that report is not ready.
    QVERIFY2(Find(verdict, 2002)->Error.contains(QStringLiteral("описание отчета")), qPrintable(Find(verdict, 2002)->Error));
    QVERIFY(!Find(verdict, 2002)->Ready());
    QVERIFY(Find(verdict, 2001)->Error.isEmpty());
    QCOMPARE(Find(verdict, 2001)->Rows, 5);
}

void TestPackageCheck::uploadRefusalAgrees_data()
{
    // For each package, the verdict's AnyRefused must match whether PrepareReports(true) raises an
    // error. The last row turns a stored validresult 0 into -1, which leaves 2002 as the only
    // report not run.
    QTest::addColumn<QByteArray>("document");
    QTest::newRow("failures and not run") << CheckCases::Refused();
    QTest::newRow("all valid") << CheckCases::Accepted();
    QTest::newRow("empty required item") << CheckCases::EmptyRequired();
    QTest::newRow("key conflict") << CheckCases::DuplicateKey();
    QTest::newRow("only 2002 not run") << RulesXml({{"<validresult>0</validresult>", "<validresult>-1</validresult>"}});
}

void TestPackageCheck::uploadRefusalAgrees()
{
    QFETCH(QByteArray, document);
    const QString file = WritePackage(m_files.FilePath(QStringLiteral("agree.pkg")), document);
    const TPackageVerdict verdict = CheckPackageFile(file);
    QVERIFY(verdict.Error.isEmpty());
    // The upload's own step: every report prepared for upload, the first refused one stops it.
    std::unique_ptr<TTallixFile> package = TTallixFile::Create(document, file);
    const QString refusal = ErrorOf([&] { package->PrepareReports(true); });
    QCOMPARE(!refusal.isEmpty(), verdict.AnyRefused());
    // Reports are walked in verdict order and only the first refused title is required, quoted, in
    // the message. This assumes the verdict keeps the order in which PrepareReports visits the
    // reports.
    for (const TReportVerdict& report : verdict.Reports)
        if (report.Refused()) {
            QVERIFY2(refusal.contains(QStringLiteral("\"%1\"").arg(report.Title)), qPrintable(refusal));
            break;
        }
}

void TestPackageCheck::nothingStoredOrMarked()
{
    // The package is opened in memory with an empty file name. The checks below prove the check is
    // read-only: the modified flag, stored result, stored notes, attached validation window and
    // session are all as before.
    std::unique_ptr<TTallixFile> package = TTallixFile::Create(CheckCases::Refused(), QString());
    TReport* report = package->FindReport(2001);
    // Snapshot of the stored notes taken before the check, so the comparison below proves they
    // were not rewritten.
    const QString solutions = ElementText(report, "solutions");
    const TPackageVerdict verdict = CheckPackage(*package);
    // 9 failures, 8 without notes: the one stored note was matched, yet nothing was written back.
    QCOMPARE(Find(verdict, 2001)->FailuresWithoutNote, 8);
    QCOMPARE(Find(verdict, 2001)->Failures, 9);
    QVERIFY(!package->GetModified());
    QVERIFY(!report->ValidResult());
    QCOMPARE(ElementText(report, "solutions"), solutions);
    QVERIFY(!report->ValidationWindow());
    QVERIFY(!report->Session());
    // A report the check looked at opens again in a window's session.
    TReportSession session(report);
    session.Build();
    // Build loads the same 5 rows the check counted, so the report is still loadable after the
    // check.
    QCOMPARE(session.Data().RowCount(), 5);
}

void TestPackageCheck::openSessionCheckedAsTyped()
{
    // When a report has an open session, the check reads that session's rows, including a row not
    // yet posted, instead of the stored data.
    std::unique_ptr<TTallixFile> package = TTallixFile::Create(CheckCases::Accepted(), QString());
    TReport* report = package->FindReport(2002);
    TReportSession session(report);
    session.Build();
    // Only report 2002 gets the live session; every other report gets nullptr and is read from the
    // package.
    auto lookup = [&](TReport* r) { return r == report ? &session : nullptr; };
    const TReportVerdict before = *Find(CheckPackage(*package, lookup), 2002);
    QCOMPARE(ValidationStateToken(before.Validation), QStringLiteral("valid"));
    QVERIFY(!before.Refused());

    // A row typed since the validation: not valid any more, and the upload would refuse the report.
    session.AddRow();
    TMemDataSet& data = session.Data();
    data.SetValue(data.FieldIndex(QStringLiteral("faculty")), 13);
    data.SetValue(data.FieldIndex(QStringLiteral("specialty")), QStringLiteral("104 Фізика"));
    data.SetValue(data.FieldIndex(QStringLiteral("cnt")), 3);
    // The row still being typed is the user's: the rules leave it alone.
    const TReportVerdict typing = *Find(CheckPackage(*package, lookup), 2002);
    // The state is "error" rather than a count of failures. The data set is still in dsInsert
    // afterwards, so the check neither posted nor cancelled the row.
    QCOMPARE(ValidationStateToken(typing.Validation), QStringLiteral("error"));
    QCOMPARE(data.State(), dsInsert);
    session.PostRow();
    const TReportVerdict after = *Find(CheckPackage(*package, lookup), 2002);
    // The 2 stored rows plus the posted one make 3, and the validation is now "invalid" with one
    // failure without a note.
    QCOMPARE(after.Rows, 3);
    QCOMPARE(ValidationStateToken(after.Validation), QStringLiteral("invalid"));
    QCOMPARE(after.FailuresWithoutNote, 1); // plan is empty in the new row
    QVERIFY(after.Refused());
    // The upload's own step refuses too, in agreement with the verdict.
    QVERIFY(!ErrorOf([&] { package->PrepareReports(true); }).isEmpty());
}

void TestPackageCheck::repeatedKeysInAnOpenSession()
{
    // Rows of an open session are counted as they are, not from the key list of their load.
    std::unique_ptr<TTallixFile> package = TTallixFile::Create(CheckCases::DuplicateKey(), QString());
    TReport* report = package->FindReport(2001);
    TReportSession session(report);
    session.Build();
    // The window's load reports the repeated key once through the guard. The equal count after the
    // check shows the check added no second message.
    QCOMPARE((*m_guard)->Shown.size(), size_t(1)); // the window's own load says so once
    const TPackageVerdict verdict = CheckPackage(*package, [&](TReport* r) { return r == report ? &session : nullptr; });
    QCOMPARE(Find(verdict, 2001)->KeyConflicts, 1);
    QCOMPARE(Find(verdict, 2001)->OutOfGuideRows, 0);
    QCOMPARE((*m_guard)->Shown.size(), size_t(1));
}

// GUI-less main: only the check itself is exercised here, not its window.
QTEST_GUILESS_MAIN(TestPackageCheck)
#include "TestPackageCheck.moc"
