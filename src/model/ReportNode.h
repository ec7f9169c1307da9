#pragma once

#include "base/XMLDocument.h"

#include <QString>

class TPackageEvents;

enum TReportNodeKind : unsigned char
{
    nkError = 0,
    nkFile = 1,
    nkInfo = 2,
    nkGuides = 3,
    nkGuide = 4,
    nkLocalGuide = 5,
    nkReports = 6,
    nkReport = 7,
};

// Base of every object shown in the package tree.
class TReportNode
{
public:
    // Raises when node is missing or its name is not one of the node kinds.
    explicit TReportNode(TXMLNode node);
    virtual ~TReportNode() = default;
    TReportNode(const TReportNode&) = delete;
    TReportNode& operator=(const TReportNode&) = delete;

    virtual void SetModified(bool value);
    virtual bool GetModified() const;
    virtual QString GetCaption() const;

    QString DisplayText() const;
    TXMLNode XMLNode() const { return m_node; }
    TReportNodeKind Kind() const { return m_kind; }
    const QString& Caption() const { return m_caption; }

    static QString KindCaption(TReportNodeKind kind);

    // The announcements of the package the node belongs to; none for a node outside a package.
    TPackageEvents* Events() const { return m_events; }
    void SetEvents(TPackageEvents* events) { m_events = events; }

protected:
    TXMLNode m_node;
    TReportNodeKind m_kind = nkError;
    QString m_caption;
    bool m_modified = false;
    TPackageEvents* m_events = nullptr;
};
