/*
 * Mirrors a TListLookupBox into a combo box. Show binds the state and forces a rebuild, Sync
 * copies the titles, pictures, selection and colour, and RefreshImages or SetBusy repaint only the
 * pictures. Entries are rebuilt only when the state's Generation differs from the one last shown.
 * The m_syncing flag keeps these programmatic changes from reaching EntryChosen.
 */
#include "editing/ui/LookupComboBox.h"

#include "base/ui/ImageList.h"
#include "model/GuideItem.h"

TLookupComboBox::TLookupComboBox(QWidget* parent) : QComboBox(parent)
{
    setIconSize(QSize(16, 16));
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Index changes made inside Sync are swallowed here, so only the user's choices are reported.
    connect(this, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
        if (!m_syncing)
            emit EntryChosen(index);
    });
}

int TLookupComboBox::ImageIndexFor(const TGuideItem* item)
{
    if (!item)
        return 16;
    if (item->UsedInReport())
        return item->InUse ? 15 : 14;
    return item->InUse ? 13 : 12;
}

void TLookupComboBox::Show(const TListLookupBox* state)
{
    m_state = state;
    // Resetting the generation makes Sync rebuild the entries, unless the state's Generation is
    // itself -1.
    m_generation = -1;
    Sync();
}

void TLookupComboBox::Sync()
{
    m_syncing = true;
    if (!m_state) {
        clear();
    } else {
        if (m_generation != m_state->Generation) {
            clear();
            for (int i = 0; i < m_state->Count(); ++i)
                addItem(MainImage(m_busy ? 16 : ImageIndexFor(m_state->Items[size_t(i)])), m_state->Titles.at(i));
            m_generation = m_state->Generation;
        }
        setCurrentIndex(m_state->Index);
        if (m_color != m_state->Color) {
            m_color = m_state->Color;
            setStyleSheet(m_color == ILookupBox::clYellow ? QStringLiteral("QComboBox { background-color: #ffff80; }")
                                                          : QString());
        }
    }
    m_syncing = false;
}

QString TLookupComboBox::KeyAt(int index) const
{
    return m_state && index >= 0 && index < m_state->Count() ? m_state->KeyAt(index) : QString();
}

void TLookupComboBox::SetBusy(bool busy)
{
    m_busy = busy;
    RefreshImages();
}

void TLookupComboBox::RefreshImages()
{
    // Once the state's Generation has moved on, the items no longer match the state's entries, so
    // nothing is repainted until Sync rebuilds them.
    if (!m_state || m_generation != m_state->Generation)
        return;
    for (int i = 0; i < count(); ++i)
        setItemIcon(i, MainImage(m_busy ? 16 : ImageIndexFor(m_state->Items[size_t(i)])));
}
