/*
 * Exercises the in-memory data set through a five-column set built by MakeDataSet, filled by
 * AddRow and read back through Ids and RecordValue. The tests cover the
 * Append/Edit/Post/Cancel/Delete cycle and the order of its callbacks, value conversion and range
 * errors, filtering with Locate, cached calculated values, and the notifications views receive,
 * checked by TRecorder. They also cover bulk deletion, saving to and loading from data packets,
 * undo of single cells, and summarising rows into groups. Calls must follow the set's states:
 * SetValue is accepted only between Append or Edit and Post or Cancel.
 */
#include "TestSupport.h"

#include "base/Exception.h"
#include "editing/IDataSetObserver.h"
#include "editing/MemDataSet.h"
#include "model/DataPacket.h"

#include <QtTest>

namespace {
// id i4 required, name string(8), small i2, big i8, twice = calculated id * 2
enum
{
    // Indices follow the AddField order in MakeDataSet and are passed to SetValue and Value.
    fId,
    fName,
    fSmall,
    fBig,
    fTwice
};

std::unique_ptr<TMemDataSet> MakeDataSet(int* calcRuns = nullptr)
{
    // The name appears as the prefix of the set's error messages, for example "cdsTest: Field
    // 'nope' not found".
    auto ds = std::make_unique<TMemDataSet>(QStringLiteral("cdsTest"));
    // The fifth flag marks a calculated column and the sixth a required one, as twice and id show.
    ds->AddField({"id", "Код", dtInteger, 0, false, true});
    ds->AddField({"name", "Назва", dtString, 8, false, false});
    ds->AddField({"small", "", dtSmallInt, 0, false, false});
    ds->AddField({"big", "", dtLargeInt, 0, false, false});
    ds->AddField({"twice", "", dtInteger, 0, true, false});
    TMemDataSet* raw = ds.get();
    // Works through the raw pointer with an optional run counter. A null id gives a null twice; id
    // 3 gives 6.
    ds->OnCalcFields = [raw, calcRuns](TMemDataSet&) {
        if (calcRuns)
            ++*calcRuns;
        const QVariant id = raw->Value(fId);
        raw->SetValue(fTwice, id.isNull() ? QVariant() : QVariant(id.toLongLong() * 2));
    };
    ds->CreateDataSet();
    return ds;
}

void AddRow(TMemDataSet& ds, int id, const QString& name)
{
    ds.Append();
    ds.SetValue(fId, id);
    ds.SetValue(fName, name);
    ds.Post();
}

// Reads the records visible through the filter, so a filtered set lists only the accepted ids.
QString Ids(const TMemDataSet& ds)
{
    QStringList ids;
    for (int r = 0; r < ds.RecordCount(); ++r)
        ids << ds.RecordValue(r, fId).toString();
    return ids.join(QLatin1Char(','));
}


// Writes down what a view hears, and checks each Begin has its End with nothing read in between.
struct TRecorder : IDataSetObserver
{
    QStringList Log;
    QString Open;
    void Begin(const QString& what)
    {
        if (!Open.isEmpty())
            Log << "nested " + what;
        Open = what;
        Log << what;
    }
    void End(const QString& what)
    {
        if (Open != what)
            Log << "unmatched end " + what;
        Open.clear();
    }
    void BeginReset() override { Begin("reset"); }
    void EndReset() override { End("reset"); }
    void BeginInsertRecords(int first, int last) override
    {
        Begin(QStringLiteral("insert %1-%2").arg(first).arg(last));
    }
    // An End matches the open Begin only when both are inserts, so an End after a remove begin is
    // logged as unmatched.
    void EndInsertRecords() override { End(Open.startsWith("insert") ? Open : "insert"); }
    void BeginRemoveRecords(int first, int last) override
    {
        Begin(QStringLiteral("remove %1-%2").arg(first).arg(last));
    }
    void EndRemoveRecords() override { End(Open.startsWith("remove") ? Open : "remove"); }
    void RecordsChanged(int first, int last) override { Log << QStringLiteral("changed %1-%2").arg(first).arg(last); }
    void StateChanged() override {}
};
} // namespace

