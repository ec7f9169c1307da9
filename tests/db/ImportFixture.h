#pragma once

#include "FirebirdSupport.h"
#include "TestSupport.h"

#include "base/MainSettings.h"
#include "base/Settings.h"
#include "db/DMVenlor.h"
#include "editing/ReportSession.h"
#include "model/Report.h"
#include "model/TallixFile.h"

#include <QByteArray>

#include <memory>
#include <utility>
#include <vector>

// The sample package, with texts replaced; qFatal when a text to replace is not there.
inline QByteArray SampleXml(const std::vector<std::pair<QByteArray, QByteArray>>& replacements = {})
{
    QByteArray xml = ReadFileBytes(QStringLiteral(TALLIX_TEST_DATA "/../../samples/faculty.xml"));
    for (const auto& [from, to] : replacements) {
        if (!xml.contains(from))
            qFatal("fixture text not found: %s", from.constData());
        xml.replace(from, to);
    }
    return xml;
}

// One test's world: test UI services, a program folder with settings, the database module and the sample
// package's report 1051 open in a session.
struct TImportWorld
{
    TTestGuard Guard;
    TProgramDirScope Program;
    TMainSettings Settings;
    TDMVenlor DM;
    std::unique_ptr<TTallixFile> File;
    TReport* Report = nullptr;
    std::unique_ptr<TReportSession> Session;

    // The settings point at database, so that EnsureConnected connects on demand as the demo user.
    TImportWorld(const QByteArray& xml, const QString& database, const QString& softSupport = QStringLiteral("ssVenlor5"))
    {
        WriteDemoDatabaseSettings(database, softSupport);
        File = TTallixFile::Create(xml, QString());
        Report = File->FindReport(1051);
        Session = std::make_unique<TReportSession>(Report);
        Session->Build();
    }
    ~TImportWorld() { Session.reset(); }
    TTestUiServices& Ui() { return *Guard; }
};
