#pragma once

#include <QByteArray>
#include <QString>

class TRequestCatalog;

// The upload side of the demo server. An upload is checked report by report and kept as pending under a
// file name of its own; the commit that names it stores its accepted reports, one file per report, in the
// store folder ("<orgcode>_<reportid>.xml", a package document with that one report) and takes them off
// the request list.
class TUploadDesk
{
public:
    TUploadDesk(const QString& storeFolder, TRequestCatalog& catalog);

    // The upload answer document for the multipart body; raises Exception when the body or the package in it
    // cannot be read.
    QByteArray Upload(const QByteArray& contentType, const QByteArray& body);
    // The final message document for the commit form body.
    QByteArray Commit(const QByteArray& formBody);

private:
    QString PendingPath(const QString& fileName) const;

    QString m_store;
    TRequestCatalog& m_catalog;
};
