/*
 * Unpacks ZIP packages from a file or a memory buffer into a directory, and builds archives from a
 * directory's files. An extraction opens the archive with OpenFile or OpenFromBuffer and computes
 * its byte limit once through SourceOf and UnpackLimit. Extract then checks every member's name,
 * link flag, repeated name and declared size before ExtractMember writes any of them.
 * ExtractMember streams each member in chunks, stops at its declared size, and can also keep the
 * bytes in a TXMLText. ZipFiles builds the archive in memory with BuildArchive, builds it a second
 * time when deflating enlarged a member, and commits it through QSaveFile.
 */
#include "model/Archive.h"

#include "base/Exception.h"
#include "base/Format.h"
#include "base/Helpers.h"
#include "base/Language.h"
#include "base/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QStorageInfo>

#include <zip.h>

#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {
// No member of a package comes anywhere near this; larger ones are taken for a damaged or hostile archive.
constexpr zip_uint64_t MaxMemberSize = zip_uint64_t(2) * 1024 * 1024 * 1024;
// Passed to zip_set_file_compression for deflated members; stored members get level 0.
constexpr int DeflateLevel = 6;
constexpr qint64 MiB = 1024 * 1024;
// Room left on the disk after an unpacking, for the package's own save and everything else on the machine.
constexpr qint64 FreeSpaceMargin = 256 * MiB;

// zip_discard frees an archive without writing anything, which suits read-only archives and error
// paths; BuildArchive releases ownership after its own zip_close.
struct TZipCloser
{
    void operator()(zip_t* za) const { zip_discard(za); }
};
using TZipPtr = std::unique_ptr<zip_t, TZipCloser>;

// Closes a member opened by zip_fopen_index when the pointer leaves scope, a throw included.
struct TZipFileCloser
{
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// What went wrong, in the user's language: the archive library's own texts are English.
QString ZipReason(int code)
{
    // Several library codes share one message, so the user sees a cause rather than a code; codes
    // not listed still reach the user with their number through the default branch.
    switch (code) {
    case ZIP_ER_NOZIP:
        return Translate("это не архив ZIP");
    case ZIP_ER_INCONS:
        return Translate("структура архива нарушена");
    case ZIP_ER_CRC:
        return Translate("контрольная сумма не совпадает");
    case ZIP_ER_EOF:
    case ZIP_ER_COMPRESSED_DATA:
    case ZIP_ER_ZLIB:
        return Translate("данные архива обрываются или испорчены");
    case ZIP_ER_MULTIDISK:
        return Translate("многотомные архивы не поддерживаются");
    case ZIP_ER_COMPNOTSUPP:
        return Translate("метод сжатия не поддерживается");
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
        return Translate("архив зашифрован");
    case ZIP_ER_OPEN:
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
    case ZIP_ER_TELL:
        return Translate("файл не читается");
    case ZIP_ER_WRITE:
    case ZIP_ER_TMPOPEN:
    case ZIP_ER_RENAME:
    case ZIP_ER_CLOSE:
    case ZIP_ER_REMOVE:
        return Translate("файл не записывается");
    case ZIP_ER_MEMORY:
        return Translate("недостаточно памяти");
    default:
        return Fmt(Translate("ошибка библиотеки архивов, код %d"), QString::number(code));
    }
}

int ZipCode(zip_t* za)
{
    // Reads the error last recorded on the archive handle, so it is meant for use right after a
    // failed call on za.
    return zip_error_code_zip(zip_get_error(za));
}

// A package that cannot be read: named by the user's file (or as received data), never by a work file.
[[noreturn]] void RaiseDamaged(const QString& source, const QString& reason)
{
    // An empty source stands for received data: the message then names no file.
    if (source.isEmpty())
        throw Exception(Fmt(Translate("Полученные данные не являются пакетом или повреждены: %s."), reason));
    throw Exception(Fmt(Translate("Файл \"%s\" не является пакетом или поврежден: %s."), source, reason));
}

[[noreturn]] void RaiseDamaged(const QString& source, zip_error_t* error)
{
    // The code is taken before zip_error_fini releases the error, because the message is built
    // afterwards.
    const int code = zip_error_code_zip(error);
    zip_error_fini(error);
    RaiseDamaged(source, ZipReason(code));
}

// An archive that cannot be written.
[[noreturn]] void RaiseWriteError(const QString& zipName, int code)
{
    throw Exception(Fmt(Translate("Ошибка архива \"%s\": %s"), zipName, ZipReason(code)));
}

// Refuses names that could leave the target directory or that the disk cannot hold: empty, a
// leading slash, a backslash, a colon, NUL, or any "." or ".." part. E.g. "a/../b" splits into
// "a", "..", "b" and is refused.
bool IsUnsafeMemberName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QLatin1Char(':')) || name.contains(QChar(0)))
        return true;
    const QStringList parts = name.split(QLatin1Char('/'));
    for (const QString& part : parts)
        if (part == QLatin1String("..") || part == QLatin1String("."))
            return true;
    return false;
}

