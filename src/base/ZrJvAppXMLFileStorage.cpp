/*
 * Keeps the settings as an in-memory XML tree under a "Configuration" root. EnsureLoaded builds
 * the tree on the first read, write or flush, and the destructor saves it only if it was built.
 * Key paths are split on backslashes into element names made valid by ElementName. FindNode walks
 * these names without changing the tree, and MakeNode creates the missing levels. Values are
 * stored as element text through SettingValueText and read back through ConvertSettingValue, so a
 * read returns the default's type. One storage can be the process-wide default, and attached form
 * storages have their link cleared when it is destroyed.
 */
#include "base/ZrJvAppXMLFileStorage.h"

#include "base/Dialogs.h"
#include "base/Exception.h"
#include "base/Helpers.h"
#include "base/ZrJvFormStorage.h"
#include "base/XMLHelpers.h"

#include <QFile>
#include <QStringList>

#include <algorithm>

namespace {
const char* const RootName = "Configuration";

// A function-local static, so the pointer is null before any storage exists; callers assign
// through the returned reference.
TZrJvAppXMLFileStorage*& DefaultInstance()
{
    static TZrJvAppXMLFileStorage* instance = nullptr;
    return instance;
}

// Empty segments are skipped, so "a\\b\" and "a\b" address the same element; each kept segment is
// made a valid name.
QStringList PathSegments(const QString& path)
{
    QStringList segments;
    for (const QString& s : path.split(QLatin1Char('\\'), Qt::SkipEmptyParts))
        segments << TZrJvAppXMLFileStorage::ElementName(s);
    return segments;
}

// Tells a group of keys (an element holding elements) from a value, which is a leaf.
bool HasElementChild(TXMLNode node)
{
    for (TXMLNode child = node.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element)
            return true;
    return false;
}

// Indentation read from the file would be doubled by the indented writer; values themselves are leaves
// and keep their blanks.
void DropLayoutWhitespace(TXMLNode node)
{
    // A leaf keeps all its text, so a stored value "  x  " keeps its blanks.
    if (!HasElementChild(node))
        return;
    for (TXMLNode child = node.first_child(); child;) {
        // Taken before a possible remove_child, which would leave child unusable for moving on.
        TXMLNode next = child.next_sibling();
        if (child.type() == pugi::node_pcdata && QString::fromUtf8(child.value()).trimmed().isEmpty())
            node.remove_child(child);
        else if (child.type() == pugi::node_element)
            DropLayoutWhitespace(child);
        child = next;
    }
}
} // namespace

TZrJvAppXMLFileStorage::TZrJvAppXMLFileStorage(const QString& fileName) : m_fileName(fileName) {}

TZrJvAppXMLFileStorage::~TZrJvAppXMLFileStorage()
{
    // Form storages that outlive this one then see a null link, and their destructors skip Detach.
    for (TZrJvFormStorage* formStorage : m_formStorages)
        formStorage->m_appStorage = nullptr;
    // The default is cleared only when it is this object, so destroying another storage leaves the
    // default in place.
    if (DefaultStorage())
        DefaultInstance() = nullptr;
    // A storage never accessed leaves the file as it was; Guarded keeps a failing save from
    // leaving the destructor.
    if (m_doc)
        Guarded([this] { Flush(); });
}

QString TZrJvAppXMLFileStorage::SettingsFileName()
{
    return ProgramDir() + QStringLiteral("TallixIniFile.xml");
}

TZrJvAppXMLFileStorage* TZrJvAppXMLFileStorage::Default()
{
    return DefaultInstance();
}

void TZrJvAppXMLFileStorage::SetDefaultStorage(bool value)
{
    // Passing false to a storage that is not the default changes nothing.
    if (value)
        DefaultInstance() = this;
    else if (DefaultStorage())
        DefaultInstance() = nullptr;
}

void TZrJvAppXMLFileStorage::EnsureLoaded()
{
    if (m_doc)
        return;
    // Set before the file is read, so every path below leaves m_doc non-null and loading is never
    // tried again.
    m_doc = NewXMLDocument(QString());
    QFile file(m_fileName);
    if (file.exists() && file.open(QIODevice::ReadOnly)) {
        // A damaged file or a foreign root counts as a missing file: every value has its default and the
        // file is written anew at the end.
        try {
            TXMLDocument loaded;
            loaded.LoadFromBytes(file.readAll());
            const TXMLNode root = loaded.DocumentElement();
            if (root && NodeName(root) == QLatin1String(RootName)) {
                DropLayoutWhitespace(m_doc->Doc().append_copy(root));
                return;
            }
        } catch (const Exception&) {
        }
    }
    // Reached for a missing or unreadable file, a parse failure or a root with another name.
    m_doc->Doc().append_child(RootName);
}

// An empty path gives the root; a missing segment gives a null node. With same-named siblings,
// child() takes the first.
TXMLNode TZrJvAppXMLFileStorage::FindNode(const QString& path)
{
    EnsureLoaded();
    TXMLNode node = m_doc->DocumentElement();
    for (const QString& segment : PathSegments(path)) {
        node = node.child(segment.toUtf8().constData());
        if (!node)
            break;
    }
    return node;
}

// Reuses the first existing child at each level and appends the rest, e.g. "A\B\C" on a tree
// holding only A adds B under A and C under B.
TXMLNode TZrJvAppXMLFileStorage::MakeNode(const QString& path)
{
    EnsureLoaded();
    TXMLNode node = m_doc->DocumentElement();
    for (const QString& segment : PathSegments(path)) {
        const QByteArray name = segment.toUtf8();
        TXMLNode child = node.child(name.constData());
        node = child ? child : node.append_child(name.constData());
    }
    return node;
}

