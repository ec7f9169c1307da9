#pragma once

#include <QString>

// Column type of a report field. A name the program does not know reads as dtUnknown, which the
// report dataset refuses when it builds its columns.
enum TDataType : unsigned char
{
    dtInteger = 0,
    dtString = 1,
    dtSmallInt = 2,
    dtLargeInt = 3,
    dtUnknown = 0xFF,
};

// What the grid footer shows under a column.
enum TFooterValueType : unsigned char
{
    fvtNon = 0,
    fvtSum = 1,
    fvtAvg = 2,
    fvtCount = 3,
    fvtFieldValue = 4,
    fvtStaticText = 5,
};

// The control a column or guide column is edited with.
enum TControlType : unsigned char
{
    ctLabel = 0,
    ctEdit = 1,
    ctCombobox = 2,
    ctCheck = 3,
    ctMemo = 4,
};

// Enumeration names as the descriptions write them ("dtInteger"), letter case ignored.
TDataType DataTypeFromName(const QString& name);
QString DataTypeName(TDataType type);
TFooterValueType FooterFromName(const QString& name, TFooterValueType defaultValue);
TControlType ControlTypeFromName(const QString& name, TControlType defaultValue);
