/*
 * Tests for TReportDataSet, the editable table of one report. Each test drives it through a
 * TReportSession built by TWindow, which plays the session's view and records what a window would
 * be told. The tests cover columns built from the report description, unique-key checks on
 * posting, new-row prefill from the filter boxes, calculated and required columns, the read-only
 * summary (pivot) view, guide-item usage counters, values missing from a guide, packet round trips
 * and clearing rows. Most tests first select filter boxes and then add rows, because selections
 * both prefill new rows and restrict which records are visible.
 */
#include "../model/ModelFixture.h"
#include "TestSupport.h"

#include "base/Exception.h"
#include "editing/ReportDataSet.h"
#include "editing/ReportSession.h"
#include "model/Description.h"
#include "model/GuideKey.h"
#include "model/ListLookupBox.h"
#include "model/LookupParam.h"
#include "model/UniqueFieldValueList.h"

#include <QtTest>

#include <map>

namespace {
// The %1 is the key text of the refused row, with its key values joined by underscores, such as
// "12_3" for faculty 12 and course 3.
const QString Violation =
    QStringLiteral("Err (TfmReport.cdsDataBeforePost): Нарушение уникального набора полей: \"%1\"");
const QString DuplicateBox =
    QStringLiteral("[TfmReport.LoadUniqueFieldValueList]: При загрузке данных найден неуникальный набор полей!");
const QString CounterError = QStringLiteral("[Description: TGuideItem.UseInReportDec] Попытка уменьшить счетчик "
                                            "\"FUseInReportCnt\" меньше \"0\"");

// The contingent report keyed by faculty and course only.
QByteArray KeyedByFilters()
{
    // Each pair swaps its first text for its second in the faculty description. Dropping the
    // unique flag from the large-int field and from the level field leaves faculty and course as
    // the key, as the "12_3" key text in uniqueKeyAndCancelledEdit shows.
    return FacultyVariant({{R"(datatype="dtLargeInt" unique="True")", R"(datatype="dtLargeInt")"},
                           {R"(title="Освітній рівень" datatype="dtInteger" unique="True")",
                            R"(title="Освітній рівень" datatype="dtInteger")"}});
}


// A report session with a view that records what a window would be told.
class TWindow : public IReportSessionView
{
public:
    // The initializers use the members in their declared order: Report is read from File, Session
    // is made from Report, and DataSet comes from Session. Reordering the member declarations
    // would use members before they exist.
    TWindow(const QByteArray& xml, int reportIndex)
        : File(TTallixFile::Create(xml, QString())), Report(File->Reports()[size_t(reportIndex)].get()),
          Session(Report), DataSet(Session.DataSet())
    {
        // The view is attached before the first Build, so SessionBuilt and ShowDataSet are
        // recorded for the opening build as well.
        Session.SetView(this);
        Build();
    }

    // Rebuilds save the rows first, which needs every required additional information item filled.
    void Build()
    {
        if (Session.Built())
            FillAddInfo();
        Session.Build();
    }

    void FillAddInfo()
    {
        // Filling the inputs with "x" is setup work, not a user edit, so the report's modified
        // flag is put back afterwards; clearRows relies on this when it checks GetModified.
        const bool modified = Report->GetModified();
        for (int i = 0; i < int(Session.AddInfoInputs().size()); ++i)
            if (Session.AddInfoInputs()[size_t(i)].Text.isEmpty())
                Session.SetAddInfoText(i, "x");
        Report->SetModified(modified);
    }

    // Selects key in a filter box ("" selects nothing) and refreshes the view.
    void Select(const QString& param, const QString& key, bool refresh = true)
    {
        TListLookupBox& box = Session.FilterBox(Session.FilterIndex(param));
        // An empty key, or a key the box does not list, gives Index -1, meaning nothing is
        // selected; the QVERIFY2 below rejects only the unlisted case.
        box.Index = key.isEmpty() ? -1 : int(box.Keys.indexOf(key));
        // A failed QVERIFY2 returns only from Select; the calling test then goes on, but it is
        // already marked failed.
        QVERIFY2(key.isEmpty() || box.Index >= 0, qPrintable(key));
        if (refresh)
            DataSet.ApplyView();
    }

    int Field(const QString& name) { return DataSet.Data().FieldByName(name); }

