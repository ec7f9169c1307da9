#pragma once

#include <QString>

// Every interface text is a Russian source text passed through Translate when it is shown;
// a format string is translated before its placeholders are filled.
QString Translate(const QString& text);
QString Translate(const char* text);
// The toolkit's own English texts (message box titles and buttons, standard dialogs).
QString TranslateToolkit(const QString& text);
