#pragma once

#include "model/ILookupBox.h"

#include <QComboBox>

#include <vector>

// A filter parameter's selection box: titles with a picture for the state of each entry's guide item,
// keys kept beside them, yellow while the selection is not applied yet.
class TLookupComboBox : public QComboBox, public ILookupBox
{
    Q_OBJECT

public:
    explicit TLookupComboBox(QWidget* parent = nullptr);

    void Clear() override;
    void Add(const QString& key, const QString& title, const TGuideItem* item) override;
    int Count() const override;
    QString KeyAt(int index) const override;
    int ItemIndex() const override;
    void SetItemIndex(int index) override;
    void SetColor(TColor color) override;

    TColor Color() const { return m_color; }
    // While busy every entry shows the neutral picture; the states are painted again afterwards.
    void SetBusy(bool busy);
    // Repaints the pictures after counters or in-use flags changed.
    void RefreshImages();
    static int ImageIndexFor(const TGuideItem* item);

private:
    std::vector<QString> m_keys;
    std::vector<const TGuideItem*> m_items;
    TColor m_color = clWindow;
    bool m_busy = false;
};
