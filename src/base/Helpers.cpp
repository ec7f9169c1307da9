/*
 * File-system and text helpers: the program's path with a test override, trailing separators, tree
 * deletion, translated file errors, field extraction and comparison that ignores only ASCII case.
 * Work directories tie several of them together. CreateTempDir makes a folder named "tlx" plus six
 * characters that outlives its QTemporaryDir. TTempDir holds one together with a lock file for its
 * lifetime, and RemoveStaleWorkDirs deletes folders whose lock can be taken or that are old and
 * lockless.
 */
#include "base/Helpers.h"

#include "base/Exception.h"
#include "base/Format.h"
#include "base/Language.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#ifdef Q_OS_WIN
#include <QSettings>
#endif

namespace {
// An empty override means none is set and the real application path is used.
QString& ProgramPathOverride()
{
    static QString path;
    return path;
}

// The one prefix every work directory of the program gets.
const QString TempPrefix = QStringLiteral("tlx");
} // namespace

QString ProgramFilePath()
{
    if (!ProgramPathOverride().isEmpty())
        return ProgramPathOverride();
    return QCoreApplication::applicationFilePath();
}

QString ProgramDir()
{
    return IncludePathDelimiter(QDir::toNativeSeparators(QFileInfo(ProgramFilePath()).absolutePath()));
}

void SetProgramFilePath(const QString& path)
{
    ProgramPathOverride() = path;
}

QString CreateTempDir(const QString& prefix)
{
    // The prefix is cut to three characters and QTemporaryDir fills the six X's, giving the name
    // length that RemoveStaleWorkDirs checks.
    QTemporaryDir dir(QDir::tempPath() + QLatin1Char('/') + prefix.left(3) + QStringLiteral("XXXXXX"));
    if (!dir.isValid())
        return QString();
    // Without this, the folder would vanish when dir leaves scope; removing it becomes the
    // caller's job.
    dir.setAutoRemove(false);
    return IncludePathDelimiter(QDir::toNativeSeparators(dir.path()));
}

bool DeleteTree(const QString& dir, bool removeDir)
{
    // A missing or empty path counts as failure.
    if (!DirectoryExists(dir))
        return false;
    const QString base = IncludePathDelimiter(dir);
    bool ok = true;
    QDir d(base);
    const QFileInfoList entries =
        d.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo& entry : entries) {
        // Dot files are ordinary hidden entries here and must go too, or the directory stays behind.
        if (entry.isDir() && !entry.isSymLink()) {
            // Directories are recursed into, and removeDir is passed on so subfolders go when
            // asked. Writing "&& ok" after the call keeps deleting after an earlier failure.
            ok = DeleteTree(entry.filePath(), removeDir) && ok;
            continue;
        }
        QFile file(entry.filePath());
        // Symbolic links are removed as links and never followed; read-only files get owner write
        // permission first so remove can succeed.
        if (!entry.isSymLink() && !entry.isWritable())
            file.setPermissions(file.permissions() | QFileDevice::WriteOwner | QFileDevice::WriteUser);
        ok = file.remove() && ok;
    }
    // The directory itself is removed only when everything inside went.
    if (removeDir && ok)
        ok = QDir().rmdir(base);
    return ok;
}

QString IncludePathDelimiter(const QString& path)
{
    if (path.isEmpty())
        return path;
    const QChar sep = QDir::separator();
#ifdef Q_OS_WIN
    // "C:" keeps its drive-relative form, and a lone letter such as "c" becomes "c:\"; the letter
    // is upper-cased only for the check.
    const QChar last = path.back();
    if (last == QLatin1Char(':') || last == QLatin1Char('\\'))
        return path;
    if (path.size() == 1) {
        const char16_t c = path.at(0).toUpper().unicode();
        if (c >= u'A' && c <= u'Z')
            return path + QStringLiteral(":\\");
    }
#endif
    // For example, "/tmp" becomes "/tmp/".
    if (path.back() == sep)
        return path;
    return path + sep;
}

// Unlike IncludePathDelimiter, there is no drive-letter handling: only the native separator is
// appended.
QString IncludeTrailingBackslash(const QString& path)
{
    if (path.isEmpty())
        return path;
    const QChar sep = QDir::separator();
    return path.back() == sep ? path : path + sep;
}

bool DirectoryExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

QString StartFolder(const QString& folder)
{
    if (DirectoryExists(folder))
        return folder;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return DirectoryExists(documents) ? documents : QDir::homePath();
}

QString FileErrorText(const QFileDevice& file)
{
    switch (file.error()) {
    case QFileDevice::NoError:
        return QString();
    case QFileDevice::OpenError:
        // "Not found" is reported only when there is a name, the file is absent and it was not
        // opened for writing. A failed write open of a missing file points to the folder or to
        // access instead.
        if (!file.fileName().isEmpty() && !QFileInfo::exists(file.fileName()) &&
            !(file.openMode() & QIODevice::WriteOnly))
            return Translate("файл не найден");
        return Translate("файл не открывается: нет доступа или такой папки нет");
    case QFileDevice::ReadError:
        return Translate("ошибка чтения");
    case QFileDevice::WriteError:
    case QFileDevice::ResizeError:
        return Translate("ошибка записи (диск полон или защищен от записи)");
    case QFileDevice::PermissionsError:
        return Translate("нет доступа к файлу");
    case QFileDevice::RenameError:
    case QFileDevice::RemoveError:
    case QFileDevice::CopyError:
        return Translate("файл не удалось заменить");
    case QFileDevice::ResourceError:
        return Translate("недостаточно ресурсов системы");
    default:
        return Translate("ошибка файловой системы");
    }
}

