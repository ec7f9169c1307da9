/*
 * Binds a filter parameter to its selection box. Value reads the key of the selected entry, and
 * RefreshControl refills the box from the lookup's offered entries and reselects one.
 * RememberValue stores the value the view was last refreshed with, and UpdateColor compares
 * against it so that a changed but not yet applied selection shows yellow.
 */
#include "model/LookupParam.h"

QVariant TLookupParam::Value() const
{
    if (!m_control)
        return QVariant();
    const int index = m_control->ItemIndex();
    // No selection (-1) and an index past the end both give a null value, the same as having no
    // box.
    if (index < 0 || index >= m_control->Count())
        return QVariant();
    return m_control->KeyAt(index);
}

void TLookupParam::SelectKey(const QString& key)
{
    for (int i = 0; i < m_control->Count(); ++i) {
        // Keys are compared exactly, so letter case counts here, unlike TLookupList::IndexOfKey.
        if (m_control->KeyAt(i) == key) {
            m_control->SetItemIndex(i);
            return;
        }
    }
    m_control->SetItemIndex(m_control->Count() > 0 ? 0 : -1);
}

void TLookupParam::RefreshControl(const QString& key)
{
    if (!m_control)
        return;
    const int selected = m_control->ItemIndex();
    // The key is read before Clear empties the box. Index 0 is deliberately not remembered, so an
    // empty key falls back to the first entry anyway.
    const QString remembered = selected > 0 && selected < m_control->Count() ? m_control->KeyAt(selected) : QString();
    m_control->Clear();
    ReInit();
    const TLookupList& items = Items();
    for (int i = 0; i < items.Count(); ++i) {
        const TLookupEntry& entry = items.Entry(i);
        if (entry.Offered())
            m_control->Add(entry.Key, entry.Title, entry.Item.get());
    }
    SelectKey(key.isEmpty() ? remembered : key);
}

void TLookupParam::SelectDefault()
{
    if (!m_control)
        return;
    SelectKey(DefaultKey());
    UpdateColor();
}

void TLookupParam::RememberValue()
{
    if (!m_control) {
        m_appliedValue = 0;
        return;
    }
    m_appliedValue = Value();
    m_control->SetColor(ILookupBox::clWindow);
}

bool TLookupParam::ValueApplied() const
{
    // Without a box the value never counts as applied.
    return m_control && Value() == m_appliedValue;
}

void TLookupParam::UpdateColor()
{
    if (m_control)
        m_control->SetColor(ValueApplied() ? ILookupBox::clWindow : ILookupBox::clYellow);
}