bool IsSymlink(zip_t* za, zip_uint64_t index)
{
    // A member whose attributes cannot be read counts as no link.
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(za, index, 0, &opsys, &attributes) != 0)
        return false;
    // Only entries made on Unix carry a file mode, in the upper 16 bits of the external
    // attributes; S_IFMT masks out its type bits.
    return opsys == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

// A member's own fault: the reason names the member.
QString MemberReason(const QString& name, int code)
{
    // E.g. "doc.xml: " followed by the translated reason.
    return name + QStringLiteral(": ") + ZipReason(code);
}

[[noreturn]] void RaiseTooLarge(const QString& name)
{
    throw Exception(Fmt(Translate("Файл \"%s\" в архиве слишком велик"), name));
}

// Where an extraction comes from and how much it may write.
struct TUnzipSource
{
    QString Source;   // the user's file for messages; "" for received data
    QString Shown;    // the package as the limit message names it
    qint64 Limit = 0; // bytes the whole extraction may write
    // Set when the free space, not the setting, gave Limit; RaiseUnpackLimit picks its second line
    // by it.
    bool LimitByFreeSpace = false;
};

[[noreturn]] void RaiseUnpackLimit(const TUnzipSource& from)
{
    // The limit is shown in whole MiB, rounded down: a limit of 300.5 MiB reads 300.
    QString text = Fmt(Translate("Пакет %s занял бы на диске более %s МБ; распаковка остановлена."), from.Shown,
                       QString::number(from.Limit / MiB));
    if (from.LimitByFreeSpace)
        text += QStringLiteral("\r\n") + Fmt(Translate("Столько свободного места на диске нет (запас %s МБ)."),
                                              QString::number(FreeSpaceMargin / MiB));
    else
        text += QStringLiteral("\r\n") + Translate("Предел задан настройкой \"UnpackLimitMB\".");
    throw Exception(text);
}

