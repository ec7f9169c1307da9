#pragma once

#include <QString>

class QObject;

// Every interface text is a Russian source text passed through Translate when it is shown;
// a format string is translated before its placeholders are filled.
QString Translate(const QString& text);
QString Translate(const char* text);
// Resource texts, the toolkit's own English texts among them (message box titles and buttons, standard
// dialogs): looked up in the program's domain first, then in the toolkit domain.
QString TranslateToolkit(const QString& text);
// Marks a Russian source text that is translated later, when its window is translated (TranslateWindow), so
// that the catalogue check finds it: setText(SourceText("Язык")).
inline QString SourceText(const char* text)
{
    return QString::fromUtf8(text);
}

// The gettext domains: the program's own texts and the toolkit's.
inline constexpr const char* DefaultDomain = "default";
inline constexpr const char* ToolkitDomain = "toolkit";

// Selects the catalogues <program dir>/locale/<code>/LC_MESSAGES/<domain>.mo for the whole process. A missing
// catalogue or entry leaves the source text, so "ru" needs none.
void UseLanguage(const QString& code);
// Back to the state at start: no language selected, every text as written.
void ResetLanguage();
// The code selected last; "" before the first UseLanguage.
QString CurrentLanguage();
// The language a stored "Language" value selects: "ru" in any letter case selects Russian, anything else
// Ukrainian. Selects it and returns its code ("ru" or "ua"), for the menu's check mark.
QString SelectLanguage(const QString& stored);
// The language menu: stores the choice for the next start and says so; the running interface stays as it is.
void ChooseLanguage(const QString& code);

// Lets the toolkit's own texts (standard buttons, file dialogs, edit menus) go through the catalogues.
// Call once the application object exists, before the first window.
void RegisterToolkitDomain();
// Keeps an object and everything below it out of TranslateWindow: SQL texts, connection parameters.
void ExcludeFromTranslation(QObject* object);
bool ExcludedFromTranslation(const QObject* object);
