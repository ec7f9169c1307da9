#pragma once

#include <QTranslator>

// Answers the toolkit's own translation requests (standard buttons, file dialogs, edit menus) from our
// catalogues, whatever the toolkit's context; what the catalogues lack keeps the toolkit's English text.
class TToolkitTranslator : public QTranslator
{
    Q_OBJECT

public:
    explicit TToolkitTranslator(QObject* parent = nullptr);

    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }
};
