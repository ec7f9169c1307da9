/*
 * Wraps a guide's XML element and edits its "items" child in place. The constructor requires name,
 * key, title, version, kind and an items element. The items fill lookup lists and are added,
 * removed or looked up by attribute. Localisation goes to and from a separate guides element. A
 * local guide is copied whole and later swapped in by name. Other guides store only their "local"
 * columns, per item, under an element "n" plus the item id, matched by key.
 */
#include "model/Guide.h"

#include "base/Exception.h"
#include "base/Format.h"
#include "base/Helpers.h"
#include "base/Dialogs.h"
#include "base/Language.h"
#include "model/GuideField.h"
#include "model/LookupList.h"
#include "base/XMLHelpers.h"

#include <cstring>

TGuide::TGuide(TXMLNode node) : TReportNode(node)
{
    m_name = GetAttr(node, QStringLiteral("name"), QString(), xeRaise);
    m_key = GetAttr(node, QStringLiteral("key"), QString(), xeRaise);
    m_title = GetAttr(node, QStringLiteral("title"), QString(), xeRaise);
    m_version = GetAttr(node, QStringLiteral("version"), QString(), xeRaise);
    const QString kind = GetAttr(node, QStringLiteral("kind"), QString(), xeRaise);
    // Any kind other than "local" or "static", in any letter case, counts as global.
    if (SameTextAscii(kind, QStringLiteral("local")))
        m_guideKind = gkLocal;
    else if (SameTextAscii(kind, QStringLiteral("static")))
        m_guideKind = gkStatic;
    else
        m_guideKind = gkGlobal;
    m_itemsNode = FindChildNode(node, QStringLiteral("items"), xeRaise);
}

QString TGuide::GetCaption() const
{
    return Fmt(QStringLiteral("%s (%s)"), m_title, m_name);
}

bool TGuide::ItemInUse(TXMLNode item)
{
    const pugi::xml_attribute use = item.attribute("use");
    // An item without a "use" attribute counts as in use; otherwise only the exact text "1" does.
    return !use || std::strcmp(use.value(), "1") == 0;
}

TXMLNode TGuide::AddItem()
{
    TXMLNode item = m_itemsNode.append_child("item");
    // The new item gets an empty attribute for each column, when the guide declares columns.
    if (TXMLNode columns = m_node.child("columns")) {
        ForEachElement(columns, [&](TXMLNode column) {
            SetAttr(item, GetAttr(column, QStringLiteral("attr"), QString(), xeRaise), QString());
        });
    }
    return item;
}

void TGuide::DeleteItem(TXMLNode item)
{
    // Only a direct child of this guide's items element can be removed.
    if (!item || item.parent() != m_itemsNode)
        throw Exception(Translate("Нода не найдена в XML документе"));
    m_itemsNode.remove_child(item);
}

void TGuide::GetColumns(const QString& kind, QStringList& list) const
{
    // "all" selects every column; otherwise the column's kind is compared ignoring letter case.
    const bool all = SameTextAscii(kind, QStringLiteral("all"));
    TXMLNode columns = FindChildNode(m_node, QStringLiteral("columns"), xeRaise);
    ForEachElement(columns, [&](TXMLNode column) {
        const QString columnKind = GetAttr(column, QStringLiteral("kind"), QString(), xeRaise);
        if (all || SameTextAscii(columnKind, kind))
            list << GetAttr(column, QStringLiteral("attr"), QString(), xeRaise);
    });
}

void TGuide::FillList(TLookupList& list, const QString& fieldId, bool onlyUsed, const QString& fieldTitle) const
{
    ForEachElement(m_itemsNode, [&](TXMLNode item) {
        const QString key = GetAttr(item, fieldId, QString(), xeRaise);
        const QString title = GetAttr(item, fieldTitle, QString(), xeRaise);
        const bool inUse = ItemInUse(item);
        // The item state carries the in-use flag, which ReInitList later refreshes.
        if (inUse || !onlyUsed)
            list.Append(key, title, std::make_unique<TGuideItem>(inUse));
    });
}