class TestMemDataSet : public QObject
{
    Q_OBJECT

private slots:
    void editCycleAndCallbacks();
    void requiredAndPostFailureKeepRecord();
    void conversions_data();
    void conversions();
    void filterLocateAndNavigation();
    void calculatedValuesAreCached();
    void notificationsPerRowNeverReset();
    void bulkDeleteStopsAtFailure();
    void packetRoundTrip();
    void packetFromOtherWriters();
    void packetMismatch_data();
    void packetMismatch();
    void textStorageSurvivesManyEdits();
    void undoTakesBackCellByCell();
    void summariseGroupsAndAdds();
};

void TestMemDataSet::editCycleAndCallbacks()
{
    auto ds = MakeDataSet();
    QStringList calls;
    ds->OnNewRecord = [&](TMemDataSet& d) {
        calls << "new";
        // OnNewRecord fills small with 7 before the user's first change.
        d.SetValue(fSmall, 7);
    };
    ds->BeforeEdit = [&](TMemDataSet& d) { calls << "beforeEdit " + d.Text(fId); };
    ds->BeforePost = [&](TMemDataSet& d) {
        calls << QStringLiteral("beforePost %1 %2").arg(d.Text(fId)).arg(d.State());
    };
    ds->AfterPost = [&](TMemDataSet& d) {
        calls << QStringLiteral("afterPost %1 rec%2").arg(d.Text(fId)).arg(d.RecNo());
    };
    ds->AfterCancel = [&](TMemDataSet&) { calls << "afterCancel"; };
    ds->BeforeDelete = [&](TMemDataSet& d) { calls << "beforeDelete " + d.Text(fId); };

    ds->Append();
    QCOMPARE(ds->State(), dsInsert);
    QCOMPARE(ds->Value(fSmall), QVariant(qlonglong(7)));
    QVERIFY(!ds->Modified()); // the prefill is not a change of the user's
    ds->SetValue(fId, 1);
    ds->Post();
    AddRow(*ds, 2, "b");
    QCOMPARE(Ids(*ds), QStringLiteral("1,2"));

    // An unchanged new row is dropped when the user moves away.
    ds->Append();
    ds->First();
    QCOMPARE(ds->RecordCount(), 2);

    ds->Edit();
    ds->SetValue(fId, 10);
    QCOMPARE(ds->RecordValue(0, fId), QVariant(qlonglong(10))); // views read the record buffer
    // Cancel restores the id the edit began with.
    ds->Cancel();
    QCOMPARE(ds->Value(fId), QVariant(qlonglong(1)));

    ds->Next();
    ds->Delete();
    QCOMPARE(Ids(*ds), QStringLiteral("1"));
    // State 3 is the number State gives while inserting. afterCancel appears twice: once for the
    // dropped Append and once for the Cancel. Delete calls only BeforeDelete.
    QCOMPARE(calls,
             QStringList({"new", "beforePost 1 3", "afterPost 1 rec1", "new", "beforePost 2 3", "afterPost 2 rec2",
                          "new", "afterCancel", "beforeEdit 1", "afterCancel", "beforeDelete 2"}));
    // Outside Append or Edit, SetValue is refused with the set's name prefixed.
    QCOMPARE(ErrorOf([&] { ds->SetValue(fId, 3); }), QStringLiteral("cdsTest: Dataset not in edit or insert mode"));
    QCOMPARE(ErrorOf([&] { ds->FieldByName("nope"); }), QStringLiteral("cdsTest: Field 'nope' not found"));
}

void TestMemDataSet::requiredAndPostFailureKeepRecord()
{
    auto ds = MakeDataSet();
    AddRow(*ds, 1, "a");
    ds->Append();
    ds->SetValue(fName, "x");
    // A required column left null is reported by its title, and the record stays in insert state.
    QCOMPARE(ErrorOf([&] { ds->Post(); }), QStringLiteral("Field 'Код' must have a value"));
    QCOMPARE(ds->State(), dsInsert);

    // A refusing BeforePost leaves the record being edited and the stored row as they were.
    ds->BeforePost = [](TMemDataSet&) { throw Exception(QStringLiteral("no")); };
    ds->SetValue(fId, 5);
    QCOMPARE(ErrorOf([&] { ds->Post(); }), QStringLiteral("no"));
    QCOMPARE(ds->State(), dsInsert);
    ds->Cancel();
    QCOMPARE(Ids(*ds), QStringLiteral("1"));

    ds->Edit();
    ds->SetValue(fId, 9);
    QCOMPARE(ErrorOf([&] { ds->Post(); }), QStringLiteral("no"));
    // In both Append and Edit, a refused post keeps the state, so the user can correct and post
    // again.
    QCOMPARE(ds->State(), dsEdit);
    ds->Cancel();
    // RowValue reads the stored row, which still holds 1.
    QCOMPARE(ds->RowValue(0, fId), QVariant(qlonglong(1)));
}

