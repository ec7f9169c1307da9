#pragma once

#include "base/XMLDocument.h"

#include <QString>

// One report entry of the server's answer to an upload.
class TRep
{
public:
    explicit TRep(TXMLNode element);

    QString Caption() const;

    QString Title, BeginDate, EndDate, PublicDate, TimeLimit, Comment, Errors;
    bool IsReportValid = false;
};
