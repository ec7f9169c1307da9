#pragma once

#include "model/ColumnData.h"
#include "model/FieldEnums.h"
#include "base/XMLDocument.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVariant>

#include <string>
#include <vector>

// The rows of a report as the package stores them: a "DATAPACKET" of typed columns and rows of values.
// Reading is tolerant of what packet writers add (PARAMS attributes, change-log rows, character
// references, attributes in any order, unknown elements); writing gives the plain form without change log.
// Values are held per column without a string object per cell, so large reports load quickly.
class TDataPacket
{
public:
    struct TField
    {
        QString Name;
        QByteArray Name8;    // the name in UTF-8, as rows carry it
        TDataType Type;      // dtUnknown for a field type the program does not know; its values are kept as text
        QByteArray TypeName; // "fieldtype" as read or to be written: "i4", "i2", "i8", "string"...
        int Width = 0;       // characters of a text column
        bool Required = false;
    };

    void Clear();

    // Appends a column; only columns added before the first row is appended get values.
    int AddField(const QString& name, TDataType type, int width = 0, bool required = false);
    int FieldCount() const { return int(m_fields.size()); }
    const TField& Field(int column) const { return m_fields[size_t(column)]; }
    // The column of name, letter case ignored; -1 when there is none.
    int FieldIndex(const QString& name) const;

    int RowCount() const { return m_rowCount; }
    // Appends a row in which every column is null; returns its index.
    int AppendRow();

    bool IsNull(int row, int column) const { return m_columns[size_t(column)].Len[size_t(row)] < 0; }
    // The value of an integer column; 0 when null.
    qint64 AsInteger(int row, int column) const;
    // Text columns as stored, integer columns in decimal; "" when null.
    QString AsString(int row, int column) const;
    // The stored UTF-8 bytes of a text column (also of a column of unknown type) without a conversion.
    QByteArrayView AsUtf8(int row, int column) const;
    // Null, a qint64 for integer columns, a QString otherwise.
    QVariant Value(int row, int column) const;

    void SetNull(int row, int column);
    void SetInteger(int row, int column, qint64 value);
    // An integer column takes the text as a number and raises when it is not one.
    void SetString(int row, int column, const QString& value);
    // A null variant clears the value.
    void SetValue(int row, int column, const QVariant& value);

    // Reads a "DATAPACKET" element, replacing everything held.
    void Load(TXMLNode dataPacket);
    // Reads a whole packet document; raises when it is not XML or has no "DATAPACKET" root.
    void LoadFromBytes(const QByteArray& bytes);
    // The packet as a UTF-8 document. Raises when a column name cannot be an XML attribute name.
    QByteArray SaveToBytes() const;

    // A column's rows as held; TakeColumn moves them out, after which the packet is only fit to be cleared.
    const TColumnData& Column(int column) const { return m_columns[size_t(column)]; }
    TColumnData TakeColumn(int column) { return std::move(m_columns[size_t(column)]); }

private:
    bool IsIntegerColumn(int column) const;
    void SetText(int row, int column, const char* text, size_t length);
    // Reads the row's values into row index; returns its "RowState" (0 when it has none).
    int ReadRow(TXMLNode row, int index);
    void ClearRow(int index);
    int ColumnOfAttribute(const char* name, int hint) const;

    std::vector<TField> m_fields;
    std::vector<TColumnData> m_columns;
    int m_rowCount = 0;
    // Dataset-level attributes of PARAMS other than the change log, written back as they came.
    std::vector<std::pair<QByteArray, QByteArray>> m_params;
};
