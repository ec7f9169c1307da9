/*
 * Tests the settings layer built on an XML file in the program folder. TMainSettings restores the
 * main window's values under fmReports\values. ReadSetting and WriteSetting reach those values by
 * name, converting stored text against each default. The file is written only when the settings
 * object is destroyed, so checks on the file come after its scope ends. Each test works in the
 * folder a TProgramDirScope gives. It prepares files with SettingsXml and WriteFileBytes and reads
 * results with StoredText. Further tests cover form storages attached to the default XML storage,
 * the window placement text, key paths mapped to element names, encoded passwords, unreadable
 * files and a save cut off part-way.
 */
#include "TestSupport.h"

#include "base/Exception.h"
#include "base/MainSettings.h"
#include "base/Security.h"
#include "base/Settings.h"
#include "base/ZrJvAppXMLFileStorage.h"
#include "base/ZrJvFormStorage.h"
#include "base/XMLDocument.h"
#include "base/XMLHelpers.h"

#include <QFile>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

namespace {
const QString IniName = QStringLiteral("TallixIniFile.xml");

// Placement elements, when given, go inside fmReports ahead of values, as the settings file itself
// holds them.
QByteArray SettingsXml(const QByteArray& values, const QByteArray& placement = QByteArray())
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Configuration>\n  <fmReports>\n" + placement +
           "    <values>\n" + values + "    </values>\n  </fmReports>\n</Configuration>\n";
}

QByteArray ValueXml(const QString& name, const QString& text)
{
    // The text is inserted as given, so callers pass only text that is already valid inside an XML
    // element.
    return QStringLiteral("      <%1>%2</%1>\n").arg(name, text).toUtf8();
}

// The text of the element at a backslash path under the root of a settings file; "<missing>" when absent.
QString StoredText(const QString& fileName, const QString& path)
{
    TXMLDocument doc;
    doc.LoadFromBytes(ReadFileBytes(fileName));
    TXMLNode node = doc.DocumentElement();
    if (NodeName(node) != QLatin1String("Configuration"))
        return QStringLiteral("<wrong root>");
    // Each backslash segment steps one child down; "fmReports\values\Language" makes three lookups
    // from the root.
    for (const QString& segment : path.split(QLatin1Char('\\'))) {
        node = node.child(segment.toUtf8().constData());
        if (!node)
            return QStringLiteral("<missing>");
    }
    return NodeText(node);
}

QStringList ChildNames(TXMLNode node)
{
    QStringList names;
    // Names come in document order, so comparisons also check the order in which elements were
    // written.
    ForEachElement(node, [&](TXMLNode child) { names << NodeName(child); });
    return names;
}

// Restarts the program's settings over whatever file the program folder holds.
QVariant ReadAfterStart(const QString& name)
{
    TMainSettings settings;
    settings.RestoreSettings();
    // The value is read before the settings object is destroyed; with no current settings object,
    // ReadSetting gives only defaults.
    return ReadSetting(name);
}
} // namespace

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void firstStartDefaults_data();
    void firstStartDefaults();
    void fileIsWrittenOnceAtTheEnd();
    void valuesAndPlacementSurviveARestart();
    void lenientBooleans_data();
    void lenientBooleans();
    void conversionFallsBackToDefault_data();
    void conversionFallsBackToDefault();
    void valueWrittenAsTypedReadsAsDefault();
    void keyPathsBecomeNestedElements_data();
    void keyPathsBecomeNestedElements();
    void unreadableFileStartsFromDefaults_data();
    void unreadableFileStartsFromDefaults();
    void interruptedSaveKeepsOldFile();
    void formStoragesAttachToTheDefaultStorage();
    void inactiveFormStorageKeepsNothing();
    void placementText_data();
    void placementText();
    void passwordsAreStoredEncoded();
    void unknownNamesAndMissingSettings();
};

