#pragma once

#include "model/IGuideField.h"
#include "model/ReportNode.h"

#include <QStringList>

class TLookupList;

enum TGuideKind : unsigned char
{
    gkGlobal = 0,
    gkLocal = 1,
    gkStatic = 2,
};

// One guide: a list of items (codes with titles) that reports draw their lookup values from.
class TGuide : public TReportNode
{
public:
    explicit TGuide(TXMLNode node);

    QString GetCaption() const override;

    // Appends an "item" with an empty attribute per column, in column order.
    TXMLNode AddItem();
    // Raises when item is not one of this guide's items.
    void DeleteItem(TXMLNode item);
    // The "attr" of every column whose "kind" is kind (letter case ignored); "all" takes every column.
    void GetColumns(const QString& kind, QStringList& list) const;
    // Appends one entry per item: key from fieldId, title from fieldTitle, with the item's in-use state.
    // With onlyUsed, items not in use are left out.
    void FillList(TLookupList& list, const QString& fieldId, bool onlyUsed, const QString& fieldTitle) const;
    // Re-reads the in-use state of the entries that came from this guide; raises for an item the list lacks.
    void ReInitList(TLookupList& list, const QString& fieldId) const;
    bool HasItem(const QString& id) const;
    // The first item whose attribute attrName equals value (ASCII letter case ignored); none when missing.
    IGuideFieldPtr FindItem(const QString& attrName, const QString& value) const;

    // Local data. A user guide writes a copy of its whole element; a system guide writes, per item, an element
    // "n<id>" with the values of its local columns, and nothing when it has no local column.
    void WriteLocalization(TXMLNode guides) const;
    // Takes this guide's part of a local-data file: a user guide takes the file's items whole (telling the user
    // once when its structure version differs), a system guide the non-empty local-column values of the items the
    // file names. Leaves the modified flag alone.
    void MergeLocalization(TXMLNode guides);

    // An item is in use unless it has "use" with a value other than "1".
    static bool ItemInUse(TXMLNode item);

    const QString& Name() const { return m_name; }
    const QString& Title() const { return m_title; }
    const QString& Key() const { return m_key; }
    const QString& Version() const { return m_version; }
    TGuideKind GuideKind() const { return m_guideKind; }
    TXMLNode ItemsNode() const { return m_itemsNode; }

private:
    QString m_name;
    QString m_title;
    QString m_key;
    QString m_version;
    TGuideKind m_guideKind = gkGlobal;
    TXMLNode m_itemsNode;
};
