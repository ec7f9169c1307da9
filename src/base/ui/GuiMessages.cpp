/*
 * Shows modal Qt message boxes over whichever window is active, with titles and button captions
 * passed through TranslateToolkit. Show turns a message kind into an icon and a title and offers
 * one OK button. Ask offers Yes and No, and Cancel when asked for, then turns the clicked button
 * back into an answer. Both boxes carry the object name "MessageBox".
 */
#include "base/ui/GuiMessages.h"

#include "base/Language.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {
QWidget* DialogParent()
{
    // QApplication::activeWindow is nullptr when no window of the program has focus, and the box
    // then opens as a top-level window of its own.
    return QApplication::activeWindow();
}
} // namespace

void GuiMessages::Show(TMessageKind kind, const QString& text)
{
    // mkPlain keeps NoIcon and takes the program's display name as its title.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    switch (kind) {
    case TMessageKind::mkError:
        icon = QMessageBox::Critical;
        title = TranslateToolkit(QStringLiteral("Error"));
        break;
    case TMessageKind::mkWarning:
        icon = QMessageBox::Warning;
        title = TranslateToolkit(QStringLiteral("Warning"));
        break;
    case TMessageKind::mkInformation:
        icon = QMessageBox::Information;
        title = TranslateToolkit(QStringLiteral("Information"));
        break;
    case TMessageKind::mkConfirmation:
        icon = QMessageBox::Question;
        title = TranslateToolkit(QStringLiteral("Confirm"));
        break;
    case TMessageKind::mkPlain:
        title = QApplication::applicationDisplayName();
        break;
    }
    QMessageBox box(icon, title, text, QMessageBox::NoButton, DialogParent());
    box.setObjectName(QStringLiteral("MessageBox"));
    box.addButton(TranslateToolkit(QStringLiteral("OK")), QMessageBox::AcceptRole);
    box.exec();
}

TAnswer GuiMessages::Ask(const QString& text, bool withCancel)
{
    QMessageBox box(QMessageBox::Question, TranslateToolkit(QStringLiteral("Confirm")), text, QMessageBox::NoButton,
                    DialogParent());
    box.setObjectName(QStringLiteral("MessageBox"));
    QPushButton* yes = box.addButton(TranslateToolkit(QStringLiteral("&Yes")), QMessageBox::YesRole);
    QPushButton* no = box.addButton(TranslateToolkit(QStringLiteral("&No")), QMessageBox::NoRole);
    QPushButton* cancel = withCancel ? box.addButton(TranslateToolkit(QStringLiteral("Cancel")), QMessageBox::RejectRole)
                                     : nullptr;
    box.setDefaultButton(yes);
    // Escape, or closing the box from its frame, counts as Cancel when Cancel is shown and as No
    // otherwise.
    box.setEscapeButton(cancel ? static_cast<QAbstractButton*>(cancel) : no);
    box.exec();
    if (box.clickedButton() == yes)
        return TAnswer::Yes;
    if (cancel && box.clickedButton() == cancel)
        return TAnswer::Cancel;
    // Every outcome other than Yes or a shown Cancel, including a box closed without a click,
    // answers No.
    return TAnswer::No;
}