// Writes one member, never more than its header declares: data beyond the declared size is a damaged or hostile
// archive, refused before it reaches the disk.
void ExtractMember(zip_t* za, zip_uint64_t index, zip_uint64_t declared, const QString& name, const QString& target,
                   const TUnzipSource& from, TXMLText* kept)
{
    // Folders come first, since member names may carry subfolders such as "sub/file.xml".
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        throw Exception(Fmt(Translate("Не удалось создать папку для файла \"%s\""), target));
    std::unique_ptr<zip_file_t, TZipFileCloser> member(zip_fopen_index(za, index, 0));
    if (!member)
        RaiseDamaged(from.Source, MemberReason(name, ZipCode(za)));
    // Truncate, so an existing file of the same name is replaced in full and not just overwritten
    // at the start.
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Exception(Fmt(Translate("Не удалось записать файл \"%s\": %s"), target, FileErrorText(out)));
    // Any short write throws at once with the file's error text.
    auto write = [&](const char* data, qint64 size) {
        if (out.write(data, size) != size)
            throw Exception(Fmt(Translate("Не удалось записать файл \"%s\": %s"), target, FileErrorText(out)));
    };
    // Returns the count read, 0 at the member's end; a negative result throws with the member's
    // own error.
    const auto read = [&](char* into, zip_uint64_t size) {
        const zip_int64_t n = zip_fread(member.get(), into, size);
        if (n < 0)
            RaiseDamaged(from.Source, MemberReason(name, zip_error_code_zip(zip_file_get_error(member.get()))));
        return zip_uint64_t(n);
    };
    constexpr zip_uint64_t Chunk = 256 * 1024;
    // Without kept, one 256 KiB buffer serves every chunk; with kept, data is read straight into
    // kept and scratch stays empty.
    std::vector<char> scratch(kept ? 0 : Chunk);
    if (kept) {
        // The declared size is only a first guess for the buffer: Deflate packs at most about a thousand to one,
        // so a header claiming more only earns what its data can hold.
        zip_uint64_t guess = declared;
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za, index, 0, &st) == 0 && (st.valid & ZIP_STAT_COMP_SIZE))
            guess = std::min(guess, st.comp_size * 1100 + 65536);
        // kept starts empty, and its size follows total as the bytes arrive.
        kept->SetSize(0);
        kept->Reserve(size_t(guess));
    }
    zip_uint64_t total = 0;
    // A member shorter than declared ends the loop at n == 0, with total below declared.
    while (total < declared) {
        const zip_uint64_t want = std::min(Chunk, declared - total);
        char* into = scratch.data();
        if (kept) {
            // Grows to twice total, at least 1 MiB, never past declared: e.g. with 3 MiB read and
            // the capacity used up, 6 MiB is reserved.
            if (kept->Capacity() - total < want)
                kept->Reserve(size_t(std::min<zip_uint64_t>(std::max<zip_uint64_t>(total * 2, 1 << 20), declared)));
            into = kept->Data() + total;
        }
        const zip_uint64_t n = read(into, want);
        if (n == 0)
            break;
        total += n;
        if (kept)
            kept->SetSize(size_t(total));
        // Each piece is written while it is still in the processor's cache.
        write(into, qint64(n));
    }
    // At the declared end the data must end too (the library checks the CRC there).
    char next = 0;
    // One more byte is requested after the declared ones; getting any means the member holds more
    // than its header says.
    if (read(&next, 1) != 0)
        RaiseDamaged(from.Source, name + QStringLiteral(": ") + Translate("данные длиннее, чем указано в заголовке"));
    if (!out.flush())
        throw Exception(Fmt(Translate("Не удалось записать файл \"%s\": %s"), target, FileErrorText(out)));
}

