/*
 * Builds one report entry of an upload answer from an element's children, matching names ignoring
 * case. Seven children fill text fields and "isReportValid" fills the flag. Unknown children are
 * skipped, and a repeated child overwrites the earlier value.
 */
#include "model/Rep.h"

#include "base/Format.h"
#include "base/XMLHelpers.h"

TRep::TRep(TXMLNode element)
{
    ForEachElement(element, [this](TXMLNode child) {
        QString* field = nullptr;
        if (SameNameNoCase(child, "title"))
            field = &Title;
        else if (SameNameNoCase(child, "begindate"))
            field = &BeginDate;
        else if (SameNameNoCase(child, "enddate"))
            field = &EndDate;
        else if (SameNameNoCase(child, "publicdate"))
            field = &PublicDate;
        else if (SameNameNoCase(child, "timelimit"))
            field = &TimeLimit;
        else if (SameNameNoCase(child, "comment"))
            field = &Comment;
        else if (SameNameNoCase(child, "errors"))
            field = &Errors;
        if (field)
            *field = NodeText(child);
        else if (SameNameNoCase(child, "isReportValid"))
            IsReportValid = NodeText(child) == QLatin1String("1");
    });
}

QString TRep::Caption() const
{
    // For example Title "Staff" gives "Staff (<begin> - <end>)", with the date texts as stored.
    return Fmt(QStringLiteral("%s (%s - %s)"), Title, BeginDate, EndDate);
}
