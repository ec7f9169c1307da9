/*
 * Runs each fuzz target over raw bytes through the program's own readers, datasets and writers. An
 * Exception raised while reading the input counts as a rejection, and the target returns an empty
 * text. A failure in a later round trip comes back as a text naming the broken promise. A silent
 * UI service answers every question without waiting, and two fixed templates give the expression
 * and local-data targets a real report and package to work on. FuzzTargets pairs each target with
 * its name.
 */
#include "FuzzTargets.h"

#include "base/Exception.h"
#include "base/Helpers.h"
#include "base/UiServices.h"
#include "editing/CalcFieldLink.h"
#include "editing/ReportDataSet.h"
#include "expr/CalcFieldProgram.h"
#include "expr/MathParser.h"
#include "expr/ReportFunctions.h"
#include "model/Archive.h"
#include "model/CalcField.h"
#include "model/DataPacket.h"
#include "model/Description.h"
#include "model/TallixFile.h"
#include "net/RequestList.h"
#include "net/UploadResult.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <map>

namespace {
QByteArray Bytes(const std::uint8_t* data, std::size_t size)
{
    // The cast to qsizetype is needed because QByteArray takes a signed length.
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    // A file that does not open reads as empty, so a missing file compares as empty content
    // instead of throwing.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The top-level files of a work folder matching "*.xml", by name.
std::map<QString, QByteArray> XmlFiles(const QString& dir)
{
    // std::map keeps entries sorted by name, so two folders compare with == on names and contents
    // alike; subfolders are not read.
    std::map<QString, QByteArray> files;
    const QFileInfoList entries = QDir(dir).entryInfoList({QStringLiteral("*.xml")}, QDir::Files | QDir::Hidden);
    for (const QFileInfo& entry : entries)
        files[entry.fileName()] = ReadAll(entry.absoluteFilePath());
    return files;
}

// Nothing is shown, and Ask answers Cancel when it is offered and No otherwise, so no question
// ever waits for input.
class TQuietUiServices : public THeadlessUiServices
{
public:
    void Show(TMessageKind, const QString&) override {}
    TAnswer Ask(const QString&, bool withCancel) override { return withCancel ? TAnswer::Cancel : TAnswer::No; }
};

// The calculated field of the expression template with the fuzzed text for its expression: names, repeater ids
// and the description around it stay the real ones.
class TFuzzedField : public ICalcField
{
public:
    // Uses the template field's link for name lookup and repeater id substitution, while
    // Expression returns the fuzzed text.
    TFuzzedField(const TCalcField* field, const QString& text) : m_link(field), m_text(text) {}
    QString Expression() const override { return m_text; }
    QString SubstituteIds(const QString& name) const override { return m_link.SubstituteIds(name); }
    void FindByName(const QString& name, TCalcKindSet kinds, QStringList& names) const override
    {
        m_link.FindByName(name, kinds, names);
    }

private:
    TCalcFieldLink m_link;
    QString m_text;
};

// A report with integer, text, grouped and repeated columns and three rows, one of them with empty cells.
const char ExpressionTemplate[] = R"(<tallix><info><packagetype>request</packagetype><version>1.4</version></info>
<reports><report><info><reportid>1</reportid><title>t</title><begindate>01.01.2023</begindate>
<enddate>31.12.2023</enddate><publicdate>01.01.2023</publicdate><timelimit>1</timelimit><comment/></info>
<description><groupfield name="root">
  <field name="a" datatype="dtInteger"/><field name="b" datatype="dtLargeInt"/>
  <field name="s" datatype="dtString" datasize="20"/>
  <groupfield name="g"><field name="g1" datatype="dtSmallInt"/></groupfield>
  <repeater paramname="k"><source><item id="1" value="one"/><item id="2" value="two"/></source>
    <content><field name="r%s" datatype="dtInteger"/><calcfield name="c%s" datatype="dtString" expression="0"/></content>
  </repeater>
</groupfield></description>
<data><DATAPACKET Version="2.0"><METADATA><FIELDS>
  <FIELD attrname="a" fieldtype="i4"/><FIELD attrname="b" fieldtype="i8"/>
  <FIELD attrname="s" fieldtype="string" WIDTH="20"/><FIELD attrname="g1" fieldtype="i2"/>
  <FIELD attrname="r1" fieldtype="i4"/><FIELD attrname="r2" fieldtype="i4"/>
</FIELDS></METADATA><ROWDATA>
  <ROW a="3" b="-2" s="2,5" g1="7" r1="10" r2="-10"/>
  <ROW a="0" s=""/>
  <ROW a="-2147483648" b="9223372036854775807" s="x" g1="-32768" r1="1" r2="2"/>
</ROWDATA></DATAPACKET></data></report></reports></tallix>)";

// A package whose guides take local data: a user guide (copied whole), a local guide with a local column and a
// static guide with one.
const char LocalDataTemplate[] = R"(<tallix><info><packagetype>request</packagetype><version>1.4</version>
<localizationversion>7</localizationversion></info><guides>
<guide name="faculties" key="f" title="Faculties" version="5" kind="local"><columns>
  <column attr="val" title="Name" ctrltype="ctEdit" kind="local"/><column attr="dean" title="Dean" ctrltype="ctEdit" kind="local"/>
</columns><items><item id="11" val="A" dean="B"/><item id="12" val="C" dean=""/></items></guide>
<guide name="levels" key="l" title="Levels" version="2" kind="static"><columns>
  <column attr="val" title="Name" ctrltype="ctEdit" kind="static"/><column attr="code" title="Code" ctrltype="ctEdit" kind="local"/>
</columns><items><item id="1" val="Bachelor" code="B"/><item id="2" val="Master" code="M"/></items></guide>
<guide name="forms" key="g" title="Forms" version="3" kind="global"><columns>
  <column attr="val" title="Name" ctrltype="ctEdit" kind="global"/>
</columns><items><item id="1" val="Day"/></items></guide>
</guides><reports/></tallix>)";

