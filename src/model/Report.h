#pragma once

#include "model/AddInfo.h"
#include "model/ReportNode.h"

#include <QDate>

#include <memory>
#include <vector>

class TTallixFile;
class TGuideList;

// One report of a package: the request's header, description and rules with the rows the organisation fills.
class TReport : public TReportNode
{
public:
    TReport(TXMLNode node, TTallixFile* package);
    ~TReport() override;

    void ReadInfo(TXMLNode info);
    QString GetCaption() const override;
    QDate Deadline() const;
    // A report with rules that has not passed them: an information box on save, an error on upload.
    void CheckValid(bool forUpload) const;
    void SaveData();
    void WriteValidResult(TXMLNode info) const;
    void SetValidResult(bool value);

    TTallixFile* Package() const { return m_package; }
    qint64 ReportID() const { return m_reportId; }
    const QString& Title() const { return m_title; }
    QDate BeginDate() const { return m_beginDate; }
    QDate EndDate() const { return m_endDate; }
    QDate PublicDate() const { return m_publicDate; }
    int TimeLimit() const { return m_timeLimit; }
    const QString& RequestNodeKey() const { return m_requestNodeKey; }
    const QString& Comment() const { return m_comment; }
    bool HasValidation() const { return m_hasValidation; }
    bool ValidResult() const { return m_validResult; }
    const std::vector<std::unique_ptr<TAddInfo>>& AddInfo() const { return m_addInfo; }

    static QDate ParseDate(const QString& text);
    static int ParseInteger(const QString& text);

private:
    TTallixFile* m_package;
    qint64 m_reportId = 0;
    QString m_title;
    QDate m_beginDate, m_endDate, m_publicDate;
    int m_timeLimit = 0;
    QString m_requestNodeKey;
    QString m_comment;
    bool m_hasValidation = false;
    bool m_validResult = false;
    std::vector<std::unique_ptr<TAddInfo>> m_addInfo;
};
