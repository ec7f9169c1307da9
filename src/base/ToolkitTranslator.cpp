/*
 * Answers every toolkit translation request by its source text alone, ignoring context,
 * disambiguation and plural count.
 */
#include "base/ToolkitTranslator.h"

#include "base/Language.h"

TToolkitTranslator::TToolkitTranslator(QObject* parent) : QTranslator(parent) {}

QString TToolkitTranslator::translate(const char* context, const char* sourceText, const char* disambiguation,
                                      int n) const
{
    Q_UNUSED(context);
    Q_UNUSED(disambiguation);
    Q_UNUSED(n);
    if (!sourceText)
        return QString();
    const QString source = QString::fromUtf8(sourceText);
    const QString translated = TranslateToolkit(source);
    // An empty QString tells the toolkit that no translation exists, so it keeps its own text.
    return translated == source ? QString() : translated;
}