    // Appends a row with the values given (on top of the prefill) and posts it.
    void AddRow(const std::map<QString, QVariant>& values)
    {
        // The new row is prefilled from the filter boxes before the given values are set. When
        // PostRow throws, the row stays in insert state, so the tests then either Cancel it or set
        // the missing value and Post.
        DataSet.AddRow();
        for (const auto& [name, value] : values)
            DataSet.Data().SetValue(Field(name), value);
        DataSet.PostRow();
    }

    TGuideItem* Item(const QString& field, const QString& key)
    {
        TFieldList list;
        Report->Description()->RootGroup()->FindByName(field, list, AllFieldKinds);
        // The first field found under that name is assumed to be a guide key; counters and
        // valuesOutsideTheGuide only call this for faculty and level.
        const TLookupList& items = static_cast<TGuideKey*>(list.front().Field)->Items();
        return items.Entry(items.IndexOfKey(key)).Item.get();
    }

    QStringList Column(TMemDataSet& ds, const QString& name)
    {
        QStringList values;
        const int field = ds.FieldByName(name);
        // Column walks the records the filter lets through, while AllRows walks every row of the
        // edit table.
        for (int r = 0; r < ds.RecordCount(); ++r)
            values << (ds.RecordValue(r, field).isNull() ? "null" : ds.RecordValue(r, field).toString());
        return values;
    }

    // A column of every row of the edit table, the filter ignored.
    QStringList AllRows(const QString& name)
    {
        QStringList values;
        TMemDataSet& data = DataSet.Data();
        for (int r = 0; r < data.RowCount(); ++r)
            values << (data.RowValue(r, Field(name)).isNull() ? "null" : data.RowText(r, Field(name)));
        return values;
    }

    void SessionRebuilding() override {}
    void SessionBuilt() override { ++Builds; }
    // Shown and Summary let tests see whether the edit table or the pivot table is on display.
    void ShowDataSet(TMemDataSet& dataSet, bool summary) override
    {
        Shown = &dataSet;
        Summary = summary;
    }
    void RefreshReportState() override { ++StateRefreshes; }
    void FilterBoxChanged(int) override {}

    std::unique_ptr<TTallixFile> File;
    TReport* Report;
    TReportSession Session;
    TReportDataSet& DataSet;
    TMemDataSet* Shown = nullptr;
    bool Summary = false;
    int StateRefreshes = 0;
    int Builds = 0;
};

} // namespace

class TestReportDataSet : public QObject
{
    Q_OBJECT

private slots:
    void columnsFromTheDescription();
    void unsupportedDataType();
    void uniqueKeyAndCancelledEdit();
    void newRowPrefill_data();
    void newRowPrefill();
    void requiredAndCalculatedColumns();
    void calculatedColumnErrors();
    void storedDuplicatesAreKept();
    void reportWithoutKeyFields();
    void packetRoundTrip();
    void summaryView();
    void buildFiltersTheRowsOnce_data();
    void buildFiltersTheRowsOnce();
    void summaryWithoutGroupParams();
    void counters();
    void valuesOutsideTheGuide();
    void clearRows_data();
    void clearRows();
};

void TestReportDataSet::columnsFromTheDescription()
{
    TTestGuard messages;
    // FacultyXml report 0 is the contingent report, used by most tests below.
    TWindow w(FacultyXml(), 0);
    QStringList names, pivotNames;
    for (int f = 0; f < w.DataSet.Data().FieldCount(); ++f)
        names << w.DataSet.Data().Field(f).Name;
    for (int f = 0; f < w.DataSet.PivotData().FieldCount(); ++f)
        pivotNames << w.DataSet.PivotData().Field(f).Name;
    QCOMPARE(
        names.join(','),
        QStringLiteral("dbcode,faculty,course,level,specialty,citizenship,cnt1_b,cnt1_k,cnt2_b,cnt2_k,total,note"));
    // The pivot table has every edit column except the leading dbcode.
    QCOMPARE(pivotNames, names.mid(1));
    const TFieldDef& course = w.DataSet.Data().Field(w.Field("course"));
    QCOMPARE(course.DataType, dtSmallInt);
    QCOMPARE(course.DisplayLabel, QStringLiteral("Курс"));
    QCOMPARE(w.DataSet.Data().Field(w.Field("citizenship")).Size, 2);
    QVERIFY(w.DataSet.Data().Field(w.Field("total")).Calculated);
    QVERIFY(w.DataSet.Data().Field(w.Field("level")).Required);
    QCOMPARE(w.DataSet.GroupParamNames(), QStringLiteral("level;citizenship"));
    QCOMPARE(w.DataSet.FilterParams().size(), size_t(2));
    QCOMPARE(w.DataSet.DBCode()->Name(), QStringLiteral("dbcode"));
    QVERIFY(w.DataSet.Data().Filtered());
    QVERIFY(!w.DataSet.Busy());
    QVERIFY(messages->Shown.empty());
}

