#pragma once

#include "base/XMLDocument.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// The requests the demo server publishes: every report of every package document (".xml") or package
// (".pkg") in its folders is one request, under its report id. The same report of a later period (another
// begin date) is a request of its own, under its report id plus 100000 (plus 200000 for a third, ...). Several
// ids asked for at once come back as one package document holding all their reports.
class TRequestCatalog
{
public:
    // Raises Exception when a folder holds a package that cannot be read.
    explicit TRequestCatalog(const QStringList& folders);

    struct TRequest
    {
        qint64 Id = 0;       // the request's id
        qint64 ReportId = 0; // the report's
        QString BeginDate;   // as the report has it
        QString Title;
        QString PublicDate; // yyyy-mm-dd
        TXMLDocument* Package = nullptr;
        TXMLNode Report;
    };

    // The request list document of the requests not committed yet, in windows-1251.
    QByteArray RequestList() const;
    // The ZIP archive whose "data.xml" holds the reports of these ids; raises Exception naming an unknown id.
    QByteArray PackageArchive(const QList<qint64>& ids);
    bool Knows(qint64 id) const { return m_byId.contains(id); }
    // The request an uploaded report answers: its report id and period; 0 when there is none.
    qint64 RequestOf(qint64 reportId, const QString& beginDate) const;
    void MarkCommitted(qint64 id) { m_committed.insert(id); }

private:
    void AddPackage(const QString& fileName);

    std::vector<std::unique_ptr<TXMLDocument>> m_packages;
    std::vector<TRequest> m_requests;
    QHash<qint64, size_t> m_byId;
    QSet<qint64> m_committed;
    QHash<QString, QByteArray> m_archives; // built once per id list: the big benchmark package is zipped once
};

// The text of a document in windows-1251 with its declaration; characters the code page lacks as references.
QByteArray Windows1251Document(const pugi::xml_document& doc);
