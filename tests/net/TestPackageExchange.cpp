// The request list, the package download, the upload and its commit against the demo reporting server.
#include "DemoServer.h"
#include "TestSupport.h"

#include "base/Helpers.h"
#include "base/Log.h"
#include "base/MainSettings.h"
#include "base/Settings.h"
#include "base/TextEncoding.h"
#include "base/XMLDocument.h"
#include "editing/ReportSession.h"
#include "model/PackageList.h"
#include "net/PackageUpload.h"
#include "net/RequestList.h"
#include "net/ServerOperations.h"
#include "net/TallixHTTPSend.h"
#include "net/UploadResult.h"

#include <QDir>
#include <QFile>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {
QString KindLetter(TMessageKind kind)
{
    switch (kind) {
    case TMessageKind::mkError:
        return QStringLiteral("E");
    case TMessageKind::mkInformation:
        return QStringLiteral("I");
    case TMessageKind::mkWarning:
        return QStringLiteral("W");
    default:
        return QStringLiteral("?");
    }
}

// Flattens what the test UI services recorded as shown into "letter:text" strings, kept in the
// order they were shown. An empty result means no message box appeared, and several tests expect
// exactly that.
QStringList ShownTexts(const TTestUiServices& services)
{
    QStringList out;
    for (const TTestUiServices::TShown& shown : services.Shown)
        out << KindLetter(shown.Kind) + QLatin1Char(':') + shown.Text;
    return out;
}

// Builds the error text the client shows for a request list it cannot read. It is the fixed
// header, a CRLF, and then the whole received document in double quotes. For example, a document
// <r/> gives the header, then \r\n, then "<r/>".
QString XmlError(const QString& document)
{
    return QStringLiteral("E:Ошибка XML!\r\n\"") + document + QLatin1Char('"');
}

// The test package with report 1051 marked as validated: it passes the client's check but, without rows, not
// the server's.
QByteArray ReadyPackageDocument()
{
    // Inserts the validated marker right after report 1051's request key. The assert stops a debug
    // build if the test data no longer holds that key. Without it, the replace would silently
    // change nothing and the package would stay not ready.
    QByteArray doc = ReadFileBytes(TestDataPath(QStringLiteral("package/faculty.xml")));
    const QByteArray anchor = "<requestnodekey>req-2023-1051</requestnodekey>";
    Q_ASSERT(doc.contains(anchor));
    doc.replace(anchor, anchor + "<validresult>-1</validresult>");
    return doc;
}

} // namespace

// QtTest calls initTestCase once, then runs init and cleanup around each test function and around
// each data row. Only the demo server process lives across the whole run. Everything else is
// rebuilt for each test, so no setting, folder or recorded message carries over.
class TestPackageExchange : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void requestList_data();
    void requestList();
    void failedRequestListShowsNothingMore();
    void downloadUnpacksTheTickedRequests();
    void damagedArchiveRaisesAndLeavesNoWorkFolder();
    void uploadStopsAtAReportNotReady();
    void uploadResultFollowsTheAnswer();
    void answerThatIsNotXmlIsLoggedAndRaises();
    void uploadSendsTheRowsAndCommitStoresThem();
    void answerOfAnotherKindIsRefused_data();
    void answerOfAnotherKindIsRefused();
    void abandonedExchangeLeavesNothing_data();
    void abandonedExchangeLeavesNothing();

private:
    // No work folder stays behind in the temporary folder.
    void VerifyNoWorkFolders();

    // The server process is started once. It is reset at the start of every test: no fault, the
    // default request list and no recorded requests.
    std::unique_ptr<TDemoServerProcess> m_server;
    std::unique_ptr<TTestGuard> m_guard;
    std::unique_ptr<TProgramDirScope> m_program;
    std::unique_ptr<TMainSettings> m_settings;
    std::unique_ptr<QTemporaryDir> m_temp;
    // This holds TMPDIR as it was before the first test. Cleanup puts it back after each test, so
    // later tests start from the same value.
    QByteArray m_oldTemp;
};

void TestPackageExchange::initTestCase()
{
    m_server = std::make_unique<TDemoServerProcess>();
    m_oldTemp = qgetenv("TMPDIR");
}