void Extract(zip_t* za, const QString& mask, const QString& dir, const TUnzipSource& from,
             const QString& keepName = QString(), TXMLText* kept = nullptr)
{
    const zip_int64_t count = zip_get_num_entries(za, 0);
    // Check every member before writing anything, so that a refused archive leaves nothing behind.
    struct TSelected
    {
        zip_uint64_t Index;
        QString Name;
        zip_uint64_t Declared;
    };
    std::vector<TSelected> selected;
    QSet<QString> seen;
    zip_uint64_t declaredTotal = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        // ZIP_FL_ENC_GUESS leaves the name encoding to the library; a missing name becomes empty
        // and is refused as unsafe.
        const char* raw = zip_get_name(za, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        const QString name = raw ? QString::fromUtf8(raw) : QString();
        // Unsafe names and links are refused even when they do not match the mask, so one bad
        // member refuses the whole archive.
        if (IsUnsafeMemberName(name) || IsSymlink(za, zip_uint64_t(i)))
            throw Exception(Fmt(Translate("Архив содержит недопустимый файл \"%s\""), name));
        // Directory entries end in '/' and are skipped: ExtractMember creates folders from the
        // members' paths.
        if (name.endsWith(QLatin1Char('/')) || !WildcardMatch(mask, name))
            continue;
        // Repeats are found ignoring case, so "A.xml" and "a.xml" count as the same file.
        const QString key = name.toLower();
        if (seen.contains(key))
            throw Exception(Fmt(Translate("Архив содержит несколько файлов \"%s\""), name));
        seen.insert(key);
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za, zip_uint64_t(i), 0, &st) != 0)
            RaiseDamaged(from.Source, MemberReason(name, ZipCode(za)));
        // A member of unknown size cannot be bounded, so it is refused as inconsistent.
        if (!(st.valid & ZIP_STAT_SIZE))
            RaiseDamaged(from.Source, MemberReason(name, ZIP_ER_INCONS));
        if (st.size > MaxMemberSize)
            RaiseTooLarge(name);
        declaredTotal += st.size;
        selected.push_back({zip_uint64_t(i), name, st.size});
    }
    // Members stop at their declared sizes, so their sum bounds what reaches the disk.
    if (declaredTotal > zip_uint64_t(from.Limit))
        RaiseUnpackLimit(from);
    const QString base = IncludePathDelimiter(dir);
    for (const TSelected& member : selected) {
        // Only the member whose name equals keepName, ignoring case, is kept in memory; every
        // other member gets null.
        const bool keep = kept && member.Name.compare(keepName, Qt::CaseInsensitive) == 0;
        ExtractMember(za, member.Index, member.Declared, member.Name, QDir::cleanPath(base + member.Name), from,
                      keep ? kept : nullptr);
    }
}

// source names the archive in messages: the user's file, "" for received data.
TZipPtr OpenFromBuffer(const QByteArray& bytes, const QString& what)
{
    zip_error_t error;
    zip_error_init(&error);
    // freep 0 means the library does not free the bytes, and the source reads them in place, so
    // bytes must stay alive while the archive is open.
    zip_source_t* source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    if (!source)
        RaiseDamaged(what, &error);
    // ZIP_CHECKCONS asks the library for extra consistency checks on open; ZIP_RDONLY keeps the
    // archive unchanged.
    zip_t* za = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!za) {
        // After a failed open the source still belongs to this code and is freed before throwing.
        zip_source_free(source);
        // ZIP_ER_EXISTS gets a message about repeated names instead of the damaged-archive text.
        if (zip_error_code_zip(&error) == ZIP_ER_EXISTS) {
            zip_error_fini(&error);
            throw Exception(Translate("Архив содержит несколько файлов с одним именем"));
        }
        RaiseDamaged(what, &error);
    }
    zip_error_fini(&error);
    return TZipPtr(za);
}

// One file to pack: its name in the archive, its bytes, and whether it is stored uncompressed.
struct TMember
{
    QString Name;
    QByteArray Data;
    bool Stored = false;
};

