/*
 * Qt test cases for whole packages: opening one with its header info, guides and reports, the
 * exact errors a broken document raises, captions, modified flags, saving in both encodings, and
 * the validation check on save and upload. Most cases start from the minimal package XML that
 * Minimal() reads. createMessages edits that text one fragment at a time, driven by the rows of
 * createMessages_data. TTestGuard captures the messages shown to the user. init() switches logging
 * off before every case, and only the cases that check the log file switch it back on. Saved
 * packages go to temporary directories, so the round-trip cases can compare the stored document
 * with the source bytes.
 */
#include "TestSupport.h"

#include "base/Exception.h"
#include "base/Helpers.h"
#include "base/Log.h"
#include "model/Archive.h"
#include "model/PackageList.h"
#include "model/Rep.h"
#include "base/TextEncoding.h"
#include "model/TallixFile.h"
#include "base/XMLHelpers.h"

#include <QDir>
#include <QtTest>

namespace {
// Reads the fixture afresh on every call, so cases that edit the returned bytes never affect one
// another.
QByteArray Minimal()
{
    return ReadFileBytes(TestDataPath("package/minimal.xml"));
}

// Counts the nodes a package announces as changed.
struct TNodeWatcher : IPackageObserver
{
    int Changes = 0;
    // Counts every change notification, so a test can check that a repeated flag change adds
    // nothing.
    void NodeChanged(TReportNode*) override { ++Changes; }
};

} // namespace

class TestPackage : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function; cases that turn logging on must turn it off again before
    // their log checks end.
    void init() { LoggingEnabled = false; }

    void opensWithItsObjects();
    void createMessages_data();
    void createMessages();
    void parseErrorIsLoggedWhenLoggingIsOn();
    void captions();
    void modifiedFlags();
    void saveRoundTripKeepsEverything();
    void saveKeepsWindows1251();
    void failedSaveKeepsOldFileAndFlags();
    void checkValidOnSaveAndUpload();
    void packageWithoutGuides();
    void guideLookupThroughList();
    void uploadAnswerEntry();
};

void TestPackage::opensWithItsObjects()
{
    TTestGuard messages;
    auto file = TTallixFile::Create(Minimal(), "/data/faculty.pkg");
    QCOMPARE(file->Kind(), nkFile);
    // Header values read from the info section of the minimal fixture.
    QCOMPARE(file->Info()->OrgCode(), QStringLiteral("0042"));
    QCOMPARE(file->Info()->OrgName(), QStringLiteral("Факультет прикладної математики"));
    QCOMPARE(file->Info()->LocalizationVersion(), QStringLiteral("3"));
    QCOMPARE(file->Guides()->Count(), 2);
    QCOMPARE(file->Guides()->LocalizationVersion(), QStringLiteral("3"));
    QCOMPARE(file->Guides()->Guide(0)->Kind(), nkGuide);
    // The second guide is a local one, with its own node kind and guide kind.
    QCOMPARE(file->Guides()->Guide(1)->Kind(), nkLocalGuide);
    QCOMPARE(file->Guides()->Guide(1)->GuideKind(), gkLocal);
    QCOMPARE(file->Reports().size(), size_t(2));
    QCOMPARE(file->Reports()[0]->ReportID(), qint64(17));
    QCOMPARE(file->Reports()[1]->ReportID(), qint64(0));
    QCOMPARE(file->FindReport(17)->Title(), QStringLiteral("Контингент студентов"));
    const auto& addInfo = file->Reports()[0]->AddInfo();
    QCOMPARE(addInfo.size(), size_t(2));
    QCOMPARE(addInfo[1]->Editor, QStringLiteral("text"));
    QCOMPARE(addInfo[1]->Value, QStringLiteral("Иванов И. И."));
    QVERIFY(file->Reports()[0]->HasValidation());
    // The first report has rules and the second has none.
    QVERIFY(!file->Reports()[1]->HasValidation()); // empty conditions count as none
    QVERIFY(!file->GetModified());
    // A missing checked header value reads as "none" after an information box.
    TInfo info(file->Info()->XMLNode());
    SetChildText(info.XMLNode(), "orgcode", "");
    info.XMLNode().remove_child("orgcode");
    QCOMPARE(info.OrgCode(), QStringLiteral("none"));
    QCOMPARE(messages->Shown.size(), size_t(1));
    QCOMPARE(messages->Shown[0].Kind, TMessageKind::mkInformation);
    QCOMPARE(messages->Shown[0].Text, QStringLiteral("У ноды: \"#document\\tallix\\info\" не найден элемент: \"orgcode\""));
}

