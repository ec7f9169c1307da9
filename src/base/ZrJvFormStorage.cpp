/*
 * Holds one window's named values in memory and moves them, together with the window's placement,
 * between that memory and the application storage. The storage link is taken from the default at
 * construction and registered there, so the application storage can null it when it is destroyed;
 * each later use checks the link. Value paths join the base path, the values sub-path and the
 * name. Only RestoreFormPlacement and SaveFormPlacement touch the tree.
 */
#include "base/ZrJvFormStorage.h"

#include "base/Exception.h"
#include "base/Format.h"
#include "base/Helpers.h"
#include "base/Language.h"
#include "base/ZrJvAppXMLFileStorage.h"

namespace {
QString WithBackslash(const QString& path)
{
    // E.g. "values" becomes "values\" and "" stays "", so with no sub-path ValuePath("Left") is
    // "fmReports\Left".
    return path.isEmpty() || path.endsWith(QLatin1Char('\\')) ? path : path + QLatin1Char('\\');
}
} // namespace

TZrJvFormStorage::TZrJvFormStorage(const QString& basePath, const QString& valuesSubPath)
    : m_appStorage(TZrJvAppXMLFileStorage::Default()), m_basePath(WithBackslash(basePath)),
      m_valuesSubPath(WithBackslash(valuesSubPath))
{
    if (m_appStorage)
        m_appStorage->Attach(this);
}

TZrJvFormStorage::~TZrJvFormStorage()
{
    if (m_appStorage)
        m_appStorage->Detach(this);
}

QString TZrJvFormStorage::ValuePath(const QString& name) const
{
    return m_basePath + m_valuesSubPath + name;
}

void TZrJvFormStorage::AddValue(const QString& name, const QVariant& defaultValue)
{
    // Redeclaring a name in any ASCII case resets both default and value and takes the new
    // spelling.
    const qsizetype i = IndexOf(name);
    if (i >= 0)
        m_values[size_t(i)] = TValue{name, defaultValue, defaultValue};
    else
        m_values.push_back(TValue{name, defaultValue, defaultValue});
}

bool TZrJvFormStorage::HasValue(const QString& name) const
{
    return IndexOf(name) >= 0;
}

QStringList TZrJvFormStorage::ValueNames() const
{
    QStringList names;
    for (const TValue& v : m_values)
        names << v.Name;
    return names;
}

QVariant TZrJvFormStorage::DefaultValue(const QString& name) const
{
    return m_values[Require(name)].Default;
}

QVariant TZrJvFormStorage::ReadValue(const QString& name) const
{
    const TValue& v = m_values[Require(name)];
    // Conversion happens at read time, so WriteValue of text "5" under an Int default reads as 5.
    return ConvertSettingValue(v.Value, v.Default);
}

void TZrJvFormStorage::WriteValue(const QString& name, const QVariant& value)
{
    m_values[Require(name)].Value = value;
}

void TZrJvFormStorage::SetPlacementHandlers(TPlacementGetter getter, TPlacementSetter setter)
{
    m_getPlacement = std::move(getter);
    m_setPlacement = std::move(setter);
}

void TZrJvFormStorage::RestoreFormPlacement()
{
    if (!m_active || !m_appStorage)
        return;
    if (m_setPlacement) {
        // Placement is applied first; the values are read even without handlers.
        if (const auto placement = TWindowPlacement::Read(*m_appStorage, m_basePath))
            m_setPlacement(*placement);
    }
    for (TValue& v : m_values)
        v.Value = m_appStorage->ReadValue(ValuePath(v.Name), v.Default);
}

void TZrJvFormStorage::SaveFormPlacement()
{
    if (!m_active || !m_appStorage)
        return;
    if (m_getPlacement) {
        if (const auto placement = m_getPlacement())
            placement->Write(*m_appStorage, m_basePath);
    }
    for (const TValue& v : m_values)
        m_appStorage->WriteValue(ValuePath(v.Name), v.Value);
}

qsizetype TZrJvFormStorage::IndexOf(const QString& name) const
{
    // Linear scan; AddValue keeps names unique, so the first match is the only one.
    for (size_t i = 0; i < m_values.size(); ++i)
        if (SameTextAscii(m_values[i].Name, name))
            return qsizetype(i);
    return -1;
}

size_t TZrJvFormStorage::Require(const QString& name) const
{
    const qsizetype i = IndexOf(name);
    if (i < 0)
        throw Exception(Fmt(Translate("[TZrJvFormStorage] Неизвестное имя значения настроек: \"%s\""), name));
    return size_t(i);
}
