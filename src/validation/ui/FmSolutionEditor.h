#pragma once

#include <QDialog>

#include <utility>

class QAction;
class QPlainTextEdit;

// The note editor: one explanatory note in a multi-line box, OK or Cancel.
class TfmSolutionEditor : public QDialog
{
    Q_OBJECT

public:
    explicit TfmSolutionEditor(QWidget* parent = nullptr);

    // The note as lines, each followed by a line break (CR LF).
    QString Text() const;
    void SetText(const QString& text);

    QPlainTextEdit* mEditor;
    QAction* actOK;
    QAction* actCancel;
};

// Shows the note editor modally with text; the result (Accepted for OK) and the edited text.
std::pair<int, QString> EditNote(const QString& text, QWidget* parent);
