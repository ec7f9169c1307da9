#pragma once

#include "model/GuideList.h"
#include "model/Info.h"
#include "model/PackageEvents.h"
#include "model/Report.h"
#include "model/ReportNode.h"

#include <QByteArray>

#include <memory>
#include <vector>

// One open package: owns its XML document and the objects laid over it. The document is the single store
// of the package's content; saving writes it whole, elements the program does not know included.
class TTallixFile : public TReportNode
{
public:
    // Builds the package from the bytes of its "data.xml"; raises when the document is not a package.
    static std::unique_ptr<TTallixFile> Create(const QByteArray& data, const QString& fileName);
    // The same from the text of "data.xml", which the document takes over.
    static std::unique_ptr<TTallixFile> Create(TXMLText text, const QString& fileName);
    ~TTallixFile() override;

    bool GetModified() const override;
    QString GetCaption() const override;
    static QString PackageTitle();

    void PrepareReports(bool forUpload);
    // Writes the reports' rows into the document and the document into FileName as a package archive.
    void Save();
    void SaveAs(const QString& fileName);
    void MarkReportsModified();
    void ClearModified();
    // Every open report session builds itself again (the package's local data changed).
    void RefreshReportWindows();
    // Merges a local-data file into the package's guides, marks the local data loaded and rebuilds the open
    // reports. Raises, changing nothing, for a file of another type or version.
    void LoadLocalization(const QString& fileName);
    void SaveLocalization(const QString& fileName) const;
    // The document packed as an archive in dir (for the upload); returns the archive's path.
    QString PackInto(const QString& dir, const QString& zipName);

    const QString& FileName() const { return m_fileName; }
    TInfo* Info() const { return m_info.get(); }
    TGuideList* Guides() const { return m_guides.get(); }
    const std::vector<std::unique_ptr<TReport>>& Reports() const { return m_reports; }
    TReport* FindReport(qint64 id) const;
    TReportNode* GuidesNode() const { return m_guidesNode.get(); }
    TReportNode* ReportsNode() const { return m_reportsNode.get(); }
    TXMLDocument* Document() const { return m_document.get(); }
    // What this package's objects announce; the tree and the report windows subscribe.
    TPackageEvents& PackageEvents() { return m_packageEvents; }

private:
    TTallixFile(std::unique_ptr<TXMLDocument> document, const QString& fileName);
    static std::unique_ptr<TTallixFile> Build(std::unique_ptr<TXMLDocument> document, const QString& fileName);

    std::unique_ptr<TXMLDocument> m_document; // declared first: the objects below point into it
    TPackageEvents m_packageEvents;           // and the objects announce through it until they go
    QString m_fileName;
    std::unique_ptr<TInfo> m_info;
    std::unique_ptr<TGuideList> m_guides;
    std::vector<std::unique_ptr<TReport>> m_reports;
    std::unique_ptr<TReportNode> m_guidesNode;
    std::unique_ptr<TReportNode> m_reportsNode;
};