void TGuide::ReInitList(TLookupList& list, const QString& fieldId) const
{
    ForEachElement(m_itemsNode, [&](TXMLNode item) {
        const QString key = GetAttr(item, fieldId, QString(), xeRaise);
        // Every item's key must already be in the list; a key that is not raises.
        const int index = list.IndexOfKey(key);
        if (index < 0)
            throw Exception(
                Fmt(Translate("(Err: TGuide.ReInitList): В списке не найдено Id=\"%s\" справочника \"%s\"."), key,
                    m_title));
        // A fixed entry with the same key has no item state to refresh.
        if (TGuideItem* state = list.Entry(index).Item.get())
            state->InUse = ItemInUse(item);
    });
}

bool TGuide::HasItem(const QString& id) const
{
    return bool(FindChildByAttr(m_itemsNode, QStringLiteral("id"), id));
}

IGuideFieldPtr TGuide::FindItem(const QString& attrName, const QString& value) const
{
    TXMLNode item = FindChildByAttr(m_itemsNode, attrName, value);
    if (!item)
        return nullptr;
    return std::make_shared<TGuideField>(item);
}

namespace {
QString LocalItemName(TXMLNode item)
{
    // For example, id "12" gives "n12", which can name an element while "12" alone cannot.
    return QStringLiteral("n") + GetAttr(item, QStringLiteral("id"), QString(), xeRaise);
}
} // namespace

void TGuide::WriteLocalization(TXMLNode guides) const
{
    if (m_guideKind == gkLocal) {
        guides.append_copy(m_node);
        return;
    }
    QStringList columns;
    GetColumns(QStringLiteral("local"), columns);
    // A non-local guide with no local columns writes nothing.
    if (columns.isEmpty())
        return;
    TXMLNode guide = guides.append_child("guide");
    SetAttr(guide, QStringLiteral("name"), m_name);
    SetAttr(guide, QStringLiteral("key"), m_key);
    ForEachElement(m_itemsNode, [&](TXMLNode item) {
        const QString name = LocalItemName(item);
        // An id that cannot name an element would make a file that never loads again.
        if (!IsXMLName(name))
            throw Exception(Fmt(Translate("Код \"%s\" справочника \"%s\" нельзя сохранить в файле локальных данных."),
                                name.mid(1), m_title));
        TXMLNode local = guide.append_child(name.toUtf8().constData());
        for (const QString& column : columns)
            SetAttr(local, column, GetAttr(item, column, QString(), xeRaise));
    });
}

void TGuide::MergeLocalization(TXMLNode guides)
{
    if (m_guideKind == gkLocal) {
        // A local guide is found by name; other guides are found by key below.
        TXMLNode stored = FindChildByAttr(guides, QStringLiteral("name"), m_name);
        if (!stored)
            return;
        const QString version = GetAttr(stored, QStringLiteral("version"), QString(), xeRaise);
        // A version mismatch only informs the user; the stored items still replace the package's
        // own.
        if (!SameTextAscii(version, m_version))
            ShowInformation(Fmt(Translate("Внимание!!! Изменилась структура справочника: \"%s\". ") +
                                    Translate("Следует проверить справочник, дозаполнить новые поля и сохранить ") +
                                    Translate("новую локализацию."),
                                Fmt(QStringLiteral("%s (Name = \"%s\"; Key = \"%s\")"), m_title, m_name, m_key)));
        TXMLNode own = FindChildNode(m_node, QStringLiteral("items"), xeRaise);
        TXMLNode items = FindChildNode(stored, QStringLiteral("items"), xeRaise);
        // The copy takes the old items' place, so the document keeps its order.
        m_itemsNode = m_node.insert_copy_after(items, own);
        m_node.remove_child(own);
        return;
    }
    // Raises when the guide has no items element, before anything is merged.
    FindChildNode(m_node, QStringLiteral("items"), xeRaise);
    QStringList columns;
    GetColumns(QStringLiteral("local"), columns);
    TXMLNode stored = FindChildByAttr(guides, QStringLiteral("key"), m_key);
    if (!stored)
        return;
    ForEachElement(m_itemsNode, [&](TXMLNode item) {
        // Only "item" elements take stored values.
        if (!SameNameNoCase(item, "item"))
            return;
        const QByteArray name = LocalItemName(item).toUtf8();
        TXMLNode local = stored.child(name.constData());
        if (!local)
            return;
        // An empty or missing value never overwrites the package's own.
        for (const QString& column : columns) {
            const QString value = GetAttr(local, column, QString(), xeSilent);
            if (!value.isEmpty())
                SetAttr(item, column, value);
        }
    });
}
