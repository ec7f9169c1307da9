#pragma once

#include <QByteArray>

// The report's view of its open report session (the rows being edited, with or without a window).
class IReportSessionLink
{
public:
    virtual ~IReportSessionLink() = default;
    // The session's rows as a UTF-8 data packet; empty while the session has no open dataset. Also stores the
    // additional information input and raises Exception while a required item is empty.
    virtual QByteArray SaveRowsToPacket() = 0;
    // Builds the session again from its report, now (the report's local data changed).
    virtual void Rebuild() = 0;
    // Builds the session again once the current notification is over (a guide the report's repeaters follow
    // changed: the objects that are notifying are about to be replaced).
    virtual void RequestRebuild() = 0;
    // The report is going away: the session lets go of it.
    virtual void ReportDestroyed() = 0;
};
