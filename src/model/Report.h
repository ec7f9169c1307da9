#pragma once

#include "model/AddInfo.h"
#include "model/ReportNode.h"

#include <QDate>

#include <memory>
#include <vector>

class IReportSessionLink;
class IValidationWindow;
class TDataPacket;
class TDescription;
class TGuideList;
class TTallixFile;
class TUniqueFieldValueList;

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
    // Why the upload would refuse this report, in a few words; "" when it would take it. The one rule that both
    // the upload and the package check follow.
    QString UploadRefusal() const;
    // The message with which the upload refuses the report (CheckValid's text); "" when it would take it.
    QString UploadRefusalMessage() const;
    // Reads the report's guides and description and finds (or creates) its "data" and "params" elements.
    // The report window calls it each time it builds itself; a failed load leaves no description.
    void Load();
    // Empties the stored rows and parameters; the next SaveData writes the parameters again.
    void Clear();
    // The stored "DATAPACKET" as a document of its own; raises when "data" holds none.
    QByteArray GetData() const;
    // The stored "DATAPACKET" read straight from the document, for the dataset; raises like GetData.
    void GetData(TDataPacket& packet) const;
    // Replaces the stored rows by the document in bytes; a document that does not parse changes nothing.
    void SetData(const QByteArray& bytes);
    // Whether "data" holds anything to load.
    bool HasData() const;
    // Takes the rows from the open report session into the document, with the parameters when they are
    // not written yet and the validation result. Without a session (or rows) it changes nothing.
    void SaveData();
    void WriteValidResult(TXMLNode info) const;
    void SetValidResult(bool value);
    // Every filter parameter takes its box's value as the applied one.
    void RememberFilterValues();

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
    TGuideList* Guides() const { return m_guides.get(); }
    TDescription* Description() const { return m_description.get(); }
    TUniqueFieldValueList* UniqueValues() const { return m_uniqueValues.get(); }
    TXMLNode DataNode() const { return m_dataNode; }
    TXMLNode ParamsNode() const { return m_paramsNode; }
    TXMLNode ImportNode() const { return m_importNode; }
    // The open report session (the rows being edited); none while the report is not open.
    IReportSessionLink* Session() const { return m_session; }
    // The session sets itself while it exists and unsets itself with nullptr. Raises when another one exists:
    // a report is edited in one place at a time.
    void SetSession(IReportSessionLink* session);
    // A guide the report's repeaters follow changed: the open session is built again afterwards.
    void RequestRebuild();
    // The change-hub name of this report's entries: unique per package.
    QString HubName() const;
    IValidationWindow* ValidationWindow() const { return m_validationWindow; }
    // The validation window sets itself while it is open and unsets itself with nullptr.
    void SetValidationWindow(IValidationWindow* window) { m_validationWindow = window; }

    static QDate ParseDate(const QString& text);
    static int ParseInteger(const QString& text);

private:
    void EnsureDataNodes();
    void WriteParams();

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
    // Destroyed in reverse order: the key list refers to the description, whose lookups use the guides.
    std::unique_ptr<TGuideList> m_guides;
    std::unique_ptr<TDescription> m_description;
    std::unique_ptr<TUniqueFieldValueList> m_uniqueValues;
    TXMLNode m_dataNode;
    TXMLNode m_paramsNode;
    TXMLNode m_importNode;
    IValidationWindow* m_validationWindow = nullptr;
    IReportSessionLink* m_session = nullptr;
};
