/*
 * Shows the server's answer to an upload and sends the commit that confirms it. The constructor
 * keeps the answer as a TUploadResult and appends each of its lines in that line's style. Upload
 * sends the commit once, appends a heading and the server's final message, and marks the upload
 * finished on every way out. Until then done asks before any close, so Close, Esc or the window's
 * close button can all be declined.
 */
#include "net/ui/ShowUploadResult.h"

#include "base/Dialogs.h"
#include "base/Exception.h"
#include "base/Language.h"
#include "base/ui/FmHelp.h"
#include "base/ui/TranslateWindow.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {
// The font the result has always been shown in, where the system has it; the system's own font otherwise.
QFont ResultFont()
{
    // Starts from the application font, so everything but the family follows the system; the
    // family is swapped only when that family is installed, and the size is 10 points either way.
    QFont font = QApplication::font();
    const QString classic = QStringLiteral("MS Sans Serif");
    if (QFontDatabase::families().contains(classic, Qt::CaseInsensitive))
        font.setFamily(classic);
    font.setPointSize(10);
    return font;
}
} // namespace

TShowUploadResult::TShowUploadResult(const QByteArray& answer, QWidget* parent)
    : QDialog(parent), reMessages(new QTextEdit), btnUpload(new QPushButton(SourceText("Загрузить"))),
      btnClose(new QPushButton(SourceText("Закрыть"))), m_result(answer)
{
    setObjectName(QStringLiteral("ShowUploadResult"));
    setWindowTitle(SourceText("Результат загрузки пакета"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    reMessages->setObjectName(QStringLiteral("reMessages"));
    reMessages->setReadOnly(true);
    reMessages->setFont(ResultFont());
    // The server's texts are shown as they came.
    ExcludeFromTranslation(reMessages);
    btnUpload->setObjectName(QStringLiteral("btnUpload"));
    btnClose->setObjectName(QStringLiteral("btnClose"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(reMessages, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnUpload);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    connect(btnUpload, &QPushButton::clicked, this, [this] { Guarded([this] { Upload(); }); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    TranslateWindow(this);
    SetHelpPage(this, QStringLiteral("upload.html"));
    resize(590, 409);
    for (const TUploadResult::TLine& line : m_result.Lines())
        Append(line.Text, line.Style);
}

TShowUploadResult::~TShowUploadResult() = default;

void TShowUploadResult::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    reMessages->setFocus();
}

void TShowUploadResult::Append(const QString& text, TUploadResult::TStyle style)
{
    QTextCharFormat format;
    format.setFont(ResultFont());
    // Alerts, the refused reports, show yellow on red; headings use the disabled text colour in
    // bold; normal lines use the palette's text colour.
    switch (style) {
    case TUploadResult::tsNormal:
        format.setForeground(palette().color(QPalette::Text));
        break;
    case TUploadResult::tsHeading:
        format.setForeground(palette().color(QPalette::Disabled, QPalette::Text));
        format.setFontWeight(QFont::Bold);
        break;
    case TUploadResult::tsAlert:
        format.setForeground(QColor(Qt::yellow));
        format.setBackground(QColor(Qt::red));
        break;
    }
    QTextCursor cursor(reMessages->document());
    cursor.movePosition(QTextCursor::End);
    // Text goes in at the end with its own format and the view follows it; line breaks come from
    // the texts themselves, as the newline added to the heading shows.
    cursor.insertText(text, format);
    reMessages->moveCursor(QTextCursor::End);
    reMessages->ensureCursorVisible();
    // The text shows at once, also while the commit waits for the server.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TShowUploadResult::Upload()
{
    // The button is disabled first, so the commit is sent only once, whether it succeeds, fails or
    // throws.
    btnUpload->setEnabled(false);
    QByteArray answer;
    // Whatever the commit did, the upload is over: the window closes without asking from now on.
    struct TFinish
    {
        bool& Finished;
        ~TFinish() { Finished = true; }
    } finish{m_finished};
    const bool committed = SendCommit(m_result, answer);
    Append(Translate("Результат загрузки пакета:") + QLatin1Char('\n'), TUploadResult::tsHeading);
    // The heading is written before the check, so it appears even when the commit failed.
    if (!committed)
        throw Exception(Translate("Загрузка пакета не подтверждена; причина показана в окне обмена с сервером."));
    Append(CommitMessage(answer), TUploadResult::tsNormal);
}

void TShowUploadResult::done(int result)
{
    // Returning without calling QDialog::done keeps the dialog open when the user declines; after
    // Upload, closing never asks.
    if (!m_finished &&
        !AskYesNo(Translate("Внимание! Операция импорта данных пакета не завершена!\r\nПрервать?")))
        return;
    QDialog::done(result);
}

void ShowUploadResult(const QByteArray& answer, QWidget* parent)
{
    TShowUploadResult window(answer, parent);
    window.exec();
}
