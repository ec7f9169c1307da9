/*
 * Maps the version setting text to TSoftSupport and maps each version to its section name and
 * product name. It also checks a database build against the bounds a report declares for that
 * version. The functions are independent of each other; ReadSoftSupport only combines reading the
 * setting with SoftSupportFromText.
 */
#include "db/SoftSupport.h"

#include "base/Exception.h"
#include "base/Format.h"
#include "base/Helpers.h"
#include "base/Language.h"
#include "base/Settings.h"
#include "base/XMLHelpers.h"
#include "model/Report.h"

TSoftSupport SoftSupportFromText(const QString& text)
{
    // The match is exact and case-sensitive, so "ssvenlor5" gives ssInvalid.
    if (text == QLatin1String("ssVenlor5"))
        return ssVenlor5;
    if (text == QLatin1String("ssVenlor6"))
        return ssVenlor6;
    return ssInvalid;
}

TSoftSupport ReadSoftSupport()
{
    return SoftSupportFromText(ReadSetting(QStringLiteral("SoftSupport")).toString());
}

QString SoftSupportSection(TSoftSupport version)
{
    switch (version) {
    case ssVenlor5:
        return QStringLiteral("venlor5");
    case ssVenlor6:
        return QStringLiteral("venlor6");
    default:
        return QString();
    }
}

QString SoftSupportProduct(TSoftSupport version)
{
    switch (version) {
    case ssVenlor5:
        return QStringLiteral("Venlor 5");
    case ssVenlor6:
        return QStringLiteral("Venlor 6");
    default:
        return QString();
    }
}

void CheckDatabaseVersion(TReport* report, TSoftSupport version, const QString& product, int databaseBuild,
                          const QString& versionText)
{
    // The report's "info" element is required, but a missing per-version bounds element is
    // reported with the message below.
    const TXMLNode info = FindChildNode(report->XMLNode(), QStringLiteral("info"), xeRaise);
    const QString element = version == ssVenlor5   ? QStringLiteral("dbversion_venlor5")
                            : version == ssVenlor6 ? QStringLiteral("dbversion_venlor6")
                                                   : QString();
    const TXMLNode bounds = element.isEmpty() ? TXMLNode() : FindChildNode(info, element, xeSilent);
    if (!bounds)
        throw Exception(
            Translate("В отчете не удалось получить информацию о требуемой версии базы данных программы \"Venlor\""));
    const QString min = GetAttr(bounds, QStringLiteral("min"), QString(), xeSilent);
    const QString max = GetAttr(bounds, QStringLiteral("max"), QString(), xeSilent);
    const int minimum = VersionBuild(min);
    const int maximum = VersionBuild(max);
    // An unreadable minimum counts as a package error, while an unreadable maximum only removes
    // the upper bound.
    if (minimum == -1)
        throw Exception(Translate("[TReport.DataImport1]Ошибка в пакете. Запрашивается некорректная версия БД:\"") + min +
                        QStringLiteral("\""));
    // Builds are compared as numbers: a minimum of build 500 against a database build of 480
    // raises here.
    if (minimum > databaseBuild)
        throw Exception(Fmt(Translate("Ожидалась база данных %s не меньше версии: %s,\r\nнайдена версия: %s"), product,
                            min, versionText));
    // An absent or malformed maximum sets no upper bound.
    if (maximum != -1 && maximum < databaseBuild)
        throw Exception(Fmt(Translate("Ожидалась база данных %s не больше версии: %s,\r\nнайдена версия: %s"), product,
                            max, versionText));
}
