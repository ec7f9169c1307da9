// The server operations against the demo reporting server over HTTPS on loopback.
#include "ConnectProxy.h"
#include "DemoServer.h"
#include "TestSupport.h"

#include "base/Helpers.h"
#include "base/Log.h"
#include "base/MainSettings.h"
#include "base/Settings.h"
#include "base/XMLDocument.h"
#include "model/Archive.h"
#include "net/FormBody.h"
#include "net/MultipartDevice.h"
#include "net/ServerOperations.h"
#include "net/SignInState.h"
#include "net/TallixHTTPSend.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {
// Every form-body sign: the password reaches the server only when each is percent-encoded.
const QString User = QStringLiteral("факультет 02071");
// The password holds the form signs &, =, + and %, a space and a non-ASCII letter, so each one
// must be escaped in the sign-in body. The "wrong password" data row uses it with the trailing
// space and letter cut off.
const QString Password = QStringLiteral("p&ss=w+rd%41 ї");

// The package document of the archive's "data.xml".
std::unique_ptr<TXMLDocument> PackageIn(const QByteArray& archive)
{
    // Only the archive's *.xml entries are unpacked into the scratch directory, and data.xml is
    // read into the document before returning, so the caller needs nothing but the returned
    // document.
    TTempDir dir;
    UnzipStream(archive, QStringLiteral("*.xml"), dir.Path());
    auto doc = std::make_unique<TXMLDocument>();
    doc->LoadFromBytes(ReadFileBytes(dir.FilePath(QStringLiteral("data.xml"))));
    return doc;
}

// Collects each reports/report/info/reportid text under the document element, in document order.
// pugixml yields an empty range for a missing "reports" element and an empty string for a missing
// reportid, so such packages give an empty list or empty entries rather than failing.
QStringList ReportIds(const TXMLDocument& doc)
{
    QStringList ids;
    for (pugi::xml_node report : doc.DocumentElement().child("reports").children("report"))
        ids << QString::fromUtf8(report.child("info").child("reportid").text().get());
    return ids;
}
} // namespace

// QtTest runs the private slots in declaration order. initTestCase runs once, init and cleanup run
// around each test function and around each row of a *_data table, and the failing operations
// report through the guard's ServerLines and ServerReasons.
class TestServerOperations : public QObject
{
    Q_OBJECT

private slots:
    // Starts the single demo server process that every test shares. Its fault, recordings and
    // request list therefore persist between tests unless init or the test itself resets them.
    void initTestCase();
    void init();
    void cleanup();

    void signsInOnceAndCarriesTheCookies();
    void signInAnswersOtherThanExactlyOkFail_data();
    void signInAnswersOtherThanExactlyOkFail();
    void getPackageMergesTheRequestedIds();
    void uploadBodyIsByteExactAndCommitStoresTheAcceptedReports();
    void failedRequestsShowTheirDetails_data();
    void failedRequestsShowTheirDetails();
    void certificateMustBeTrusted_data();
    void certificateMustBeTrusted();
    void proxyIsUsedOnlyWhenSwitchedOn();
    void secondOperationIsRefusedWhileOneRuns();
    void logEntries();
    void failuresSayWhyInOneSentence_data();
    void failuresSayWhyInOneSentence();
    void cancelAndDeadlineEndADrippingExchange_data();
    void cancelAndDeadlineEndADrippingExchange();
    void answerBeyondTheLimitIsRefused_data();
    void answerBeyondTheLimitIsRefused();

private:
    // Signs in through a request-list fetch, then empties the shown lines and the server's
    // recording. Later checks can then index from the first operation after sign-in, for example
    // Recorded().value(0) being the package request.
    void SignIn();

    // Lives for the whole run; the guard, program directory scope and settings are rebuilt for
    // every test function and data row.
    std::unique_ptr<TDemoServerProcess> m_server;
    std::unique_ptr<TTestGuard> m_guard;
    std::unique_ptr<TProgramDirScope> m_program;
    std::unique_ptr<TMainSettings> m_settings;
};

void TestServerOperations::initTestCase()
{
    TDemoServerProcess::TOptions options;
    options.User = User;
    options.Password = Password;
    m_server = std::make_unique<TDemoServerProcess>(options);
}

