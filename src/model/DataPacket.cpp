/*
 * Holds a table read from and written as an XML data packet: field definitions, metadata
 * parameters, and rows kept column by column in TColumnData. Load walks METADATA to add the
 * fields, keeps the PARAMS other than the change-log ones, then reads ROWDATA, folding change-log
 * rows so that only current rows remain. Cells are set through SetText, which parses integers for
 * integer columns and appends any other text to the column's Text buffer with an offset and a
 * length. SaveToBytes writes the same layout back by hand, escaping attribute text and leaving out
 * null cells.
 */
#include "model/DataPacket.h"

#include "base/Exception.h"
#include "base/Format.h"
#include "base/Helpers.h"
#include "base/Language.h"
#include "base/XMLHelpers.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

namespace {
// Row states of a change log: the original of a changed row, a deleted row, a row no longer used.
constexpr int RowOriginal = 0x01;
constexpr int RowDeleted = 0x02;
constexpr int RowModified = 0x08;
constexpr int RowUnused = 0x20;
// Rows read before the text buffers are reserved from the average size seen so far.
constexpr int SampleRows = 64;

// Element names are matched ignoring case; a missing child gives an empty node, which callers walk
// as having no children or attributes.
TXMLNode ChildNoCase(TXMLNode node, const char* name)
{
    for (TXMLNode child = node.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element && SameTextAscii(child.name(), name))
            return child;
    return TXMLNode();
}

[[noreturn]] void NotAnInteger(const char* text, size_t length)
{
    throw Exception(
        QStringLiteral("'%1' is not a valid integer value").arg(QString::fromUtf8(text, qsizetype(length))));
}

// Surrounding spaces and tabs and one leading '+' are allowed; empty text, leftover characters or
// a value outside qint64 throw. E.g. " +42\t" gives 42, while "4 2" stops at the space and throws.
qint64 ParseInteger(const char* text, size_t length)
{
    const char* begin = text;
    const char* end = text + length;
    while (begin < end && (*begin == ' ' || *begin == '\t'))
        ++begin;
    while (end > begin && (end[-1] == ' ' || end[-1] == '\t'))
        --end;
    if (begin < end && *begin == '+')
        ++begin;
    qint64 value = 0;
    const auto result = std::from_chars(begin, end, value);
    if (begin == end || result.ec != std::errc() || result.ptr != end)
        NotAnInteger(text, length);
    return value;
}

// Unknown names give dtUnknown; Load keeps the name as read in TypeName, so it is written back
// unchanged.
TDataType TypeFromName(const char* name)
{
    if (std::strcmp(name, "i4") == 0)
        return dtInteger;
    if (std::strcmp(name, "i2") == 0)
        return dtSmallInt;
    if (std::strcmp(name, "i8") == 0)
        return dtLargeInt;
    if (std::strcmp(name, "string") == 0 || std::strcmp(name, "string.uni") == 0)
        return dtString;
    return dtUnknown;
}

// Any other type is named "string"; Load then replaces this with the name it read.
QByteArray NameOfType(TDataType type)
{
    switch (type) {
    case dtInteger:
        return QByteArrayLiteral("i4");
    case dtSmallInt:
        return QByteArrayLiteral("i2");
    case dtLargeInt:
        return QByteArrayLiteral("i8");
    default:
        return QByteArrayLiteral("string");
    }
}

// Attribute text: markup characters and the white space an attribute would lose are written as references;
// other control characters, which XML cannot carry, are dropped.
void AppendEscaped(QByteArray& out, const char* text, size_t length)
{
    // Characters are copied in runs: the run before a character is appended only when that
    // character needs a replacement, so plain text goes in one append.
    const char* run = text;
    const char* end = text + length;
    for (const char* p = text; p < end; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        const char* replacement = nullptr;
        switch (c) {
        case '&':
            replacement = "&amp;";
            break;
        case '<':
            replacement = "&lt;";
            break;
        case '>':
            replacement = "&gt;";
            break;
        case '"':
            replacement = "&quot;";
            break;
        case '\n':
            replacement = "&#10;";
            break;
        case '\r':
            replacement = "&#13;";
            break;
        case '\t':
            replacement = "&#9;";
            break;
        default:
            // Bytes 0x20 and above pass unchanged, UTF-8 continuation bytes included; the other
            // control characters get an empty replacement, which drops them.
            if (c >= 0x20)
                continue;
            replacement = "";
            break;
        }
        out.append(run, p - run);
        out.append(replacement);
        run = p + 1;
    }
    out.append(run, end - run);
}

} // namespace