// Packs the members into an archive in memory.
QByteArray BuildArchive(const std::vector<TMember>& members, const QString& zipName)
{
    zip_error_t error;
    zip_error_init(&error);
    // An empty growable buffer source that receives the whole archive in memory.
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!target) {
        const int code = zip_error_code_zip(&error);
        zip_error_fini(&error);
        RaiseWriteError(zipName, code);
    }
    zip_t* za = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    if (!za) {
        zip_source_free(target);
        const int code = zip_error_code_zip(&error);
        zip_error_fini(&error);
        RaiseWriteError(zipName, code);
    }
    zip_error_fini(&error);
    // The extra reference keeps the buffer alive after zip_close frees the archive with its hold
    // on the source; targetGuard drops that reference at the end.
    zip_source_keep(target);
    std::unique_ptr<zip_source_t, decltype(&zip_source_free)> targetGuard(target, &zip_source_free);
    TZipPtr archive(za);

    for (const TMember& m : members) {
        // The data is read in place when zip_close writes the archive, so members must outlive
        // that call.
        zip_source_t* src = zip_source_buffer(za, m.Data.constData(), zip_uint64_t(m.Data.size()), 0);
        if (!src)
            RaiseWriteError(zipName, ZipCode(za));
        // ZIP_FL_OVERWRITE replaces an entry of the same name instead of failing.
        const zip_int64_t index = zip_file_add(za, m.Name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            zip_source_free(src);
            RaiseWriteError(zipName, ZipCode(za));
        }
        const zip_int32_t method = m.Stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
        if (zip_set_file_compression(za, zip_uint64_t(index), method, m.Stored ? 0 : DeflateLevel) != 0)
            RaiseWriteError(zipName, ZipCode(za));
    }
    // zip_close writes the archive into target and frees za on success; the pointer is then
    // released so zip_discard is not called on it, while on failure it still discards.
    if (zip_close(za) != 0)
        RaiseWriteError(zipName, ZipCode(za));
    (void)archive.release(); // closed above

    QByteArray bytes;
    zip_stat_t st;
    // The finished archive is read back out of target: stat for its size, then one read into
    // bytes.
    if (zip_source_stat(target, &st) != 0 || zip_source_open(target) != 0)
        RaiseWriteError(zipName, zip_error_code_zip(zip_source_error(target)));
    bytes.resize(qsizetype(st.size));
    const zip_int64_t n = zip_source_read(target, bytes.data(), st.size);
    zip_source_close(target);
    if (n != zip_int64_t(st.size))
        RaiseWriteError(zipName, zip_error_code_zip(zip_source_error(target)));
    return bytes;
}
} // namespace

// Case is ignored per character; '?' takes any one character and '*' any run, including none. E.g.
// "*.xml" on "A.XML": '*' is noted at m=0, the mismatch of '.' with 'A' backtracks so '*' takes
// "A", then ".xml" matches letter by letter.
bool WildcardMatch(const QString& mask, const QString& name)
{
    // Iterative match with backtracking to the last '*'.
    qsizetype m = 0, n = 0, star = -1, mark = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask.at(m) == QLatin1Char('?') ||
                                mask.at(m).toLower() == name.at(n).toLower())) {
            ++m;
            ++n;
        } else if (m < mask.size() && mask.at(m) == QLatin1Char('*')) {
            star = m++;
            mark = n;
        } else if (star >= 0) {
            m = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    // Trailing stars match an empty rest, so "abc*" accepts "abc".
    while (m < mask.size() && mask.at(m) == QLatin1Char('*'))
        ++m;
    return m == mask.size();
}

qint64 UnpackLimit(const QString& dir, bool* byFreeSpace)
{
    // toInt gives 0 for unreadable text and negatives are raised to 0, so the setting is then 0
    // bytes and any member with a nonzero size exceeds it.
    const qint64 setting = qint64(std::max(0, ReadSetting(QStringLiteral("UnpackLimitMB")).toInt())) * MiB;
    qint64 limit = setting;
    const QStorageInfo storage(dir);
    // When the disk can be queried, the limit shrinks to the free space less 256 MiB: e.g. a
    // setting of 2048 MiB with 1000 MiB free gives 744 MiB and sets byFreeSpace.
    if (storage.isValid() && storage.bytesAvailable() >= 0)
        limit = std::min(limit, std::max<qint64>(0, storage.bytesAvailable() - FreeSpaceMargin));
    if (byFreeSpace)
        *byFreeSpace = limit < setting;
    return limit;
}

