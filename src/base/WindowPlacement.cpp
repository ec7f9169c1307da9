/*
 * Saves and restores a window's placement under a settings base path as five values, and rescales
 * the normal size when the screen resolution changed. Write stores the normal rectangle as left,
 * top, right and bottom. Read turns these back into a QRect, refuses a malformed or empty one, and
 * resets an unknown ShowCmd to normal. When Flags, PixelsPerInch or MinMaxPos are missing,
 * defaults are used instead.
 */
#include "base/WindowPlacement.h"

#include "base/ZrJvAppXMLFileStorage.h"

#include <QStringList>

#include <cmath>

namespace {
QString FourInts(int a, int b, int c, int d)
{
    return QStringLiteral("%1,%2,%3,%4").arg(a).arg(b).arg(c).arg(d);
}

// Needs exactly four comma-separated decimal integers, with spaces allowed around each; "10,20,30"
// and "1,x,3,4" both fail, and out may already be partly filled when it fails.
bool ParseFourInts(const QString& text, int (&out)[4])
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        out[i] = parts[i].trimmed().toInt(&ok, 10);
        if (!ok)
            return false;
    }
    return true;
}

int Scale(int value, int to, int from)
{
    // Rounds to the nearest integer: a width of 800 stored at 96 ppi becomes lround(800*144/96) =
    // 1200 at 144 ppi.
    return int(std::lround(double(value) * to / from));
}
} // namespace

bool TWindowPlacement::OpensMaximized() const
{
    return ShowCmd == scMaximized || (ShowCmd == scMinimized && (Flags & RestoreToMaximized));
}

QRect TWindowPlacement::NormalRectAt(int pixelsPerInch) const
{
    // A zero or negative resolution on either side leaves the size unscaled, and the position is
    // never scaled.
    if (PixelsPerInch <= 0 || pixelsPerInch <= 0 || PixelsPerInch == pixelsPerInch)
        return NormalRect;
    return QRect(NormalRect.topLeft(), QSize(Scale(NormalRect.width(), pixelsPerInch, PixelsPerInch),
                                             Scale(NormalRect.height(), pixelsPerInch, PixelsPerInch)));
}

void TWindowPlacement::Write(TZrJvAppXMLFileStorage& storage, const QString& basePath) const
{
    storage.WriteInteger(basePath + QStringLiteral("ShowCmd"), ShowCmd);
    storage.WriteInteger(basePath + QStringLiteral("Flags"), Flags);
    storage.WriteInteger(basePath + QStringLiteral("PixelsPerInch"), PixelsPerInch);
    storage.WriteString(basePath + QStringLiteral("MinMaxPos"),
                        FourInts(MinPosition.x(), MinPosition.y(), MaxPosition.x(), MaxPosition.y()));
    // Right and bottom are left+width and top+height, one past the edge, unlike QRect::right(),
    // which is one less.
    storage.WriteString(basePath + QStringLiteral("NormPos"),
                        FourInts(NormalRect.left(), NormalRect.top(), NormalRect.left() + NormalRect.width(),
                                 NormalRect.top() + NormalRect.height()));
}

std::optional<TWindowPlacement> TWindowPlacement::Read(TZrJvAppXMLFileStorage& storage, const QString& basePath)
{
    int norm[4];
    if (!ParseFourInts(storage.ReadString(basePath + QStringLiteral("NormPos"), QString()), norm) ||
        norm[2] <= norm[0] || norm[3] <= norm[1])
        return std::nullopt;
    TWindowPlacement p;
    p.NormalRect = QRect(QPoint(norm[0], norm[1]), QSize(norm[2] - norm[0], norm[3] - norm[1]));
    p.ShowCmd = storage.ReadInteger(basePath + QStringLiteral("ShowCmd"), scNormal);
    if (p.ShowCmd < scNormal || p.ShowCmd > scMaximized)
        p.ShowCmd = scNormal;
    p.Flags = storage.ReadInteger(basePath + QStringLiteral("Flags"), 0);
    // The default here is 0, not the field's 96, so a file without PixelsPerInch makes
    // NormalRectAt skip scaling.
    p.PixelsPerInch = storage.ReadInteger(basePath + QStringLiteral("PixelsPerInch"), 0);
    int minMax[4];
    if (ParseFourInts(storage.ReadString(basePath + QStringLiteral("MinMaxPos"), QString()), minMax)) {
        p.MinPosition = QPoint(minMax[0], minMax[1]);
        p.MaxPosition = QPoint(minMax[2], minMax[3]);
    }
    return p;
}
