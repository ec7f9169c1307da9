#pragma once

#include "FirebirdSupport.h"
#include "TestSupport.h"

#include "base/MainSettings.h"
#include "db/DMVenlor.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

// The world of the database module's tests, for a test class to derive from: a copy of the demo database made
// once per class (MakeDemoCopy in initTestCase), and per test the test UI services, a program folder with its
// settings and the database module (MakeWorld in init, DropWorld in cleanup). Tests may reset and remake
// m_settings to read back what was written.
class TDbFixture
{
protected:
    void MakeDemoCopy()
    {
        UsePrivateFirebirdEngine();
        m_demo = CopyDemoDatabase(m_dir.path());
    }

    void MakeWorld()
    {
        m_guard = std::make_unique<TTestGuard>();
        m_program = std::make_unique<TProgramDirScope>();
        m_settings = std::make_unique<TMainSettings>();
        m_dm = std::make_unique<TDMVenlor>();
    }

    // In the reverse order of making: the module commits and disconnects while its settings still exist.
    void DropWorld()
    {
        m_dm.reset();
        m_settings.reset();
        m_program.reset();
        m_guard.reset();
    }

    QTemporaryDir m_dir;
    QString m_demo;
    std::unique_ptr<TTestGuard> m_guard;
    std::unique_ptr<TProgramDirScope> m_program;
    std::unique_ptr<TMainSettings> m_settings;
    std::unique_ptr<TDMVenlor> m_dm;
};
