/*
 * Builds the sign-in dialog and the modal helper around it. The constructor fills the user name
 * from the caller's data in upper case and leaves the password empty. Both edits are wired so that
 * OK is enabled only while both hold text, and showEvent puts focus on the field the user must
 * fill next. ShowLogin runs the dialog modally and copies Data() back into the caller's structure
 * only on acceptance, so a cancel leaves the caller's data as it was. ForceUpperCase is also used
 * by the database setup dialog for its user name.
 */
#include "db/ui/FmLogin.h"

#include "base/Language.h"
#include "base/ui/TranslateWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

void ForceUpperCase(QLineEdit* edit)
{
    // Only textEdited is handled, which fires for the user's typing; the setText below emits
    // textChanged but not textEdited, so it does not re-enter this handler. Returning on an
    // unchanged text skips a rewrite on every keystroke that is already upper case.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        const QString upper = text.toUpper();
        if (upper == text)
            return;
        // setText moves the cursor to the end, so the position is saved first and put back after.
        // For example, typing "b" at position 1 of "AC" gives "AbC", rewritten to "ABC" with the
        // cursor back at 2.
        const int cursor = edit->cursorPosition();
        edit->setText(upper);
        edit->setCursorPosition(cursor);
    });
}

TfmLogin::TfmLogin(const TSignIn& data, QWidget* parent)
    : QDialog(parent), eUser(new QLineEdit), ePassword(new QLineEdit),
      cbRemember(new QCheckBox(SourceText("Запомнить параметры входа"))),
      btnOk(new QPushButton(TranslateToolkit(QStringLiteral("OK")))), btnCancel(new QPushButton(SourceText("Отмена")))
{
    setObjectName(QStringLiteral("fmLogin"));
    setWindowTitle(SourceText("Вход в программу"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    eUser->setObjectName(QStringLiteral("eUser"));
    ePassword->setObjectName(QStringLiteral("ePassword"));
    ePassword->setEchoMode(QLineEdit::Password);
    ePassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    cbRemember->setObjectName(QStringLiteral("cbRemember"));
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    ExcludeFromTranslation(eUser);
    ForceUpperCase(eUser);

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto* userLabel = new QLabel(SourceText("Пользователь:"));
    userLabel->setBuddy(eUser);
    auto* passwordLabel = new QLabel(SourceText("Пароль"));
    passwordLabel->setBuddy(ePassword);
    form->addRow(userLabel, eUser);
    form->addRow(passwordLabel, ePassword);
    layout->addLayout(form);
    layout->addWidget(cbRemember);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    btnOk->setDefault(true);

    connect(eUser, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
    connect(ePassword, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // The password is never shown again, whatever the caller had.
    eUser->setText(data.User.toUpper());
    cbRemember->setChecked(data.Remember);
    // Called explicitly because textChanged fires only when a text actually changes. With an empty
    // stored user name neither edit emits, and OK would keep its initial enabled state.
    UpdateOk();
    TranslateWindow(this);
    setMinimumWidth(320);
}

TSignIn TfmLogin::Data() const
{
    TSignIn data;
    data.User = eUser->text();
    data.Password = ePassword->text();
    data.Remember = cbRemember->isChecked();
    return data;
}

void TfmLogin::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Runs after the base handler so the focus choice is the last one made. An empty user name
    // gets the focus; otherwise the password does, since it always starts empty.
    if (eUser->text().isEmpty())
        eUser->setFocus();
    else
        ePassword->setFocus();
}

void TfmLogin::UpdateOk()
{
    btnOk->setEnabled(!eUser->text().isEmpty() && !ePassword->text().isEmpty());
}

bool ShowLogin(TSignIn& data, QWidget* parent)
{
    // Without a parent the active window is used, so the modal dialog belongs to whatever window
    // the user is working in.
    TfmLogin dialog(data, parent ? parent : QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Read before the dialog goes out of scope at return; a rejected dialog leaves data untouched.
    data = dialog.Data();
    return true;
}
