/*
 * Builds a snapshot of one guide item's attributes as a name-value list and answers lookups on it
 * by name with letter case ignored.
 */
#include "model/GuideField.h"

TGuideField::TGuideField(TXMLNode node) : m_node(node)
{
    for (pugi::xml_attribute attr = node.first_attribute(); attr; attr = attr.next_attribute()) {
        if (!*attr.value())
            continue;
        const QString name = QString::fromUtf8(attr.name());
        const QString value = QString::fromUtf8(attr.value());
        // A repeated name keeps one entry with the last value, as a name-value list does.
        bool replaced = false;
        for (auto& pair : m_values) {
            // Names match ignoring case, so id="1" followed by ID="2" leaves one pair ("id", "2")
            // that keeps the first spelling and its place.
            if (pair.first.compare(name, Qt::CaseInsensitive) == 0) {
                pair.second = value;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            m_values.append(qMakePair(name, value));
    }
}

QString TGuideField::GetValue(const QString& name) const
{
    // A linear scan of the snapshot; the element itself is not read again.
    for (const auto& pair : m_values)
        if (pair.first.compare(name, Qt::CaseInsensitive) == 0)
            return pair.second;
    return QString();
}