void TestSettings::firstStartDefaults_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("stored");
    const QString host = QStringLiteral("https://reports.example.org");
    // The row tag doubles as the setting name.
    auto row = [](const char* name, const QVariant& value, const QString& stored) {
        QTest::newRow(name) << QString::fromLatin1(name) << value << stored;
    };
    row("OpenRequest", QStringLiteral("c:\\"), QStringLiteral("c:\\"));
    row("AuthorizationURL", host + "/auth/page/login", host + "/auth/page/login");
    row("RequestListURL", host + "/tallix/requests/xml", host + "/tallix/requests/xml");
    row("RequestURL", host + "/tallix/export/export/", host + "/tallix/export/export/");
    row("ReportURL", host + "/tallix/import/upload", host + "/tallix/import/upload");
    row("User", QString(), QString());
    row("Password", QString(), QString());
    // Booleans are stored as the words "True" and "False", and integers as decimal text.
    row("UseProxy", false, QStringLiteral("False"));
    row("ProxyServer", QStringLiteral("proxy"), QStringLiteral("proxy"));
    row("ProxyPort", 8080, QStringLiteral("8080"));
    row("ProxyUser", QString(), QString());
    row("ProxyPassword", QString(), QString());
    row("ServerName", QString(), QString());
    row("DBName", QString(), QString());
    row("VenlorRegPath", QStringLiteral("Software\\Orvane\\Venlor\\5"), QStringLiteral("Software\\Orvane\\Venlor\\5"));
    row("VenlorAutorisation", true, QStringLiteral("True"));
    row("VenlorUser", QString(), QString());
    row("VenlorPassword", QString(), QString());
    row("DBConnect", 0, QStringLiteral("0"));
    row("SaveLocalization", QString(), QString());
    row("SoftSupport", QStringLiteral("ssVenlor5"), QStringLiteral("ssVenlor5"));
    row("RefreshLock", false, QStringLiteral("False"));
    row("Language", QStringLiteral("ua"), QStringLiteral("ua"));
}

void TestSettings::firstStartDefaults()
{
    QFETCH(QString, name);
    QFETCH(QVariant, value);
    QFETCH(QString, stored);
    TProgramDirScope program;
    {
        TMainSettings settings;
        settings.RestoreSettings();
        const QVariant read = ReadSetting(name);
        // Types are compared separately, so a value of another type with equal content still
        // fails.
        QCOMPARE(read.typeId(), value.typeId());
        QCOMPARE(read, value);
        SaveSettings();
    }
    // The file is read only after the settings object has gone, because that is when it is
    // written.
    QCOMPARE(StoredText(program.File(IniName), QStringLiteral("fmReports\\values\\") + name), stored);
}

