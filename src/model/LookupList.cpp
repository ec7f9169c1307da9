/*
 * Builds a lookup list from a "lookup" element. "item" children set fixed entries by key, and
 * "items" children append entries from the guides they name, in document order. A default key is
 * chosen afterwards. The first "items" guide becomes the source guide that TGuideKey follows.
 */
#include "model/LookupList.h"

#include "base/Exception.h"
#include "base/Helpers.h"
#include "model/GuideList.h"
#include "base/XMLHelpers.h"

void TLookupList::Load(TXMLNode element, TGuideList* guides, bool onlyUsed)
{
    // Clear also resets the source guide and the default key, so a reload starts from nothing.
    Clear();
    ForEachElement(element, [&](TXMLNode child) {
        if (SameNameNoCase(child, "item")) {
            const QString id = GetAttr(child, QStringLiteral("id"), QString(), xeRaise);
            const QString value = GetAttr(child, QStringLiteral("value"), QString(), xeRaise);
            // A later "item" with an existing key renames that entry, or removes it when its value
            // is empty, even when the entry came from a guide.
            SetFixed(id, value);
        } else if (SameNameNoCase(child, "items")) {
            const QString guideName = GetAttr(child, QStringLiteral("sourceguide"), QString(), xeRaise);
            const QString fieldId = GetAttr(child, QStringLiteral("fieldid"), QString(), xeRaise);
            const QString fieldTitle = GetAttr(child, QStringLiteral("fieldtitle"), QString(), xeRaise);
            // Only the first "items" element sets this; later guides still add entries but are not
            // followed.
            if (m_sourceGuide.isEmpty())
                m_sourceGuide = guideName;
            TGuideList::FindIn(guides, guideName, xeRaise)->FillList(*this, fieldId, onlyUsed, fieldTitle);
        }
    });

    const QString defKey = GetAttr(element, QStringLiteral("defkey"), QStringLiteral("#first"), xeSilent);
    // A missing defkey means "#first". "#first" and "#last" go through KeyAt, which raises on an
    // empty list, so an empty lookup fails Load here. With 3 entries, "#last" gives KeyAt(2).
    if (SameTextAscii(defKey, QStringLiteral("#first")))
        m_defaultKey = KeyAt(0);
    else if (SameTextAscii(defKey, QStringLiteral("#last")))
        m_defaultKey = KeyAt(Count() - 1);
    else
        m_defaultKey = defKey;
}

void TLookupList::SetFixed(const QString& key, const QString& title)
{
    const int index = IndexOfKey(key);
    // An empty title for an unknown key adds nothing.
    if (index < 0) {
        if (!title.isEmpty())
            Append(key, title, nullptr);
    } else if (title.isEmpty()) {
        m_entries.erase(m_entries.begin() + index);
    } else {
        m_entries[size_t(index)].Title = title;
    }
}

void TLookupList::Append(const QString& key, const QString& title, std::unique_ptr<TGuideItem> item)
{
    m_entries.push_back(TLookupEntry{key, title, std::move(item)});
}

void TLookupList::Clear()
{
    m_entries.clear();
    m_sourceGuide.clear();
    m_defaultKey.clear();
}

int TLookupList::IndexOfKey(const QString& key) const
{
    // Case is ignored and the first match wins, so a later entry with the same key stays hidden
    // behind the first.
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].Key.compare(key, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

const QString& TLookupList::KeyAt(int index) const
{
    if (index < 0 || index >= Count())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_entries[size_t(index)].Key;
}