void TestMemDataSet::conversions_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QVariant>("input");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("error");

    const QVariant null;
    // Text is trimmed and a leading plus sign accepted.
    QTest::newRow("text to integer") << int(fId) << QVariant(" +42 ") << QVariant(qlonglong(42)) << "";
    // Empty text stores null, not zero.
    QTest::newRow("empty text is null") << int(fId) << QVariant("") << null << "";
    // A refused value leaves the one before (1 in "id").
    const QVariant one(qlonglong(1));
    QTest::newRow("not a number") << int(fId) << QVariant("4x") << one << "'4x' is not a valid integer value";
    QTest::newRow("fraction") << int(fId) << QVariant(2.5) << one << "'2.5' is not a valid integer value";
    // 2147483648 is one above the 32-bit maximum, so it is refused by name and range.
    QTest::newRow("32-bit limit") << int(fId) << QVariant(qlonglong(2147483648LL)) << one
                                  << "2147483648 is not a valid value for field 'Код'. The allowed range is "
                                     "-2147483648 to 2147483647";
    // small was never set, so after the refusal it still holds null.
    QTest::newRow("16-bit limit") << int(fSmall) << QVariant(-32769) << null
                                  << "-32769 is not a valid value for field 'small'. The allowed range is -32768 "
                                     "to 32767";
    QTest::newRow("64-bit") << int(fBig) << QVariant("-9000000000") << QVariant(qlonglong(-9000000000LL)) << "";
    // Ten characters are cut to the column's size of 8, counted in characters.
    QTest::newRow("text cut to size") << int(fName) << QVariant("абвгдеёжзи") << QVariant("абвгдеёж") << "";
    QTest::newRow("number to text") << int(fName) << QVariant(12) << QVariant("12") << "";
    QTest::newRow("empty text") << int(fName) << QVariant("") << null << "";
}

void TestMemDataSet::conversions()
{
    QFETCH(int, field);
    QFETCH(QVariant, input);
    QFETCH(QVariant, stored);
    QFETCH(QString, error);
    auto ds = MakeDataSet();
    ds->Append();
    // Each row sets id to 1 first, so a refused id is seen to leave that 1.
    ds->SetValue(fId, 1);
    QCOMPARE(ErrorOf([&] { ds->SetValue(field, input); }), error);
    QCOMPARE(ds->Value(field), stored);
}

void TestMemDataSet::filterLocateAndNavigation()
{
    auto ds = MakeDataSet();
    for (int i = 1; i <= 6; ++i)
        AddRow(*ds, i, i % 2 ? "odd" : "even");
    int filterStarts = 0;
    ds->BeforeFilter = [&](TMemDataSet&) { ++filterStarts; };
    ds->OnFilterRecord = [](TMemDataSet& d) { return d.Text(fName) == "odd"; };
    ds->SetFiltered(true);
    QCOMPARE(Ids(*ds), QStringLiteral("1,3,5"));
    // BeforeFilter runs once per SetFiltered, not once per row. RowCount still counts all six
    // stored rows.
    QCOMPARE(filterStarts, 1);
    QCOMPARE(ds->RowCount(), 6);

    QStringList walked;
    for (ds->First(); !ds->Eof(); ds->Next())
        walked << ds->Text(fId);
    QCOMPARE(walked.join(','), QStringLiteral("1,3,5"));

    // Locate matches several columns at once and compares text "5" with the integer id. RecNo 3
    // counts from 1 among the visible rows 1, 3 and 5.
    QVERIFY(ds->Locate({"name", "id"}, {"odd", "5"}));
    QCOMPARE(ds->RecNo(), 3);
    QVERIFY(!ds->Locate({"id"}, {4})); // hidden by the filter
    QCOMPARE(ds->RecNo(), 3);

    // A posted row the filter no longer accepts leaves the view, after AfterPost saw it as current.
    QString seen;
    ds->AfterPost = [&](TMemDataSet& d) { seen = d.Text(fId); };
    ds->First();
    ds->Edit();
    ds->SetValue(fName, "even");
    ds->Post();
    QCOMPARE(seen, QStringLiteral("1"));
    QCOMPARE(Ids(*ds), QStringLiteral("3,5"));

    ds->SetFiltered(false);
    QCOMPARE(Ids(*ds), QStringLiteral("1,2,3,4,5,6"));
    // Every small is null, so the null search stops at the first record.
    QVERIFY(ds->Locate({"small"}, {QVariant()})); // null matches null
    QCOMPARE(ds->RecNo(), 1);
}