// Turns a result into one comparable string: "null", the type name followed by the value (an int 5
// gives "int 5"), or "error " followed by the message.
template <typename F> QString Outcome(F&& evaluate)
{
    try {
        const QVariant value = evaluate();
        return value.isNull() ? QStringLiteral("null")
                              : QString::fromLatin1(value.typeName()) + QLatin1Char(' ') + value.toString();
    } catch (const Exception& e) {
        return QStringLiteral("error ") + e.Message();
    }
}
} // namespace

void FuzzInitialise()
{
    // The UI services object is handed over as a unique_ptr, so it passes to SetUiServices.
    SetUiServices(std::make_unique<TQuietUiServices>());
}

QString FuzzPackage(const std::uint8_t* data, std::size_t size)
{
    std::unique_ptr<TTallixFile> file;
    try {
        // Bytes that do not open as a package are a valid rejection.
        file = TTallixFile::Create(Bytes(data, size), QString());
    } catch (const Exception&) {
        return QString();
    }
    // Errors are caught per report, so one bad report does not stop the others and the save below
    // still runs.
    for (const auto& report : file->Reports()) {
        try {
            report->Load();
            // Each step runs the report's own dataset code on the fuzzed data; an Exception here
            // only ends this report.
            TReportDataSet rows(report.get(), nullptr);
            rows.BuildDataset();
            rows.LoadRows();
            rows.StartFiltering();
            rows.SaveRowsToPacket();
        } catch (const Exception&) {
        }
    }

    TTempDir work;
    const QString saved = work.FilePath(QStringLiteral("saved.pkg"));
    try {
        // A package that cannot be prepared or packed is still a rejection; only reopening what
        // was saved is a promise.
        file->PrepareReports(false);
        file->PackInto(work.Path(), saved);
    } catch (const Exception&) {
        return QString();
    }
    // What the program saved, it opens again.
    try {
        TTempDir back;
        // Only the XML members are extracted, and only data.xml is opened again.
        UnzipFile(saved, QStringLiteral("*.xml"), back.Path());
        TTallixFile::Create(ReadAll(back.FilePath(QStringLiteral("data.xml"))), QString());
    } catch (const Exception& e) {
        return QStringLiteral("the saved package does not open: ") + e.Message();
    }
    return QString();
}

QString FuzzArchive(const std::uint8_t* data, std::size_t size)
{
    TTempDir first;
    try {
        UnzipStream(Bytes(data, size), QStringLiteral("*.xml"), first.Path());
    } catch (const Exception&) {
        return QString();
    }
    const auto unpacked = XmlFiles(first.Path());
    // An archive without members is a package without "data.xml", which opening reports; nothing to pack.
    if (unpacked.empty())
        return QString();
    TTempDir second;
    try {
        const QString zip = second.FilePath(QStringLiteral("again.pkg"));
        // The zip is written into the second folder under a .pkg name, so the later "*.xml"
        // listing sees only the members unpacked beside it.
        ZipFiles(zip, QStringLiteral("*.xml"), first.Path());
        UnzipFile(zip, QStringLiteral("*.xml"), second.Path());
    } catch (const Exception& e) {
        return QStringLiteral("what was unpacked does not pack and unpack again: ") + e.Message();
    }
    // Compares names and bytes, so a renamed, missing or altered member is caught.
    if (XmlFiles(second.Path()) != unpacked)
        return QStringLiteral("packing and unpacking again changed the files");
    return QString();
}

// The first save normalises the input; reading that save and writing it again must give exactly
// the same bytes.
QString FuzzDataPacket(const std::uint8_t* data, std::size_t size)
{
    TDataPacket packet;
    QByteArray once;
    try {
        packet.LoadFromBytes(Bytes(data, size));
        once = packet.SaveToBytes();
    } catch (const Exception&) {
        return QString();
    }
    try {
        TDataPacket again;
        again.LoadFromBytes(once);
        if (again.SaveToBytes() != once)
            return QStringLiteral("a written packet reads back differently");
    } catch (const Exception& e) {
        return QStringLiteral("a written packet does not read: ") + e.Message();
    }
    return QString();
}