void TestServerOperations::init()
{
    // The guard is created first and released last in cleanup; the program directory scope and
    // settings sit between, in reverse order on release.
    m_guard = std::make_unique<TTestGuard>();
    m_program = std::make_unique<TProgramDirScope>();
    m_settings = std::make_unique<TMainSettings>();
    // Each test starts from client settings holding the demo server's credentials, no server fault
    // and an empty recording. Proxy, CA file, URL, deadline and limit settings written by one test
    // do not reach the next.
    m_server->WriteClientSettings(User, Password);
    m_server->SetFault(QStringLiteral("none"));
    m_server->ClearRecorded();
    // A 1500 ms gap without data ends a request, which is where the "1.5 с" in the hang
    // expectations comes from. answerBeyondTheLimitIsRefused raises it, and this line puts it back
    // for the next test.
    TTallixHTTPSend::SetNoDataTimeout(1500);
}

void TestServerOperations::cleanup()
{
    // Only the per-test objects are released; m_server stays up for the following tests.
    m_settings.reset();
    m_program.reset();
    m_guard.reset();
}

void TestServerOperations::SignIn()
{
    QVERIFY(!GetRequestList().isEmpty());
    QVERIFY(TSignInState::Instance().Authorized);
    (*m_guard)->ServerLines.clear();
    m_server->ClearRecorded();
}

