#pragma once

#include "base/ZrJvAppXMLFileStorage.h"
#include "base/ZrJvFormStorage.h"

#include <memory>

// The main window's settings: the settings file (the default storage) and the main window's own form storage
// "fmReports" with its named values under "values". The main window creates it first thing and destroys it
// last; while it exists it is what ReadSetting, WriteSetting, RestoreSettings and SaveSettings work on, and
// its destruction writes the file.
class TMainSettings
{
public:
    TMainSettings();
    ~TMainSettings();
    TMainSettings(const TMainSettings&) = delete;
    TMainSettings& operator=(const TMainSettings&) = delete;

    // The instance that exists, nullptr before the main window made one.
    static TMainSettings* Current();

    TZrJvAppXMLFileStorage& AppStorage() { return *m_appStorage; }
    TZrJvFormStorage& FormStorage() { return *m_formStorage; }

    void RestoreSettings() { m_formStorage->RestoreFormPlacement(); }
    void SaveSettings() { m_formStorage->SaveFormPlacement(); }

private:
    // Declared in this order so that the form storage goes first and the file is written last.
    std::unique_ptr<TZrJvAppXMLFileStorage> m_appStorage;
    std::unique_ptr<TZrJvFormStorage> m_formStorage;
};
