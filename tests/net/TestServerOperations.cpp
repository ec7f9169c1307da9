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
#include <QFile>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {
// Every form-body sign: the password reaches the server only when each is percent-encoded.
const QString User = QStringLiteral("факультет 02071");
const QString Password = QStringLiteral("p&ss=w+rd%41 ї");

// The package document of the archive's "data.xml".
std::unique_ptr<TXMLDocument> PackageIn(const QByteArray& archive)
{
    TTempDir dir;
    UnzipStream(archive, QStringLiteral("*.xml"), dir.Path());
    auto doc = std::make_unique<TXMLDocument>();
    doc->LoadFromBytes(ReadFileBytes(dir.FilePath(QStringLiteral("data.xml"))));
    return doc;
}

QStringList ReportIds(const TXMLDocument& doc)
{
    QStringList ids;
    for (pugi::xml_node report : doc.DocumentElement().child("reports").children("report"))
        ids << QString::fromUtf8(report.child("info").child("reportid").text().get());
    return ids;
}
} // namespace

class TestServerOperations : public QObject
{
    Q_OBJECT

private slots:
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

private:
    void SignIn();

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
    m_guard = std::make_unique<TTestGuard>();
    m_program = std::make_unique<TProgramDirScope>();
    m_settings = std::make_unique<TMainSettings>();
    m_server->WriteClientSettings(User, Password);
    m_server->SetFault(QStringLiteral("none"));
    m_server->ClearRecorded();
    TTallixHTTPSend::SetNoDataTimeout(1500);
}

