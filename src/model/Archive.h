#pragma once

#include "base/XMLDocument.h"

#include <QByteArray>
#include <QString>

// The ZIP side of packages. Extraction refuses archives whose member names would reach outside the
// target directory, symbolic links and repeated members; writing replaces the archive file atomically.
// Extraction is bounded: a member never writes more than its header declares, and the members together never
// more than UnpackLimit(dir); an archive that would is refused before anything is written.

// Extracts every member whose name matches mask (wildcards * and ?, case ignored) into dir.
void UnzipStream(const QByteArray& archive, const QString& mask, const QString& dir);
// The member named keepName (letter case ignored), when unpacked, also stays in kept as it was written: whoever
// parses it next need not read its work file back.
void UnzipFile(const QString& fileName, const QString& mask, const QString& dir, const QString& keepName = QString(),
               TXMLText* kept = nullptr);
// A package received from the server and kept in the work file fileName: damaged data is called received data,
// and the limit message names the package as shown ("требований 12,15 с сервера").
void UnzipReceived(const QString& fileName, const QString& mask, const QString& dir, const QString& shown);
// The most an extraction into dir may write: the setting "UnpackLimitMB", and never more than the free space
// there minus a margin (byFreeSpace then tells which of the two holds).
qint64 UnpackLimit(const QString& dir, bool* byFreeSpace = nullptr);
// Creates zipName anew from the files of dir whose names match mask: Deflate at level 6,
// stored when deflating would make a member larger, stored when empty.
void ZipFiles(const QString& zipName, const QString& mask, const QString& dir);

bool WildcardMatch(const QString& mask, const QString& name);