void TestPackage::createMessages_data()
{
    // Each row names a fragment of the minimal XML, what replaces it (empty to delete it), and the
    // exact message the package constructor must throw.
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<QString>("message");
    QTest::newRow("root foo") << QByteArray("<tallix>") << QByteArray("<foo>")
                              << "ReportNode:TReportNode.Create> NodeName=\"foo\" unknown.";
    QTest::newRow("root report") << QByteArray("<tallix>") << QByteArray("<report>")
                                 << "Ожидался документ-элемент: \"tallix\". Найден: \"report\"";
    QTest::newRow("header Info") << QByteArray("<info>\n    <packagetype>") << QByteArray("<Info>\n    <packagetype>")
                                 << "Не найден раздел: info";
    QTest::newRow("version 1.40") << QByteArray("<version>1.4<") << QByteArray("<version>1.40<")
                                  << "Ожидалась версия пакета: \"1.4\". Найдена: \"1.40\"";
    QTest::newRow("no packagetype") << QByteArray("<packagetype>request</packagetype>") << QByteArray()
                                    << "У ноды: \"#document\\tallix\\info\" не найден элемент: \"packagetype\"";
    QTest::newRow("no version") << QByteArray("<version>1.4</version>") << QByteArray()
                                << "У ноды: \"#document\\tallix\\info\" не найден элемент: \"version\"";
    QTest::newRow("guide without key") << QByteArray("key=\"g2\"") << QByteArray()
                                       << "У ноды: \"#document\\tallix\\guides\\guide\" не найден атрибут: \"key\"";
    QTest::newRow("guide without items") << QByteArray("<items/>") << QByteArray()
                                         << "У ноды: \"#document\\tallix\\guides\\guide\" не найден элемент: \"items\"";
    QTest::newRow("report without title") << QByteArray("<title>Выпуск</title>") << QByteArray()
                                          << "У ноды: \"#document\\tallix\\reports\\report\\info\" не найден элемент: \"title\"";
    QTest::newRow("bad date") << QByteArray("<enddate>31.12.2011") << QByteArray("<enddate>31.13.2011")
                              << "'31.13.2011' is not a valid date";
    QTest::newRow("bad time limit") << QByteArray("<timelimit>10<") << QByteArray("<timelimit>ten<")
                                    << "'ten' is not a valid integer value";
    QTest::newRow("add-info without editor") << QByteArray("editor=\"label\" ") << QByteArray()
                                             << "У ноды: \"#document\\tallix\\reports\\report\\addinfo\\item\" не найден атрибут: \"editor\"";
}

void TestPackage::createMessages()
{
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(QString, message);
    QByteArray data = Minimal();
    // Guards the table: a fragment missing from the fixture would make the replacement do nothing
    // and the case test the wrong thing.
    QVERIFY(data.contains(from));
    data.replace(from, to);
    // Renaming the root needs its closing tag renamed too. Otherwise the XML would not parse, and
    // a parse error would replace the expected message.
    if (from == "<tallix>")
        data.replace("</tallix>", "</" + to.mid(1));
    // The same holds for the renamed info section, whose closing tag is followed by the extra
    // element in the fixture.
    if (to.startsWith("<Info>"))
        data.replace("</info>\n  <extra", "</Info>\n  <extra");
    try {
        TTallixFile::Create(data, QString());
        QFAIL("package accepted");
    } catch (const Exception& e) {
        QCOMPARE(e.Message(), message);
    }
}

