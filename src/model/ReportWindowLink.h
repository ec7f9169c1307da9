#pragma once

#include <QByteArray>

// The report's view of its open report window.
class IReportWindow
{
public:
    virtual ~IReportWindow() = default;
    // The window's rows as a UTF-8 data packet; empty when the window has no open dataset. Also stores the
    // additional information input and raises Exception while a required item is empty.
    virtual QByteArray SaveRowsToPacket() = 0;
    // Rebuilds the window from its report.
    virtual void Rebuild() = 0;
};