void TestServerOperations::signsInOnceAndCarriesTheCookies()
{
    // No SignIn call here, so this first list fetch performs the sign-in itself. The expected
    // lines are the start line, the auth step, the list step and "|done".
    const QByteArray list = GetRequestList();
    QVERIFY(list.contains("<request id=\"1051\""));
    QCOMPARE(
        (*m_guard)->ServerLines,
        QStringList({QStringLiteral("Start connection..."),
                     QStringLiteral("Авторизация (%1)...Ok").arg(m_server->Url(QStringLiteral("/auth/page/login"))),
                     QStringLiteral("Получение списка требований (%1)...Ok")
                         .arg(m_server->Url(QStringLiteral("/tallix/requests/xml"))),
                     QStringLiteral("|done")}));
    QVERIFY(TSignInState::Instance().Authorized);
    // Two cookies are kept after sign-in: the session cookie and the language cookie checked
    // below.
    QCOMPARE(TSignInState::Instance().SessionCookies.size(), 2);

    QBuffer package;
    package.open(QIODevice::ReadWrite);
    QVERIFY(GetPackage(QStringLiteral("1052"), package));

    // Three requests (login, list, package) show that GetPackage reuses the sign-in while
    // Authorized stays set.
    const QList<TDemoServerProcess::TRecorded> requests = m_server->Recorded();
    QCOMPARE(requests.size(), 3); // one sign-in only
    QCOMPARE(requests[0].RequestLine(), QByteArray("POST /auth/page/login HTTP/1.1"));
    QVERIFY(!requests[0].HasHeader("Cookie"));
    QCOMPARE(requests[0].Header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    // The fields are percent-encoded byte by byte. In the password, & becomes %26, = becomes %3D,
    // + becomes %2B, % becomes %25 and the space %20; the submit and woredir fields follow with
    // fixed values.
    QCOMPARE(requests[0].Body, QByteArray("username=%F4%E0%EA%F3%EB%FC%F2%E5%F2%2002071"
                                          "&password=p%26ss%3Dw%2Brd%2541%20%BF&submit=submit&woredir=1"));
    // The session cookie was set for "/auth": it goes along all the same, with the other one.
    for (int i : {1, 2}) {
        // Requests 1 and 2 are the list and package GETs: both carry both cookies, and having no
        // body they send no Content-Type.
        const QByteArray cookies = requests[i].Header("Cookie");
        QVERIFY2(cookies.contains("TALLIXSESSION=") && cookies.contains("tallix_lang=ua"), cookies.constData());
        QVERIFY(!requests[i].HasHeader("Content-Type"));
    }
    QCOMPARE(requests[2].RequestLine(), QByteArray("GET /tallix/export/export/?id=1052 HTTP/1.1"));
}

void TestServerOperations::signInAnswersOtherThanExactlyOkFail_data()
{
    // The first three rows send the right password while the server answers sign-in wrongly; the
    // last row keeps the server normal and sends a wrong password.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("password");
    QTest::newRow("ok in lower case") << "signin-lowercase" << Password;
    QTest::newRow("OK and a line break") << "signin-newline" << Password;
    QTest::newRow("refused") << "wrong-signin" << Password;
    QTest::newRow("wrong password") << "none" << QStringLiteral("p&ss=w+rd%41");
}

void TestServerOperations::signInAnswersOtherThanExactlyOkFail()
{
    QFETCH(QString, fault);
    QFETCH(QString, password);
    m_server->SetFault(fault);
    WritePasswordSetting(QStringLiteral("Password"), password);
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    // The HTTP answer is 200 OK in every row, yet sign-in fails because the body is not exactly
    // the accepted answer. The shown lines therefore carry ResultCode 200 and ResultMessage OK.
    QVERIFY(!GetPackage(QStringLiteral("1051"), out));
    QCOMPARE(
        (*m_guard)->ServerLines,
        QStringList({QStringLiteral("Start connection..."),
                     QStringLiteral("Авторизация (%1)...Fail").arg(m_server->Url(QStringLiteral("/auth/page/login"))),
                     QStringLiteral("ResultCode = 200"), QStringLiteral("ResultMessage = OK"),
                     QStringLiteral("|failed")}));
    // A failed sign-in clears both the Authorized flag and the stored cookies.
    QVERIFY(!TSignInState::Instance().Authorized);
    QVERIFY(TSignInState::Instance().SessionCookies.isEmpty());
    QCOMPARE(m_server->Recorded().size(), 1); // the package was never asked for

    // The next operation signs in again.
    m_server->SetFault(QStringLiteral("none"));
    // With the real password restored and the fault removed, the same call must sign in from
    // scratch and succeed.
    WritePasswordSetting(QStringLiteral("Password"), Password);
    QVERIFY(GetPackage(QStringLiteral("1051"), out));
    QVERIFY(TSignInState::Instance().Authorized);
}

void TestServerOperations::getPackageMergesTheRequestedIds()
{
    SignIn();
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    // Ids are passed as one comma-separated list and appear verbatim in the query string.
    QVERIFY(GetPackage(QStringLiteral("17,1052"), out));
    QCOMPARE(m_server->Recorded().value(0).RequestLine(), QByteArray("GET /tallix/export/export/?id=17,1052 HTTP/1.1"));
    // Index 1 because SignIn left ServerLines empty, so index 0 holds "Start connection...".
    QCOMPARE((*m_guard)->ServerLines.value(1), QStringLiteral("Получение пакета (%1?id=17,1052)...Ok")
                                                   .arg(m_server->Url(QStringLiteral("/tallix/export/export/"))));
    // The merged archive holds one data.xml whose reports follow the order of the requested ids.
    const auto package = PackageIn(out.data());
    QCOMPARE(ReportIds(*package), QStringList({QStringLiteral("17"), QStringLiteral("1052")}));
    // Guides of both packages, each name once, those of the first id's package first.
    QStringList guides;
    for (pugi::xml_node guide : package->DocumentElement().child("guides").children("guide"))
        guides << QString::fromUtf8(guide.attribute("name").value());
    QCOMPARE(guides, QStringList({QStringLiteral("forms"), QStringLiteral("deps"), QStringLiteral("faculties"),
                                  QStringLiteral("levels")}));

    // An id the server does not know: status 404, nothing in out.
    QBuffer none;
    none.open(QIODevice::ReadWrite);
    QVERIFY(!GetPackage(QStringLiteral("12,15"), none));
    // Index 1 because the recording was not cleared after the first GetPackage.
    QCOMPARE(m_server->Recorded().value(1).RequestLine(), QByteArray("GET /tallix/export/export/?id=12,15 HTTP/1.1"));
    QVERIFY(none.data().isEmpty());
    QVERIFY2((*m_guard)->ServerLines.contains(QStringLiteral("ResultCode = 404")),
             qPrintable((*m_guard)->ServerLines.join(QLatin1Char('\n'))));
}

void TestServerOperations::uploadBodyIsByteExactAndCommitStoresTheAcceptedReports()
{
    // The test package: report 1052 is valid and filled, 1051 has rules but no valid result and no rows.
    TTempDir work;
    // The test package is copied as data.xml and zipped. The expected upload body is built from
    // the archive bytes read back from that same zip file.
    QFile::copy(TestDataPath(QStringLiteral("package/faculty.xml")), work.FilePath(QStringLiteral("data.xml")));
    ZipFiles(work.FilePath(QStringLiteral("tmp.zip")), QStringLiteral("data.xml"), work.Path());
    const QByteArray archive = ReadFileBytes(work.FilePath(QStringLiteral("tmp.zip")));
    // SendPackage reads the upload from this open device, not from the bytes held in archive.
    QFile file(work.FilePath(QStringLiteral("tmp.zip")));
    QVERIFY(file.open(QIODevice::ReadOnly));

    SignIn();
    QBuffer answer;
    answer.open(QIODevice::ReadWrite);
    QVERIFY(SendPackage(file, answer));

    const TDemoServerProcess::TRecorded upload = m_server->Recorded().value(0);
    QCOMPARE(upload.RequestLine(), QByteArray("POST /tallix/import/upload HTTP/1.1"));
    const QByteArray type = upload.Header("Content-Type");
    // The boundary is eight uppercase hex digits followed by "_Synapse_boundary". It is captured
    // so the expected body can be rebuilt with the same boundary.
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^multipart/form-data; boundary=([0-9A-F]{8}_Synapse_boundary)$"))
            .match(QString::fromLatin1(type));
    QVERIFY2(match.hasMatch(), type.constData());
    const QByteArray boundary = match.captured(1).toLatin1();
    // The exact layout includes the lowercase content-disposition, the filename "package.pkg", the
    // Content-Type written as shown, CRLF framing and the closing boundary ending in "--".
    const QByteArray expected =
        "--" + boundary + "\r\n" + "content-disposition: form-data; name=\"file\"; filename=\"package.pkg\"\r\n" +
        "Content-Type: Application/octet-string\r\n" + "\r\n" + archive + "\r\n--" + boundary + "--\r\n";
    // Comparing sizes first gives a short message on mismatch; the byte comparison uses QVERIFY so
    // a failure does not print the whole archive.
    QCOMPARE(upload.Body.size(), expected.size());
    QVERIFY(upload.Body == expected);
    QCOMPARE(upload.Header("Content-Length"), QByteArray::number(expected.size()));
    QVERIFY(upload.Header("Cookie").contains("TALLIXSESSION="));

    TXMLDocument result;
    result.LoadFromBytes(answer.data());
    const pugi::xml_node root = result.DocumentElement();
    QCOMPARE(QString::fromUtf8(root.child("validreports").text().get()), QStringLiteral("1052"));
    QCOMPARE(QString::fromUtf8(root.child("orgname").text().get()),
             QStringLiteral("Харківський національний університет, факультет комп'ютерних наук"));
    QStringList valid;
    for (pugi::xml_node report : root.child("info_reports").children("report"))
        valid << QString::fromUtf8(report.child("isReportValid").text().get());
    // info_reports lists 1051 then 1052, so their isReportValid values are 0 and 1; only 1052
    // appears in validreports.
    QCOMPARE(valid, QStringList({QStringLiteral("0"), QStringLiteral("1")}));
    // The server's filename from the upload answer is what the commit must name to accept reports
    // of that upload.
    const QString fileName = QString::fromUtf8(root.child("filename").text().get());

    QByteArray commitBytes = CommitBody(fileName, QStringLiteral("1052"));
    QBuffer commit(&commitBytes);
    commit.open(QIODevice::ReadOnly);
    QBuffer final;
    final.open(QIODevice::ReadWrite);
    QVERIFY(SendPackageCommit(commit, final));
    const TDemoServerProcess::TRecorded sent = m_server->Recorded().value(1);
    // CommitBody builds a form body with step 2, the uploaded filename and the accepted ids, and
    // it is sent as url-encoded form data.
    QCOMPARE(sent.Body, "step=2&filename=" + fileName.toLatin1() + "&validreports=1052");
    QCOMPARE(sent.Header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    TXMLDocument message;
    message.LoadFromBytes(final.data());
    QCOMPARE(QString::fromUtf8(message.DocumentElement().text().get()), QStringLiteral("Прийнято звітів: 1 (1052)."));
    // Two "Отправка пакета" lines, one for the upload and one for the commit.
    QCOMPARE((*m_guard)->ServerLines.filter(QStringLiteral("Отправка пакета")).size(), 2);

    const auto stored = std::make_unique<TXMLDocument>();
    // The server stores the accepted report as a file in its store folder, holding only report
    // 1052.
    stored->LoadFromBytes(ReadFileBytes(m_server->StoreFolder() + QStringLiteral("/02071_1052.xml")));
    QCOMPARE(ReportIds(*stored), QStringList{QStringLiteral("1052")});
    // Once committed, 1052 is no longer offered in the request list.
    QVERIFY(!GetRequestList().contains("id=\"1052\""));
}

void TestServerOperations::failedRequestsShowTheirDetails_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    // The hang row's message names 1.5 s from the no-data timeout set in init. The drop row's
    // message varies, so only its prefix is checked.
    QTest::newRow("status 500") << "status"
                                << "ResultCode = 500"
                                << "ResultMessage = Internal Server Error";
    QTest::newRow("no answer") << "hang"
                               << "ResultCode = 5"
                               << "ResultMessage = Сервер не передал ни одного байта за 1.5 с.";
    QTest::newRow("dropped mid-body") << "drop"
                                      << "ResultCode = 2"
                                      << "";
}

void TestServerOperations::failedRequestsShowTheirDetails()
{
    QFETCH(QString, fault);
    QFETCH(QString, code);
    QFETCH(QString, message);
    SignIn();
    m_server->SetFault(fault);
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    // Bytes already in the caller's buffer must survive: after the failure it holds exactly
    // "kept", so whatever the operation appended was removed.
    out.write("kept");
    QVERIFY(!GetPackage(QStringLiteral("1051"), out));
    // Nothing of a broken answer stays in the caller's buffer.
    QCOMPARE(out.data(), QByteArray("kept"));
    const QStringList lines = (*m_guard)->ServerLines;
    // Five lines: the start line, the package step, the code, the message and "|failed".
    QCOMPARE(lines.size(), 5);
    QVERIFY(lines[1].startsWith(QStringLiteral("Получение пакета (")));
    QVERIFY(lines[1].endsWith(QStringLiteral(")...")));
    QCOMPARE(lines[2], code);
    if (message.isEmpty())
        QVERIFY(lines[3].startsWith(QStringLiteral("ResultMessage = ")));
    else
        QCOMPARE(lines[3], message);
    QCOMPARE(lines[4], QStringLiteral("|failed"));
    QVERIFY(TSignInState::Instance().Authorized); // a failed request keeps the sign-in
}

void TestServerOperations::certificateMustBeTrusted_data()
{
    QTest::addColumn<QString>("caFile");
    QTest::addColumn<QString>("line");
    // An empty file name leaves only the system store, which does not trust the demo server, so
    // the TLS step fails with code 6. The missing-file row's %1 is filled with the path the
    // program resolves.
    QTest::newRow("system store only") << ""
                                       << "ResultCode = 6";
    QTest::newRow("another authority") << TDemoServerProcess::OtherCAFile() << "ResultCode = 6";
    QTest::newRow("missing file") << "no-such-ca.pem"
                                  << QStringLiteral("Файл доверенных сертификатов \"%1\" не найден или не содержит "
                                                    "сертификатов.");
}

void TestServerOperations::certificateMustBeTrusted()
{
    QFETCH(QString, caFile);
    QFETCH(QString, line);
    WriteSetting(QStringLiteral("TrustedCAFile"), caFile);
    // No SignIn here: the list fetch itself signs in and fails during TLS, before any request is
    // sent.
    QVERIFY(GetRequestList().isEmpty());
    const QStringList lines = (*m_guard)->ServerLines;
    // Only the missing-file row carries %1, filled with the file's location under the program
    // directory.
    const QString expected = line.contains(QStringLiteral("%1")) ? line.arg(m_program->File(caFile)) : line;
    QVERIFY2(lines.contains(expected), qPrintable(lines.join(QLatin1Char('\n'))));
    QCOMPARE(lines.last(), QStringLiteral("|failed"));
    QVERIFY(m_server->Recorded().isEmpty()); // nothing reached the server
    QVERIFY(!TSignInState::Instance().Authorized);
}

void TestServerOperations::proxyIsUsedOnlyWhenSwitchedOn()
{
    // The proxy's password contains ':' and '&', so the credentials must be sent intact.
    TConnectProxy proxy(QStringLiteral("proxyuser"), QStringLiteral("pr:oxy&pass"));
    // The proxy is fully configured but UseProxy is not set, so this first fetch must go direct
    // and leave no tunnel and no refusal.
    WriteSetting(QStringLiteral("ProxyServer"), QStringLiteral("127.0.0.1"));
    WriteSetting(QStringLiteral("ProxyPort"), QString::number(proxy.Port()));
    WriteSetting(QStringLiteral("ProxyUser"), QStringLiteral("proxyuser"));
    WritePasswordSetting(QStringLiteral("ProxyPassword"), QStringLiteral("pr:oxy&pass"));

    QVERIFY(!GetRequestList().isEmpty());
    QVERIFY(proxy.Tunnels.isEmpty());
    QCOMPARE(proxy.Refused, 0);

    WriteSetting(QStringLiteral("UseProxy"), QStringLiteral("True"));
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    QVERIFY(GetPackage(QStringLiteral("1051"), out));
    // With UseProxy on, exactly one CONNECT tunnel to the demo server's loopback port is opened.
    QCOMPARE(proxy.Tunnels, QStringList{QStringLiteral("127.0.0.1:%1").arg(m_server->Port())});

    // Wrong proxy credentials: the tunnel is refused and the request fails.
    WritePasswordSetting(QStringLiteral("ProxyPassword"), QStringLiteral("wrong"));
    (*m_guard)->ServerLines.clear();
    QVERIFY(!GetPackage(QStringLiteral("1051"), out));
    // The tunnel count stays at one because the refused attempt is counted in Refused, not in
    // Tunnels.
    QCOMPARE(proxy.Tunnels.size(), 1);
    QVERIFY(proxy.Refused > 0);
    QVERIFY((*m_guard)->ServerLines.contains(QStringLiteral("ResultCode = 105"))); // proxy authentication required
}

void TestServerOperations::secondOperationIsRefusedWhileOneRuns()
{
    SignIn();
    // With the hang fault the first GetPackage waits for the 1500 ms no-data timeout. The 200 ms
    // timer fires while that call is still running, so the second call starts in the middle of the
    // exchange.
    m_server->SetFault(QStringLiteral("hang"));
    QString refusal;
    QTimer::singleShot(200, [&refusal] {
        QBuffer other;
        other.open(QIODevice::ReadWrite);
        // ErrorOf returns the error text the refused call produced.
        refusal = ErrorOf([&other] { GetPackage(QStringLiteral("1052"), other); });
    });
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    QVERIFY(!GetPackage(QStringLiteral("1051"), out));
    QCOMPARE(refusal, QStringLiteral("Уже выполняется обмен с сервером: \"Получение пакета\". Дождитесь его окончания "
                                     "или прервите его."));
    // Only the first request reached the server; the refused call sent nothing.
    QCOMPARE(m_server->Recorded().size(), 1);
    // Once the first one is over, the next may start.
    m_server->SetFault(QStringLiteral("none"));
    QVERIFY(GetPackage(QStringLiteral("1052"), out));
}

void TestServerOperations::logEntries()
{
    // Switches on the log file so both the successful sign-in and the failed package download are
    // written to it.
    LoggingEnabled = true;
    QVERIFY(!GetRequestList().isEmpty());
    m_server->SetFault(QStringLiteral("status"));
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    QVERIFY(!GetPackage(QStringLiteral("1051"), out));
    const QString log = QString::fromUtf8(ReadFileBytes(LogFileName()));
    const QString auth = m_server->Url(QStringLiteral("/auth/page/login"));
    const QStringList expected = {
        QStringLiteral("([TfmUrlConnect.FormCreate]) = \"Start connection...\""),
        QStringLiteral("([TfmUrlConnect.Auth] Auth started...) = \"Авторизация (%1)...\"").arg(auth),
        QStringLiteral("([TfmUrlConnect.Auth] Answer: ) = \"ResultCode = 200; \""),
        QStringLiteral("([TfmUrlConnect.Auth] Answer: ) = \"ResultData = OK; \""),
        QStringLiteral("([TfmUrlConnect.Auth]) = \"Auth Ok\""),
        QStringLiteral("([TfmUrlConnect.GetRequestList]) = \"GetRequestList...Ok\""),
        QStringLiteral("([TfmUrlConnect.GetPackage]) = \"ResultCode = 500\""),
        QStringLiteral("([TfmUrlConnect.GetPackage]) = \"ResultMessage = Internal Server Error\""),
        QStringLiteral("([TfmUrlConnect.GetPackage]) = \"ResultData = \"Внутрішня помилка сервера.\"\""),
    };
    // Each entry is searched from the previous match's position, so the entries must appear in the
    // listed order.
    qsizetype at = 0;
    for (const QString& entry : expected) {
        const qsizetype found = log.indexOf(entry, at);
        QVERIFY2(found >= 0, qPrintable(entry + QStringLiteral("\nin\n") + log));
        at = found;
    }
}

void TestServerOperations::failuresSayWhyInOneSentence_data()
{
    QTest::addColumn<QString>("fault");
    // Rows with signedIn false fail before or during sign-in (a refused sign-in, certificate
    // faults), so SignIn is skipped for them.
    QTest::addColumn<QString>("address"); // of the package download; "" for the demo server's
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("reason");
    QTest::newRow("wrong sign-in") << "wrong-signin" << "" << false
                                   << "Неверное имя пользователя или пароль: сервер не подтвердил вход.\n"
                                      "Сообщение сервера:\nНевірне ім'я користувача або пароль.";
    QTest::newRow("status 500") << "status" << "" << true
                                << "Сервер ответил ошибкой 500 (Internal Server Error).\nСообщение сервера:\n"
                                   "Внутрішня помилка сервера.";
    QTest::newRow("no byte") << "hang" << "" << true
                             << "Время ожидания истекло: сервер не передал ни одного байта за 1.5 с.";
    QTest::newRow("dropped") << "drop" << "" << true << "Сервер закрыл соединение, не передав ответ полностью.";
    // The redirect target comes from the demo server's fault; the program reports it and does not
    // follow it.
    QTest::newRow("redirect") << "redirect" << "" << true
                              << "Сервер перенаправляет запрос по адресу "
                                 "\"https://reports.example.org/tallix/export/export/?id=1051\"; программа не следует "
                                 "перенаправлениям. Проверьте адрес в настройках подключения.";
    QTest::newRow("certificate for another name")
        << "other-name" << "" << false
        << "Сертификат сервера отклонён: он выдан для другого имени, а не для \"127.0.0.1\".";
    QTest::newRow("expired certificate") << "expired" << "" << false
                                         << "Сертификат сервера отклонён: срок его действия истёк.";
    QTest::newRow("refused") << "none" << "https://127.0.0.1:%1/tallix/export/export/" << true
                             << "Сервер недоступен: соединение с \"127.0.0.1:%1\" отклонено.";
    QTest::newRow("name not found") << "none" << "https://no-such-host.invalid/export/" << true
                                    << "Сервер недоступен: имя \"no-such-host.invalid\" не найдено.";
}

void TestServerOperations::failuresSayWhyInOneSentence()
{
    QFETCH(QString, fault);
    QFETCH(QString, address);
    QFETCH(bool, signedIn);
    QFETCH(QString, reason);
    if (signedIn)
        SignIn();
    m_server->SetFault(fault);
    // Listening on a free loopback port and closing it right away gives a port where the
    // connection is refused. The port is then put into both the address and the expected sentence.
    if (address.contains(QStringLiteral("%1"))) {
        // A port where nothing listens any more.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        address = address.arg(port);
        reason = reason.arg(port);
    }
    if (!address.isEmpty())
        WriteSetting(QStringLiteral("RequestURL"), address);
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    QVERIFY(!GetPackage(QStringLiteral("1051"), out));
    // Exactly one sentence explains the failure, while the code and message lines stay in
    // ServerLines.
    QCOMPARE((*m_guard)->ServerReasons, QStringList{reason});
    // The details stay below the sentence.
    const QStringList lines = (*m_guard)->ServerLines;
    // value() returns an empty string for an index out of range, so a too-short list fails this
    // check instead of crashing.
    QVERIFY2(lines.value(lines.size() - 3).startsWith(QStringLiteral("ResultCode = ")), qPrintable(lines.join('\n')));
    QVERIFY(lines.value(lines.size() - 2).startsWith(QStringLiteral("ResultMessage = ")));
    QCOMPARE(lines.last(), QStringLiteral("|failed"));
    QVERIFY(out.data().isEmpty());
}

void TestServerOperations::cancelAndDeadlineEndADrippingExchange_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("cancel"); // else the deadline ends it
    QTest::addColumn<QString>("reason");
    // Commit rows add this sentence because the server may already have taken the package when the
    // exchange ended.
    const QString mayHave = QStringLiteral(" Сервер мог принять пакет, а мог и не принять: проверьте это, прежде чем "
                                           "отправлять пакет снова.");
    QTest::newRow("download cancelled") << "download" << true << "Обмен прерван.";
    QTest::newRow("download past its deadline")
        << "download" << false
        << "Время ожидания истекло: обмен не завершился за 1 с (настройка \"TransferDeadline\").";
    QTest::newRow("commit cancelled") << "commit" << true << QStringLiteral("Обмен прерван.") + mayHave;
    QTest::newRow("commit past its deadline")
        << "commit" << false
        << QStringLiteral("Время ожидания истекло: обмен не завершился за 1 с (настройка \"RequestDeadline\").") +
               mayHave;
}

