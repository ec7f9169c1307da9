#pragma once

#include <QString>

#include <memory>

class QFileDevice;
class QLockFile;

// The program file's path: the settings file, the log, the catalogues and the help sit beside it.
// Tests point it at a temporary folder.
QString ProgramFilePath();
QString ProgramDir(); // with a trailing separator
void SetProgramFilePath(const QString& path);

// A fresh directory in the user's temporary folder, returned with a trailing separator; "" when none could be made.
QString CreateTempDir(const QString& prefix);
// Removes everything below dir (read-only and hidden entries too) and, with removeDir, dir itself.
bool DeleteTree(const QString& dir, bool removeDir);

QString IncludePathDelimiter(const QString& path);
QString IncludeTrailingBackslash(const QString& path);
bool DirectoryExists(const QString& path);
// Where a file dialog starts: folder when it exists on this computer, else the user's documents folder (the home
// folder when there is none): a folder stored on another computer, or the default "c:" drive, means nothing here.
QString StartFolder(const QString& folder);
QString FileExtNoDot(const QString& name);
// Why a file operation failed, in the user's language (the system's own texts are English).
QString FileErrorText(const QFileDevice& file);

// Registry on Windows; "" everywhere else.
QString ReadRegistryString(const QString& root, const QString& key, const QString& valueName);
// Waits ms milliseconds while the event loop keeps running.
void Delay(int ms);
QString ExtractField(const QString& text, const QString& delimiter, int n);
int VersionBuild(const QString& version);
// Equal texts when the case of the Latin letters A to Z is ignored; every other character must match.
bool SameTextAscii(const QString& a, const QString& b);
// The same for UTF-8 names as the XML layer keeps them.
bool SameTextAscii(const char* a, const char* b);
// The Latin letters a to z as upper case; everything else unchanged.
constexpr char16_t AsciiUpper(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c;
}

// A work directory: a fresh "tlx" directory in the temporary folder, removed when the scope ends, also after
// an error. While it lives, the lock file WorkDirLockName inside tells other runs of the program that its
// owner is alive (see RemoveStaleWorkDirs).
class TTempDir
{
public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;
    const QString& Path() const { return m_path; }
    QString FilePath(const QString& name) const { return m_path + name; }

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
};

inline constexpr char WorkDirLockName[] = "tallix.lock";
// Work directories left behind by a lockless folder older than this are taken as abandoned.
constexpr int AbandonedWorkDirHours = 24;

// Removes the work directories that runs of the program killed midway left in the temporary folder: those
// whose lock names a process that is gone, and lockless ones older than AbandonedWorkDirHours. The directory
// of a running program, this one or another, is never touched. Returns how many were removed.
int RemoveStaleWorkDirs();