void TestServerOperations::cleanup()
{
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
    QCOMPARE(TSignInState::Instance().SessionCookies.size(), 2);

    QBuffer package;
    package.open(QIODevice::ReadWrite);
    QVERIFY(GetPackage(QStringLiteral("1052"), package));

    const QList<TDemoServerProcess::TRecorded> requests = m_server->Recorded();
    QCOMPARE(requests.size(), 3); // one sign-in only
    QCOMPARE(requests[0].RequestLine(), QByteArray("POST /auth/page/login HTTP/1.1"));
    QVERIFY(!requests[0].HasHeader("Cookie"));
    QCOMPARE(requests[0].Header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    QCOMPARE(requests[0].Body, QByteArray("username=%F4%E0%EA%F3%EB%FC%F2%E5%F2%2002071"
                                          "&password=p%26ss%3Dw%2Brd%2541%20%BF&submit=submit&woredir=1"));
    // The session cookie was set for "/auth": it goes along all the same, with the other one.
    for (int i : {1, 2}) {
        const QByteArray cookies = requests[i].Header("Cookie");
        QVERIFY2(cookies.contains("TALLIXSESSION=") && cookies.contains("tallix_lang=ua"), cookies.constData());
        QVERIFY(!requests[i].HasHeader("Content-Type"));
    }
    QCOMPARE(requests[2].RequestLine(), QByteArray("GET /tallix/export/export/?id=1052 HTTP/1.1"));
}

void TestServerOperations::signInAnswersOtherThanExactlyOkFail_data()
{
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
    QVERIFY(!GetPackage(QStringLiteral("1051"), out));
    QCOMPARE(
        (*m_guard)->ServerLines,
        QStringList({QStringLiteral("Start connection..."),
                     QStringLiteral("Авторизация (%1)...Fail").arg(m_server->Url(QStringLiteral("/auth/page/login"))),
                     QStringLiteral("ResultCode = 200"), QStringLiteral("ResultMessage = OK"),
                     QStringLiteral("|failed")}));
    QVERIFY(!TSignInState::Instance().Authorized);
    QVERIFY(TSignInState::Instance().SessionCookies.isEmpty());
    QCOMPARE(m_server->Recorded().size(), 1); // the package was never asked for

    // The next operation signs in again.
    m_server->SetFault(QStringLiteral("none"));
    WritePasswordSetting(QStringLiteral("Password"), Password);
    QVERIFY(GetPackage(QStringLiteral("1051"), out));
    QVERIFY(TSignInState::Instance().Authorized);
}

void TestServerOperations::getPackageMergesTheRequestedIds()
{
    SignIn();
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    QVERIFY(GetPackage(QStringLiteral("17,1052"), out));
    QCOMPARE(m_server->Recorded().value(0).RequestLine(), QByteArray("GET /tallix/export/export/?id=17,1052 HTTP/1.1"));
    QCOMPARE((*m_guard)->ServerLines.value(1), QStringLiteral("Получение пакета (%1?id=17,1052)...Ok")
                                                   .arg(m_server->Url(QStringLiteral("/tallix/export/export/"))));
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
    QCOMPARE(m_server->Recorded().value(1).RequestLine(), QByteArray("GET /tallix/export/export/?id=12,15 HTTP/1.1"));
    QVERIFY(none.data().isEmpty());
    QVERIFY2((*m_guard)->ServerLines.contains(QStringLiteral("ResultCode = 404")),
             qPrintable((*m_guard)->ServerLines.join(QLatin1Char('\n'))));
}

void TestServerOperations::uploadBodyIsByteExactAndCommitStoresTheAcceptedReports()
{
    // The test package: report 1052 is valid and filled, 1051 has rules but no valid result and no rows.
    TTempDir work;
    QFile::copy(TestDataPath(QStringLiteral("package/faculty.xml")), work.FilePath(QStringLiteral("data.xml")));
    ZipFiles(work.FilePath(QStringLiteral("tmp.zip")), QStringLiteral("data.xml"), work.Path());
    const QByteArray archive = ReadFileBytes(work.FilePath(QStringLiteral("tmp.zip")));
    QFile file(work.FilePath(QStringLiteral("tmp.zip")));
    QVERIFY(file.open(QIODevice::ReadOnly));

    SignIn();
    QBuffer answer;
    answer.open(QIODevice::ReadWrite);
    QVERIFY(SendPackage(file, answer));

    const TDemoServerProcess::TRecorded upload = m_server->Recorded().value(0);
    QCOMPARE(upload.RequestLine(), QByteArray("POST /tallix/import/upload HTTP/1.1"));
    const QByteArray type = upload.Header("Content-Type");
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^multipart/form-data; boundary=([0-9A-F]{8}_Synapse_boundary)$"))
            .match(QString::fromLatin1(type));
    QVERIFY2(match.hasMatch(), type.constData());
    const QByteArray boundary = match.captured(1).toLatin1();
    const QByteArray expected =
        "--" + boundary + "\r\n" + "content-disposition: form-data; name=\"file\"; filename=\"package.pkg\"\r\n" +
        "Content-Type: Application/octet-string\r\n" + "\r\n" + archive + "\r\n--" + boundary + "--\r\n";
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
    QCOMPARE(valid, QStringList({QStringLiteral("0"), QStringLiteral("1")}));
    const QString fileName = QString::fromUtf8(root.child("filename").text().get());

    QByteArray commitBytes = CommitBody(fileName, QStringLiteral("1052"));
    QBuffer commit(&commitBytes);
    commit.open(QIODevice::ReadOnly);
    QBuffer final;
    final.open(QIODevice::ReadWrite);
    QVERIFY(SendPackageCommit(commit, final));
    const TDemoServerProcess::TRecorded sent = m_server->Recorded().value(1);
    QCOMPARE(sent.Body, "step=2&filename=" + fileName.toLatin1() + "&validreports=1052");
    QCOMPARE(sent.Header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    TXMLDocument message;
    message.LoadFromBytes(final.data());
    QCOMPARE(QString::fromUtf8(message.DocumentElement().text().get()), QStringLiteral("Прийнято звітів: 1 (1052)."));
    QCOMPARE((*m_guard)->ServerLines.filter(QStringLiteral("Отправка пакета")).size(), 2);

    const auto stored = std::make_unique<TXMLDocument>();
    stored->LoadFromBytes(ReadFileBytes(m_server->StoreFolder() + QStringLiteral("/02071_1052.xml")));
    QCOMPARE(ReportIds(*stored), QStringList{QStringLiteral("1052")});
    QVERIFY(!GetRequestList().contains("id=\"1052\""));
}

void TestServerOperations::failedRequestsShowTheirDetails_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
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
    out.write("kept");
    QVERIFY(!GetPackage(QStringLiteral("1051"), out));
    // Nothing of a broken answer stays in the caller's buffer.
    QCOMPARE(out.data(), QByteArray("kept"));
    const QStringList lines = (*m_guard)->ServerLines;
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
    QVERIFY(GetRequestList().isEmpty());
    const QStringList lines = (*m_guard)->ServerLines;
    const QString expected = line.contains(QStringLiteral("%1")) ? line.arg(m_program->File(caFile)) : line;
    QVERIFY2(lines.contains(expected), qPrintable(lines.join(QLatin1Char('\n'))));
    QCOMPARE(lines.last(), QStringLiteral("|failed"));
    QVERIFY(m_server->Recorded().isEmpty()); // nothing reached the server
    QVERIFY(!TSignInState::Instance().Authorized);
}

void TestServerOperations::proxyIsUsedOnlyWhenSwitchedOn()
{
    TConnectProxy proxy(QStringLiteral("proxyuser"), QStringLiteral("pr:oxy&pass"));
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
    QCOMPARE(proxy.Tunnels, QStringList{QStringLiteral("127.0.0.1:%1").arg(m_server->Port())});

    // Wrong proxy credentials: the tunnel is refused and the request fails.
    WritePasswordSetting(QStringLiteral("ProxyPassword"), QStringLiteral("wrong"));
    (*m_guard)->ServerLines.clear();
    QVERIFY(!GetPackage(QStringLiteral("1051"), out));
    QCOMPARE(proxy.Tunnels.size(), 1);
    QVERIFY(proxy.Refused > 0);
    QVERIFY((*m_guard)->ServerLines.contains(QStringLiteral("ResultCode = 105"))); // proxy authentication required
}

void TestServerOperations::secondOperationIsRefusedWhileOneRuns()
{
    SignIn();
    m_server->SetFault(QStringLiteral("hang"));
    QString refusal;
    QTimer::singleShot(200, [&refusal] {
        QBuffer other;
        other.open(QIODevice::ReadWrite);
        refusal = ErrorOf([&other] { GetPackage(QStringLiteral("1052"), other); });
    });
    QBuffer out;
    out.open(QIODevice::ReadWrite);
    QVERIFY(!GetPackage(QStringLiteral("1051"), out));
    QCOMPARE(refusal, QStringLiteral("Обмен с сервером уже выполняется. Дождитесь его окончания и закройте его окно."));
    QCOMPARE(m_server->Recorded().size(), 1);
    // Once the first one is over, the next may start.
    m_server->SetFault(QStringLiteral("none"));
    QVERIFY(GetPackage(QStringLiteral("1052"), out));
}

void TestServerOperations::logEntries()
{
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
    qsizetype at = 0;
    for (const QString& entry : expected) {
        const qsizetype found = log.indexOf(entry, at);
        QVERIFY2(found >= 0, qPrintable(entry + QStringLiteral("\nin\n") + log));
        at = found;
    }
}

QTEST_GUILESS_MAIN(TestServerOperations)
#include "TestServerOperations.moc"
