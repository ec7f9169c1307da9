/*
 * Builds the main window's settings and publishes the most recently constructed instance for the
 * free setting functions to find. The destructor clears that pointer only if it still points to
 * this instance.
 */
#include "base/MainSettings.h"

#include "base/Settings.h"

namespace {
TMainSettings*& CurrentInstance()
{
    static TMainSettings* instance = nullptr;
    return instance;
}
} // namespace

TMainSettings::TMainSettings() : m_appStorage(std::make_unique<TZrJvAppXMLFileStorage>())
{
    m_appStorage->SetDefaultStorage(true);
    m_formStorage = std::make_unique<TZrJvFormStorage>(QStringLiteral("fmReports"), QStringLiteral("values"));
    for (const TSettingDefault& value : MainWindowValues())
        m_formStorage->AddValue(value.Name, value.Default);
    // A newer instance replaces the pointer.
    CurrentInstance() = this;
}

TMainSettings::~TMainSettings()
{
    if (CurrentInstance() == this)
        CurrentInstance() = nullptr;
}

TMainSettings* TMainSettings::Current()
{
    return CurrentInstance();
}