void TestPackage::parseErrorIsLoggedWhenLoggingIsOn()
{
    TProgramDirScope program;
    // With logging off, a parse failure writes no log file at all.
    QVERIFY_THROWS_EXCEPTION(Exception, TTallixFile::Create("<tallix><info>", QString()));
    QVERIFY(!QFile::exists(LogFileName()));
    LoggingEnabled = true;
    QVERIFY_THROWS_EXCEPTION(Exception, TTallixFile::Create("<tallix><info>", QString()));
    // Opened from a package too, though the parse uses up the bytes it was given.
    TTempDir work;
    WriteFileBytes(work.FilePath("data.xml"), "<tallix><info>");
    ZipFiles(work.FilePath("broken.pkg"), "data.xml", work.Path());
    TPackageList packages;
    QVERIFY_THROWS_EXCEPTION(Exception, packages.Open(work.FilePath("broken.pkg")));
    LoggingEnabled = false;
    const QString log = QString::fromUtf8(ReadFileBytes(LogFileName()));
    // Two failures are logged, the direct one and the one opened through the package list. Each
    // writes two entries, the XML error and the bytes received, giving four messages and two
    // copies of the data.
    QCOMPARE(log.count(QStringLiteral("<<<msg>>> ")), 4);
    QCOMPARE(log.count(QStringLiteral("([TTallixFile.Create] Полученные данные: ) = \"<tallix><info>\"")), 2);
    QVERIFY(log.contains(QStringLiteral("([TTallixFile.Create] Ошибка XML: ) = \"Ошибка разбора XML: ")));
    QVERIFY(log.contains(QStringLiteral("([TTallixFile.Create] Полученные данные: ) = \"<tallix><info>\"")));
}

void TestPackage::captions()
{
    auto file = TTallixFile::Create(Minimal(), "/data/faculty.pkg");
    // The file name is shown with native separators, so the expected text is converted the same
    // way.
    QCOMPARE(file->GetCaption(), QDir::toNativeSeparators("Файл (/data/faculty.pkg)"));
    // A package without a file name shows an empty pair of brackets.
    QCOMPARE(TTallixFile::Create(Minimal(), QString())->GetCaption(), QStringLiteral("Файл ()"));
    QCOMPARE(file->Info()->DisplayText(), QStringLiteral("Информация"));
    QCOMPARE(file->GuidesNode()->GetCaption(), QStringLiteral("Справочники"));
    QCOMPARE(file->ReportsNode()->GetCaption(), QStringLiteral("Отчеты"));
    QCOMPARE(file->Guides()->Guide(0)->GetCaption(), QStringLiteral("Формы обучения (forms)"));
    QCOMPARE(file->Guides()->Guide(1)->Caption(), QStringLiteral("Справочник пользователя"));
    TReport* report = file->Reports()[0].get();
    QCOMPARE(report->Deadline(), QDate(2010, 10, 1));
    // A report caption is the begin and end dates, then the deadline in brackets, then the title.
    QCOMPARE(report->GetCaption(), QStringLiteral("01.01.2010 - 31.12.2010 (01.10.2010) Контингент студентов"));
    QCOMPARE(file->Reports()[1]->GetCaption(), QStringLiteral("01.01.2011 - 31.12.2011 (25.01.2011) Выпуск"));
    QCOMPARE(TTallixFile::PackageTitle(), QStringLiteral("Пакет программы \"Tallix\""));
}

void TestPackage::modifiedFlags()
{
    TNodeWatcher watcher;
    auto file = TTallixFile::Create(Minimal(), "/data/faculty.pkg");
    file->PackageEvents().Subscribe(&watcher);
    TReport* report = file->Reports()[1].get();
    report->SetModified(true);
    report->SetModified(true);
    // A second SetModified(true) on an already marked report sends no notification.
    QCOMPARE(watcher.Changes, 1); // the tree repaints only when a mark appears or goes
    QVERIFY(file->GetModified());
    // A modified report's display text appends " *" to its caption; ClearModified removes it along
    // with the flag.
    QCOMPARE(report->DisplayText(), report->GetCaption() + " *");
    file->ClearModified();
    QVERIFY(!file->GetModified());
    QCOMPARE(report->DisplayText(), report->GetCaption());
    file->Guides()->Guide(1)->SetModified(true);
    QVERIFY(file->GetModified());
    file->ClearModified();
    file->Info()->SetModified(true);
    QVERIFY(file->GetModified());
    file->ClearModified();
    file->MarkReportsModified();
    // MarkReportsModified flags every report, checked here for both.
    QVERIFY(file->Reports()[0]->GetModified() && file->Reports()[1]->GetModified());
    // The package's own flag does not count.
    file->ClearModified();
    file->SetModified(true);
    QVERIFY(!file->GetModified());
    // Setting the local-data state is not a change.
    file->Info()->SetLocalizationLoaded(true);
    QVERIFY(file->Info()->IsLocalizationLoaded());
    QVERIFY(!file->GetModified());
    // Guides announce through their package too.
    const int before = watcher.Changes;
    file->Guides()->Guide(0)->SetModified(true);
    // Marking a guide modified notifies the package's subscribers once.
    QCOMPARE(watcher.Changes, before + 1);
}

