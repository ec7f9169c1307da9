#pragma once

#include "model/GuideKey.h"
#include "model/ILookupBox.h"

#include <QVariant>

// A filter parameter ("filterparam"): a selection box above the grid whose key filters the rows.
class TLookupParam : public TGuideKey
{
public:
    TLookupParam(TXMLNode node, const TSubst& subst, TDescription* description, TGroupField* group, int order)
        : TGuideKey(fkFilterParam, node, subst, description, group, order)
    {
    }

    // The box is the report window's; it must outlive this binding or be unbound with nullptr.
    void SetControl(ILookupBox* control) { m_control = control; }
    ILookupBox* Control() const { return m_control; }
    const QVariant& AppliedValue() const { return m_appliedValue; }

    // The key of the selected entry; null when nothing is selected or there is no box.
    QVariant Value() const;

    // Refills the box with the offered entries and selects key, else the entry selected before (when it
    // was not the first), else the first entry.
    void RefreshControl(const QString& key) override;
    void SelectDefault();
    void RememberValue();
    bool ValueApplied() const;
    // Yellow while the selection differs from the one the view was last refreshed with.
    void UpdateColor();

private:
    // Selects the first entry with key; the first entry when there is none; nothing in an empty box.
    void SelectKey(const QString& key);

    ILookupBox* m_control = nullptr;
    QVariant m_appliedValue;
};
