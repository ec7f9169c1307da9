#pragma once

class TMemDataSet;

// What the report dataset asks of its report window.
class IReportView
{
public:
    virtual ~IReportView() = default;
    // The grid shows dataSet and sorts it by its columns again. A summary is read-only on the window-face colour
    // with adding and deleting rows disabled; the edit table is editable on the window colour with both enabled.
    virtual void ShowDataSet(TMemDataSet& dataSet, bool summary) = 0;
    // Refreshes the report-state line of the information sheet.
    virtual void RefreshReportState() = 0;
    // Builds the whole window again; the build first saves the current rows into the report.
    virtual void RebuildWindow() = 0;
};