void TestPackageExchange::init()
{
    // The guard, program folder scope and settings are created in this order. Cleanup resets them
    // in reverse order. The settings exist before the client settings are written into them.
    m_guard = std::make_unique<TTestGuard>();
    m_program = std::make_unique<TProgramDirScope>();
    m_settings = std::make_unique<TMainSettings>();
    m_server->WriteClientSettings(QStringLiteral("demo"), QStringLiteral("demo"));
    m_server->SetFault(QStringLiteral("none"));
    // An empty request list leaves the server serving its own list. The download test relies on
    // that list, which covers every report of the test packages.
    m_server->SetRequestList(QByteArray());
    m_server->ClearRecorded();
    TTallixHTTPSend::SetNoDataTimeout(1500);
    // Work folders go into a folder of the test's own, which must be empty again after every exchange.
    m_temp = std::make_unique<QTemporaryDir>();
    // TMPDIR is set only after m_temp is created. That way the test's own folder is made under the
    // previous temporary folder rather than inside itself.
    qputenv("TMPDIR", m_temp->path().toLocal8Bit());
}

void TestPackageExchange::cleanup()
{
    // TMPDIR is restored before m_temp is destroyed. By default, destroying a QTemporaryDir
    // removes its folder and everything still left in it.
    qputenv("TMPDIR", m_oldTemp);
    m_temp.reset();
    m_settings.reset();
    m_program.reset();
    m_guard.reset();
}