void TestSettings::fileIsWrittenOnceAtTheEnd()
{
    TProgramDirScope program;
    const QString file = program.File(IniName);
    {
        TMainSettings settings;
        settings.RestoreSettings();
        WriteSetting(QStringLiteral("Language"), QStringLiteral("ru"));
        SaveSettings();
        // SaveSettings only requests the write; the file appears when the settings object is
        // destroyed.
        QVERIFY(!QFile::exists(file));
    }
    const QByteArray bytes = ReadFileBytes(file);
    QVERIFY(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    TXMLDocument doc;
    doc.LoadFromBytes(bytes);
    QCOMPARE(NodeName(doc.DocumentElement()), QStringLiteral("Configuration"));
    // The root holds only fmReports, and nothing else is written beside it.
    QCOMPARE(ChildNames(doc.DocumentElement()), QStringList{QStringLiteral("fmReports")});
    TXMLNode values = doc.DocumentElement().child("fmReports").child("values");
    QStringList expected;
    for (const TSettingDefault& value : MainWindowValues())
        expected << value.Name;
    // Every main-window value is written in MainWindowValues order, changed or not.
    QCOMPARE(ChildNames(values), expected);
    QCOMPARE(expected.size(), 28);
    QCOMPARE(NodeText(values.child("Language")), QStringLiteral("ru"));
}

void TestSettings::valuesAndPlacementSurviveARestart()
{
    TProgramDirScope program;
    // The ampersand, angle brackets and Cyrillic letters check XML escaping and UTF-8 output.
    const QString folder = QStringLiteral("D:\\Отчёты & <архив>\\");
    TWindowPlacement saved;
    saved.ShowCmd = TWindowPlacement::scMaximized;
    saved.PixelsPerInch = 120;
    saved.NormalRect = QRect(10, 20, 800, 600);
    {
        TMainSettings settings;
        // On this first start there is no stored placement, so the restore handler must never run.
        settings.FormStorage().SetPlacementHandlers([&] { return std::optional<TWindowPlacement>(saved); },
                                                    [](const TWindowPlacement&) { QFAIL("nothing stored yet"); });
        settings.RestoreSettings();
        WriteSetting(QStringLiteral("OpenRequest"), folder);
        WriteSetting(QStringLiteral("UseProxy"), true);
        WriteSetting(QStringLiteral("ProxyPort"), 3128);
        WriteSetting(QStringLiteral("DBConnect"), 2);
        SaveSettings();
    }
    const QString file = program.File(IniName);
    // UTF-8, escaped as XML text.
    QVERIFY(ReadFileBytes(file).contains(
        QStringLiteral("<OpenRequest>D:\\Отчёты &amp; &lt;архив&gt;\\</OpenRequest>").toUtf8()));
    // A maximized window is stored as ShowCmd 3.
    QCOMPARE(StoredText(file, QStringLiteral("fmReports\\ShowCmd")), QStringLiteral("3"));
    QCOMPARE(StoredText(file, QStringLiteral("fmReports\\Flags")), QStringLiteral("0"));
    QCOMPARE(StoredText(file, QStringLiteral("fmReports\\PixelsPerInch")), QStringLiteral("120"));
    // With no minimized or maximized position, all four numbers are written as -1.
    QCOMPARE(StoredText(file, QStringLiteral("fmReports\\MinMaxPos")), QStringLiteral("-1,-1,-1,-1"));
    // The rectangle is stored as left, top, right, bottom: QRect(10, 20, 800, 600) gives 10+800 =
    // 810 and 20+600 = 620.
    QCOMPARE(StoredText(file, QStringLiteral("fmReports\\NormPos")), QStringLiteral("10,20,810,620"));
    QCOMPARE(StoredText(file, QStringLiteral("fmReports\\values\\UseProxy")), QStringLiteral("True"));

    std::optional<TWindowPlacement> restored;
    {
        TMainSettings settings;
        // No save handler is given, so this session records no new placement.
        settings.FormStorage().SetPlacementHandlers(nullptr, [&](const TWindowPlacement& p) { restored = p; });
        settings.RestoreSettings();
        QCOMPARE(ReadSetting(QStringLiteral("OpenRequest")).toString(), folder);
        QCOMPARE(ReadSetting(QStringLiteral("UseProxy")), QVariant(true));
        QCOMPARE(ReadSetting(QStringLiteral("ProxyPort")), QVariant(3128));
        QCOMPARE(ReadSetting(QStringLiteral("DBConnect")), QVariant(2));
        // A value never written keeps its default.
        QCOMPARE(ReadSetting(QStringLiteral("Language")), QVariant(QStringLiteral("ua")));
    }
    QVERIFY(restored);
    QCOMPARE(restored->ShowCmd, saved.ShowCmd);
    QCOMPARE(restored->PixelsPerInch, 120);
    QCOMPARE(restored->NormalRect, saved.NormalRect);
    QVERIFY(restored->OpensMaximized());
}

void TestSettings::lenientBooleans_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("whenDefaultFalse");
    QTest::addColumn<bool>("whenDefaultTrue");
    // Booleans are matched without regard to case and blanks: yes, Y and true read true, while N,
    // no and false read false. Any other text falls back to the default. The two columns show
    // this, because UseProxy defaults to false and the other setting to true.
    QTest::newRow("yes") << "yes" << true << true;
    QTest::newRow("Y") << "Y" << true << true;
    QTest::newRow("True as another dialog writes it") << "True" << true << true;
    QTest::newRow("TRUE with blanks") << " TRUE " << true << true;
    QTest::newRow("N") << "N" << false << false;
    QTest::newRow("no") << "no" << false << false;
    QTest::newRow("fAlSe") << "fAlSe" << false << false;
    QTest::newRow("number is no boolean") << "1" << false << true;
    QTest::newRow("other word") << "ja" << false << true;
    QTest::newRow("empty") << "" << false << true;
}