void TestPackage::saveRoundTripKeepsEverything()
{
    TTestGuard messages;
    TTempDir dir;
    const QString pkg = dir.FilePath("faculty.pkg");
    auto file = TTallixFile::Create(Minimal(), QString());
    // Marking the reports gives SaveAs flags to clear. Messages from opening are dropped so only
    // those from the save are counted.
    file->MarkReportsModified();
    messages->Shown.clear();
    file->SaveAs(pkg);
    QVERIFY(!file->GetModified());
    QCOMPARE(file->FileName(), pkg);
    // The first report has rules and no result: saving tells the user and goes on.
    QCOMPARE(messages->Shown.size(), size_t(1));
    QVERIFY(messages->Shown[0].Text.contains(QStringLiteral("Отчет \"Контингент студентов\" невалидный.")));
    // The stored document must match the source byte for byte, so saving neither reorders nor
    // reformats anything.
    QCOMPARE(ReadPackageDocument(pkg), Minimal());
    file->Save();
    QCOMPARE(ReadPackageDocument(pkg), Minimal());
    // Only the package remains in the folder; no temporary or backup file is left beside it.
    QCOMPARE(ListTree(dir.Path()), QStringList({"faculty.pkg"}));
}

void TestPackage::saveKeepsWindows1251()
{
    TTestGuard messages;
    TTempDir dir;
    QByteArray data = ReadFileBytes(TestDataPath("package/minimal.xml"));
    // The declaration and the bytes both switch to windows-1251, so the package is read in that
    // encoding.
    data.replace("encoding=\"UTF-8\"", "encoding=\"windows-1251\"");
    const QByteArray cp1251 = TTextEncoding("windows-1251").Encode(QString::fromUtf8(data));
    auto file = TTallixFile::Create(cp1251, dir.FilePath("a.pkg"));
    QCOMPARE(file->Info()->OrgName(), QStringLiteral("Факультет прикладної математики"));
    file->Save();
    // An unchanged save writes the same windows-1251 bytes back.
    QCOMPARE(ReadPackageDocument(dir.FilePath("a.pkg")), cp1251);
    // The guillemets and Ukrainian letters must be carried by the encoding. The saved file keeps
    // its windows-1251 declaration and reads back to the same text.
    SetChildText(file->Info()->XMLNode(), "orgname", QStringLiteral("Інститут «Нова»"));
    file->Save();
    const QByteArray saved = ReadPackageDocument(dir.FilePath("a.pkg"));
    QVERIFY(saved.startsWith("<?xml version=\"1.0\" encoding=\"windows-1251\"?>"));
    QCOMPARE(TTallixFile::Create(saved, QString())->Info()->OrgName(), QStringLiteral("Інститут «Нова»"));
}

void TestPackage::failedSaveKeepsOldFileAndFlags()
{
    TTestGuard messages;
    TTempDir dir;
    const QString pkg = dir.FilePath("a.pkg");
    auto file = TTallixFile::Create(Minimal(), pkg);
    // The first save produces a file whose bytes the failed save must leave untouched.
    file->Save();
    const QByteArray old = ReadFileBytes(pkg);
    file->Reports()[1]->SetModified(true);
    SetChildText(file->Info()->XMLNode(), "orgcode", "changed");
    // A folder where the file should go: the save fails.
    QVERIFY_THROWS_EXCEPTION(Exception, file->SaveAs(dir.FilePath("missing/folder/b.pkg")));
    // After the failed SaveAs the package keeps its old file name, its modified flags and the old
    // file.
    QCOMPARE(file->FileName(), pkg);
    QVERIFY(file->GetModified());
    QCOMPARE(ReadFileBytes(pkg), old);
}

