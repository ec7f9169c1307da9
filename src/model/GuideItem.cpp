#include "model/GuideItem.h"

#include "app/Exception.h"
#include "app/Language.h"

void TGuideItem::UseInReportDec()
{
    if (m_useInReportCnt == 0)
        throw Exception(Translate("[Description: TGuideItem.UseInReportDec] Попытка уменьшить счетчик "
                                  "\"FUseInReportCnt\" меньше \"0\""));
    --m_useInReportCnt;
}
