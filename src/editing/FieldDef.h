#pragma once

#include "model/FieldEnums.h"

#include <QString>

// One column of an in-memory dataset.
struct TFieldDef
{
    QString Name;
    QString DisplayLabel; // names the column in messages; the name when empty
    TDataType DataType = dtInteger;
    int Size = 0;            // characters of a text column; 0 for no limit
    bool Calculated = false; // filled by the dataset's calculation callback, never stored
    bool Required = false;   // a row without a value in it cannot be posted

    QString Label() const { return DisplayLabel.isEmpty() ? Name : DisplayLabel; }
};
