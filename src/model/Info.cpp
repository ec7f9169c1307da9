/*
 * Reads and writes the package header's child texts on every call instead of caching them. Missing
 * display fields read as "none", the local-data fields read as "" without an error, and
 * CheckPackage insists on the one package version this code accepts.
 */
#include "model/Info.h"

#include "base/Exception.h"
#include "base/Format.h"
#include "base/Helpers.h"
#include "base/Language.h"
#include "base/XMLHelpers.h"

namespace {
// The only package version CheckPackage accepts, compared ignoring ASCII case.
const QString PackageVersion = QStringLiteral("1.4");
const QString None = QStringLiteral("none");
} // namespace

QString TInfo::PackageType() const
{
    return GetChildText(m_node, QStringLiteral("packagetype"), None, xeInformation);
}

QString TInfo::Version() const
{
    return GetChildText(m_node, QStringLiteral("version"), None, xeInformation);
}

QString TInfo::OrgCode() const
{
    return GetChildText(m_node, QStringLiteral("orgcode"), None, xeInformation);
}

QString TInfo::OrgName() const
{
    return GetChildText(m_node, QStringLiteral("orgname"), None, xeInformation);
}

QString TInfo::LocalizationVersion() const
{
    // A package without this child gives "" silently.
    return GetChildText(m_node, QStringLiteral("localizationversion"), QString(), xeSilent);
}

bool TInfo::IsLocalizationLoaded() const
{
    // Only the text "loaded" counts, ASCII case ignored; a missing or other text gives false.
    return SameTextAscii(GetChildText(m_node, QStringLiteral("localizationstate"), QString(), xeSilent),
                         QStringLiteral("loaded"));
}

void TInfo::SetLocalizationLoaded(bool value)
{
    // Clearing writes an empty text instead of removing the child.
    SetChildText(m_node, QStringLiteral("localizationstate"), value ? QStringLiteral("loaded") : QString());
}

void TInfo::CheckPackage() const
{
    // The value is discarded; this call only makes a missing "packagetype" raise.
    GetChildText(m_node, QStringLiteral("packagetype"), QString(), xeRaise);
    const QString version = GetChildText(m_node, QStringLiteral("version"), QString(), xeRaise);
    if (!SameTextAscii(version, PackageVersion))
        throw Exception(Fmt(Translate("Ожидалась версия пакета: \"%s\". Найдена: \"%s\""), PackageVersion, version));
}
