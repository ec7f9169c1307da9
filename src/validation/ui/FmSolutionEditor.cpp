/*
 * Shows one explanatory note in a modal dialog with OK and Cancel, and converts its line breaks
 * between the stored form, where each line ends in CR LF, and the editor's LF. SetText normalizes
 * the stored text before it is shown, Text rebuilds the stored form, and EditNote runs both around
 * exec.
 */
#include "validation/ui/FmSolutionEditor.h"

#include "base/Language.h"
#include "base/ui/FmHelp.h"
#include "base/ui/ImageList.h"
#include "base/ui/TranslateWindow.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfmSolutionEditor::TfmSolutionEditor(QWidget* parent)
    : QDialog(parent), mEditor(new QPlainTextEdit), actOK(new QAction(MainImage(23), QStringLiteral("OK"), this)),
      actCancel(new QAction(MainImage(24), QStringLiteral("Cancel"), this))
{
    setObjectName(QStringLiteral("fmSolutionEditor"));
    setWindowTitle(SourceText("Редактор пояснительной записи"));
    // Help comes through SetHelpPage, so the title bar's help button is removed.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    SetHelpPage(this, QStringLiteral("validation.html"));
    mEditor->setObjectName(QStringLiteral("mEditor"));
    actOK->setObjectName(QStringLiteral("actOK"));
    actCancel->setObjectName(QStringLiteral("actCancel"));
    // The English captions given at construction are replaced by their toolkit translations.
    actOK->setText(TranslateToolkit(QStringLiteral("OK")));
    actCancel->setText(TranslateToolkit(QStringLiteral("Cancel")));
    // The note is plain text: what is typed is what the server receives.
    ExcludeFromTranslation(mEditor);

    auto* ok = new QPushButton(actOK->icon(), actOK->text());
    ok->setObjectName(QStringLiteral("btnOK"));
    auto* cancel = new QPushButton(actCancel->icon(), actCancel->text());
    cancel->setObjectName(QStringLiteral("btnCancel"));
    // Buttons only trigger the actions, so a click and the Ctrl+Enter shortcut reach accept or
    // reject by the same path.
    connect(ok, &QPushButton::clicked, actOK, &QAction::trigger);
    connect(cancel, &QPushButton::clicked, actCancel, &QAction::trigger);
    connect(actOK, &QAction::triggered, this, &QDialog::accept);
    connect(actCancel, &QAction::triggered, this, &QDialog::reject);
    // Ctrl+Enter accepts, as Enter makes a new line in the note.
    actOK->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    // The action must belong to the dialog for its shortcut to fire.
    addAction(actOK);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(mEditor, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    TranslateWindow(this);
    resize(521, 272);
}

QString TfmSolutionEditor::Text() const
{
    const QString text = mEditor->toPlainText();
    // An empty editor gives an empty note, not a lone line break.
    if (text.isEmpty())
        return text;
    QString result;
    // Example: "a\nb" gives "a\r\nb\r\n".
    for (const QString& line : text.split(QLatin1Char('\n')))
        result += line + QStringLiteral("\r\n");
    return result;
}

void TfmSolutionEditor::SetText(const QString& text)
{
    // Lines as they were stored: CR LF, LF or a last line break all give the same lines.
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Only one final break is dropped: "a\r\nb\r\n" shows as "a\nb", while "a\n\n" keeps one empty
    // last line.
    if (lines.endsWith(QLatin1Char('\n')))
        lines.chop(1);
    mEditor->setPlainText(lines);
}

std::pair<int, QString> EditNote(const QString& text, QWidget* parent)
{
    TfmSolutionEditor editor(parent);
    editor.SetText(text);
    const int result = editor.exec();
    // The text is returned even on Cancel; callers must check the result before using it.
    return {result, editor.Text()};
}