void TestReportDataSet::unsupportedDataType()
{
    TTestGuard messages;
    const QByteArray xml = FacultyVariant({{R"(name="note" title="Примітка" datatype="dtString")",
                                            R"(name="note" title="Примітка" datatype="dtFloat")"}});
    // The note column set to dtFloat makes building the window throw, so the lambda's TWindow
    // never finishes construction.
    QCOMPARE(ErrorOf([&] { TWindow w(xml, 0); }), QStringLiteral("Передан неподдерживаемый тип TDataTypeField"));
}

void TestReportDataSet::uniqueKeyAndCancelledEdit()
{
    TTestGuard messages;
    TWindow w(KeyedByFilters(), 0);
    TMemDataSet& data = w.DataSet.Data();
    w.Select("faculty", "12");
    w.Select("course", "3");
    w.AddRow({{"level", 1}, {"specialty", "a"}});
    // Posting one row asks the view once to refresh the report state, and it marks the report
    // modified.
    QCOMPARE(w.StateRefreshes, 1);
    QVERIFY(w.Report->GetModified());

    // A second row for faculty 12 and course 3 is refused, even with a different level, because
    // level is no longer part of the key.
    QCOMPARE(ErrorOf([&] { w.AddRow({{"level", 2}, {"specialty", "b"}}); }), Violation.arg("12_3"));
    // The refused row is still being inserted; Cancel drops it, so only the first record remains.
    data.Cancel();
    QCOMPARE(data.RecordCount(), 1);

    // Posting the row again with its own key is no violation.
    data.First();
    data.Edit();
    data.SetValue(w.Field("specialty"), "a");
    data.Post();

    // A cancelled edit puts the row's key back, so a second row with that key is still refused.
    data.Edit();
    data.SetValue(w.Field("specialty"), "changed");
    data.Cancel();
    QCOMPARE(ErrorOf([&] { w.AddRow({{"level", 2}, {"specialty", "b"}}); }), Violation.arg("12_3"));
    data.Cancel();
    // After the cancelled edit, the unique-value list still holds "12_3".
    QCOMPARE(w.Report->UniqueValues()->IndexOf("12_3"), 1);

    // An empty key value is named by its field; nothing selected in a box clears the new row's column.
    w.Select("course", "");
    QCOMPARE(data.RecordCount(), 1); // no selection restricts nothing
    QCOMPARE(ErrorOf([&] {
                 w.AddRow({{"level", 2}, {"specialty", "b"}});
             }),
             QStringLiteral("Err (TfmReport.cdsDataBeforePost): Значение уникального поля \"course\" пустое."));
    data.SetValue(w.Field("course"), 4);
    data.Post();
    QCOMPARE(w.Column(data, "course"), QStringList({"3", "4"}));
}

void TestReportDataSet::newRowPrefill_data()
{
    QTest::addColumn<QString>("faculty");
    QTest::addColumn<QString>("course");
    QTest::addColumn<QString>("expected"); // faculty,course,dbcode of the new row

    QTest::newRow("both set") << "12"
                              << "3"
                              << "12,3,-1";
    // Faculty "0" stands for all faculties and prefills null; dbcode is -1 in every case.
    QTest::newRow("all faculties") << "0"
                                   << "2"
                                   << "null,2,-1";
    QTest::newRow("nothing selected") << "13"
                                      << ""
                                      << "13,null,-1";
}

void TestReportDataSet::newRowPrefill()
{
    QFETCH(QString, faculty);
    QFETCH(QString, course);
    QFETCH(QString, expected);
    TTestGuard messages;
    TWindow w(FacultyXml(), 0);
    // No view refresh is needed, because only the prefill of the next new row is checked.
    w.Select("faculty", faculty, false);
    w.Select("course", course, false);
    w.DataSet.AddRow();
    TMemDataSet& data = w.DataSet.Data();
    QStringList values;
    for (const char* name : {"faculty", "course", "dbcode"})
        values << (data.IsNull(w.Field(name)) ? "null" : data.Text(w.Field(name)));
    QCOMPARE(values.join(','), expected);
    // Prefilled values do not count as a change to the new record.
    QVERIFY(!data.Modified());
}