namespace {
// The limit is computed once per extraction, before any member is written.
TUnzipSource SourceOf(const QString& source, const QString& shown, const QString& dir)
{
    TUnzipSource from;
    from.Source = source;
    from.Shown = shown;
    from.Limit = UnpackLimit(dir, &from.LimitByFreeSpace);
    return from;
}

// Reads the archive where it lies: a package of any size costs no memory of its size.
TZipPtr OpenFile(const QString& fileName, const QString& source)
{
    zip_error_t error;
    zip_error_init(&error);
    const QByteArray path = QFile::encodeName(fileName);
    // Offset 0 and length -1 cover the whole file, which the library reads from disk as needed.
    zip_source_t* src = zip_source_file_create(path.constData(), 0, -1, &error);
    if (!src)
        RaiseDamaged(source, &error);
    zip_t* za = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!za) {
        zip_source_free(src);
        if (zip_error_code_zip(&error) == ZIP_ER_EXISTS) {
            zip_error_fini(&error);
            throw Exception(Translate("Архив содержит несколько файлов с одним именем"));
        }
        RaiseDamaged(source, &error);
    }
    zip_error_fini(&error);
    return TZipPtr(za);
}
} // namespace

void UnzipStream(const QByteArray& archive, const QString& mask, const QString& dir)
{
    // Received bytes have no user file, so damage messages speak of received data.
    TZipPtr za = OpenFromBuffer(archive, QString());
    Extract(za.get(), mask, dir, SourceOf(QString(), Translate("с сервера"), dir));
}

void UnzipFile(const QString& fileName, const QString& mask, const QString& dir, const QString& keepName,
               TXMLText* kept)
{
    // Opening through Qt first gives a readable error for a missing or unreadable file; the
    // archive library then opens it again itself.
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(Fmt(Translate("Не удалось открыть файл \"%s\": %s"), fileName, FileErrorText(file)));
    file.close();
    TZipPtr za = OpenFile(fileName, fileName);
    // Quoted so that the limit message shows the file name in quotes.
    Extract(za.get(), mask, dir, SourceOf(fileName, QLatin1Char('"') + fileName + QLatin1Char('"'), dir), keepName,
            kept);
}

void UnzipReceived(const QString& fileName, const QString& mask, const QString& dir, const QString& shown)
{
    // An empty source makes damage messages name received data, not the work file.
    TZipPtr za = OpenFile(fileName, QString());
    Extract(za.get(), mask, dir, SourceOf(QString(), shown, dir));
}

void ZipFiles(const QString& zipName, const QString& mask, const QString& dir)
{
    std::vector<TMember> members;
    QDir source(dir);
    // Only plain files, hidden and system ones included, sorted by name; subfolders are not
    // packed.
    const QFileInfoList files = source.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& info : files) {
        // The archive itself is skipped when it lies in dir and matches the mask.
        if (!WildcardMatch(mask, info.fileName()) || info.absoluteFilePath() == QFileInfo(zipName).absoluteFilePath())
            continue;
        QFile f(info.absoluteFilePath());
        if (!f.open(QIODevice::ReadOnly))
            throw Exception(
                Fmt(Translate("Не удалось открыть файл \"%s\": %s"), info.absoluteFilePath(), FileErrorText(f)));
        TMember m{info.fileName(), f.readAll(), false};
        // Empty files are stored from the start.
        m.Stored = m.Data.isEmpty();
        members.push_back(std::move(m));
    }

    QByteArray bytes = BuildArchive(members, zipName);
    // Deflate never helps tiny or already packed data: store those members and pack again.
    bool restore = false;
    {
        // The first build is opened again to compare packed and unpacked sizes, read by index i in
        // the order the members were added.
        TZipPtr za = OpenFromBuffer(bytes, zipName);
        for (size_t i = 0; i < members.size(); ++i) {
            zip_stat_t st;
            // E.g. a member of 100 bytes that deflates to 110 bytes is marked Stored, and the
            // archive is built again.
            if (!members[i].Stored && zip_stat_index(za.get(), i, 0, &st) == 0 && st.comp_size > st.size) {
                members[i].Stored = true;
                restore = true;
            }
        }
    }
    if (restore)
        bytes = BuildArchive(members, zipName);

    // QSaveFile writes to a temporary file and replaces zipName only on commit, so a failed write
    // leaves any earlier archive in place.
    QSaveFile out(zipName);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw Exception(Fmt(Translate("Не удалось записать файл \"%s\": %s"), zipName, FileErrorText(out)));
}
