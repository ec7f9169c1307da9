#pragma once

#include "net/UploadResult.h"

#include <QDialog>

class QPushButton;
class QTextEdit;

// The server's answer to an upload: the package header and every report, refused ones in yellow on red.
// "Загрузить" sends the commit and appends the server's final message; closing before that asks first,
// since the upload stays uncommitted on the server.
class TShowUploadResult : public QDialog
{
    Q_OBJECT

public:
    // Raises Exception when the answer is not XML.
    explicit TShowUploadResult(const QByteArray& answer, QWidget* parent = nullptr);
    ~TShowUploadResult() override;

    bool Finished() const { return m_finished; }
    const TUploadResult& Result() const { return m_result; }

    QTextEdit* reMessages;
    QPushButton* btnUpload;
    QPushButton* btnClose;

protected:
    void done(int result) override;
    void showEvent(QShowEvent* event) override;

private:
    void Append(const QString& text, TUploadResult::TStyle style);
    void Upload();

    TUploadResult m_result;
    bool m_finished = false;
};

// Shows the answer modally; raises Exception, without a window, when the answer is not XML.
void ShowUploadResult(const QByteArray& answer, QWidget* parent);