// The server sends one byte now and then: the time-out between bytes never fires, the exchange still ends.
void TestServerOperations::cancelAndDeadlineEndADrippingExchange()
{
    QFETCH(QString, operation);
    QFETCH(bool, cancel);
    QFETCH(QString, reason);
    SignIn();
    m_server->SetFault(QStringLiteral("drip"));
    // Cancel rows set 60 s deadlines so only the cancel can end the exchange; deadline rows set 1
    // s. Downloads obey TransferDeadline and commits obey RequestDeadline.
    WriteSetting(QStringLiteral("TransferDeadline"), cancel ? 60 : 1);
    WriteSetting(QStringLiteral("RequestDeadline"), cancel ? 60 : 1);
    QElapsedTimer cancelled;
    if (cancel)
        QTimer::singleShot(1500, [this, &cancelled] {
            cancelled.start();
            // CancelServerOperation is a callable that is set while an operation runs; it must be
            // set here and cleared again at the end of the test.
            QVERIFY((*m_guard)->CancelServerOperation);
            (*m_guard)->CancelServerOperation();
        });
    QElapsedTimer run;
    run.start();
    QByteArray body = "step=2&filename=x&validreports=";
    QBuffer in(&body);
    in.open(QIODevice::ReadOnly);
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    QVERIFY(!(operation == QLatin1String("download") ? GetPackage(QStringLiteral("1051"), out)
                                                      : SendPackageCommit(in, out)));
    if (cancel)
        QVERIFY2(cancelled.elapsed() < 1000, qPrintable(QString::number(cancelled.elapsed())));
    else
        QVERIFY2(run.elapsed() < 2500, qPrintable(QString::number(run.elapsed())));
    QCOMPARE((*m_guard)->ServerReasons, QStringList{reason});
    QVERIFY(out.data().isEmpty()); // the bytes that dripped in are taken back
    QVERIFY(!(*m_guard)->CancelServerOperation);
}