void TestMemDataSet::calculatedValuesAreCached()
{
    int runs = 0;
    auto ds = MakeDataSet(&runs);
    AddRow(*ds, 3, "a");
    AddRow(*ds, 4, "b");
    QCOMPARE(ds->RecordValue(1, fTwice), QVariant(qlonglong(8)));
    // Posting ran the calculation. From here on, ten reads must add no runs.
    const int afterPosts = runs;
    for (int i = 0; i < 10; ++i)
        ds->RecordValue(i % 2, fTwice);
    QCOMPARE(runs, afterPosts); // reading never calculates

    ds->First();
    ds->Edit();
    ds->SetValue(fId, 5);
    QCOMPARE(ds->Value(fTwice), QVariant(qlonglong(10))); // the buffer follows the edit
    ds->Cancel();
    // After the cancel the cached value matches the stored id 3 again, giving 6.
    QCOMPARE(ds->RecordValue(0, fTwice), QVariant(qlonglong(6)));

    // A failing calculation fails the post and leaves the stored row alone.
    ds->OnCalcFields = [](TMemDataSet&) { throw Exception(QStringLiteral("calc failed")); };
    ds->Edit();
    // With a throwing calculation, both SetValue and Post fail, and the stored id stays 3.
    QCOMPARE(ErrorOf([&] { ds->SetValue(fId, 7); }), QStringLiteral("calc failed"));
    QCOMPARE(ErrorOf([&] { ds->Post(); }), QStringLiteral("calc failed"));
    ds->Cancel();
    QCOMPARE(ds->RecordValue(0, fId), QVariant(qlonglong(3)));
    // After the cancel the set is no longer editing, so even a calculated column is refused for
    // the mode.
    QCOMPARE(ErrorOf([&] { ds->SetValue(fTwice, 1); }), QStringLiteral("cdsTest: Dataset not in edit or insert mode"));
}

void TestMemDataSet::notificationsPerRowNeverReset()
{
    auto ds = MakeDataSet();
    AddRow(*ds, 1, "a");
    AddRow(*ds, 2, "b");
    TRecorder rec;
    ds->AddObserver(&rec);

    ds->Append(); // record 2
    ds->SetValue(fId, 3);
    ds->Post();
    ds->MoveTo(0);
    ds->Edit();
    ds->SetValue(fName, "z");
    ds->Cancel();
    ds->MoveTo(1);
    ds->Delete();
    ds->Append();
    ds->Cancel();
    // Each step reaches the observer as a single-row insert, change or remove with its index,
    // never a reset. After the delete leaves two rows, the next Append inserts at 2 again, and
    // cancelling it removes that row.
    QCOMPARE(rec.Log, QStringList({"insert 2-2", "changed 2-2", "changed 2-2", "changed 2-2", "changed 0-0",
                                   "changed 0-0", "remove 1-1", "insert 2-2", "changed 2-2", "remove 2-2"}));

    // A bulk pass with disabled controls reaches views as one reset.
    rec.Log.clear();
    // Calls nest: the inner Disable/Enable pair sends nothing. Only the outermost EnableControls
    // reports the ten added rows, as one reset.
    ds->DisableControls();
    for (int i = 10; i < 20; ++i)
        AddRow(*ds, i, "x");
    ds->DisableControls();
    ds->EnableControls();
    QVERIFY(rec.Log.isEmpty());
    ds->EnableControls();
    QCOMPARE(rec.Log, QStringList({"reset"}));
    QCOMPARE(ds->RecordCount(), 12);

    rec.Log.clear();
    ds->OnFilterRecord = [](TMemDataSet& d) { return d.Value(fId).toInt() < 10; };
    // Switching the filter on changes which rows are visible, so views get one reset.
    ds->SetFiltered(true);
    QCOMPARE(rec.Log, QStringList({"reset"}));
    ds->RemoveObserver(&rec);
}