void TestSettings::lenientBooleans()
{
    QFETCH(QString, text);
    QFETCH(bool, whenDefaultFalse);
    QFETCH(bool, whenDefaultTrue);
    TProgramDirScope program;
    WriteFileBytes(program.File(IniName), SettingsXml(ValueXml(QStringLiteral("UseProxy"), text) +
                                                      ValueXml(QStringLiteral("VenlorAutorisation"), text)));
    TMainSettings settings;
    settings.RestoreSettings();
    QCOMPARE(ReadSetting(QStringLiteral("UseProxy")), QVariant(whenDefaultFalse));
    QCOMPARE(ReadSetting(QStringLiteral("VenlorAutorisation")), QVariant(whenDefaultTrue));
}

void TestSettings::conversionFallsBackToDefault_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("value");
    // An integer setting accepts only decimal digits within int range; anything else reads as the
    // default 8080.
    QTest::newRow("port typed with letters") << "ProxyPort" << "80a" << QVariant(8080);
    QTest::newRow("port beyond int") << "ProxyPort" << "99999999999" << QVariant(8080);
    QTest::newRow("port empty") << "ProxyPort" << "" << QVariant(8080);
    QTest::newRow("port in hex") << "ProxyPort" << "0x50" << QVariant(8080);
    // Blanks around the digits are trimmed.
    QTest::newRow("port with blanks") << "ProxyPort" << " 3128 " << QVariant(3128);
    // A sign is accepted, so -1 replaces the default 0.
    QTest::newRow("negative integer") << "DBConnect" << "-1" << QVariant(-1);
    // Text settings are kept exactly, blanks included.
    QTest::newRow("text keeps blanks") << "User" << " Иван " << QVariant(QStringLiteral(" Иван "));
    QTest::newRow("text may be a number") << "ProxyServer" << "10" << QVariant(QStringLiteral("10"));
}

void TestSettings::conversionFallsBackToDefault()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QVariant, value);
    TProgramDirScope program;
    WriteFileBytes(program.File(IniName), SettingsXml(ValueXml(name, text)));
    const QVariant read = ReadAfterStart(name);
    QCOMPARE(read.typeId(), value.typeId());
    QCOMPARE(read, value);
}

void TestSettings::valueWrittenAsTypedReadsAsDefault()
{
    TProgramDirScope program;
    {
        TMainSettings settings;
        settings.RestoreSettings();
        // A string written to an integer setting is stored as typed and converted on every read,
        // with the same rules as loading.
        WriteSetting(QStringLiteral("ProxyPort"), QStringLiteral("81"));
        QCOMPARE(ReadSetting(QStringLiteral("ProxyPort")), QVariant(81));
        WriteSetting(QStringLiteral("ProxyPort"), QStringLiteral("http"));
        QCOMPARE(ReadSetting(QStringLiteral("ProxyPort")), QVariant(8080));
        WriteSetting(QStringLiteral("UseProxy"), QStringLiteral("True"));
        QCOMPARE(ReadSetting(QStringLiteral("UseProxy")), QVariant(true));
        SaveSettings();
    }
    // The file keeps the text "http", and after a restart it again reads as the default.
    QCOMPARE(StoredText(program.File(IniName), QStringLiteral("fmReports\\values\\ProxyPort")), QStringLiteral("http"));
    QCOMPARE(ReadAfterStart(QStringLiteral("ProxyPort")), QVariant(8080));
}

