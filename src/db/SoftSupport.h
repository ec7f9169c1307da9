#pragma once

#include "base/XMLDocument.h"

#include <QString>

class TReport;

// The version of the student-records product the organisation runs (settings value "SoftSupport").
enum TSoftSupport
{
    ssVenlor5 = 0,
    ssVenlor6 = 1,
    ssInvalid = -1,
};

// By enumerator name; any other text is ssInvalid.
TSoftSupport SoftSupportFromText(const QString& text);
TSoftSupport ReadSoftSupport();
// "venlor5" / "venlor6", the section names package SQL is kept under; "" for an invalid version.
QString SoftSupportSection(TSoftSupport version);
// "Venlor 5" / "Venlor 6"; "" for an invalid version.
QString SoftSupportProduct(TSoftSupport version);

// Checks that the database build lies within the bounds the report's "info" asks for the product version
// (only the build number, the fourth component, is compared). Raises with the message for the user.
void CheckDatabaseVersion(TReport* report, TSoftSupport version, const QString& product, int databaseBuild,
                          const QString& versionText);