void TestPackage::checkValidOnSaveAndUpload()
{
    TTestGuard messages;
    auto file = TTallixFile::Create(Minimal(), QString());
    try {
        // With true, an invalid report stops preparation with an exception, and nothing is shown
        // to the user.
        file->PrepareReports(true);
        QFAIL("invalid report passed");
    } catch (const Exception& e) {
        QCOMPARE(e.Message(), QStringLiteral("Внимание!\r\nОтчет \"Контингент студентов\" невалидный. \r\n"
                                             "Следует выполнить валидацию (Основное меню программы \"Tallix 2\": "
                                             "Отчет -> Валидация).\r\nОтчет на сайте приниматься не будет."));
    }
    QVERIFY(messages->Shown.empty());
    TReport* report = file->Reports()[0].get();
    // Setting the validation result marks the report modified, and the upload check then passes.
    report->SetValidResult(true);
    QVERIFY(report->GetModified());
    file->PrepareReports(true);
    // Without rules the stored result is always "valid".
    TReport* other = file->Reports()[1].get();
    other->WriteValidResult(other->XMLNode().child("info"));
    QCOMPARE(GetChildText(other->XMLNode().child("info"), "validresult", "", xeRaise), QStringLiteral("-1"));
    report->SetValidResult(false);
    report->WriteValidResult(report->XMLNode().child("info"));
    // A report with rules stores "0" for a failed validation, unlike the "-1" of a report with no
    // rules.
    QCOMPARE(GetChildText(report->XMLNode().child("info"), "validresult", "", xeRaise), QStringLiteral("0"));
}

void TestPackage::packageWithoutGuides()
{
    QByteArray data = Minimal();
    // The cut runs from the opening guides tag through the end of the closing one; the +9 is the
    // length of "</guides>".
    const qsizetype from = data.indexOf("<guides>"), to = data.indexOf("</guides>") + 9;
    data.remove(from, to - from);
    auto file = TTallixFile::Create(data, QString());
    // Without a guides element the node is null, yet the list exists and is empty, so FindGuide
    // with xeRaise throws the not-found message.
    QVERIFY(!file->GuidesNode());
    QCOMPARE(file->Guides()->Count(), 0);
    try {
        file->Guides()->FindGuide("forms", xeRaise);
        QFAIL("guide found");
    } catch (const Exception& e) {
        QCOMPARE(e.Message(), QStringLiteral("Не найден справочник: \"forms\""));
    }
}

void TestPackage::guideLookupThroughList()
{
    auto file = TTallixFile::Create(Minimal(), QString());
    TGuideList* list = file->Guides();
    // The lookup ignores letter case.
    QCOMPARE(list->FindGuide("DEPS", xeRaise)->Key(), QStringLiteral("g2"));
    // After the first lookup the list is in name order.
    QCOMPARE(list->Guide(0)->Name(), QStringLiteral("deps"));
    auto doc = std::make_unique<TXMLDocument>();
    doc->LoadFromBytes("<guides><guide name='forms' key='r1' title='t' version='1' kind='static'><items/></guide>"
                       "<guide name='forms' key='r2' title='t' version='1' kind='static'><items/></guide></guides>");
    // This list has its own guides and the package list as a fallback. Its own guides are searched
    // first, and of two equal names the first one loaded wins.
    TGuideList reportList(QString(), list);
    reportList.LoadGuides(doc->DocumentElement());
    QCOMPARE(reportList.FindGuide("forms", xeRaise)->Key(), QStringLiteral("r1")); // own first, first of two
    QCOMPARE(reportList.FindGuide("deps", xeRaise)->Key(), QStringLiteral("g2")); // then the package's
    QCOMPARE(reportList.FindGuide("forms", xeRaise)->GuideKind(), gkStatic);
    // xeSilent returns null for a missing guide instead of throwing.
    QVERIFY(!reportList.FindGuide("nothing", xeSilent));
}

void TestPackage::uploadAnswerEntry()
{
    auto doc = std::make_unique<TXMLDocument>();
    // An upload answer whose title element is capitalised "Title" and whose flag is spelt
    // isReportValid. The extra "other" child is not checked.
    doc->LoadFromBytes("<report><Title>Контингент</Title><begindate>01.01.2010</begindate><enddate>31.12.2010</enddate>"
                       "<isReportValid>1</isReportValid><errors>нет</errors><other>x</other></report>");
    TRep rep(doc->DocumentElement());
    QCOMPARE(rep.Caption(), QStringLiteral("Контингент (01.01.2010 - 31.12.2010)"));
    QVERIFY(rep.IsReportValid);
    QCOMPARE(rep.Errors, QStringLiteral("нет"));
    // An element spelt isreportvalid, with value "true", leaves IsReportValid false.
    doc->LoadFromBytes("<report><isreportvalid>true</isreportvalid></report>");
    QVERIFY(!TRep(doc->DocumentElement()).IsReportValid);
}

QTEST_GUILESS_MAIN(TestPackage)
#include "TestPackage.moc"
