#pragma once

#include <QDialog>

#include <memory>

class QAction;
class QTableView;
class TGuide;
class TGuideEditor;
class TGuideModel;

// The guide editor: the items of a guide as rows, its column definitions as columns. Edits go straight into the
// guide; "OK" announces a changed guide so that everything that shows it refreshes.
class TfmGuide : public QDialog
{
    Q_OBJECT

public:
    // Raises when the guide lacks its columns or items or a definition is incomplete. A key list that could not
    // be built whole is reported once; the window still opens.
    explicit TfmGuide(TGuide* guide, QWidget* parent = nullptr);
    ~TfmGuide() override;

    TGuideEditor& Editor() const { return *m_editor; }
    QTableView* Grid() const { return vstGuide; }

    QTableView* vstGuide = nullptr;
    QAction* actAddItem = nullptr;
    QAction* actDeleteItem = nullptr;
    QAction* actOk = nullptr;
    QAction* actCancel = nullptr;

private:
    void AddItem();
    void DeleteItem();
    void Ok();

    std::unique_ptr<TGuideEditor> m_editor;
    TGuideModel* m_model = nullptr;
};

// Shows the guide editor for a guide, modally.
void EditGuide(TGuide* guide, QWidget* parent = nullptr);