void TDataPacket::Clear()
{
    // Fields, columns, params and row count are cleared together, since columns and rows must stay
    // in step with the fields.
    m_fields.clear();
    m_columns.clear();
    m_params.clear();
    m_rowCount = 0;
}

int TDataPacket::AddField(const QString& name, TDataType type, int width, bool required)
{
    // The UTF-8 name is kept beside the QString, so attribute names are compared and written per
    // cell without conversion.
    TField field{name, name.toUtf8(), type, NameOfType(type), width, required};
    m_fields.push_back(std::move(field));
    TColumnData column;
    // A field added after rows exist gets a null cell for each of them.
    column.Num.assign(size_t(m_rowCount), 0);
    column.Len.assign(size_t(m_rowCount), -1);
    m_columns.push_back(std::move(column));
    return FieldCount() - 1;
}

// Linear and ignoring case; -1 when no field has the name.
int TDataPacket::FieldIndex(const QString& name) const
{
    for (int i = 0; i < FieldCount(); ++i)
        if (m_fields[size_t(i)].Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int TDataPacket::AppendRow()
{
    // Every column grows by one null cell, which keeps each column at m_rowCount entries.
    for (TColumnData& column : m_columns) {
        column.Num.push_back(0);
        column.Len.push_back(-1);
    }
    return m_rowCount++;
}

bool TDataPacket::IsIntegerColumn(int column) const
{
    const TDataType type = m_fields[size_t(column)].Type;
    return type == dtInteger || type == dtSmallInt || type == dtLargeInt;
}

qint64 TDataPacket::AsInteger(int row, int column) const
{
    // Null reads as 0; text columns parse their text, so text that is not a number throws.
    if (IsNull(row, column))
        return 0;
    if (IsIntegerColumn(column))
        return m_columns[size_t(column)].Num[size_t(row)];
    const QByteArrayView text = AsUtf8(row, column);
    return ParseInteger(text.data(), size_t(text.size()));
}

QByteArrayView TDataPacket::AsUtf8(int row, int column) const
{
    const TColumnData& data = m_columns[size_t(column)];
    const qint32 length = data.Len[size_t(row)];
    // Null, empty text and integer cells give an empty view: for an integer, Num holds the value,
    // not an offset.
    if (length <= 0 || IsIntegerColumn(column))
        return QByteArrayView();
    return QByteArrayView(data.Text.data() + data.Num[size_t(row)], length);
}

QString TDataPacket::AsString(int row, int column) const
{
    if (IsNull(row, column))
        return QString();
    if (IsIntegerColumn(column))
        return QString::number(m_columns[size_t(column)].Num[size_t(row)]);
    const QByteArrayView text = AsUtf8(row, column);
    return QString::fromUtf8(text.data(), text.size());
}

QVariant TDataPacket::Value(int row, int column) const
{
    // Integer columns give a qint64 variant, other columns a QString, and null gives an invalid
    // QVariant.
    if (IsNull(row, column))
        return QVariant();
    if (IsIntegerColumn(column))
        return QVariant(m_columns[size_t(column)].Num[size_t(row)]);
    return AsString(row, column);
}

void TDataPacket::SetNull(int row, int column)
{
    // Only the length is marked; the old text bytes stay in Text.
    m_columns[size_t(column)].Len[size_t(row)] = -1;
}

void TDataPacket::SetInteger(int row, int column, qint64 value)
{
    // A text column stores the number as its decimal text: 42 becomes "42".
    if (!IsIntegerColumn(column)) {
        const QByteArray text = QByteArray::number(value);
        SetText(row, column, text.constData(), size_t(text.size()));
        return;
    }
    TColumnData& data = m_columns[size_t(column)];
    data.Num[size_t(row)] = value;
    // Length 0 marks a non-null integer cell.
    data.Len[size_t(row)] = 0;
}

void TDataPacket::SetString(int row, int column, const QString& value)
{
    const QByteArray text = value.toUtf8();
    SetText(row, column, text.constData(), size_t(text.size()));
}

void TDataPacket::SetValue(int row, int column, const QVariant& value)
{
    // Only Int and LongLong variants go in as integers; every other type goes in through its text.
    if (value.isNull())
        SetNull(row, column);
    else if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int)
        SetInteger(row, column, value.toLongLong());
    else
        SetString(row, column, value.toString());
}

void TDataPacket::SetText(int row, int column, const char* text, size_t length)
{
    TColumnData& data = m_columns[size_t(column)];
    if (IsIntegerColumn(column)) {
        // An empty value of a number column is read as no value, as packet writers leave it.
        if (length == 0) {
            data.Len[size_t(row)] = -1;
            return;
        }
        // ParseInteger throws before anything is assigned, so a bad number leaves the cell as it
        // was.
        data.Num[size_t(row)] = ParseInteger(text, length);
        data.Len[size_t(row)] = 0;
        return;
    }
    if (length > size_t(std::numeric_limits<qint32>::max()))
        throw Exception(QStringLiteral("[TDataPacket.SetText] Value too long"));
    // Text is only ever appended: a replaced value leaves its old bytes behind. E.g. with Text
    // "abc", setting "xy" gives offset 3 and length 2.
    data.Num[size_t(row)] = qint64(data.Text.size());
    data.Len[size_t(row)] = qint32(length);
    data.Text.append(text, length);
}

namespace {
// Column names are short: compared in place rather than through the library call, once per cell.
bool SameName(const char* name, const QByteArray& field)
{
    // Equal only when both reach their terminator together, so "ID" does not match "IDX"; the
    // comparison keeps case.
    const char* other = field.constData();
    while (*name && *name == *other) {
        ++name;
        ++other;
    }
    return *name == *other;
}
} // namespace

// hint may equal FieldCount after the last column, in which case the first test is skipped and the
// full search runs.
int TDataPacket::ColumnOfAttribute(const char* name, int hint) const
{
    // Rows normally carry the columns in order: try the one after the previous attribute first.
    if (hint < FieldCount() && SameName(name, m_fields[size_t(hint)].Name8))
        return hint;
    for (int i = 0; i < FieldCount(); ++i)
        if (SameName(name, m_fields[size_t(i)].Name8))
            return i;
    return -1;
}

int TDataPacket::ReadRow(TXMLNode row, int index)
{
    // hint starts at column 0 and then points to the column after each matched attribute.
    int hint = 0;
    int state = 0;
    for (pugi::xml_attribute attr = row.first_attribute(); attr; attr = attr.next_attribute()) {
        const char* name = attr.name();
        // The state is taken in the same walk as the values: a second search of every row's attributes costs more
        // than the rare change-log row that has to be read again.
        if (name[0] == 'R' && std::strcmp(name, "RowState") == 0)
            state = attr.as_int(0);
        const int column = ColumnOfAttribute(name, hint);
        if (column < 0)
            continue; // RowState, or a column this packet does not declare
        const char* value = attr.value();
        SetText(index, column, value, std::strlen(value));
        hint = column + 1;
    }
    return state;
}

// Nulls every cell of the row; the text bytes they pointed to remain in the buffers.
void TDataPacket::ClearRow(int index)
{
    for (TColumnData& column : m_columns)
        column.Len[size_t(index)] = -1;
}

void TDataPacket::Load(TXMLNode dataPacket)
{
    // Load replaces everything the packet held before.
    Clear();
    TXMLNode metadata = ChildNoCase(dataPacket, "METADATA");
    // Starts at the first FIELD child and walks its siblings, skipping any that are not FIELD
    // elements; a FIELD without attrname throws.
    for (TXMLNode field = ChildNoCase(ChildNoCase(metadata, "FIELDS"), "FIELD"); field; field = field.next_sibling()) {
        if (field.type() != pugi::node_element || !SameTextAscii(field.name(), "FIELD"))
            continue;
        const QString name = GetAttr(field, QStringLiteral("attrname"), QString(), xeRaise);
        // Taken as it will be written: the writer drops the control characters XML cannot hold, and a type
        // that became known only then would read the saved values differently.
        QByteArray typeName(field.attribute("fieldtype").value());
        typeName.removeIf([](char c) {
            return static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r';
        });
        // AddField names the type through NameOfType; the lines below replace that name with the
        // one read, and set the width and the required flag.
        const int column = AddField(name, TypeFromName(typeName.constData()));
        TField& f = m_fields[size_t(column)];
        f.TypeName = typeName;
        f.Width = field.attribute("WIDTH").as_int(0);
        // A field is required only when the attribute's value is the word true.
        f.Required = SameTextAscii(field.attribute("required").value(), "true");
    }
    for (pugi::xml_attribute attr = ChildNoCase(metadata, "PARAMS").first_attribute(); attr;
         attr = attr.next_attribute()) {
        // The change-log parameters are dropped because Load folds the change log into plain rows,
        // so a saved packet carries no log.
        if (!SameTextAscii(attr.name(), "CHANGE_LOG") && !SameTextAscii(attr.name(), "DATASET_DELTA"))
            m_params.emplace_back(QByteArray(attr.name()), QByteArray(attr.value()));
    }

    TXMLNode rowData = ChildNoCase(dataPacket, "ROWDATA");
    // expected counts every child, text and comment nodes included, so it is an upper bound on the
    // rows.
    size_t expected = 0;
    for (TXMLNode row = rowData.first_child(); row; row = row.next_sibling())
        ++expected;
    // Sized once for every row there may be, then cut to the rows taken: no growth per row and column.
    for (TColumnData& column : m_columns) {
        column.Num.assign(expected, 0);
        column.Len.assign(expected, -1);
    }

    TXMLNode original;
    for (TXMLNode row = rowData.first_child(); row; row = row.next_sibling()) {
        if (row.type() != pugi::node_element || !SameTextAscii(row.name(), "ROW"))
            continue;
        // Each row is first read at the next index and is handed back below if it is not a row of
        // the table.
        const int index = m_rowCount++;
        const int state = ReadRow(row, index);
        if (state & (RowOriginal | RowDeleted | RowUnused)) {
            // Not a row of the table: its values go. The original of a change comes before the changed row, which
            // may carry only what changed.
            ClearRow(index);
            --m_rowCount;
            // Only an original that is not also deleted is remembered. E.g. a row with RowState 1,
            // then one with RowState 8 carrying only a changed name: the second is rebuilt from
            // the first and then overlaid with the name.
            original = (state & RowOriginal) && !(state & RowDeleted) ? row : TXMLNode();
            continue;
        }
        // A modified row with no original just before it stays as read.
        if ((state & RowModified) && original) {
            ClearRow(index);
            ReadRow(original, index);
            ReadRow(row, index);
        }
        // An original applies only to the row right after it.
        original = TXMLNode();
        // After 64 rows the text so far gives an average per row, reserved for every expected row
        // plus an eighth: 6400 bytes over 64 rows with 1000 expected rows reserves 100 * 1125 =
        // 112500 bytes.
        if (m_rowCount == SampleRows) {
            // Texts go on as they began: reserve for them once instead of growing and copying the buffer.
            for (TColumnData& column : m_columns)
                column.Text.reserve(column.Text.size() / SampleRows * (expected + expected / 8));
        }
    }
    // Rows given back as change-log entries, and the slots of non-ROW nodes, are cut off here.
    for (TColumnData& column : m_columns) {
        column.Num.resize(size_t(m_rowCount));
        column.Len.resize(size_t(m_rowCount));
    }
}

void TDataPacket::LoadFromBytes(const QByteArray& bytes)
{
    TXMLDocument document;
    document.LoadFromBytes(bytes);
    // A document without a root element throws; a root of another name throws with both names.
    TXMLNode root = GetDocumentElement(document, xeRaise);
    if (!SameTextAscii(root.name(), "DATAPACKET"))
        throw Exception(Fmt(Translate("Ожидался документ-элемент: \"%s\". Найден: \"%s\""),
                            QStringLiteral("DATAPACKET"), NodeName(root)));
    Load(root);
}

QByteArray TDataPacket::SaveToBytes() const
{
    // Names are checked before writing, since they go out as attribute names without escaping.
    for (const TField& field : m_fields)
        if (!IsXMLName(field.Name))
            throw Exception(Fmt(Translate("Недопустимое имя поля в XML: \"%s\""), field.Name));

    // All text plus about 16 bytes of markup per cell; the cap of 1 GiB limits only the reserve,
    // not the output.
    size_t estimate = 256;
    for (const TColumnData& column : m_columns)
        estimate += column.Text.size() + size_t(m_rowCount) * 16;
    QByteArray out;
    out.reserve(qsizetype(std::min<size_t>(estimate, size_t(1) << 30)));
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";
    for (const TField& field : m_fields) {
        out += "<FIELD attrname=\"";
        AppendEscaped(out, field.Name8.constData(), size_t(field.Name8.size()));
        out += "\" fieldtype=\"";
        AppendEscaped(out, field.TypeName.constData(), size_t(field.TypeName.size()));
        out += '"';
        if (field.Required)
            out += " required=\"true\"";
        // WIDTH is always written for string fields, and for unknown types only when it is set.
        if (field.Type == dtString || (field.Type == dtUnknown && field.Width > 0))
            out += " WIDTH=\"" + QByteArray::number(field.Width) + '"';
        out += "/>";
    }
    out += "</FIELDS><PARAMS";
    // Parameter names go out as read; only their values are escaped.
    for (const auto& [name, value] : m_params) {
        out += ' ' + name + "=\"";
        AppendEscaped(out, value.constData(), size_t(value.size()));
        out += '"';
    }
    out += "/></METADATA><ROWDATA>";
    // Any qint64 in decimal, sign included, takes at most 20 characters.
    char number[24];
    for (int row = 0; row < m_rowCount; ++row) {
        out += "<ROW";
        for (int column = 0; column < FieldCount(); ++column) {
            const TColumnData& data = m_columns[size_t(column)];
            const qint32 length = data.Len[size_t(row)];
            // Null cells are left out of the row, which is how Load reads them back as null.
            if (length < 0)
                continue;
            out += ' ';
            out += m_fields[size_t(column)].Name8;
            out += "=\"";
            // Integers go out as plain digits, which never need escaping.
            if (IsIntegerColumn(column)) {
                const auto result = std::to_chars(number, number + sizeof number, data.Num[size_t(row)]);
                out.append(number, result.ptr - number);
            } else {
                AppendEscaped(out, data.Text.data() + data.Num[size_t(row)], size_t(length));
            }
            out += '"';
        }
        out += "/>";
    }
    out += "</ROWDATA></DATAPACKET>\n";
    return out;
}