void TestReportDataSet::requiredAndCalculatedColumns()
{
    TTestGuard messages;
    TWindow w(FacultyXml(), 0);
    w.Select("faculty", "11");
    TMemDataSet& data = w.DataSet.Data();
    // Posting without a specialty throws, and the row stays in insert state, so it can be
    // completed below.
    QCOMPARE(ErrorOf([&] { w.AddRow({{"level", 1}}); }), QStringLiteral("Field 'Спеціальність' must have a value"));
    data.SetValue(w.Field("specialty"), "s");
    data.SetValue(w.Field("cnt1_b"), 5);
    data.SetValue(w.Field("cnt2_k"), 7);
    // total is 5 + 7 = 12 before posting, because it is computed from the record being edited
    // rather than from stored rows.
    QCOMPARE(data.Value(w.Field("total")), QVariant(qlonglong(12))); // follows the record buffer
    data.Post();
    QCOMPARE(w.Column(data, "total"), QStringList({"12"}));
}

void TestReportDataSet::calculatedColumnErrors()
{
    TTestGuard messages;
    const QByteArray xml = FacultyVariant({{"SUM(contingent[fkField])", "SUM(contingent[fkWrong])"}});
    TWindow w(xml, 0);
    // The broken formula surfaces when a row is added, and no half-made record is left behind.
    QCOMPARE(ErrorOf([&] { w.DataSet.AddRow(); }), QStringLiteral("Тип поля не опознан: \"fkWrong\""));
    QCOMPARE(w.DataSet.Data().RecordCount(), 0);
}

void TestReportDataSet::storedDuplicatesAreKept()
{
    // The graduates report is keyed by faculty; two stored rows share faculty 11.
    TTestGuard messages;
    // Report 1 is the graduates report; loading it shows one information message about the
    // duplicate keys and keeps every stored row.
    TWindow w(FacultyXml(), 1);
    QCOMPARE(messages->Shown.size(), size_t(1));
    QCOMPARE(messages->Shown[0].Kind, TMessageKind::mkInformation);
    QCOMPARE(messages->Shown[0].Text, DuplicateBox);
    QCOMPARE(w.AllRows("specialty"),
             QStringList({"121 Інженерія програмного забезпечення", "122 Комп’ютерні науки & \"ШІ\"", "Математика"}));
    QCOMPARE(w.AllRows("honours"), QStringList({"9", "12", "null"}));
    QCOMPARE(w.Report->UniqueValues()->IndexOf("11"), 1);
    QCOMPARE(w.Report->UniqueValues()->IndexOf("12"), 3);
    // Both stored rows of faculty 11 count towards that guide item.
    QCOMPARE(w.Item("faculty", "11")->UseInReportCnt(), 2);
}

void TestReportDataSet::reportWithoutKeyFields()
{
    TTestGuard messages;
    const QByteArray xml =
        FacultyVariant({{R"(<filterparam name="faculty" title="Факультет" datatype="dtInteger" unique="True">)",
                         R"(<filterparam name="faculty" title="Факультет" datatype="dtInteger">)"}});
    // Without the unique flag on faculty, the graduates report has no key fields, and its
    // duplicate rows still produce only one message.
    TWindow w(xml, 1);
    QCOMPARE(messages->Shown.size(), size_t(1)); // one box for two duplicates
    QCOMPARE(messages->Shown[0].Text, DuplicateBox);
    w.Select("faculty", "13");
    // With no key fields, the key text is empty and the new row is refused.
    QCOMPARE(ErrorOf([&] { w.AddRow({{"specialty", "x"}}); }), Violation.arg(""));
}

void TestReportDataSet::packetRoundTrip()
{
    TTestGuard messages;
    TWindow w(FacultyXml(), 0);
    w.Select("faculty", "11");
    w.AddRow({{"level", 1}, {"specialty", "A & \"B\""}, {"citizenship", "UA"}, {"cnt1_b", 3}});
    w.AddRow({{"level", 2}, {"specialty", "Ж"}, {"note", "<n>"}});
    // The packet is taken before the rebuild, so the final comparison shows that saving into the
    // report and loading it back changes no byte.
    const QByteArray saved = w.DataSet.SaveRowsToPacket();
    w.Build(); // saves into the report and loads back
    QCOMPARE(w.DataSet.Data().RowCount(), 2);
    // The second row has no counts, so its recomputed total is 0.
    QCOMPARE(w.Column(w.DataSet.Data(), "total"), QStringList({"3", "0"}));
    QCOMPARE(w.DataSet.SaveRowsToPacket(), saved);
}