bool TZrJvAppXMLFileStorage::ValueStored(const QString& path)
{
    const TXMLNode node = FindNode(path);
    // The root and groups are not values: with "fmReports\Left" stored, ValueStored("fmReports")
    // is false, while an empty leaf counts as stored.
    return node && node != m_doc->DocumentElement() && !HasElementChild(node);
}

QString TZrJvAppXMLFileStorage::ReadString(const QString& path, const QString& defaultValue)
{
    // Only leaves reach NodeText, which raises on an element holding elements.
    return ValueStored(path) ? NodeText(FindNode(path)) : defaultValue;
}

void TZrJvAppXMLFileStorage::WriteString(const QString& path, const QString& value)
{
    SetNodeText(MakeNode(path), value);
}

int TZrJvAppXMLFileStorage::ReadInteger(const QString& path, int defaultValue)
{
    // Stored " 12 " reads as 12; "abc" fails conversion and gives defaultValue.
    return ReadValue(path, defaultValue).toInt();
}

void TZrJvAppXMLFileStorage::WriteInteger(const QString& path, int value)
{
    WriteValue(path, value);
}

bool TZrJvAppXMLFileStorage::ReadBoolean(const QString& path, bool defaultValue)
{
    // Stored "yes" reads true; "1" is not accepted by TextToBoolean and gives defaultValue.
    return ReadValue(path, defaultValue).toBool();
}

void TZrJvAppXMLFileStorage::WriteBoolean(const QString& path, bool value)
{
    WriteValue(path, value);
}

QVariant TZrJvAppXMLFileStorage::ReadValue(const QString& path, const QVariant& defaultValue)
{
    if (!ValueStored(path))
        return defaultValue;
    // The text goes in as a QString variant, so a text default gets it back unchanged.
    return ConvertSettingValue(NodeText(FindNode(path)), defaultValue);
}

void TZrJvAppXMLFileStorage::WriteValue(const QString& path, const QVariant& value)
{
    WriteString(path, SettingValueText(value));
}

void TZrJvAppXMLFileStorage::Flush()
{
    EnsureLoaded();
    m_doc->SaveToFile(m_fileName);
}

QString TZrJvAppXMLFileStorage::ElementName(const QString& segment)
{
    QString name;
    name.reserve(segment.size());
    for (qsizetype i = 0; i < segment.size(); ++i) {
        char32_t c = segment.at(i).unicode();
        qsizetype units = 1;
        // A surrogate pair is judged as one code point and copied whole or replaced by a single
        // '_'.
        if (QChar::isHighSurrogate(c) && i + 1 < segment.size() && segment.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(segment.at(i).unicode(), segment.at(i + 1).unicode());
            units = 2;
        }
        // Names without namespace prefixes: a colon would make one.
        const bool allowed = c != ':' && (name.isEmpty() ? IsXMLNameStartChar(c) : IsXMLNameChar(c));
        if (allowed)
            name += segment.mid(i, units);
        else
            name += QLatin1Char('_');
        // Steps over the low surrogate of a pair as well.
        i += units - 1;
    }
    return name;
}

void TZrJvAppXMLFileStorage::Attach(TZrJvFormStorage* formStorage)
{
    m_formStorages.push_back(formStorage);
}

void TZrJvAppXMLFileStorage::Detach(TZrJvFormStorage* formStorage)
{
    m_formStorages.erase(std::remove(m_formStorages.begin(), m_formStorages.end(), formStorage), m_formStorages.end());
}

bool TextToBoolean(const QString& text, bool* ok)
{
    // Trimmed and upper-cased first, so " yes " is true with ok set; "1" gives false with ok
    // cleared.
    const QString t = text.trimmed().toUpper();
    *ok = true;
    if (t == QLatin1String("TRUE") || t == QLatin1String("YES") || t == QLatin1String("Y"))
        return true;
    if (t == QLatin1String("FALSE") || t == QLatin1String("NO") || t == QLatin1String("N"))
        return false;
    *ok = false;
    return false;
}

QString SettingValueText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        // These spellings are ones TextToBoolean reads back; other types use QVariant::toString,
        // e.g. 42 becomes "42".
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return value.toString();
    }
}

QVariant ConvertSettingValue(const QVariant& value, const QVariant& defaultValue)
{
    const int type = defaultValue.typeId();
    // Same type as the default: returned as it is.
    if (value.typeId() == type)
        return value;
    bool ok = false;
    switch (type) {
    case QMetaType::Bool: {
        // Only text converts to a boolean; an Int 1 with a boolean default gives the default.
        if (value.typeId() != QMetaType::QString)
            return defaultValue;
        const bool b = TextToBoolean(value.toString(), &ok);
        return ok ? QVariant(b) : defaultValue;
    }
    case QMetaType::Int: {
        if (value.typeId() == QMetaType::Bool)
            return defaultValue;
        // Text " 7 " gives 7; a double 3.5 turns into "3.5", fails toInt and gives the default.
        const int i = value.toString().trimmed().toInt(&ok, 10);
        return ok ? QVariant(i) : defaultValue;
    }
    default:
        // Any other default type, text included, gets the value as stored text.
        return QVariant(SettingValueText(value));
    }
}
