#pragma once

#include "TestSupport.h"

#include "editing/ReportSession.h"
#include "model/Report.h"
#include "model/TallixFile.h"
#include "validation/ValidationMaster.h"

#include <QByteArray>

#include <memory>
#include <utility>
#include <vector>

// The validation fixture's document, with texts replaced.
inline QByteArray RulesXml(const std::vector<std::pair<QByteArray, QByteArray>>& replacements = {})
{
    QByteArray xml = ReadFileBytes(TestDataPath("validation/rules.xml"));
    for (const auto& [from, to] : replacements) {
        if (!xml.contains(from))
            qFatal("fixture text not found: %s", from.constData());
        xml.replace(from, to);
    }
    return xml;
}

// A package with one report open in a session, as the report window holds it, and a validation master.
struct TOpenedReport
{
    std::unique_ptr<TTallixFile> File;
    TReport* Report = nullptr;
    std::unique_ptr<TReportSession> Session;
    std::unique_ptr<TValidationMaster> Master;

    TOpenedReport(const QByteArray& xml, qint64 id, const QString& fileName = QString())
    {
        File = TTallixFile::Create(xml, fileName);
        Report = File->FindReport(id);
        Session = std::make_unique<TReportSession>(Report);
        Session->Build();
        Master = std::make_unique<TValidationMaster>();
    }
    ~TOpenedReport()
    {
        Master.reset();
        Session.reset();
    }
    TValidationTree& Tree() { return Master->Tree(); }
    // Runs the rules; the text of the error that stopped them, "" when none did.
    QString Validate()
    {
        return ErrorOf([this] { Master->Execute(Report, *Session); });
    }
};
