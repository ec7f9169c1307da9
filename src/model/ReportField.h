#pragma once

#include "model/FieldKind.h"
#include "base/XMLDocument.h"

#include <QString>
#include <QStringList>

#include <vector>

class TDescription;
class TGroupField;
class TReportField;

// The values that the repeaters around a field put into its name and title, one per repeater,
// outermost first.
struct TSubst
{
    QStringList Ids;
    QStringList Titles;
    QStringList ParamNames;

    int Levels() const { return int(Ids.size()); }
    // These arrays with one more (inner) level.
    TSubst Extended(const QString& id, const QString& title, const QString& paramName) const;
};

// A field as a list holds it: under the name it is listed with, which for filter and group parameters and
// the database code is the name as written, not the substituted one.
struct TFieldEntry
{
    QString Name;
    TReportField* Field;
};
using TFieldList = std::vector<TFieldEntry>;

// Fills each "%s" of text with the next of values. Text without "%s" comes back unchanged; a format that
// asks for more values than given, or that holds another "%" sequence, raises
// "Format '%s' invalid or incompatible with argument".
QString ApplySubstitutions(const QString& text, const QStringList& values);

// Base of every field of a report description.
class TReportField
{
public:
    virtual ~TReportField();
    TReportField(const TReportField&) = delete;
    TReportField& operator=(const TReportField&) = delete;

    TFieldKind Kind() const { return m_kind; }
    const QString& Name() const { return m_name; }
    const QString& Title() const { return m_title; }
    bool HasTitle() const { return m_hasTitle; }
    const QString& NodeKey() const { return m_nodeKey; }
    // The enclosing group; none for the root group and for nested groups.
    TGroupField* Group() const { return m_group; }
    TDescription* Description() const { return m_description; }
    TXMLNode Node() const { return m_node; }
    const QStringList& SubstIds() const { return m_subst.Ids; }
    const QStringList& SubstTitles() const { return m_subst.Titles; }
    const QStringList& SubstParamNames() const { return m_subst.ParamNames; }
    const TSubst& Subst() const { return m_subst; }

    // One line "paramname=id" per repeater level, outermost first.
    void GetParamValues(QStringList& list) const;
    // Resolves the "%s" of a field name written inside this field's repeaters.
    QString SubstituteIds(const QString& text) const;

protected:
    TReportField(TFieldKind kind, TDescription* description, TGroupField* group);
    // The part every field and group has: name, title, node key and the repeater values.
    void ReadCommon(TXMLNode node, const TSubst& subst);

private:
    TFieldKind m_kind;
    TDescription* m_description;
    TGroupField* m_group;
    TXMLNode m_node;
    QString m_name;
    QString m_title;
    bool m_hasTitle = false;
    QString m_nodeKey;
    TSubst m_subst;
};
