/*
 * Keeps the interface language in a single process-wide state that every lookup reads. UseLanguage
 * builds a Boost.Locale locale that reads gettext catalogues for the program and toolkit domains
 * from the "locale" folder beside the program. With no locale, lookups return their input.
 * TranslateToolkit tries the program's catalogue before the toolkit's. ChooseLanguage only stores
 * the new code in the settings; the running state keeps its language.
 */
#include "base/Language.h"

#include "base/Dialogs.h"
#include "base/Helpers.h"
#include "base/Settings.h"
#include "base/ToolkitTranslator.h"

#include <QCoreApplication>
#include <QFile>
#include <QVariant>

#include <boost/locale/generator.hpp>
#include <boost/locale/message.hpp>

#include <locale>
#include <optional>

namespace {
struct TLanguageState
{
    QString Code;
    std::optional<std::locale> Locale; // none: every text stays as it is
};

TLanguageState& State()
{
    static TLanguageState state;
    return state;
}

QString Lookup(const char* domain, const QString& text)
{
    const auto& locale = State().Locale;
    if (!locale || text.isEmpty()) // gettext answers "" with the catalogue header
        return text;
    // The catalogue ids are the UTF-8 source texts.
    const std::string id = text.toStdString();
    return QString::fromStdString(boost::locale::dgettext(domain, id.c_str(), *locale));
}

const char* const NoTranslateProperty = "tallixNoTranslate";
} // namespace

QString Translate(const QString& text)
{
    return Lookup(DefaultDomain, text);
}

QString Translate(const char* text)
{
    return Translate(QString::fromUtf8(text));
}

QString TranslateToolkit(const QString& text)
{
    // An unchanged result from the program's domain means it has no entry, and only then is the
    // toolkit domain asked.
    const QString own = Lookup(DefaultDomain, text);
    return own != text ? own : Lookup(ToolkitDomain, text);
}

void UseLanguage(const QString& code)
{
    TLanguageState& state = State();
    state.Code = code;
    state.Locale.reset();
    try {
        boost::locale::generator generator;
        generator.categories(boost::locale::message_facet | boost::locale::information_facet);
        generator.add_messages_path(QFile::encodeName(ProgramDir() + QStringLiteral("locale")).toStdString());
        generator.add_messages_domain(DefaultDomain);
        generator.add_messages_domain(ToolkitDomain);
        // Only the language part names the catalogue folder; the country just makes a well-formed name.
        const QString name = code.toLower() + QLatin1Char('_') + code.toUpper() + QStringLiteral(".UTF-8");
        state.Locale = generator(name.toStdString());
    } catch (const std::exception&) {
        // A catalogue that cannot be read counts as missing: the source texts are shown.
        state.Locale.reset();
    }
}

void ResetLanguage()
{
    State() = TLanguageState();
}

QString CurrentLanguage()
{
    return State().Code;
}

QString SelectLanguage(const QString& stored)
{
    // Anything other than "ru", ignoring the case of Latin letters and including an empty value,
    // falls back to "ua".
    const QString code = SameTextAscii(stored, QStringLiteral("ru")) ? QStringLiteral("ru") : QStringLiteral("ua");
    UseLanguage(code);
    return code;
}

void ChooseLanguage(const QString& code)
{
    WriteSetting(QStringLiteral("Language"), code);
    ShowPlainMessage(Translate("Изменения вступят в силу после перезагрузки."));
}

void RegisterToolkitDomain()
{
    auto* app = QCoreApplication::instance();
    // Does nothing without an application, or when a toolkit translator is already its direct
    // child, so calling it twice installs one translator.
    if (!app || app->findChild<TToolkitTranslator*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    // Parented to the application, which owns it.
    QCoreApplication::installTranslator(new TToolkitTranslator(app));
}

void ExcludeFromTranslation(QObject* object)
{
    object->setProperty(NoTranslateProperty, true);
}

bool ExcludedFromTranslation(const QObject* object)
{
    // An object never marked has no such property and reads as false.
    return object->property(NoTranslateProperty).toBool();
}