void TestServerOperations::answerBeyondTheLimitIsRefused_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("reason");
    QTest::newRow("package over the download limit")
        << "download" << "Ответ сервера больше допустимых 1 МБ (настройка \"DownloadLimitMB\"); приём прерван.";
    QTest::newRow("request list over 16 MB") << "list" << "Ответ сервера больше допустимых 16 МБ; приём прерван.";
}

void TestServerOperations::answerBeyondTheLimitIsRefused()
{
    QFETCH(QString, operation);
    QFETCH(QString, reason);
    SignIn();
    // Applies only to this test, because init sets 1500 ms again before the next one.
    TTallixHTTPSend::SetNoDataTimeout(15000); // the large list takes the loaded machine a while to encrypt
    WriteSetting(QStringLiteral("DownloadLimitMB"), 1);
    // A 17 MB request list, above the fixed 16 MB cap for lists. The package fault in the next
    // line serves the download row against its 1 MB DownloadLimitMB setting.
    m_server->SetRequestList("<requests>" + QByteArray(17 * 1024 * 1024, ' ') + "</requests>");
    m_server->SetFault(QStringLiteral("huge 3145728"));
    TTempDir work;
    QFile file(work.FilePath(QStringLiteral("package.zip")));
    QVERIFY(file.open(QIODevice::ReadWrite));
    if (operation == QLatin1String("download"))
        QVERIFY(!GetPackage(QStringLiteral("1051"), file));
    else
        QVERIFY(GetRequestList().isEmpty());
    // The shared server keeps its request list between tests, so it is emptied here before later
    // tests fetch the list.
    m_server->SetRequestList(QByteArray());
    QCOMPARE((*m_guard)->ServerReasons, QStringList{reason});
    // After a refused answer, nothing received has been left in the output file.
    QCOMPARE(file.size(), qint64(0));
}

// Builds a main around QCoreApplication. The moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(TestServerOperations)
#include "TestServerOperations.moc"
