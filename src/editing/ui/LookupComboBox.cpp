#include "editing/ui/LookupComboBox.h"

#include "base/ui/ImageList.h"
#include "model/GuideItem.h"

TLookupComboBox::TLookupComboBox(QWidget* parent) : QComboBox(parent)
{
    setIconSize(QSize(16, 16));
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
}

int TLookupComboBox::ImageIndexFor(const TGuideItem* item)
{
    if (!item)
        return 16;
    if (item->UsedInReport())
        return item->InUse ? 15 : 14;
    return item->InUse ? 13 : 12;
}

void TLookupComboBox::Clear()
{
    const QSignalBlocker quiet(this);
    clear();
    m_keys.clear();
    m_items.clear();
    setCurrentIndex(-1);
}

void TLookupComboBox::Add(const QString& key, const QString& title, const TGuideItem* item)
{
    const QSignalBlocker quiet(this);
    m_keys.push_back(key);
    m_items.push_back(item);
    addItem(MainImage(m_busy ? 16 : ImageIndexFor(item)), title);
    // Adding to an empty box would select the first entry by itself; the parameter decides what is selected.
    if (count() == 1)
        setCurrentIndex(-1);
}

int TLookupComboBox::Count() const
{
    return int(m_keys.size());
}

QString TLookupComboBox::KeyAt(int index) const
{
    return index >= 0 && size_t(index) < m_keys.size() ? m_keys[size_t(index)] : QString();
}

int TLookupComboBox::ItemIndex() const
{
    return currentIndex();
}

void TLookupComboBox::SetItemIndex(int index)
{
    setCurrentIndex(index);
}

void TLookupComboBox::SetColor(TColor color)
{
    if (m_color == color)
        return;
    m_color = color;
    setStyleSheet(color == clYellow ? QStringLiteral("QComboBox { background-color: #ffff80; }") : QString());
}

void TLookupComboBox::SetBusy(bool busy)
{
    m_busy = busy;
    RefreshImages();
}

void TLookupComboBox::RefreshImages()
{
    for (int i = 0; i < count(); ++i)
        setItemIcon(i, MainImage(m_busy ? 16 : ImageIndexFor(m_items[size_t(i)])));
}