void TestReportDataSet::buildFiltersTheRowsOnce_data()
{
    QTest::addColumn<int>("report");
    QTest::addColumn<bool>("summary");
    QTest::newRow("summary") << 0 << true;
    QTest::newRow("edit table") << 1 << false;
}

// A large report opens in the time of one pass of its rows through the filter, whichever table it shows.
void TestReportDataSet::buildFiltersTheRowsOnce()
{
    QFETCH(int, report);
    QFETCH(bool, summary);
    TTestGuard messages;
    TWindow w(FacultyXml(), report);
    TMemDataSet& data = w.DataSet.Data();
    int passes = 0;
    // The original hook is copied before it is replaced, so the wrapper counts each pass and still
    // runs the normal preparation.
    const auto prepare = data.BeforeFilter;
    data.BeforeFilter = [&](TMemDataSet& ds) {
        ++passes;
        prepare(ds);
    };
    // The Build here is a rebuild, so it first saves the rows and then refilters them; a single
    // pass means the view is not filtered a second time for the table shown.
    w.Build();
    QCOMPARE(w.Summary, summary);
    QCOMPARE(passes, 1);
}

void TestReportDataSet::summaryView()
{
    TTestGuard messages;
    TWindow w(FacultyXml(), 0);
    w.Select("course", "1");
    // This adds six course-1 rows, one per faculty and level pair, each with cnt1_b equal to its
    // faculty number and cnt2_k equal to its level.
    for (const char* faculty : {"11", "12", "13"})
        for (int level : {1, 2}) {
            w.Select("faculty", faculty);
            const int f = QByteArray(faculty).toInt();
            w.AddRow({{"level", level},
                      {"specialty", QString("s%1").arg(faculty)},
                      {"citizenship", "UA"},
                      {"cnt1_b", f},
                      {"cnt2_k", level}});
        }
    w.Select("faculty", "13");
    w.AddRow({{"level", 1}, {"specialty", "foreign"}, {"citizenship", "XX"}, {"cnt1_b", 100}, {"dbcode", 7}});
    w.Select("course", "2");
    // The course-2 row adds 1000 to cnt1_b if the course filter lets it through; the totals of 36
    // below show that it is left out.
    w.AddRow({{"level", 1}, {"specialty", "2nd"}, {"citizenship", "UA"}, {"cnt1_b", 1000}});

    w.Select("course", "1");
    // Faculty "0" with course 1 switches to the summary, grouped by level and citizenship: (1,UA)
    // sums cnt1_b 11+12+13 = 36 and cnt2_k 1+1+1 = 3, for a total of 39; (2,UA) gives 36 and 2+2+2
    // = 6, for 42; (1,XX) has only the foreign row.
    w.Select("faculty", "0");
    QVERIFY(w.Summary);
    QCOMPARE(w.Shown, &w.DataSet.PivotData());
    TMemDataSet& pivot = w.DataSet.PivotData();
    QCOMPARE(w.Column(pivot, "level"), QStringList({"1", "2", "1"}));
    QCOMPARE(w.Column(pivot, "citizenship"), QStringList({"UA", "UA", "XX"}));
    QCOMPARE(w.Column(pivot, "cnt1_b"), QStringList({"36", "36", "100"}));
    QCOMPARE(w.Column(pivot, "cnt2_k"), QStringList({"3", "6", "null"}));
    QCOMPARE(w.Column(pivot, "total"), QStringList({"39", "42", "100"}));
    QCOMPARE(w.Column(pivot, "specialty"), QStringList({"s11", "s11", "foreign"})); // from the first row
    // Every 32-bit column outside the group is added up, the filter parameter's too.
    QCOMPARE(w.Column(pivot, "faculty"), QStringList({"36", "36", "13"}));
    QCOMPARE(w.Column(pivot, "course"), QStringList({"1", "1", "1"}));

    // Read-only: deleting does nothing while the summary is shown.
    w.DataSet.DeleteRow();
    // All eight rows, including the course-2 row, are still in the edit table.
    QCOMPARE(w.DataSet.Data().RowCount(), 8);

    w.Select("faculty", "12");
    // Selecting one faculty leaves the summary and shows that faculty's two rows in the edit
    // table.
    QVERIFY(!w.Summary);
    QCOMPARE(w.Column(w.DataSet.Data(), "specialty"), QStringList({"s12", "s12"}));
}