void TestSettings::keyPathsBecomeNestedElements_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("elements");
    QTest::newRow("plain") << "fmReports\\values\\Language" << "fmReports\\values\\Language";
    // Each segment becomes an element name, with characters not allowed in a name replaced by '_'.
    QTest::newRow("blank and colon") << "my form\\a:b" << "my_form\\a_b";
    // A leading digit becomes '_'; hyphens and dots are kept after the first character.
    QTest::newRow("leading digit and hyphen") << "1st\\x-1.2" << "_st\\x-1.2";
    QTest::newRow("cyrillic is a letter") << "Окно\\Значение" << "Окно\\Значение";
    // Empty segments are dropped, so leading, doubled and trailing backslashes leave just "a\b".
    QTest::newRow("empty segments") << "\\a\\\\b\\" << "a\\b";
    // Each of < > & and the two quotes becomes its own '_'.
    QTest::newRow("punctuation") << "a<b>&\"c\"" << "a_b___c_";
}

void TestSettings::keyPathsBecomeNestedElements()
{
    QFETCH(QString, path);
    QFETCH(QString, elements);
    TProgramDirScope program;
    const QString file = program.File(IniName);
    {
        TZrJvAppXMLFileStorage storage(file);
        // The value is not stored before the write, so the default path of ReadString would apply.
        QVERIFY(!storage.ValueStored(path));
        storage.WriteString(path, QStringLiteral("v"));
        QVERIFY(storage.ValueStored(path));
        QCOMPARE(storage.ReadString(path, QString()), QStringLiteral("v"));
    }
    // The storage's destructor wrote the file, so it is now read from disk.
    QCOMPARE(StoredText(file, elements), QStringLiteral("v"));
    TZrJvAppXMLFileStorage again(file);
    // A new storage on the same file returns the stored value, not the default passed in.
    QCOMPARE(again.ReadString(path, QStringLiteral("default")), QStringLiteral("v"));
}

void TestSettings::unreadableFileStartsFromDefaults_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("language");
    // The length is given because the data begins with a NUL byte, which would end a C string.
    QTest::newRow("not XML") << QByteArray("\x00\x01 garbage <Configuration>", 25) << "ua";
    QTest::newRow("empty file") << QByteArray() << "ua";
    // Cutting at 120 bytes leaves the XML unclosed.
    QTest::newRow("cut short") << SettingsXml(ValueXml(QStringLiteral("Language"), QStringLiteral("ru"))).left(120)
                               << "ua";
    // A root other than Configuration is ignored, even though its Language element has the
    // expected path.
    QTest::newRow("foreign root") << QByteArray("<Settings><fmReports><values><Language>ru</Language></values>"
                                                "</fmReports></Settings>")
                                  << "ua";
    // A file edited in another encoding is read in it and written back as UTF-8.
    QTest::newRow("windows-1251") << QByteArray("<?xml version=\"1.0\" encoding=\"windows-1251\"?><Configuration>"
                                                "<fmReports><values><Language>\xF0\xF3</Language></values>"
                                                "</fmReports></Configuration>")
                                  << "ру";
}

void TestSettings::unreadableFileStartsFromDefaults()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, language);
    TProgramDirScope program;
    const QString file = program.File(IniName);
    WriteFileBytes(file, bytes);
    {
        TTestGuard messages;
        TMainSettings settings;
        settings.RestoreSettings();
        QCOMPARE(ReadSetting(QStringLiteral("Language")).toString(), language);
        QCOMPARE(ReadSetting(QStringLiteral("ProxyPort")), QVariant(8080));
        SaveSettings();
        // Unreadable files are replaced by defaults without showing any message.
        QVERIFY(messages->Shown.empty());
    }
    // The file is rewritten as UTF-8 in every case, including the windows-1251 one.
    QVERIFY(ReadFileBytes(file).startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    QCOMPARE(StoredText(file, QStringLiteral("fmReports\\values\\Language")), language);
}

