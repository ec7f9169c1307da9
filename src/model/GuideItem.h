#pragma once

// The state of one lookup entry that comes from a guide item: whether the item is in use and how many
// rows of the open report hold its key.
class TGuideItem
{
public:
    explicit TGuideItem(bool inUse) : InUse(inUse) {}

    bool UsedInReport() const { return m_useInReportCnt > 0; }
    void UseInReportInc() { ++m_useInReportCnt; }
    // Raises when the counter is already 0: a row was deleted that was never counted.
    void UseInReportDec();
    int UseInReportCnt() const { return m_useInReportCnt; }

    bool InUse;

private:
    int m_useInReportCnt = 0;
};