void TestMemDataSet::bulkDeleteStopsAtFailure()
{
    auto ds = MakeDataSet();
    for (int i = 1; i <= 5; ++i)
        AddRow(*ds, i, "r");
    TRecorder rec;
    ds->AddObserver(&rec);
    QStringList seen;
    ds->BeforeDelete = [&](TMemDataSet& d) {
        seen << d.Text(fId);
        if (d.Text(fId) == "4")
            throw Exception(QStringLiteral("keep 4"));
    };
    // DeleteRecords works from the first row. It stops when BeforeDelete throws on 4, leaving 4
    // and 5. The three rows removed reach views as one remove 0-2.
    QCOMPARE(ErrorOf([&] { ds->DeleteRecords(); }), QStringLiteral("keep 4"));
    QCOMPARE(seen.join(','), QStringLiteral("1,2,3,4"));
    QCOMPARE(Ids(*ds), QStringLiteral("4,5"));
    QCOMPARE(rec.Log, QStringList({"remove 0-2"}));
    ds->RemoveObserver(&rec);

    // Freed rows are reused; the new one must not inherit old values.
    ds->BeforeDelete = nullptr;
    ds->Append();
    ds->SetValue(fId, 6);
    ds->Post();
    // The new row lands at record 2 and its name is null, not a leftover from a deleted row.
    QCOMPARE(ds->RecordValue(2, fName), QVariant());
}

void TestMemDataSet::packetRoundTrip()
{
    auto ds = MakeDataSet();
    // Markup characters, quotes and a tab must survive saving, and a null name must stay null.
    AddRow(*ds, 1, "a&<\"b\">\t");
    AddRow(*ds, -2, QString());
    ds->Append();
    ds->SetValue(fId, 3);
    ds->SetValue(fBig, QVariant(qlonglong(1) << 40));
    ds->SetValue(fSmall, -5);
    ds->Post();
    const QByteArray bytes = ds->SaveToBytes();
    QVERIFY(!bytes.contains("twice")); // calculated columns are not stored

    auto copy = MakeDataSet();
    TDataPacket packet;
    packet.LoadFromBytes(bytes);
    copy->LoadFromPacket(packet);
    QCOMPARE(copy->RecordCount(), 3);
    QCOMPARE(copy->RecordValue(0, fName), QVariant("a&<\"b\">\t"));
    QCOMPARE(copy->RecordValue(1, fName), QVariant());
    QCOMPARE(copy->RecordValue(2, fTwice), QVariant(qlonglong(6)));
    // The copy recalculates twice from id 3 to get 6, and saving it again gives the same bytes.
    QCOMPARE(copy->SaveToBytes(), bytes);
}

void TestMemDataSet::packetFromOtherWriters()
{
    const QByteArray foreign = R"(<?xml version="1.0" standalone="yes"?>
<DATAPACKET Version="2.0"><METADATA><FIELDS>
<FIELD attrname="extra" fieldtype="string" WIDTH="5"/>
<FIELD attrname="NAME" fieldtype="string" WIDTH="8"/><FIELD attrname="id" fieldtype="i4" required="true"/>
<FIELD attrname="small" fieldtype="i2"/><FIELD attrname="big" fieldtype="i8"/></FIELDS>
<PARAMS CHANGE_LOG="1 0 4 2 1 8" LCID="1049"/></METADATA><ROWDATA>
<ROW RowState="4" id="1" NAME="&#1041;"/>
<ROW RowState="1" id="2" NAME="old" small="3"/><ROW RowState="8" NAME="new"/>
<ROW RowState="2" id="9"/></ROWDATA></DATAPACKET>)";
    TDataPacket packet;
    packet.LoadFromBytes(foreign);
    auto ds = MakeDataSet();
    ds->LoadFromPacket(packet);
    // The extra column is ignored, NAME matches name regardless of case, and the column order
    // differs. The loaded rows are id 1, with the numeric character reference read as a letter,
    // and id 2. Row 2's name comes from the RowState 8 row while its small stays 3. The RowState 2
    // row with id 9 is not kept.
    QCOMPARE(Ids(*ds), QStringLiteral("1,2"));
    QCOMPARE(ds->RecordValue(0, fName), QVariant("Б"));
    QCOMPARE(ds->RecordValue(1, fName), QVariant("new"));
    QCOMPARE(ds->RecordValue(1, fSmall), QVariant(qlonglong(3)));
    QCOMPARE(ds->RecordValue(1, fTwice), QVariant(qlonglong(4)));

    // Taking the packet's columns over gives the same rows, which then take edits like any others.
    auto taken = MakeDataSet();
    // Loading from a moved packet leaves it with no rows and gives the same saved bytes as loading
    // from a copy.
    taken->LoadFromPacket(std::move(packet));
    QCOMPARE(packet.RowCount(), 0);
    QCOMPARE(taken->SaveToBytes(), ds->SaveToBytes());
    taken->MoveTo(1);
    taken->Edit();
    taken->SetValue(fName, QStringLiteral("newer"));
    taken->Post();
    AddRow(*taken, 7, "added");
    QCOMPARE(Ids(*taken), QStringLiteral("1,2,7"));
    QCOMPARE(taken->RecordValue(0, fName), QVariant("Б"));
    QCOMPARE(taken->RecordValue(1, fName), QVariant("newer"));
    QCOMPARE(taken->RecordValue(2, fName), QVariant("added"));
}

