#pragma once

#include "base/XMLDocument.h"

#include <QString>
#include <QVariant>

#include <vector>

class TZrJvFormStorage;

// The settings file beside the program. Items are addressed by key paths whose backslash-separated
// segments are nested elements under the root "Configuration"; the value is the innermost element's text.
// The file is read at the first access and written once, when the storage is destroyed.
class TZrJvAppXMLFileStorage
{
public:
    explicit TZrJvAppXMLFileStorage(const QString& fileName = SettingsFileName());
    // Writes the tree when it was loaded; a failure is shown as an error box, never raised.
    ~TZrJvAppXMLFileStorage();
    TZrJvAppXMLFileStorage(const TZrJvAppXMLFileStorage&) = delete;
    TZrJvAppXMLFileStorage& operator=(const TZrJvAppXMLFileStorage&) = delete;

    // "TallixIniFile.xml" in the program's folder (not the current directory).
    static QString SettingsFileName();
    const QString& FileName() const { return m_fileName; }

    // The process-wide default storage that new form storages attach to; nullptr when there is none.
    static TZrJvAppXMLFileStorage* Default();
    bool DefaultStorage() const { return Default() == this; }
    void SetDefaultStorage(bool value);

    bool ValueStored(const QString& path);
    QString ReadString(const QString& path, const QString& defaultValue);
    void WriteString(const QString& path, const QString& value);
    int ReadInteger(const QString& path, int defaultValue);
    void WriteInteger(const QString& path, int value);
    bool ReadBoolean(const QString& path, bool defaultValue);
    void WriteBoolean(const QString& path, bool value);
    // A value of the default's type; a stored text that does not convert reads as the default.
    QVariant ReadValue(const QString& path, const QVariant& defaultValue);
    void WriteValue(const QString& path, const QVariant& value);

    // Writes the whole tree now, atomically; raises Exception. The program itself writes only at the end.
    void Flush();

    // Replaces what may not appear in an element name by "_".
    static QString ElementName(const QString& segment);

private:
    friend class TZrJvFormStorage;
    void Attach(TZrJvFormStorage* formStorage);
    void Detach(TZrJvFormStorage* formStorage);

    void EnsureLoaded();
    TXMLNode FindNode(const QString& path);
    TXMLNode MakeNode(const QString& path);

    QString m_fileName;
    TXMLDocumentPtr m_doc; // null until the first access
    std::vector<TZrJvFormStorage*> m_formStorages;
};

// Lenient reading of booleans: TRUE, YES, Y and FALSE, NO, N in any letter case.
bool TextToBoolean(const QString& text, bool* ok);
// The stored text of a value: booleans "True"/"False", integers in decimal, everything else as text.
QString SettingValueText(const QVariant& value);
// value converted to the type of defaultValue (text, boolean or integer); what does not convert gives the default.
QVariant ConvertSettingValue(const QVariant& value, const QVariant& defaultValue);
