/*
 * Keeps the per-entry report-usage counter from going below zero.
 */
#include "model/GuideItem.h"

#include "base/Exception.h"
#include "base/Language.h"

void TGuideItem::UseInReportDec()
{
    if (m_useInReportCnt == 0)
        throw Exception(Translate("[Description: TGuideItem.UseInReportDec] Попытка уменьшить счетчик "
                                  "\"FUseInReportCnt\" меньше \"0\""));
    --m_useInReportCnt;
}