QString FuzzExpression(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(Bytes(data, size));
    try {
        TMathParser parser;
        // The arithmetic engine is fed the text alone first; any Exception is fine.
        parser.Compile(text, QString());
        parser.Evaluate();
    } catch (const Exception&) {
    }

    // The template is fixed text, opened outside any try, so it is expected to open; its three
    // rows include one with empty cells.
    auto file = TTallixFile::Create(QByteArray(ExpressionTemplate), QString());
    TReport* report = file->Reports().at(0).get();
    report->Load();
    TReportDataSet rows(report, nullptr);
    rows.BuildDataset();
    rows.LoadRows();
    TFieldList calcs;
    // Collect keeps only fkCalc fields, and the cast below relies on that; the first calculated
    // field found is the one fuzzed.
    report->Description()->RootGroup()->Collect(calcs, KindBit(fkCalc));
    const TFuzzedField field(static_cast<const TCalcField*>(calcs.at(0).Field), text);
    TMemDataSet& dataset = rows.Data();
    std::unique_ptr<TCalcFieldProgram> program;
    QString programError;
    // A program that fails to build yields the same "error " text Outcome would give, so a text
    // rejected both ways compares equal.
    try {
        program = std::make_unique<TCalcFieldProgram>(dataset, field);
    } catch (const Exception& e) {
        programError = QStringLiteral("error ") + e.Message();
    }
    // Compares both ways on each of the three rows and returns at the first difference with its
    // record number.
    for (dataset.First(); !dataset.Eof(); dataset.Next()) {
        const QString byText = Outcome([&] { return EvaluateCalcField(dataset, field); });
        const QString byProgram = program ? Outcome([&] { return program->Evaluate(dataset); }) : programError;
        if (byText != byProgram)
            return QStringLiteral("record %1: the text gives \"%2\", the program \"%3\"")
                .arg(dataset.RecNo())
                .arg(byText, byProgram);
    }
    return QString();
}

QString FuzzServerAnswer(const std::uint8_t* data, std::size_t size)
{
    const QByteArray answer = Bytes(data, size);
    std::vector<TRequestEntry> entries;
    try {
        // The same bytes go to all three readers, and a rejection by one does not skip the others.
        FillRequestList(answer, entries);
    } catch (const Exception&) {
    }
    try {
        CommitMessage(answer);
    } catch (const Exception&) {
    }
    try {
        const TUploadResult result(answer);
        // Whatever the server wrote into its answer goes back as two form values, never as fields of its own.
        const QList<QByteArray> fields = result.CommitBody().split('&');
        // The body must split on '&' into exactly three fields, in order: a file name holding an
        // unescaped "&x=1" would make four.
        if (fields.size() != 3 || !fields[0].startsWith("step=2") || !fields[1].startsWith("filename=") ||
            !fields[2].startsWith("validreports="))
            return QStringLiteral("the commit body has other fields than its three: ") +
                   QString::fromLatin1(result.CommitBody().left(200));
        // Each field has exactly one '=', so a value carrying an unencoded '=' is caught.
        for (const QByteArray& field : fields)
            if (field.count('=') != 1)
                return QStringLiteral("a commit value carries \"=\": ") + QString::fromLatin1(field.left(200));
    } catch (const Exception&) {
    }
    return QString();
}

QString FuzzLocalData(const std::uint8_t* data, std::size_t size)
{
    TTempDir work;
    const QString fileName = work.FilePath(QStringLiteral("localization.xml"));
    {
        QFile file(fileName);
        // LoadLocalization reads from a path, so the raw bytes are first written to a file; a
        // short write is reported as well.
        if (!file.open(QIODevice::WriteOnly) || file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
            return QStringLiteral("cannot write the input file");
    }
    auto package = TTallixFile::Create(QByteArray(LocalDataTemplate), QString());
    try {
        package->LoadLocalization(fileName);
    } catch (const Exception&) {
    }
    // Whatever was merged, the package saves and opens again, and so do its local data.
    try {
        TTallixFile::Create(package->Document()->SaveToBytes(), QString());
        package->SaveLocalization(work.FilePath(QStringLiteral("again.xml")));
        // A fresh package from the template receives the saved local data, so it loads into the
        // guides it was written for rather than the already merged ones.
        auto fresh = TTallixFile::Create(QByteArray(LocalDataTemplate), QString());
        fresh->LoadLocalization(work.FilePath(QStringLiteral("again.xml")));
    } catch (const Exception& e) {
        return QStringLiteral("after the merge: ") + e.Message();
    }
    return QString();
}

const TFuzzTarget FuzzTargets[] = {
    {"package", FuzzPackage},
    {"archive", FuzzArchive},
    {"datapacket", FuzzDataPacket},
    {"expression", FuzzExpression},
    {"serveranswer", FuzzServerAnswer},
    {"localdata", FuzzLocalData},
};
// Counted from the array's size, so a new entry needs no other change.
const int FuzzTargetCount = int(sizeof(FuzzTargets) / sizeof(FuzzTargets[0]));
