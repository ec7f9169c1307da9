#pragma once

#include "model/GuideItem.h"
#include "base/XMLDocument.h"

#include <QString>

#include <memory>
#include <vector>

class TGuideList;

// One entry of a lookup: a key with its title; entries taken from a guide item carry that item's state.
struct TLookupEntry
{
    QString Key;
    QString Title;
    std::unique_ptr<TGuideItem> Item; // none for a fixed entry

    // Offered by the controls: fixed, in use, or still held by a row of the report.
    bool Offered() const { return !Item || Item->InUse || Item->UsedInReport(); }
};

// The entries of a "lookup" or "source" element: fixed "item" entries and the items of source guides.
class TLookupList
{
public:
    // Reads element's "item" and "items" children in order, then the default key. Guides are looked up
    // through guides (raising when one is missing); with onlyUsed, guide items not in use are left out.
    void Load(TXMLNode element, TGuideList* guides, bool onlyUsed);

    // A fixed entry: a new key is appended, a known one gets the title in its place, an empty title removes it.
    void SetFixed(const QString& key, const QString& title);
    void Append(const QString& key, const QString& title, std::unique_ptr<TGuideItem> item);
    void Clear();

    int Count() const { return int(m_entries.size()); }
    const TLookupEntry& Entry(int index) const { return m_entries[size_t(index)]; }
    TLookupEntry& Entry(int index) { return m_entries[size_t(index)]; }
    // The first entry with this key, letter case ignored; -1 when none.
    int IndexOfKey(const QString& key) const;
    // The key at index; raises "List index out of bounds (%d)" outside the list.
    const QString& KeyAt(int index) const;

    // The first guide named by an "items" child; "" when the list has only fixed entries.
    const QString& SourceGuide() const { return m_sourceGuide; }
    const QString& DefaultKey() const { return m_defaultKey; }

private:
    std::vector<TLookupEntry> m_entries;
    QString m_sourceGuide;
    QString m_defaultKey;
};
