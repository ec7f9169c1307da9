#pragma once

#include "model/Rep.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

// The server's answer to an upload: the package header lines in the order the server sent them, one entry
// per report, and what the commit has to send back.
class TUploadResult
{
public:
    enum TStyle
    {
        tsNormal,
        tsHeading,
        tsAlert, // a report the server refused
    };
    struct TLine
    {
        QString Text; // with its line break
        TStyle Style;
    };

    // Reads the answer; one that is not an upload result (not XML, an HTML page, a document that tells nothing
    // about the package) is logged and raises Exception.
    explicit TUploadResult(const QByteArray& answer);

    // Everything the result window shows before the commit, in order.
    const std::vector<TLine>& Lines() const { return m_lines; }
    const std::vector<std::unique_ptr<TRep>>& Reports() const { return m_reports; }
    const QString& FileName() const { return m_fileName; }
    const QString& ValidReports() const { return m_validReports; }
    // "step=2&filename=...&validreports=..."; the values "" when the answer had none.
    QByteArray CommitBody() const;

private:
    std::vector<TLine> m_lines;
    std::vector<std::unique_ptr<TRep>> m_reports;
    QString m_fileName;
    QString m_validReports;
};

// The server's final message from the commit answer; an answer that is not one text in an XML document (the
// empty answer of a failed commit too) is logged and raises Exception.
QString CommitMessage(const QByteArray& answer);

// Sends the commit of an upload; the answer (empty when the commit failed) goes into answer.
bool SendCommit(const TUploadResult& result, QByteArray& answer);