void TestReportDataSet::summaryWithoutGroupParams()
{
    // Without field-group parameters every visible row folds into one summary row.
    TTestGuard messages;
    // An item with id 0 is inserted at the start of a unique parameter's lookup, which gives
    // report 1 an "all" entry to select.
    const QByteArray xml = FacultyVariant({{"unique=\"True\">\n            <lookup>\n",
                                            "unique=\"True\">\n            <lookup>\n<item id=\"0\" value=\"*\"/>\n"}});
    TWindow w(xml, 1);
    w.Select("faculty", "0");
    QVERIFY(w.Summary);
    TMemDataSet& pivot = w.DataSet.PivotData();
    QCOMPARE(w.Column(pivot, "graduates"), QStringList({"221"}));
    QCOMPARE(w.Column(pivot, "honours"), QStringList({"21"}));
    // The faculty numbers of the visible rows are added up as well, while specialty is taken from
    // the first row.
    QCOMPARE(w.Column(pivot, "faculty"), QStringList({"34"}));
    QCOMPARE(w.Column(pivot, "specialty"), QStringList({"121 Інженерія програмного забезпечення"}));
}

void TestReportDataSet::counters()
{
    TTestGuard messages;
    TWindow w(FacultyXml(), 0);
    TMemDataSet& data = w.DataSet.Data();
    w.Select("faculty", "12");
    w.AddRow({{"level", 3}, {"specialty", "a"}});
    w.AddRow({{"level", 3}, {"specialty", "b"}, {"dbcode", 5}});
    // Each posted row adds one to the counter of every guide item it uses.
    QCOMPARE(w.Item("faculty", "12")->UseInReportCnt(), 2);
    QCOMPARE(w.Item("level", "3")->UseInReportCnt(), 2);
    QCOMPARE(w.Item("level", "2")->UseInReportCnt(), 0);

    // An edit of a guide-key column moves no counter; deleting that row then finds level 2 at 0 and is refused
    // with everything left as it was.
    data.First();
    data.Edit();
    data.SetValue(w.Field("level"), 2);
    // Changing level from 3 to 2 by an edit leaves both counters unchanged.
    data.Post();
    QCOMPARE(w.Item("level", "3")->UseInReportCnt(), 2);
    data.Last();
    w.DataSet.DeleteRow();
    // Deleting the last row, which uses level 3, counts level 3 down to 1.
    QCOMPARE(w.Item("level", "3")->UseInReportCnt(), 1);
    data.First();
    // The first row now holds level 2, whose counter is 0, so the delete is refused; faculty 12
    // keeps its count of 1 and the record stays.
    QCOMPARE(ErrorOf([&] { w.DataSet.DeleteRow(); }), CounterError);
    QCOMPARE(data.RecordCount(), 1);
    QCOMPARE(w.Item("faculty", "12")->UseInReportCnt(), 1);
    // The refused row is still in the table with level 2, so a new row with the same key values is
    // a violation.
    QCOMPARE(ErrorOf([&] { w.AddRow({{"level", 2}, {"specialty", "c"}}); }), Violation.arg("12_1_-1_2"));
}

void TestReportDataSet::valuesOutsideTheGuide()
{
    TTestGuard messages;
    TWindow w(FacultyXml(), 0);
    w.Select("faculty", "11");
    w.AddRow({{"level", 7}, {"specialty", "a"}});
    w.AddRow({{"level", 1}, {"specialty", "b"}});
    // The rebuild reloads the rows, and the warning names the level value that the guide lacks.
    w.Build();
    w.Select("faculty", "11");
    QCOMPARE(messages->Shown.size(), size_t(1));
    QCOMPARE(messages->Shown[0].Kind, TMessageKind::mkWarning);
    QVERIFY(messages->Shown[0].Text.contains("Освітній рівень = 7"));
    TMemDataSet& data = w.DataSet.Data();
    QCOMPARE(data.RecordCount(), 2);
    QCOMPARE(w.DataSet.OutOfGuideCount(), 1);
    // Only guide-key columns can be out of the guide; specialty never is, whatever its value.
    QVERIFY(w.DataSet.IsOutOfGuide(data, w.Field("level"), data.RecordValue(0, w.Field("level"))));
    QVERIFY(!w.DataSet.IsOutOfGuide(data, w.Field("level"), data.RecordValue(1, w.Field("level"))));
    QVERIFY(!w.DataSet.IsOutOfGuide(data, w.Field("specialty"), "zzz"));
    QCOMPARE(w.Item("level", "1")->UseInReportCnt(), 1);
    // The faculty item counts both rows, while only the level-1 row reaches a level counter.
    QCOMPARE(w.Item("faculty", "11")->UseInReportCnt(), 2);
    data.First();
    // Deleting the level-7 row counts down only the faculty item.
    w.DataSet.DeleteRow(); // nothing to count down for level 7
    QCOMPARE(w.Item("faculty", "11")->UseInReportCnt(), 1);
}

