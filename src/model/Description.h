#pragma once

#include "model/GroupField.h"

#include <memory>
#include <optional>

class TReport;

// The tree of fields a report's "description" element declares, with its repeaters expanded.
// Read-only once built; it owns its fields and, through them, their lookup lists and registrations.
class TDescription
{
public:
    // The most fields a description may expand to. Real reports have hundreds; repeaters nested over guides
    // multiply, and a small package must not be able to make the program build millions of them.
    static constexpr qint64 MaxFields = 20000;
    // The deepest nesting of groups and repeaters: the tree is built and walked recursively.
    static constexpr int MaxNesting = 1000;

    // report gives the guides that lookups and repeaters read and the id they register under; it may be
    // none, and then every guide is missing.
    TDescription(TXMLNode node, TReport* report);
    ~TDescription();
    TDescription(const TDescription&) = delete;
    TDescription& operator=(const TDescription&) = delete;

    TXMLNode Node() const { return m_node; }
    TReport* Report() const { return m_report; }
    TGroupField* RootGroup() const { return m_rootGroup.get(); }
    int OrderCounter() const { return m_orderCounter; }
    // Every field below the root group, of every kind, in document order (a group before its members).
    const TFieldList& AllFields();

private:
    // How many fields element's members expand to, counted without building them; stops counting above
    // MaxFields. Raises when groups and repeaters nest deeper than MaxNesting.
    qint64 CountMembers(TXMLNode element, int depth) const;
    void LoadGroupMembers(TXMLNode element, TGroupField* group, const TSubst& subst);
    void Repeater(TXMLNode element, TGroupField* group, const TSubst& subst);

    TXMLNode m_node;
    TReport* m_report;
    int m_orderCounter = 0;
    std::unique_ptr<TGroupField> m_rootGroup;
    std::optional<TFieldList> m_allFields;
};