void TestMemDataSet::packetMismatch_data()
{
    QTest::addColumn<QByteArray>("fields");
    QTest::addColumn<QString>("error");
    const QByteArray rest = R"(<FIELD attrname="small" fieldtype="i2"/><FIELD attrname="big" fieldtype="i8"/>)";
    // Without a name column the load fails on the first field the set needs. An i2 id fails as a
    // type mismatch.
    QTest::newRow("missing column") << QByteArray(R"(<FIELD attrname="id" fieldtype="i4"/>)") + rest
                                    << "cdsTest: Field 'name' not found";
    QTest::newRow("other type") << QByteArray(R"(<FIELD attrname="id" fieldtype="i2"/>)"
                                              R"(<FIELD attrname="name" fieldtype="string" WIDTH="8"/>)") +
                                       rest
                                << "Type mismatch for field 'id', expecting: Integer actual: SmallInt";
}

void TestMemDataSet::packetMismatch()
{
    QFETCH(QByteArray, fields);
    QFETCH(QString, error);
    TDataPacket packet;
    packet.LoadFromBytes("<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>" + fields +
                         "</FIELDS></METADATA><ROWDATA/></DATAPACKET>");
    auto ds = MakeDataSet();
    AddRow(*ds, 1, "kept");
    QCOMPARE(ErrorOf([&] { ds->LoadFromPacket(packet); }), error);
    // A failed load leaves the rows already there untouched.
    QCOMPARE(Ids(*ds), QStringLiteral("1"));
}

void TestMemDataSet::textStorageSurvivesManyEdits()
{
    // Rewriting long texts over and over makes the column's storage compact itself under the rows.
    auto ds = MakeDataSet();
    // The set is closed and refilled with fields so that the text column has size 0.
    ds->Close();
    ds->ClearFields();
    ds->AddField({"id", "", dtInteger, 0, false, false});
    ds->AddField({"text", "", dtString, 0, false, false});
    ds->CreateDataSet();
    for (int i = 0; i < 50; ++i) {
        ds->Append();
        ds->SetValue(0, i);
        // Every seventh row stays null, to check that nulls survive the compaction too.
        ds->SetValue(1, i % 7 == 0 ? QString() : QString(i, QChar(u'я')));
        ds->Post();
    }
    const QString chunk(2000, QChar(u'ж'));
    for (int round = 0; round < 40; ++round) {
        for (int r = 1; r < 50; r += 2) {
            ds->MoveTo(r);
            ds->Edit();
            ds->SetValue(1, chunk + QString::number(round * 100 + r));
            ds->Post();
        }
    }
    for (int r = 0; r < 50; ++r) {
        // Odd rows hold the last round's text. For example row 1 ends in 3901, that is 39 * 100 +
        // 1.
        const QString expected =
            r % 2 ? chunk + QString::number(39 * 100 + r) : (r % 7 == 0 ? QString() : QString(r, QChar(u'я')));
        QCOMPARE(ds->RecordValue(r, 1).toString(), expected);
    }
}

