#pragma once

#include "base/UiServices.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

// The UI services of a test: records what the code under test shows and answers from queues. A question or
// dialog with nothing queued fails the running test at once (and is answered Cancel, No or "" so that nothing
// hangs); whatever is left queued when the guard ends fails the test too.
class TTestUiServices : public IUiServices
{
public:
    struct TShown
    {
        TMessageKind Kind;
        QString Text;
    };

    void Show(TMessageKind kind, const QString& text) override;
    TAnswer Ask(const QString& text, bool withCancel) override;
    QStringList GetOpenFileNames(const TFileRequest& request) override;
    QString GetOpenFileName(const TFileRequest& request) override;
    QString GetSaveFileName(const TFileRequest& request) override;
    // Folder dialogs take their answers from FileNames too.
    QString GetFolderName(const TFileRequest& request) override;
    QString SelectLocalization(const QString& packageFileName, bool loaded) override;
    bool SignIn(TSignIn& data) override;
    std::unique_ptr<IServerProgress> BeginServerOperation() override;
    std::unique_ptr<IProcessLog> OpenProcessLog(const QString& caption) override;

    // Message boxes and questions (questions as mkConfirmation), in order.
    std::vector<TShown> Shown;
    std::deque<TAnswer> Answers;
    // One entry per file dialog; an empty list stands for a cancelled dialog.
    std::deque<QStringList> FileNames;
    // The last file dialog asked for.
    TFileRequest LastFileRequest;
    // One entry per local-data choice. The choice comes with every package opening, so a test that queues none
    // keeps its packages as they came ("Не менять локальные данные") instead of failing.
    std::deque<QString> LocalDataChoices;
    // What each local-data choice was offered for: the package's file name and whether it held local data.
    std::vector<std::pair<QString, bool>> LocalDataOffers;
    // One entry per sign-in dialog; none stands for a cancelled dialog.
    std::deque<std::optional<TSignIn>> SignIns;
    // What the sign-in dialogs were shown with.
    std::vector<TSignIn> SignInsShown;
    // Lines of every server operation's window and of every process log, in order; "|failed" and "|done" mark
    // how each server operation ended, "|finished" each process log.
    QStringList ServerLines;
    // The reason sentence of every failed server operation, in order.
    QStringList ServerReasons;
    // Cancels the server operation that runs ("Прервать"); empty while none does.
    std::function<void()> CancelServerOperation;
    QStringList ProcessLines;
    // When set, server operations show this progress (a real window in window tests) instead of ServerLines.
    std::function<std::unique_ptr<IServerProgress>()> ServerProgressWindow;
    // The "Прервать" of the process log that is open and busy, when its work can be stopped; empty otherwise.
    std::function<void()> ProcessCancel;
    // When set, process logs are this (a real window in window tests) instead of ProcessLines.
    std::function<std::unique_ptr<IProcessLog>(const QString&)> ProcessLogWindow;
    // Requests that found nothing queued.
    QStringList Unexpected;

    // Fails the running test when anything queued was not used.
    void VerifyConsumed();

private:
    void Unasked(const QString& what);
};

// Puts every process-wide state back to the start (UI services, log switch, language, change hub, decimal
// separator, server sign-in) for the lifetime of the object and installs a fresh TTestUiServices; use one per
// test case.
class TTestGuard
{
public:
    TTestGuard();
    ~TTestGuard();
    TTestGuard(const TTestGuard&) = delete;
    TTestGuard& operator=(const TTestGuard&) = delete;
    TTestUiServices& operator*() { return *m_services; }
    TTestUiServices* operator->() { return m_services; }

private:
    TTestUiServices* m_services;
    std::unique_ptr<IUiServices> m_previous;
};

// Resets every process-wide state to what a fresh process has.
void ResetProcessState();

// A temporary program folder: the program path points into it while the object lives.
class TProgramDirScope
{
public:
    TProgramDirScope();
    ~TProgramDirScope();
    QString Path() const { return m_dir.path(); }
    QString File(const QString& name) const { return m_dir.filePath(name); }
    // Puts the built catalogues (target tallix_locale) under locale/ in the folder, so that the program shows
    // its Ukrainian texts; fails the running test when there are none.
    void CopyCatalogues() const;
    // Puts the help pages (target tallix_help) under help/ in the folder.
    void CopyHelpPages() const;

private:
    QTemporaryDir m_dir;
};

QString TestDataPath(const QString& name);
QByteArray ReadFileBytes(const QString& path);
void WriteFileBytes(const QString& path, const QByteArray& bytes);
// The files and folders below dir, relative, sorted; a work folder's lock file is left out.
QStringList ListTree(const QString& dir);
// Writes a package file (a ZIP holding "data.xml") with the given document; returns path.
QString WritePackage(const QString& path, const QByteArray& document);
// The "data.xml" document of a package file.
QByteArray ReadPackageDocument(const QString& path);
// The stored rows of one report of a package document, each as its attributes "name=value" joined with blanks.
QStringList ReportRows(const QByteArray& document, const char* id);
// The text of the program's error that action raises; "" when it raises none.
QString ErrorOf(const std::function<void()>& action);
