// The demo reporting server for the tests, the benchmarks and the demo set-up.
#include "DemoServer.h"

#include "base/Exception.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char* argv[])
{
    // The certificate and key defaults point into the "demo-server" folder beside the executable,
    // so the server starts without --cert or --key when that folder ships with it.
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Tallix demo reporting server (HTTPS on 127.0.0.1). Prints "
                                                    "\"port N\" once it listens; reads \"fault MODE\" and \"quit\" "
                                                    "lines on standard input."));
    parser.addHelpOption();
    const QString certs = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("demo-server"));
    // The default 0 lets the system pick a free port; the port actually taken is printed once the
    // server listens.
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port; 0 picks a free one."),
                                  QStringLiteral("N"), QStringLiteral("0"));
    // Repeatable: parser.values() below collects every --packages folder in the order given.
    const QCommandLineOption packages(QStringLiteral("packages"),
                                      QStringLiteral("Folder of package documents (.xml) and packages (.pkg); "
                                                     "may be given several times."),
                                      QStringLiteral("DIR"));
    const QCommandLineOption store(QStringLiteral("store"), QStringLiteral("Folder for uploads and committed reports."),
                                   QStringLiteral("DIR"));
    const QCommandLineOption record(QStringLiteral("record"),
                                    QStringLiteral("Folder to write every request into (NNNN.head, NNNN.body)."),
                                    QStringLiteral("DIR"));
    const QCommandLineOption cert(QStringLiteral("cert"), QStringLiteral("Server certificate (PEM)."),
                                  QStringLiteral("FILE"), certs + QStringLiteral("/server.pem"));
    const QCommandLineOption key(QStringLiteral("key"), QStringLiteral("Server key (PEM)."), QStringLiteral("FILE"),
                                 certs + QStringLiteral("/server.key"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("User name of the sign-in."),
                                  QStringLiteral("NAME"), QStringLiteral("demo"));
    const QCommandLineOption password(QStringLiteral("password"), QStringLiteral("Password of the sign-in."),
                                      QStringLiteral("TEXT"), QStringLiteral("demo"));
    const QCommandLineOption fault(QStringLiteral("fault"),
                                   QStringLiteral("Fault to start with: ") +
                                       TDemoServer::FaultNames().join(QStringLiteral(", ")) + QLatin1Char('.'),
                                   QStringLiteral("MODE"), QStringLiteral("none"));
    parser.addOptions({port, packages, store, record, cert, key, user, password, fault});
    parser.process(app);
    // process() has already dealt with --help and unknown options; the two required folders are
    // checked here, and exit code 2 marks a usage error as against 1 for a failed start.
    if (!parser.isSet(packages) || !parser.isSet(store)) {
        std::fprintf(stderr, "--packages and --store are required\n");
        return 2;
    }
    try {
        TDemoServer::TOptions options;
        // Text that does not parse as a number gives 0, which asks for a free port.
        options.Port = quint16(parser.value(port).toUInt());
        options.PackageFolders = parser.values(packages);
        options.StoreFolder = parser.value(store);
        options.RecordFolder = parser.value(record);
        options.CertificateFile = parser.value(cert);
        options.KeyFile = parser.value(key);
        options.User = parser.value(user);
        options.Password = parser.value(password);
        options.Fault = parser.value(fault);
        // The constructor raises Exception when the certificate, the packages or the port cannot
        // be had; that is caught below and reported on standard error.
        TDemoServer server(options);
        // Callers read this line to learn the port; the flush matters because standard output to a
        // pipe is block-buffered and the reader would otherwise wait.
        std::printf("port %u\n", unsigned(server.Port()));
        std::fflush(stdout);
        // The server object stays alive on this stack frame for the whole event loop, which serves
        // requests and standard-input control lines until the application quits.
        return app.exec();
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
