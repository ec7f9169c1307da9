#pragma once

#include "base/UiServices.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

// The sign-in dialog of the student-records database: user name (upper case), password (always empty at
// first), the remember box. OK only while both fields hold something.
class TfmLogin : public QDialog
{
    Q_OBJECT

public:
    explicit TfmLogin(const TSignIn& data, QWidget* parent = nullptr);

    // What the user entered; meaningful after OK.
    TSignIn Data() const;

    QLineEdit* eUser;
    QLineEdit* ePassword;
    QCheckBox* cbRemember;
    QPushButton* btnOk;
    QPushButton* btnCancel;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void UpdateOk();
};

// Shows the dialog modally; true on OK, with data filled from it.
bool ShowLogin(TSignIn& data, QWidget* parent = nullptr);

// Makes an edit turn what is typed into upper case, keeping the cursor where it was.
void ForceUpperCase(QLineEdit* edit);
