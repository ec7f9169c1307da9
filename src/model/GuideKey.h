#pragma once

#include "model/LookupList.h"
#include "model/OrderField.h"

class TGuide;

// A column whose values are keys of a lookup list built from fixed entries and guide items. It follows
// edits of its source guide through Messager while it lives.
class TGuideKey : public TOrderField
{
public:
    ~TGuideKey() override;

    const QString& SourceGuide() const { return m_items.SourceGuide(); }
    const TLookupList& Items() const { return m_items; }
    TLookupList& Items() { return m_items; }
    const QString& DefaultKey() const { return m_items.DefaultKey(); }
    TXMLNode LookupNode() const { return m_lookupNode; }
    // The Messager entry this field registered; "" when it has no source guide.
    const QString& RegisteredName() const { return m_registeredName; }

    // Re-reads the in-use state of the entries from their guides; the entries themselves stay.
    virtual void ReInit();
    // Refills the bound control; without one nothing happens.
    virtual void RefreshControl(const QString& key);
    // Whether the source guide has an item whose "id" is id; false without such a guide.
    bool HasItem(const QString& id) const;

protected:
    TGuideKey(TFieldKind kind, TXMLNode node, const TSubst& subst, TDescription* description, TGroupField* group,
              int order);

private:
    TLookupList m_items;
    TXMLNode m_lookupNode;
    QString m_registeredName;
};
