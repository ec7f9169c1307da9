#pragma once

#include <QString>

// Cyrillic letters of the 66-letter alphabet in their Latin form; every other character stays.
QString Transliterate(const QString& text);

// A name XML can carry as an element or attribute name. A name that already is one comes back unchanged, so
// that notes stored before keep their names. Otherwise, one fixed rule that reading applies the same way:
// - a first character that may stand inside a name but not at its start (a digit, "-", ".", ...) gets "_"
//   in front of it;
// - every other character that may not stand where it is becomes "_x" + its code in 4 (or, beyond the basic
//   plane, 6) upper-case hexadecimal digits + "_" (an apostrophe becomes "_x0027_");
// - an empty name becomes "_".
QString MendXMLName(const QString& name);

// The name an explanatory note is stored under: the item's id key, "-", the name of the field the note is
// keyed by, transliterated, and mended when it is not a valid name.
QString NoteKey(const QString& idKey, const QString& fieldName);
