#pragma once

#include "model/ListLookupBox.h"

#include <QComboBox>

// A filter parameter's selection box: shows the session's box (titles with a picture for the state of each
// entry's guide item, yellow while the selection is not applied yet) and hands the user's choice back.
class TLookupComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit TLookupComboBox(QWidget* parent = nullptr);

    // Shows state, which must outlive this box or be replaced first.
    void Show(const TListLookupBox* state);
    // Takes over the state's entries, selection and colour.
    void Sync();

    int Count() const { return count(); }
    QString KeyAt(int index) const;
    int ItemIndex() const { return currentIndex(); }
    ILookupBox::TColor Color() const { return m_color; }
    // While busy every entry shows the neutral picture; the states are painted again afterwards.
    void SetBusy(bool busy);
    // Repaints the pictures after counters or in-use flags changed.
    void RefreshImages();
    static int ImageIndexFor(const TGuideItem* item);

signals:
    // The user selected the entry at index (not emitted while the box takes over its state).
    void EntryChosen(int index);

private:
    const TListLookupBox* m_state = nullptr;
    int m_generation = -1;
    ILookupBox::TColor m_color = ILookupBox::clWindow;
    bool m_busy = false;
    bool m_syncing = false;
};
