/*
 * Reads the column definitions of a guide from its XML: TColumnObject takes the attribute name,
 * control type, kind and title, and TForentKey also builds a key-to-text list from another guide
 * under the same parent element. Build fills m_values in item order, and the constructor catches
 * its errors, so a broken reference leaves a partial list and a message instead of failing the
 * whole definition.
 */
#include "guides/ColumnObject.h"

#include "base/Exception.h"
#include "base/Helpers.h"
#include "base/Language.h"
#include "base/XMLHelpers.h"

#include <algorithm>

TColumnObject::TColumnObject(TXMLNode definition)
{
    m_attr = GetAttr(definition, QStringLiteral("attr"), QString(), xeRaise);
    m_controlType = ControlTypeOf(GetAttr(definition, QStringLiteral("ctrltype"), QString(), xeRaise));
    const QString kind = GetAttr(definition, QStringLiteral("kind"), QString(), xeRaise);
    // Any other kind, compared ignoring ASCII case, leaves the column editable.
    m_readOnly = SameTextAscii(kind, QStringLiteral("global")) || SameTextAscii(kind, QStringLiteral("static"));
    // A check column's title is never read, so such a definition may lack one.
    if (m_controlType != ctCheck)
        m_title = GetAttr(definition, QStringLiteral("title"), QString(), xeRaise);
}

TControlType TColumnObject::ControlTypeOf(const QString& name)
{
    return ControlTypeFromName(name, ctLabel);
}

TForentKey::TForentKey(TXMLNode definition, TXMLNode guide) : TColumnObject(definition)
{
    const QString table = GetAttr(definition, QStringLiteral("fk_table"), QString(), xeRaise);
    const QString key = GetAttr(definition, QStringLiteral("fk_key"), QString(), xeRaise);
    const QString field = GetAttr(definition, QStringLiteral("fk_field"), QString(), xeRaise);
    // Only Exception is caught here; the three attributes above are read before the try, so their
    // absence still raises.
    try {
        Build(guide, table, key, field);
    } catch (const Exception& e) {
        m_error = e.Message();
    }
}

void TForentKey::Build(TXMLNode guide, const QString& table, const QString& key, const QString& field)
{
    if (!guide)
        throw Exception(Translate("Нарушение структуры пакета. Не передан справочник"));
    TXMLNode parent = guide.parent();
    if (!parent || parent.type() != pugi::node_element)
        throw Exception(Translate("Нарушение структуры пакета. У справочника не найден предок"));
    // The referenced guide is the child of the parent element whose "key" attribute equals
    // fk_table.
    TXMLNode referenced = FindChildByAttr(parent, QStringLiteral("key"), table);
    if (!referenced)
        throw Exception(Translate("Нарушение структуры пакета. Не найден справочник ForentGuideKey = \"") + table +
                        QLatin1Char('"'));
    TXMLNode items = FindChildNode(referenced, QStringLiteral("items"), xeRaise);
    ForEachElement(items, [&](TXMLNode item) {
        const QString k = GetAttr(item, key, QString(), xeRaise);
        const QString display = GetAttr(item, field, QString(), xeRaise);
        // A later item with a key already listed overrides the earlier pair: its text replaces the
        // pair's and an empty text removes it, so items (1, "A") then (1, "") leave no pair for
        // key 1. Surviving pairs keep the order of their first appearance.
        auto it = std::find_if(m_values.begin(), m_values.end(), [&](const TPair& p) { return p.first == k; });
        if (display.isEmpty()) {
            if (it != m_values.end())
                m_values.erase(it);
        } else if (it != m_values.end()) {
            it->second = display;
        } else {
            m_values.emplace_back(k, display);
        }
    });
}

QString TForentKey::DisplayText(const QString& value) const
{
    // Linear search; keys are unique because Build merges repeated keys into one pair.
    auto it = std::find_if(m_values.begin(), m_values.end(), [&](const TPair& p) { return p.first == value; });
    return it != m_values.end() ? it->second : QString();
}
