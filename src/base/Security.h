#pragma once

#include <QByteArray>
#include <QString>

// Password encoding for the settings file. The key comes from the processor, so a settings file copied to
// another computer loses its passwords. Plain texts are handled as windows-1251 bytes on every platform,
// so the files stay interchangeable with the Windows build.

// The windows-1251 bytes of a text; characters that code page lacks become '?'.
QByteArray AnsiBytes(const QString& text);
// 0 to 254, derived from the processor identification; never stored.
int MachineNumber();
// XOR of the text's windows-1251 bytes; characters that code page lacks count as '?'.
int XorChecksum(const QString& text);
QString EncodeString(const QString& text, int number);
// Raises Exception when the data is not Base64, too short or fails its checksum.
QString DecodeString(const QString& data, int number);
QString EncodePassword(const QString& text);
// Never raises and never reports: whatever cannot be decoded reads as "".
QString DecodePassword(const QString& data);
