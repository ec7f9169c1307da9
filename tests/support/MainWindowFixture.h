#pragma once

#include "TestSupport.h"

#include "app/ui/FmReports.h"
#include "base/Helpers.h"

#include <memory>

// The world of the main-window tests: a program folder of its own, test UI services, a folder for the test's
// files and the main window, made in that order and dropped in the reverse one. Unsaved test packages are
// dropped without a question.
class TMainWindowFixture
{
protected:
    void OpenWorld()
    {
        m_program = std::make_unique<TProgramDirScope>();
        m_messages = std::make_unique<TTestGuard>();
        m_files = std::make_unique<TTempDir>();
        m_window = std::make_unique<TfmReports>();
        // Each test remembers only its own notes.
        m_window->UseNoteHistory(m_files->FilePath("history.sqlite"));
        m_window->show();
    }

    void CloseWindow()
    {
        if (!m_window)
            return;
        if (m_window->AnyPackageModified())
            (*m_messages)->Answers.push_back(TAnswer::Yes);
        m_window->close();
        m_window.reset();
    }

    void CloseWorld()
    {
        m_files.reset();
        m_messages.reset();
        m_program.reset();
    }

    std::unique_ptr<TProgramDirScope> m_program;
    std::unique_ptr<TTestGuard> m_messages;
    std::unique_ptr<TTempDir> m_files;
    std::unique_ptr<TfmReports> m_window;
};
