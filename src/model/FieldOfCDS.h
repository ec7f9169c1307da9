#pragma once

#include "model/FieldEnums.h"
#include "model/ReportField.h"

// A field that is a column of the report dataset.
class TFieldOfCDS : public TReportField
{
public:
    TDataType DataType() const { return m_dataType; }
    int DataSize() const { return m_dataSize; }
    bool Required() const { return m_required; }
    TFooterValueType Footer() const { return m_footer; }
    TControlType CtrlType() const { return m_ctrlType; }
    int ComponentWidth() const { return m_componentWidth; }
    bool Unique() const { return m_unique; }
    bool ReadOnly() const { return m_readOnly; }

    // "True"/"False" (letter case ignored) or a number, 0 being false; anything else gives defaultValue.
    static bool ParseBoolean(const QString& text, bool defaultValue);

protected:
    using TReportField::TReportField;
    // The column attributes; a missing "datatype" raises, the others fall back to their defaults.
    void ReadColumn(TXMLNode node);

private:
    TDataType m_dataType = dtUnknown;
    int m_dataSize = 10;
    bool m_required = false;
    TFooterValueType m_footer = fvtNon;
    TControlType m_ctrlType = ctLabel;
    int m_componentWidth = 100;
    bool m_unique = false;
    bool m_readOnly = false;
};
