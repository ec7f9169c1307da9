/*
 * Collects a search text and two options, passes them to the grid's FindNext each time the find
 * button is pressed, and shows a status line. The grid does the searching and moves its own
 * cursor; the dialog only reports whether something was found.
 */
#include "editing/ui/FindDialog.h"

#include "base/Language.h"
#include "base/ui/TranslateWindow.h"
#include "editing/ui/DBGrid.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// The grid is the dialog's parent, so the dialog is deleted with it. The line edit, check boxes
// and label are created without a parent and get one when the form layout takes them.
TFindDialog::TFindDialog(TDBGrid* grid)
    : QDialog(grid), m_grid(grid), m_text(new QLineEdit), m_currentColumn(new QCheckBox(SourceText("Только в текущем столбце"))),
      m_matchCase(new QCheckBox(SourceText("С учетом регистра"))), m_status(new QLabel)
{
    setObjectName(QStringLiteral("fmFind"));
    setWindowTitle(SourceText("Поиск"));
    m_text->setObjectName(QStringLiteral("edFindText"));
    m_currentColumn->setObjectName(QStringLiteral("cbCurrentColumn"));
    m_matchCase->setObjectName(QStringLiteral("cbMatchCase"));
    m_status->setObjectName(QStringLiteral("lblFindStatus"));
    auto* buttons = new QDialogButtonBox;
    QPushButton* next = buttons->addButton(SourceText("Найти далее"), QDialogButtonBox::ActionRole);
    next->setObjectName(QStringLiteral("btnFindNext"));
    // As the default button, it runs the next search when Enter is pressed in the text field,
    // rather than closing the dialog.
    next->setDefault(true);
    QPushButton* close = buttons->addButton(SourceText("Закрыть"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("btnClose"));
    connect(next, &QPushButton::clicked, this, &TFindDialog::FindNext);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QFormLayout(this);
    layout->addRow(SourceText("Текст:"), m_text);
    layout->addRow(m_currentColumn);
    layout->addRow(m_matchCase);
    layout->addRow(m_status);
    layout->addRow(buttons);
    TranslateWindow(this);
}

void TFindDialog::FindNext()
{
    const bool found = m_grid->FindNext(m_text->text(), m_currentColumn->isChecked(), m_matchCase->isChecked());
    // After a hit the status is cleared, so an earlier "not found" message never stays on; the
    // label only tells about the last search.
    m_status->setText(found ? QString() : Translate("Текст не найден"));
}
