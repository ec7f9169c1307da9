/*
 * Fills a bound grid column with the lookup entries that are offered, after re-reading their
 * in-use state from the guides.
 */
#include "model/LookupGrid.h"

void TLookupGrid::RefreshControl(const QString&)
{
    if (!m_column)
        return;
    m_column->Clear();
    // ReInit runs before the entries are read, so Offered sees the guides' current in-use state.
    ReInit();
    const TLookupList& items = Items();
    for (int i = 0; i < items.Count(); ++i) {
        const TLookupEntry& entry = items.Entry(i);
        if (entry.Offered())
            m_column->Add(entry.Key, entry.Title);
    }
}
