#pragma once

#include "base/XMLDocument.h"
#include "model/FieldEnums.h"

#include <QString>

#include <utility>
#include <vector>

// One column definition of a guide, as the guide editor uses it: the item attribute it holds, its heading,
// its control type and whether the organisation may edit it.
class TColumnObject
{
public:
    // Raises the missing-attribute error when "attr", "ctrltype", "kind" or (except for a check column) "title"
    // is missing.
    explicit TColumnObject(TXMLNode definition);
    virtual ~TColumnObject() = default;
    TColumnObject(const TColumnObject&) = delete;
    TColumnObject& operator=(const TColumnObject&) = delete;

    const QString& Attr() const { return m_attr; }
    const QString& Title() const { return m_title; }
    TControlType ControlType() const { return m_controlType; }
    // "global" and "static" columns come from the server and are never edited.
    bool ReadOnly() const { return m_readOnly; }
    // The text a cell shows for the item's value.
    virtual QString DisplayText(const QString& value) const { return value; }

    // A control type name outside the known ones counts as a label.
    static TControlType ControlTypeOf(const QString& name);

private:
    QString m_attr;
    QString m_title;
    TControlType m_controlType = ctLabel;
    bool m_readOnly = true;
};

// A drop-down column: its values are keys of another guide of the same guides element (fk_table), shown by
// that guide's fk_field.
class TForentKey : public TColumnObject
{
public:
    using TPair = std::pair<QString, QString>; // key, display text

    // Builds the key list; an error while building is kept in Error() and the pairs read so far stay.
    // Raises only for a missing "fk_table", "fk_key" or "fk_field".
    TForentKey(TXMLNode definition, TXMLNode guide);

    const std::vector<TPair>& Values() const { return m_values; }
    // "" for a key the list does not hold.
    QString DisplayText(const QString& value) const override;
    // Why the key list is incomplete; "" when it is whole.
    const QString& Error() const { return m_error; }

private:
    void Build(TXMLNode guide, const QString& table, const QString& key, const QString& field);

    std::vector<TPair> m_values;
    QString m_error;
};