void TestSettings::interruptedSaveKeepsOldFile()
{
    TProgramDirScope program;
    const QString file = program.File(IniName);
    const QByteArray old = SettingsXml(ValueXml(QStringLiteral("Language"), QStringLiteral("ru")));
    WriteFileBytes(file, old);
    TTestGuard messages;
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Exceeding RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process; ignoring it
    // makes the write fail with an error instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    {
        TMainSettings settings;
        settings.RestoreSettings();
        // 200000 characters push the file well past the 64 KiB limit set below.
        WriteSetting(QStringLiteral("OpenRequest"), QString(200000, QLatin1Char('x')));
        SaveSettings();
        // The write stops after 64 KiB as when the disk fills up or the power fails half-way.
        rlimit limited = saved;
        limited.rlim_cur = 65536;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
    }
    // The limit and handler are restored before anything else writes a file.
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &saved), 0);
    std::signal(SIGXFSZ, previousHandler);

    QCOMPARE(ReadFileBytes(file), old);
    // Only the settings file is left in the folder; no partial or temporary file remains.
    QCOMPARE(ListTree(program.Path()), QStringList{IniName});
    // The failure shows exactly one error, and its text names the file.
    QCOMPARE(int(messages->Shown.size()), 1);
    QCOMPARE(messages->Shown[0].Kind, TMessageKind::mkError);
    QVERIFY2(messages->Shown[0].Text.contains(file), qPrintable(messages->Shown[0].Text));
    QCOMPARE(ReadAfterStart(QStringLiteral("Language")), QVariant(QStringLiteral("ru")));
}

void TestSettings::formStoragesAttachToTheDefaultStorage()
{
    TProgramDirScope program;
    {
        TZrJvFormStorage orphan(QStringLiteral("fmSiteConnect"));
        // No default storage exists yet, so this form storage has nowhere to keep anything.
        QVERIFY(!orphan.AppStorage());
        orphan.RestoreFormPlacement(); // keeps nothing and must not fail
        orphan.SaveFormPlacement();
    }
    auto storage = std::make_unique<TZrJvAppXMLFileStorage>();
    // Without a file name, the storage uses the settings file in the program folder.
    QCOMPARE(storage->FileName(), program.File(IniName));
    // It becomes the default only after SetDefaultStorage(true).
    QVERIFY(!storage->DefaultStorage());
    storage->SetDefaultStorage(true);
    QCOMPARE(TZrJvAppXMLFileStorage::Default(), storage.get());

    // A form storage created while a default exists attaches to it under the form name followed by
    // a backslash.
    TZrJvFormStorage dialog(QStringLiteral("fmLocalizationSelect"), QStringLiteral("values"));
    QCOMPARE(dialog.AppStorage(), storage.get());
    QCOMPARE(dialog.AppStoragePath(), QStringLiteral("fmLocalizationSelect\\"));
    dialog.AddValue(QStringLiteral("Choice"), 1);
    // This updates the value added as "Choice", which is stored under that spelling.
    dialog.WriteValue(QStringLiteral("choice"), 2); // names ignore ASCII case
    dialog.SaveFormPlacement();
    // SaveFormPlacement writes the values under the form path, so the storage holds 2 at once.
    QCOMPARE(storage->ReadInteger(QStringLiteral("fmLocalizationSelect\\values\\Choice"), 0), 2);

    {
        TZrJvAppXMLFileStorage other(program.File(QStringLiteral("other.xml")));
        other.SetDefaultStorage(false); // not the default: changes nothing
        QCOMPARE(TZrJvAppXMLFileStorage::Default(), storage.get());
    }
    storage->SetDefaultStorage(false);
    // Clearing the flag on the default storage removes it as the default.
    QVERIFY(!TZrJvAppXMLFileStorage::Default());
    storage->SetDefaultStorage(true);
    storage.reset();
    // Destroying the default storage clears the default and detaches every form storage attached
    // to it.
    QVERIFY(!TZrJvAppXMLFileStorage::Default());
    QVERIFY(!dialog.AppStorage()); // the form storage outlives its storage safely
    // With no storage this save does nothing; the value checked below was written when the storage
    // was destroyed.
    dialog.SaveFormPlacement();
    QCOMPARE(StoredText(program.File(IniName), QStringLiteral("fmLocalizationSelect\\values\\Choice")),
             QStringLiteral("2"));
}

