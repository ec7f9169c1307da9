#pragma once

#include <QWidget>

class QAction;
class QLabel;
class QLineEdit;
class QTableWidget;
class QTimer;
class TNoteHistory;

// The explanation memory in a small window: the remembered notes, latest periods first, a search over them,
// deleting the selected ones, deleting everything, and importing notes from earlier packages.
class TfmNoteHistory : public QWidget
{
    Q_OBJECT

public:
    explicit TfmNoteHistory(TNoteHistory& history, QWidget* parent = nullptr);

    // Lists the notes again with the current search.
    void Reload();
    // Asks for package files (or a folder) and fills the history from them; says what came of it.
    void ImportFiles();
    void ImportFolder();
    // Forgets the selected notes, after asking.
    void DeleteSelected();
    // Forgets every note, after asking.
    void ClearAll();

    QLineEdit* edSearch;
    QTableWidget* grNotes;
    QLabel* lCount;
    QAction* actImportFiles;
    QAction* actImportFolder;
    QAction* actDelete;
    QAction* actClear;
    QAction* actClose;
    QAction* actHelp;

private:
    void UpdateActions();

    TNoteHistory& m_history;
    QTimer* m_searchTimer;
};

// Asks for package files and imports their notes into history, then says how many were kept and which files
// could not be read. Returns the number of notes kept.
int ImportNotesFromFiles(TNoteHistory& history);
// The same for every package in a folder the user picks.
int ImportNotesFromFolder(TNoteHistory& history);
