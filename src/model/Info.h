#pragma once

#include "model/ReportNode.h"

// The package header; every value is read from its element when asked for.
class TInfo : public TReportNode
{
public:
    explicit TInfo(TXMLNode node) : TReportNode(node) {}

    QString PackageType() const;
    QString Version() const;
    QString OrgCode() const;
    QString OrgName() const;
    QString LocalizationVersion() const;
    bool IsLocalizationLoaded() const;
    void SetLocalizationLoaded(bool value);
    // Raises when "packagetype" or "version" is missing or the version is not the one this program reads.
    void CheckPackage() const;
};
