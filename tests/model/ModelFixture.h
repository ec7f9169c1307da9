#pragma once

// Shared by the model tests: the faculty package fixture, its broken variants and stand-ins for the
// main window and a report window.

#include "TestSupport.h"

#include "base/Messager.h"
#include "model/Report.h"
#include "model/ReportSessionLink.h"
#include "model/TallixFile.h"

#include <QtTest>

#include <map>

inline QByteArray FacultyXml()
{
    return ReadFileBytes(TestDataPath("package/faculty.xml"));
}

// The fixture with each pair's first text replaced by the second; every text must occur exactly once, so a
// variant cannot silently stop matching when the fixture changes.
inline QByteArray FacultyVariant(const QList<QPair<QByteArray, QByteArray>>& edits)
{
    QByteArray data = FacultyXml();
    for (const auto& [from, to] : edits) {
        if (data.count(from) != 1)
            qFatal("fixture text occurs %d times: %s", int(data.count(from)), from.constData());
        data.replace(from, to);
    }
    return data;
}

// An open report session that hands over prepared rows and counts its rebuilds.
struct TFakeSession : IReportSessionLink
{
    QByteArray Packet;
    int Rebuilds = 0;
    int RebuildRequests = 0;
    TReport* Report = nullptr;

    TFakeSession() = default;
    TFakeSession(const TFakeSession&) = delete;
    TFakeSession& operator=(const TFakeSession&) = delete;
    ~TFakeSession() override { Close(); }
    void Open(TReport* report)
    {
        Report = report;
        report->SetSession(this);
    }
    void Close()
    {
        if (Report)
            Report->SetSession(nullptr);
        Report = nullptr;
    }
    QByteArray SaveRowsToPacket() override { return Packet; }
    void Rebuild() override { ++Rebuilds; }
    void RequestRebuild() override { ++RebuildRequests; }
    void ReportDestroyed() override { Report = nullptr; }
};

// Sends a package's change message for a guide, as saving the guide in the guide editor does.
inline bool AnnounceGuide(TTallixFile& file, const QString& guideName)
{
    return Messager().Send(file.PackageEvents().HubName(guideName));
}

// The names of a field list as it lists them.
template <typename TList> QStringList ListedNames(const TList& list)
{
    QStringList names;
    for (const auto& entry : list)
        names << entry.Name;
    return names;
}

// The fixture is indented: the first and last children of an element are line breaks.
inline TXMLNode FirstElement(TXMLNode node)
{
    return node.find_child([](TXMLNode n) { return n.type() == pugi::node_element; });
}

inline TXMLNode LastElement(TXMLNode node)
{
    TXMLNode last;
    for (TXMLNode n = node.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_element)
            last = n;
    return last;
}