void TestReportDataSet::clearRows_data()
{
    QTest::addColumn<QString>("faculty");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("remaining"); // specialties left
    QTest::addColumn<int>("rebuilds");

    const QString all =
        QStringLiteral("Процесс очистки приведет к потере всех данных текущего отчета. \r\nОчистить отчет?");
    const QString which = QStringLiteral(
        "Следует очистить весь отчет (Yes) или только данные, соответствующие установленным фильтрам (No)");
    // With no filter, Yes clears everything through a rebuild and No leaves the table as it was;
    // with faculty 11 selected, Yes clears the whole report, No removes only the visible rows a
    // and b, and Cancel does nothing.
    QTest::newRow("no filter, yes") << "0" << int(TAnswer::Yes) << all << "" << 1;
    QTest::newRow("no filter, no") << "0" << int(TAnswer::No) << all << "a,b,c" << 0;
    QTest::newRow("filter, whole report") << "11" << int(TAnswer::Yes) << which << "" << 1;
    QTest::newRow("filter, visible rows") << "11" << int(TAnswer::No) << which << "c" << 0;
    QTest::newRow("filter, cancel") << "11" << int(TAnswer::Cancel) << which << "a,b,c" << 0;
}

void TestReportDataSet::clearRows()
{
    QFETCH(QString, faculty);
    QFETCH(int, answer);
    QFETCH(QString, question);
    QFETCH(QString, remaining);
    QFETCH(int, rebuilds);
    TTestGuard messages;
    TWindow w(FacultyXml(), 0);
    w.Select("faculty", "11");
    w.AddRow({{"level", 1}, {"specialty", "a"}});
    w.AddRow({{"level", 2}, {"specialty", "b"}});
    w.Select("faculty", "12");
    w.AddRow({{"level", 1}, {"specialty", "c"}});
    w.FillAddInfo();
    // The three rows are stored and the modified flags are cleared, so any later change in
    // GetModified comes from ClearRows alone.
    w.Report->SaveData();
    w.File->ClearModified();
    w.Select("faculty", faculty);
    // Course "0" is selected, so the course filter hides none of the three rows.
    w.Select("course", "0");

    // The queued answer is what the guard returns to ClearRows' single question; an unexpected
    // question would land in Unexpected.
    messages->Answers.push_back(TAnswer(answer));
    const int builds = w.Builds;
    w.DataSet.ClearRows();
    QCOMPARE(messages->Shown.back().Text, question);
    QVERIFY(messages->Unexpected.isEmpty());
    QCOMPARE(w.Builds - builds, rebuilds);
    QStringList left;
    TMemDataSet& data = w.DataSet.Data();
    for (int r = 0; r < data.RowCount(); ++r)
        left << data.RowText(r, w.Field("specialty"));
    QCOMPARE(left.join(','), remaining);
    const bool cleared = remaining != "a,b,c";
    QCOMPARE(w.Report->GetModified(), cleared);
    QCOMPARE(w.Report->HasData(), !cleared || rebuilds == 1); // a rebuild stores the emptied table again
    // Clearing counts the faculty-11 item down to 0 in each cleared case, and faculty 12 keeps its
    // 1 only while row c remains.
    QCOMPARE(w.Item("faculty", "11")->UseInReportCnt(), cleared ? 0 : 2);
    QCOMPARE(w.Item("faculty", "12")->UseInReportCnt(), remaining.contains('c') ? 1 : 0);
}

QTEST_GUILESS_MAIN(TestReportDataSet)
#include "TestReportDataSet.moc"
