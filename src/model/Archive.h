#pragma once

#include "base/XMLDocument.h"

#include <QByteArray>
#include <QString>

// The ZIP side of packages. Extraction refuses archives whose member names would reach outside the
// target directory, symbolic links and repeated members; writing replaces the archive file atomically.

// Extracts every member whose name matches mask (wildcards * and ?, case ignored) into dir.
void UnzipStream(const QByteArray& archive, const QString& mask, const QString& dir);
// The member named keepName (letter case ignored), when unpacked, also stays in kept as it was written: whoever
// parses it next need not read its work file back.
void UnzipFile(const QString& fileName, const QString& mask, const QString& dir, const QString& keepName = QString(),
               TXMLText* kept = nullptr);
// Creates zipName anew from the files of dir whose names match mask: Deflate at level 6,
// stored when deflating would make a member larger, stored when empty.
void ZipFiles(const QString& zipName, const QString& mask, const QString& dir);

bool WildcardMatch(const QString& mask, const QString& name);