void TestSettings::inactiveFormStorageKeepsNothing()
{
    TProgramDirScope program;
    WriteFileBytes(program.File(IniName),
                   "<Configuration><fmSiteConnect><NormPos>1,2,3,4</NormPos></fmSiteConnect></Configuration>");
    TMainSettings settings;
    TZrJvFormStorage progress(QStringLiteral("fmSiteConnect"));
    // An inactive form storage calls neither handler and reads or writes nothing.
    progress.SetActive(false);
    bool restored = false;
    progress.SetPlacementHandlers([] { return std::optional<TWindowPlacement>(TWindowPlacement()); },
                                  [&](const TWindowPlacement&) { restored = true; });
    progress.RestoreFormPlacement();
    progress.SaveFormPlacement();
    QVERIFY(!restored);
    // Nothing was saved, so no ShowCmd was added and the NormPos already in the file is unchanged.
    QVERIFY(!settings.AppStorage().ValueStored(QStringLiteral("fmSiteConnect\\ShowCmd")));
    QCOMPARE(settings.AppStorage().ReadString(QStringLiteral("fmSiteConnect\\NormPos"), QString()),
             QStringLiteral("1,2,3,4"));
}

void TestSettings::placementText_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<int>("showCmd");
    QTest::addColumn<bool>("maximized");
    // NormPos holds right and bottom, so 10,20,110,70 is a 100 by 50 rectangle.
    QTest::newRow("normal") << QByteArray("<ShowCmd>1</ShowCmd><NormPos>10,20,110,70</NormPos>") << true
                            << QRect(10, 20, 100, 50) << 1 << false;
    // Blanks around each number are allowed.
    QTest::newRow("blanks in positions") << QByteArray("<NormPos> -5, 0 ,95,40</NormPos>") << true
                                         << QRect(-5, 0, 100, 40) << 1 << false;
    // Flags 2 with a minimized state marks a window that opens maximized when restored.
    QTest::newRow("minimised from maximised")
        << QByteArray("<ShowCmd>2</ShowCmd><Flags>2</Flags><NormPos>0,0,10,10</NormPos>") << true
        << QRect(0, 0, 10, 10) << 2 << true;
    QTest::newRow("minimised") << QByteArray("<ShowCmd>2</ShowCmd><NormPos>0,0,10,10</NormPos>") << true
                               << QRect(0, 0, 10, 10) << 2 << false;
    // An unknown show state, like a missing one, reads as 1.
    QTest::newRow("unknown show state") << QByteArray("<ShowCmd>9</ShowCmd><NormPos>0,0,10,10</NormPos>") << true
                                        << QRect(0, 0, 10, 10) << 1 << false;
    // Without NormPos there is no placement at all, even when ShowCmd is given.
    QTest::newRow("no rectangle") << QByteArray("<ShowCmd>3</ShowCmd>") << false << QRect() << 0 << false;
    QTest::newRow("three numbers") << QByteArray("<NormPos>0,0,10</NormPos>") << false << QRect() << 0 << false;
    QTest::newRow("letters") << QByteArray("<NormPos>a,0,10,10</NormPos>") << false << QRect() << 0 << false;
    // Right equals left here, so the width is zero and the placement is rejected.
    QTest::newRow("empty rectangle") << QByteArray("<NormPos>10,10,10,20</NormPos>") << false << QRect() << 0
                                     << false;
}