void TestMemDataSet::undoTakesBackCellByCell()
{
    auto ds = MakeDataSet();
    AddRow(*ds, 1, "a");
    ds->Edit();
    ds->SetValue(fId, 5);
    ds->SetValue(fName, "b");
    ds->SetValue(fName, "c");
    QCOMPARE(ds->Value(fTwice).toInt(), 10);
    // Last change first, one cell at a time, calculated values following.
    QCOMPARE(ds->UndoChange(), int(fName));
    QCOMPARE(ds->Text(fName), QStringLiteral("b"));
    QCOMPARE(ds->UndoChange(), int(fName));
    QCOMPARE(ds->UndoChange(), int(fId));
    QCOMPARE(ds->Value(fTwice).toInt(), 2);
    QVERIFY(!ds->Modified()); // as the edit began: moving on cancels rather than posts
    QCOMPARE(ds->UndoChange(), -1);
    // Undoing everything keeps the set in edit state, with nothing left to undo.
    QCOMPARE(ds->State(), dsEdit);
    // A posted row has nothing to take back; neither has a new row the callback filled.
    ds->SetValue(fName, "d");
    ds->Post();
    QCOMPARE(ds->UndoChange(), -1);
    ds->OnNewRecord = [](TMemDataSet& d) { d.SetValue(fSmall, 7); };
    ds->Append();
    QCOMPARE(ds->UndoChange(), -1);
    ds->SetValue(fId, 3);
    // A refused value is no change to take back.
    ds->SetValue(fBig, 9);
    // The refused "x" is not recorded, so undo restores big from 9 back to null.
    QCOMPARE(ErrorOf([&] { ds->SetValue(fBig, "x"); }), QStringLiteral("'x' is not a valid integer value"));
    QVERIFY(ds->CanUndo());
    QCOMPARE(ds->UndoChange(), int(fBig));
    QVERIFY(ds->RecordValue(1, fBig).isNull());
    // The prefilled small survives, and after the cancel only row 1 remains.
    QCOMPARE(ds->Value(fSmall).toInt(), 7);
    ds->Cancel();
    QVERIFY(!ds->CanUndo());
    QCOMPARE(Ids(*ds), QStringLiteral("1"));
}

void TestMemDataSet::summariseGroupsAndAdds()
{
    auto ds = MakeDataSet();
    auto add = [&](int id, const QString& name, const QVariant& small, const QVariant& big) {
        ds->Append();
        ds->SetValue(fId, id);
        ds->SetValue(fName, name);
        ds->SetValue(fSmall, small);
        ds->SetValue(fBig, big);
        ds->Post();
    };
    add(1, "а", 1, 7);
    add(2, "б", QVariant(), QVariant());
    add(3, "а", 2, 8);
    add(4, QString(), 5, QVariant());
    add(6, QString(), QVariant(), 9);
    // SummariseInto takes the target, the grouping columns, the column pairs to copy and the
    // column pairs to sum.
    const std::vector<TMemDataSet::TColumnPair> copied = {{fId, fId}, {fName, fName}, {fSmall, fSmall}, {fBig, fBig}};
    const std::vector<TMemDataSet::TColumnPair> summed = {{fId, fId}, {fSmall, fSmall}, {fBig, fBig}};

    // Groups in the order they first appear, null a group of its own; nulls add nothing, a null cell takes a value.
    auto summary = MakeDataSet();
    ds->SummariseInto(*summary, {fName}, copied, summed);
    QCOMPARE(summary->RecordCount(), 3);
    // Group а adds ids 1+3=4, small 1+2=3 and big 7+8=15. Group б stays null. The null-name group
    // gives ids 4+6=10, small 5 and big 9, since null adds nothing and a null cell takes the other
    // value.
    const QStringList expected = {"4|а|3|15", "2|б||", "10||5|9"};
    for (int r = 0; r < 3; ++r) {
        QStringList cells;
        for (int f : {fId, fName, fSmall, fBig})
            cells << summary->RecordValue(r, f).toString();
        QCOMPARE(cells.join(QLatin1Char('|')), expected.at(r));
    }

    // A sum beyond its column's range stops with the column's range error.
    add(7, "а", 32767, QVariant());
    summary = MakeDataSet();
    QCOMPARE(ErrorOf([&] { ds->SummariseInto(*summary, {fName}, copied, summed); }),
             QStringLiteral("32770 is not a valid value for field 'small'. The allowed range is -32768 to 32767"));
    // Adding the largest 64-bit value to group а's 15 overflows, which gives an overflow message
    // instead of a range error.
    add(8, "а", QVariant(), QVariant(std::numeric_limits<qlonglong>::max()));
    summary = MakeDataSet();
    QCOMPARE(ErrorOf([&] { ds->SummariseInto(*summary, {fName}, {}, {{fBig, fBig}}); }),
             QStringLiteral("Арифметическое переполнение"));
}

// The data set needs no widgets, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestMemDataSet)
#include "TestMemDataSet.moc"