void TestPackageExchange::VerifyNoWorkFolders()
{
    // The listing includes hidden entries, so a dot-named work folder also counts. Comparing
    // against an empty list makes a failure print the names left behind.
    QCOMPARE(QDir(m_temp->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

void TestPackageExchange::requestList_data()
{
    // Each row gives the list document, the encoding it is sent in, the expected entries as
    // "text|id", and the expected shown messages in "letter:text" form.
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("shown");

    // Only lower-case "request" elements become entries. The news element and the capitalised
    // Request are skipped without any message. Attribute order does not matter, since entry 15 has
    // id last. An entry's text is publicdate turned into dd.mm.yyyy plus the title, for example
    // 2011-06-08 becomes 08.06.2011.
    const QString other = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<requests><!-- new ones -->"
        "<news id=\"9\" publicdate=\"2011-06-01\" title=\"Новини\"/>"
        "<request id=\"12\" publicdate=\"2011-06-08\" title=\"Контингент студентів\"/>"
        "<Request id=\"13\" publicdate=\"2011-06-09\" title=\"letter case counts\"/>"
        "<request publicdate=\"2023-10-01\" title=\"Випуск\" id=\"15\"/></requests>");
    QTest::newRow("other children are skipped")
        << other << "windows-1251"
        << QStringList{QStringLiteral("08.06.2011 Контингент студентів|12"), QStringLiteral("01.10.2023 Випуск|15")}
        << QStringList();

    // "2011-6-8" is accepted as 08.06.2011, so single-digit parts pass. The dd.mm.yyyy date of
    // entry 15 raises the date error and then the XML error quoting the whole document. Entry 16
    // after it is never listed, so reading stops at the first bad entry and keeps the entries
    // before it.
    const QString badDate = QStringLiteral("<requests><request id=\"12\" publicdate=\"2011-6-8\" title=\"A\"/>"
                                           "<request id=\"15\" publicdate=\"08.06.2011\" title=\"B\"/>"
                                           "<request id=\"16\" publicdate=\"2011-06-10\" title=\"C\"/></requests>");
    QTest::newRow("date in another format")
        << badDate << "UTF-8" << QStringList{QStringLiteral("08.06.2011 A|12")}
        << QStringList{QStringLiteral("E:Ошибка формата даты.\r\nОжидалось: \"yyyy-mm-dd\".\r\nПолучено: "
                                      "\"08.06.2011\""),
                       XmlError(badDate)};

    // A date that is well formed but does not exist is refused in the same two steps, and no entry
    // is kept.
    const QString impossibleDate =
        QStringLiteral("<requests><request id=\"12\" publicdate=\"2011-02-30\" title=\"A\"/></requests>");
    QTest::newRow("date that does not exist")
        << impossibleDate << "UTF-8" << QStringList()
        << QStringList{QStringLiteral("E:Ошибка формата даты.\r\nОжидалось: \"yyyy-mm-dd\".\r\nПолучено: "
                                      "\"2011-02-30\""),
                       XmlError(impossibleDate)};

    // A non-numeric id and one far too large both become -1. No message is shown, and both entries
    // are still listed.
    QTest::newRow("id that is not a number")
        << QStringLiteral("<requests><request id=\"abc\" publicdate=\"2011-06-08\" title=\"A\"/>"
                          "<request id=\"99999999999\" publicdate=\"2011-06-08\" title=\"B\"/></requests>")
        << "UTF-8" << QStringList{QStringLiteral("08.06.2011 A|-1"), QStringLiteral("08.06.2011 B|-1")}
        << QStringList();

    // An empty list is reported as information, not as an error, and yields no entries.
    QTest::newRow("no requests") << QStringLiteral("<?xml version=\"1.0\"?>\n<requests>\n</requests>") << "UTF-8"
                                 << QStringList()
                                 << QStringList{QStringLiteral("I:На сервере нет новых требований.")};

    // A missing title gives only the XML error, with no date message before it. Entry 12, read
    // earlier, is kept.
    const QString noTitle = QStringLiteral("<requests><request id=\"12\" publicdate=\"2011-06-08\" title=\"A\"/>"
                                           "<request id=\"15\" publicdate=\"2011-06-08\"/></requests>");
    QTest::newRow("missing attribute")
        << noTitle << "UTF-8" << QStringList{QStringLiteral("08.06.2011 A|12")} << QStringList{XmlError(noTitle)};

    // An answer that is not XML is named by its operation. Only its first line is quoted, so "до
    // 18:00" on the second line does not appear.
    QTest::newRow("not XML") << QStringLiteral("Технічні роботи\nдо 18:00") << "UTF-8" << QStringList()
                             << QStringList{QStringLiteral("E:Ответ сервера на запрос \"Получение списка требований\" "
                                                           "не является ожидаемым документом. Первая строка ответа: "
                                                           "\"Технічні роботи\"")};
}

void TestPackageExchange::requestList()
{
    QFETCH(QString, document);
    QFETCH(QString, encoding);
    QFETCH(QStringList, entries);
    QFETCH(QStringList, shown);
    // The document is sent to the client in the row's encoding, so the client must honour the
    // encoding the document declares, such as windows-1251.
    m_server->SetRequestList(TTextEncoding(encoding).Encode(document));
    std::vector<TRequestEntry> listed;
    FetchRequestList(listed);
    QStringList texts;
    for (const TRequestEntry& entry : listed)
        texts << QStringLiteral("%1|%2").arg(entry.Text).arg(entry.Id);
    QCOMPARE(texts, entries);
    // Dereferencing the guard twice reaches the test UI services, where every message the client
    // showed is recorded.
    QCOMPARE(ShownTexts(**m_guard), shown);
}

void TestPackageExchange::failedRequestListShowsNothingMore()
{
    // With the "status" fault the list stays empty and no message box appears. The failure is
    // reported only through the progress window lines, the last of which ends in "|failed".
    m_server->SetFault(QStringLiteral("status"));
    std::vector<TRequestEntry> listed;
    FetchRequestList(listed);
    QVERIFY(listed.empty());
    QVERIFY((*m_guard)->Shown.empty()); // the progress window showed the failure
    QCOMPARE((*m_guard)->ServerLines.last(), QStringLiteral("|failed"));
}

void TestPackageExchange::downloadUnpacksTheTickedRequests()
{
    // The demo server's own list: every report of the test packages.
    std::vector<TRequestEntry> listed;
    FetchRequestList(listed);
    QStringList texts;
    for (const TRequestEntry& entry : listed)
        texts << entry.Text;
    QVERIFY2(texts.contains(QStringLiteral("15.09.2023 Випуск фахівців")), qPrintable(texts.join(u'\n')));

    // Ids are joined in the given order with commas and no spaces. The same string goes unchanged
    // into the export request's query.
    QCOMPARE(JoinRequestIds({1052, 17}), QStringLiteral("1052,17"));
    // Recording is cleared after listing, so entry 0 is the export GET rather than the list
    // request. value(0) returns an empty record if nothing was sent, so the comparison fails
    // instead of crashing.
    m_server->ClearRecorded();
    const QByteArray data = DownloadRequests(QStringLiteral("1052,17"));
    QCOMPARE(m_server->Recorded().value(0).RequestLine(), QByteArray("GET /tallix/export/export/?id=1052,17 HTTP/1.1"));
    TXMLDocument doc;
    doc.LoadFromBytes(data);
    QStringList ids;
    for (pugi::xml_node report : doc.DocumentElement().child("reports").children("report"))
        ids << QString::fromUtf8(report.child("info").child("reportid").text().get());
    // The reports come back in the order the ids were asked for, 1052 before 17.
    QCOMPARE(ids, QStringList({QStringLiteral("1052"), QStringLiteral("17")}));
    VerifyNoWorkFolders();

    // A request the server does not have: the progress window says so, nothing comes back.
    QVERIFY(DownloadRequests(QStringLiteral("-1")).isEmpty());
    QVERIFY((*m_guard)->ServerLines.contains(QStringLiteral("ResultCode = 404")));
    VerifyNoWorkFolders();
}

void TestPackageExchange::damagedArchiveRaisesAndLeavesNoWorkFolder()
{
    // Logging is on so that both failures are written to the log file read at the end. The missing
    // data.xml fault has its own message. Garbage only has to raise some error.
    LoggingEnabled = true;
    m_server->SetFault(QStringLiteral("no-data"));
    QCOMPARE(ErrorOf([] { DownloadRequests(QStringLiteral("1052")); }),
             QStringLiteral("Полученный с сервера архив не содержит документа \"data.xml\"."));
    VerifyNoWorkFolders();
    m_server->SetFault(QStringLiteral("garbage"));
    QVERIFY(!ErrorOf([] { DownloadRequests(QStringLiteral("1052")); }).isEmpty());
    VerifyNoWorkFolders();
    const QString log = QString::fromUtf8(ReadFileBytes(LogFileName()));
    QVERIFY(log.contains(QStringLiteral("([TfmGetRequests.actOkExecute]Ошибка разархивирования: ) = ")));
    // The received bytes themselves are logged, quoted, after the unpacking error.
    QVERIFY(log.contains(QStringLiteral("([TfmGetRequests.actOkExecute]Полученные данные: ) = \"PK")));
}

void TestPackageExchange::uploadStopsAtAReportNotReady()
{
    // Report 1051 has rules and was never validated.
    TPackageList packages;
    // The package is added from bytes with an empty name, so it has no file on disk.
    TTallixFile* package = packages.Add(ReadFileBytes(TestDataPath(QStringLiteral("package/faculty.xml"))), QString());
    // The answer starts non-empty to show that UploadFile clears it even when it raises before
    // anything is sent.
    QByteArray answer = "old";
    const QString error = ErrorOf([&] { UploadFile(*package, answer); });
    QVERIFY2(error.contains(QStringLiteral("Отчет \"Контингент студентів за формами навчання\" невалидный.")),
             qPrintable(error));
    QVERIFY(answer.isEmpty());
    // The readiness check runs before any network traffic: the server recorded nothing and the
    // progress window printed nothing.
    QVERIFY(m_server->Recorded().isEmpty()); // not even the sign-in
    QVERIFY((*m_guard)->ServerLines.isEmpty());
    VerifyNoWorkFolders();
}

void TestPackageExchange::uploadResultFollowsTheAnswer()
{
    const QByteArray answer =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<answer>\n"
        "  <title>Пакет 0042</title>\n  <ORGNAME>Факультет</ORGNAME>\n  <unknown>skipped</unknown>\n"
        "  <PackageType>request</PackageType>\n"
        "  <Info_Reports>\n"
        "    <r><TITLE>Контингент</TITLE><begindate>01.01.2010</begindate><enddate>31.12.2010</enddate>"
        "<errors>Прийнято.</errors><isreportvalid>1</isreportvalid></r>\n"
        "    <r><title>Випуск</title><begindate>01.01.2011</begindate><enddate>31.12.2011</enddate>"
        "<errors>Немає даних.</errors></r>\n"
        "  </Info_Reports>\n</answer>";
    // The answer is parsed in the constructor. Element names are matched in either case, as the
    // report titles TITLE and title both show. The unknown element is skipped. Headings get style
    // 1. Each line of the report without isreportvalid gets style 2. Every report ends with an "
    // ==" line in style 0.
    const TUploadResult result(answer);
    QStringList lines;
    for (const TUploadResult::TLine& line : result.Lines())
        lines << QString::number(line.Style) + line.Text;
    QCOMPARE(lines, QStringList({
                        QStringLiteral("1Заголовок пакета:\n"),
                        QStringLiteral("0Название пакета: Пакет 0042\n"),
                        QStringLiteral("0Название: Факультет\n"),
                        QStringLiteral("0Тип пакета: request\n"),
                        QStringLiteral("1Отчеты пакета:\n"),
                        QStringLiteral("0  Отчет: Контингент (01.01.2010 - 31.12.2010)\n"),
                        QStringLiteral("0  Сообщение: Прийнято.\n"),
                        QStringLiteral("0  ==\n"),
                        QStringLiteral("2  Отчет: Випуск (01.01.2011 - 31.12.2011)\n"),
                        QStringLiteral("2  Сообщение: Немає даних.\n"),
                        QStringLiteral("0  ==\n"),
                    }));
    // Neither "filename" nor "validreports": the commit sends both empty.
    QCOMPARE(result.CommitBody(), QByteArray("step=2&filename=&validreports="));
}

void TestPackageExchange::answerThatIsNotXmlIsLoggedAndRaises()
{
    LoggingEnabled = true;
    QVERIFY(!ErrorOf([] { TUploadResult result("Service unavailable"); }).isEmpty());
    QVERIFY(!ErrorOf([] { CommitMessage(QByteArray()); }).isEmpty());
    const QString log = QString::fromUtf8(ReadFileBytes(LogFileName()));
    QVERIFY(log.contains(QStringLiteral("([TShowUploadResult.ShowResult] Ошибка XML: ) = ")));
    QVERIFY(log.contains(
        QStringLiteral("([TShowUploadResult.ShowResult] Полученные данные: ) = \"Service unavailable\"")));
    QVERIFY(log.contains(QStringLiteral("([TShowUploadResult.EndMessage] Ошибка XML: ) = ")));
    QCOMPARE(CommitMessage("<?xml version=\"1.0\"?><result>Прийнято звітів: 0.</result>"),
             QStringLiteral("Прийнято звітів: 0."));
}

void TestPackageExchange::uploadSendsTheRowsAndCommitStoresThem()
{
    // The ready package is written to the program folder. Its bytes are kept to show later that
    // the upload never rewrites the file.
    const QString file = WritePackage(m_program->File(QStringLiteral("faculty.pkg")), ReadyPackageDocument());
    const QByteArray onDisk = ReadFileBytes(file);
    TPackageList packages;
    TTallixFile* package = packages.Open(file);
    TReport* report = package->FindReport(1052);
    TReportSession session(report);
    session.Build();
    // An edit not saved yet: the upload sends it, the file keeps the old rows.
    TMemDataSet& data = session.Data();
    data.First();
    data.Edit();
    // The first row is edited and posted without saving. The report is now modified in memory, and
    // the file keeps the old value.
    data.SetValue(data.FieldIndex("graduates"), 85);
    session.PostRow();
    QVERIFY(report->GetModified());

    QByteArray answer;
    // UploadFile returns true and fills the answer, yet the file and both modified flags stay as
    // they were.
    QVERIFY(UploadFile(*package, answer));
    QVERIFY(ReadFileBytes(file) == onDisk);
    QVERIFY(package->GetModified());
    QVERIFY(report->GetModified());
    VerifyNoWorkFolders();
    const TDemoServerProcess::TRecorded upload = m_server->Recorded().last();
    QCOMPARE(upload.RequestLine(), QByteArray("POST /tallix/import/upload HTTP/1.1"));

    const TUploadResult result(answer);
    // Report 1051 comes first and is invalid because it has no rows. ValidReports lists only the
    // valid ids, here just "1052".
    QCOMPARE(result.Reports().size(), size_t(2));
    QVERIFY(!result.Reports()[0]->IsReportValid); // no rows
    QVERIFY(result.Reports()[1]->IsReportValid);
    QCOMPARE(result.ValidReports(), QStringLiteral("1052"));
    QStringList alerts;
    for (const TUploadResult::TLine& line : result.Lines())
        if (line.Style == TUploadResult::tsAlert)
            alerts << line.Text;
    QCOMPARE(alerts, QStringList({QStringLiteral("  Отчет: Контингент студентів за формами навчання (01.01.2023 - "
                                                 "31.12.2023)\n"),
                                  QStringLiteral("  Сообщение: Немає даних звіту.\n")}));

    QByteArray final;
    // The commit body uses the file name from the upload answer, turned into Latin-1, and the
    // valid ids.
    QVERIFY(SendCommit(result, final));
    QCOMPARE(m_server->Recorded().last().Body, "step=2&filename=" + result.FileName().toLatin1() + "&validreports=1052");
    QCOMPARE(CommitMessage(final), QStringLiteral("Прийнято звітів: 1 (1052)."));
    // The server holds the rows the package holds, the edit among them.
    const QByteArray stored = ReadFileBytes(m_server->StoreFolder() + QStringLiteral("/02071_1052.xml"));
    const QStringList rows = ReportRows(stored, "1052");
    QVERIFY2(rows.join(u'\n').contains(QStringLiteral("graduates=85")), qPrintable(rows.join(u'\n')));
    QCOMPARE(rows, ReportRows(package->Document()->SaveToBytes(), "1052"));
    QVERIFY(!QFile::exists(m_server->StoreFolder() + QStringLiteral("/02071_1051.xml")));
}

void TestPackageExchange::answerOfAnotherKindIsRefused_data()
{
    // An empty fault means the row's answer bytes are used directly: served as the list, or parsed
    // as the upload or commit answer.
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("fault");     // the server's, or "" for the answer below
    QTest::addColumn<QByteArray>("answer"); // what the server answers
    QTest::addColumn<QString>("firstLine");
    const QByteArray declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    // For fault rows the answer column is empty, because the faulting server produces the answer
    // itself.
    QTest::newRow("list: HTML page") << "list" << "html" << QByteArray() << "<!DOCTYPE html>";
    QTest::newRow("list: sign-in page") << "list" << "wrong-root" << QByteArray() << QString::fromLatin1(declaration);
    QTest::newRow("list: text, then a tag") << "list" << "" << QByteArray("Помилка 42<br/>") << "Помилка 42<br/>";
    QTest::newRow("list: a message, no list")
        << "list" << "" << QByteArray("<error>Сеанс завершено.</error>") << "<error>Сеанс завершено.</error>";
    QTest::newRow("upload: HTML page") << "upload" << "html" << QByteArray() << "<!DOCTYPE html>";
    QTest::newRow("upload: sign-in page") << "upload" << "wrong-root" << QByteArray()
                                          << QString::fromLatin1(declaration);
    QTest::newRow("upload: says nothing of the package")
        << "upload" << "" << QByteArray("<result><error>Помилка</error></result>")
        << "<result><error>Помилка</error></result>";
    QTest::newRow("upload: text, then a tag")
        << "upload" << "" << QByteArray("Service unavailable <result><orgcode>1</orgcode></result>")
        << "Service unavailable <result><orgcode>1</orgcode></result>";
    QTest::newRow("commit: HTML page") << "commit" << "html" << QByteArray() << "<!DOCTYPE html>";
    // Only the text before the first newline is quoted, so the second document does not appear in
    // the error.
    QTest::newRow("commit: two documents")
        << "commit" << "" << QByteArray("<result>a</result>\n<result>b</result>") << "<result>a</result>";
    QTest::newRow("commit: elements, not a message")
        << "commit" << "" << QByteArray("<result><report/></result>") << "<result><report/></result>";
}

// An answer of another kind is refused with the operation and its first line, never read as an empty result.
void TestPackageExchange::answerOfAnotherKindIsRefused()
{
    QFETCH(QString, operation);
    QFETCH(QString, fault);
    QFETCH(QByteArray, answer);
    QFETCH(QString, firstLine);
    // Any operation other than list or upload is treated as commit.
    const QString name = operation == QLatin1String("list")     ? QStringLiteral("Получение списка требований")
                         : operation == QLatin1String("upload") ? QStringLiteral("Отправка пакета")
                                                                : QStringLiteral("Подтверждение загрузки пакета");
    const QString expected = QStringLiteral("Ответ сервера на запрос \"%1\" не является ожидаемым документом. Первая "
                                            "строка ответа: \"%2\"")
                                 .arg(name, firstLine);
    if (!fault.isEmpty())
        m_server->SetFault(fault);
    QString error;
    // For the list, the refusal is shown as a single error message and the list stays empty.
    // Upload and commit raise instead, and their error text is compared below.
    if (operation == QLatin1String("list")) {
        if (fault.isEmpty())
            m_server->SetRequestList(answer);
        std::vector<TRequestEntry> listed;
        FetchRequestList(listed);
        QVERIFY(listed.empty());
        QCOMPARE(ShownTexts(**m_guard), QStringList{QStringLiteral("E:") + expected});
        return;
    }
    if (operation == QLatin1String("upload")) {
        if (!fault.isEmpty()) {
            TPackageList packages;
            TTallixFile* package = packages.Add(ReadyPackageDocument(), QString());
            // With a faulty server the transfer itself still succeeds. The refusal only comes when
            // TUploadResult parses the answer afterwards.
            QVERIFY(UploadFile(*package, answer));
            VerifyNoWorkFolders();
        }
        error = ErrorOf([&] { TUploadResult result(answer); });
    } else {
        if (!fault.isEmpty()) {
            // A minimal answer carrying only a file name gives SendCommit something to send.
            const TUploadResult result("<result><filename>upload-0000000000000000.pkg</filename></result>");
            QVERIFY(SendCommit(result, answer));
        }
        error = ErrorOf([&] { CommitMessage(answer); });
    }
    QCOMPARE(error, expected);
}

void TestPackageExchange::abandonedExchangeLeavesNothing_data()
{
    QTest::addColumn<bool>("upload");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("cancel");
    // With cancel set, the transfer deadline is 60, so only the cancel can end the exchange.
    // Without it the deadline is 1, so the dripping answer runs past it.
    QTest::newRow("download cancelled while dripping") << false << "drip" << true;
    QTest::newRow("download past its deadline") << false << "drip" << false;
    // The "huge" fault sends more than the download limit of 1 set below allows, so the download
    // has to stop at that limit.
    QTest::newRow("download beyond the download limit") << false << "huge 3145728" << false;
    QTest::newRow("upload cancelled while dripping") << true << "drip" << true;
}

// Nothing of an exchange that did not end well stays behind: no package, no work file, the package file as it was.
void TestPackageExchange::abandonedExchangeLeavesNothing()
{
    QFETCH(bool, upload);
    QFETCH(QString, fault);
    QFETCH(bool, cancel);
    const QString file = WritePackage(m_program->File(QStringLiteral("faculty.pkg")), ReadyPackageDocument());
    const QByteArray onDisk = ReadFileBytes(file);
    // Signing in happens before the fault is set, so the fault hits the transfer and not the
    // sign-in.
    QVERIFY(!GetRequestList().isEmpty()); // signed in
    m_server->SetFault(fault);
    WriteSetting(QStringLiteral("TransferDeadline"), cancel ? 60 : 1);
    WriteSetting(QStringLiteral("DownloadLimitMB"), 1);
    if (cancel)
        QTimer::singleShot(700, [this] { (*m_guard)->CancelServerOperation(); });
    if (upload) {
        TPackageList packages;
        TTallixFile* package = packages.Open(file);
        QByteArray answer;
        QVERIFY(!UploadFile(*package, answer));
        QVERIFY(answer.isEmpty());
    } else {
        QVERIFY(DownloadRequests(QStringLiteral("1051")).isEmpty());
    }
    // An abandoned exchange records exactly one reason and shows no message box. It also leaves no
    // work folder and no change to the package file.
    QCOMPARE((*m_guard)->ServerReasons.size(), 1);
    QVERIFY((*m_guard)->Shown.empty());
    VerifyNoWorkFolders();
    QVERIFY(ReadFileBytes(file) == onDisk);
}

// Runs the tests under a QCoreApplication without a GUI. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestPackageExchange)
#include "TestPackageExchange.moc"