void TestSettings::placementText()
{
    QFETCH(QByteArray, xml);
    QFETCH(bool, found);
    QFETCH(QRect, rect);
    QFETCH(int, showCmd);
    QFETCH(bool, maximized);
    TProgramDirScope program;
    WriteFileBytes(program.File(IniName), "<Configuration><fmX>" + xml + "</fmX></Configuration>");
    TZrJvAppXMLFileStorage storage(program.File(IniName));
    // The path ends in a backslash, and the element names are appended to it.
    const auto placement = TWindowPlacement::Read(storage, QStringLiteral("fmX\\"));
    QCOMPARE(bool(placement), found);
    if (!found)
        return;
    QCOMPARE(placement->NormalRect, rect);
    QCOMPARE(placement->ShowCmd, showCmd);
    QCOMPARE(placement->OpensMaximized(), maximized);
}

void TestSettings::passwordsAreStoredEncoded()
{
    TProgramDirScope program;
    const QString password = QStringLiteral("Пароль 1");
    {
        TMainSettings settings;
        settings.RestoreSettings();
        WritePasswordSetting(QStringLiteral("ProxyPassword"), password);
        // The setting holds the encoded text; only ReadPasswordSetting decodes it.
        QCOMPARE(ReadSetting(QStringLiteral("ProxyPassword")).toString(), EncodePassword(password));
        QCOMPARE(ReadPasswordSetting(QStringLiteral("ProxyPassword")), password);
        SaveSettings();
    }
    QCOMPARE(StoredText(program.File(IniName), QStringLiteral("fmReports\\values\\ProxyPassword")),
             EncodePassword(password));
    QCOMPARE(ReadAfterStart(QStringLiteral("ProxyPassword")).toString(), EncodePassword(password));

    // Damaged by hand: reads as "" (another computer's key is covered with the encoding itself).
    QByteArray cipher = QByteArray::fromBase64(EncodePassword(password).toLatin1());
    cipher[cipher.size() - 1] = char(cipher.back() ^ 0x20); // the last plain byte changes, the checksum does not
    const QString damaged = QString::fromLatin1(cipher.toBase64());
    WriteFileBytes(program.File(IniName), SettingsXml(ValueXml(QStringLiteral("VenlorPassword"), damaged)));
    TMainSettings settings;
    settings.RestoreSettings();
    // The raw setting still returns the damaged text as stored.
    QCOMPARE(ReadSetting(QStringLiteral("VenlorPassword")).toString(), damaged);
    // The checksum no longer matches, so the password reads as empty.
    QCOMPARE(ReadPasswordSetting(QStringLiteral("VenlorPassword")), QString());
}

void TestSettings::unknownNamesAndMissingSettings()
{
    TProgramDirScope program;
    QVERIFY(!TMainSettings::Current());
    // Before the main window made its settings, reading gives the defaults and writing is refused.
    QCOMPARE(ReadSetting(QStringLiteral("Language")), QVariant(QStringLiteral("ua")));
    // Reading a known name works without a settings object, but writing throws.
    QVERIFY_THROWS_EXCEPTION(Exception, WriteSetting(QStringLiteral("Language"), QStringLiteral("ru")));
    // A misspelled name throws whether or not a settings object exists.
    QVERIFY_THROWS_EXCEPTION(Exception, ReadSetting(QStringLiteral("Langauge")));
    {
        TMainSettings settings;
        // Constructing the settings object makes it current and makes its storage the default.
        QCOMPARE(TMainSettings::Current(), &settings);
        QCOMPARE(TZrJvAppXMLFileStorage::Default(), &settings.AppStorage());
        QVERIFY_THROWS_EXCEPTION(Exception, ReadSetting(QStringLiteral("Langauge")));
        QVERIFY_THROWS_EXCEPTION(Exception, WriteSetting(QStringLiteral("Langauge"), 1));
        // Names are matched without regard to case.
        QCOMPARE(ReadSetting(QStringLiteral("language")), QVariant(QStringLiteral("ua")));
        RestoreSettings();
    }
    QVERIFY(!TMainSettings::Current());
    QVERIFY(!TZrJvAppXMLFileStorage::Default());
    QVERIFY(QFile::exists(program.File(IniName))); // read once, so written once
}

QTEST_GUILESS_MAIN(TestSettings)
#include "TestSettings.moc"