QString FileExtNoDot(const QString& name)
{
    const QString fileName = QFileInfo(name).fileName();
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : fileName.mid(dot + 1);
}

QString ReadRegistryString(const QString& root, const QString& key, const QString& valueName)
{
#ifdef Q_OS_WIN
    QSettings settings(root + QLatin1Char('\\') + key, QSettings::NativeFormat);
    const QVariant value = settings.value(valueName);
    if (!value.isValid())
        return QString();
    const QString text = value.toString();
    // Values of 256 characters or more are treated as absent.
    return text.size() < 256 ? text : QString();
#else
    Q_UNUSED(root);
    Q_UNUSED(key);
    Q_UNUSED(valueName);
    return QString();
#endif
}

void Delay(int ms)
{
    QElapsedTimer timer;
    timer.start();
    // Events are processed for up to 10 ms per round, with a 1 ms sleep only while time remains;
    // Delay(0) returns at once.
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (timer.elapsed() < ms)
            QThread::msleep(1);
    }
}

QString ExtractField(const QString& text, const QString& delimiter, int n)
{
    if (text.isEmpty() || n < 1 || delimiter.isEmpty())
        return QString();
    qsizetype start = 0;
    for (int field = 1; field < n; ++field) {
        const qsizetype pos = text.indexOf(delimiter, start);
        if (pos < 0)
            return QString();
        start = pos + delimiter.size();
    }
    const qsizetype end = text.indexOf(delimiter, start);
    return end < 0 ? text.mid(start) : text.mid(start, end - start);
}

// "5.1.0.1234" gives 1234; fewer than four fields or a non-numeric fourth field gives -1.
int VersionBuild(const QString& version)
{
    const QString field = ExtractField(version, QStringLiteral("."), 4);
    bool ok = false;
    const int build = field.toInt(&ok);
    return ok ? build : -1;
}

bool SameTextAscii(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (AsciiUpper(a.at(i).unicode()) != AsciiUpper(b.at(i).unicode()))
            return false;
    return true;
}

bool SameTextAscii(const char* a, const char* b)
{
    // Compares byte by byte, so multi-byte UTF-8 sequences must match exactly. When the lengths
    // differ, one terminator meets another byte and the result is false.
    for (; *a && *b; ++a, ++b)
        if (AsciiUpper(char16_t(static_cast<unsigned char>(*a))) != AsciiUpper(char16_t(static_cast<unsigned char>(*b))))
            return false;
    return *a == *b;
}

TTempDir::TTempDir() : m_path(CreateTempDir(TempPrefix))
{
    if (m_path.isEmpty())
        throw Exception(
            Fmt(TranslateToolkit(QStringLiteral("Cannot create a temporary directory in \"%s\"")), QDir::tempPath()));
    // The work goes on without the lock when it cannot be made: the folder is then only taken as abandoned
    // once it is old.
    m_lock = std::make_unique<QLockFile>(m_path + QLatin1String(WorkDirLockName));
    // A stale time of 0 turns off staleness by age; tryLock(0) does not wait.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0))
        m_lock.reset();
}

TTempDir::~TTempDir()
{
    // The lock is released first so that its file can be deleted with the tree.
    m_lock.reset();
    DeleteTree(m_path, true);
}

int RemoveStaleWorkDirs()
{
    // Both sides of the age check are in UTC, so time zones and clock shifts do not skew it.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QFileInfoList dirs = QDir(QDir::tempPath())
                                   .entryInfoList({TempPrefix + QLatin1Char('*')},
                                                  QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::NoSort);
    int removed = 0;
    for (const QFileInfo& dir : dirs) {
        // Only the names CreateTempDir gives: the prefix and six characters.
        if (dir.isSymLink() || dir.fileName().size() != TempPrefix.size() + 6)
            continue;
        const QString path = IncludePathDelimiter(dir.absoluteFilePath());
        QLockFile lock(path + QLatin1String(WorkDirLockName));
        // Never stale by age: a save may take long. Only an owner that is gone makes the lock stale.
        lock.setStaleLockTime(0);
        // For example, a lockless folder last modified 30 hours ago passes the 24-hour check and
        // is locked and then deleted.
        if (QFileInfo::exists(path + QLatin1String(WorkDirLockName))) {
            // Takes over the lock of a process that is gone; fails while the owner runs.
            if (!lock.tryLock(0))
                continue;
        } else if (dir.lastModified().toUTC().secsTo(now) < qint64(AbandonedWorkDirHours) * 3600) {
            // Lockless and young: a folder being made this moment, or one its owner is removing.
            continue;
        } else if (!lock.tryLock(0)) {
            continue;
        }
        // Giving the lock back touches the folder, so a run cleaning up at the same moment leaves it alone.
        lock.unlock();
        // Counts only folders that were removed completely.
        if (DeleteTree(path, true))
            ++removed;
    }
    return removed;
}
