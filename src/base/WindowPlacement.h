#pragma once

#include <QPoint>
#include <QRect>
#include <QString>

#include <optional>

class TZrJvAppXMLFileStorage;

// Where a window stands, in the terms the settings file keeps under a window's base path: "ShowCmd", "Flags",
// "PixelsPerInch", "MinMaxPos" and "NormPos". The numbers are those of the Windows placement record, so the
// files of the Windows and the other builds mean the same.
class TWindowPlacement
{
public:
    enum TShowCmd
    {
        scNormal = 1,
        scMinimized = 2,
        scMaximized = 3,
    };
    // Flag: the window was maximised before it was minimised.
    static constexpr int RestoreToMaximized = 2;

    int ShowCmd = scNormal;
    int Flags = 0;
    int PixelsPerInch = 96;
    QPoint MinPosition{-1, -1}; // nobody positions minimised windows: kept only for the file's sake
    QPoint MaxPosition{-1, -1};
    QRect NormalRect; // the window's normal geometry; stored as left, top, right and bottom (exclusive)

    // The window opens maximised: maximised when stored, or minimised from the maximised state.
    bool OpensMaximized() const;
    // NormalRect with its size scaled from the stored resolution to pixelsPerInch.
    QRect NormalRectAt(int pixelsPerInch) const;

    void Write(TZrJvAppXMLFileStorage& storage, const QString& basePath) const;
    // Nothing when no usable normal rectangle is stored.
    static std::optional<TWindowPlacement> Read(TZrJvAppXMLFileStorage& storage, const QString& basePath);
};
