/*
 * Tests the note history kept in an SQLite file: how explained validation failures of a package
 * are recorded per organisation, report and period, then searched, offered as suggestions for the
 * next period, imported from package folders and pruned. Each test gets a fresh TTestGuard and
 * temporary folder, with the history file at data/history.sqlite inside it. Packages come from the
 * validation fixture through RulesXml, whose request covers 2023 and holds one stored note.
 * NextYear moves it to 2024 without that note, so offers can only come from the history.
 * ExplainAll fills the notes of an opened report's validation tree, and Offers reads its
 * suggestions back.
 */
#include "ValidationFixture.h"

#include "base/Helpers.h"
#include "validation/NoteHistory.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

namespace {
// The fixture's one explained failure: key _11_1_2-plan, with the two compared values in arg1 and
// arg2. NextYear replaces it with nothing.
const QByteArray StoredNote =
    R"(<_11_1_2-plan faculty="11" course="1" level="2" arg1="Разом: 20" arg2="План: 25">План уточнено в жовтні</_11_1_2-plan>)";

// The fixture's request for the next year, without the notes of the year before.
QByteArray NextYear(std::vector<std::pair<QByteArray, QByteArray>> more = {})
{
    // Dates move one year on and the stored note is removed. Further replacements are applied
    // after these three.
    std::vector<std::pair<QByteArray, QByteArray>> replacements = {
        {"<begindate>01.01.2023</begindate>", "<begindate>01.01.2024</begindate>"},
        {"<enddate>31.12.2023</enddate>", "<enddate>31.12.2024</enddate>"},
        {StoredNote, ""}};
    replacements.insert(replacements.end(), more.begin(), more.end());
    return RulesXml(replacements);
}

// Every note of a run written in, as a user explains each failure.
void ExplainAll(TOpenedReport& open, const QString& prefix)
{
    TValidationTree& tree = open.Tree();
    for (int group = 0; group < tree.GroupCount(); ++group)
        for (int item = 0; item < tree.ItemCount(group); ++item)
            tree.Item(group, item).Note = prefix + tree.Item(group, item).NoteKey();
    // SaveNotes writes the notes into the package document, which Record reads through the file.
    open.Master->SaveNotes();
}

QStringList Offers(TValidationTree& tree)
{
    QStringList offers;
    for (int group = 0; group < tree.GroupCount(); ++group)
        for (int item = 0; item < tree.ItemCount(group); ++item) {
            const TNodeData& node = tree.Item(group, item);
            // Only items with a suggestion give a line: group/item, note and period label, plus
            // the earlier values when they differ. For example "1/0 План уточнено в жовтні
            // (2023/1)".
            if (node.HasSuggestion())
                offers << QStringLiteral("%1/%2 %3 (%4%5)")
                              .arg(group)
                              .arg(item)
                              .arg(node.Suggestion.Note, node.Suggestion.Period,
                                   node.Suggestion.ValuesDiffer ? QStringLiteral(", differ: ") + node.Suggestion.Then
                                                                : QString());
        }
    return offers;
}
} // namespace

class TestNoteHistory : public QObject
{
    Q_OBJECT

private slots:
    // A fresh guard and folder for every test function, so each one starts with no history file.
    void init()
    {
        m_guard = std::make_unique<TTestGuard>();
        m_dir = std::make_unique<TTempDir>();
    }
    void cleanup()
    {
        m_dir.reset();
        m_guard.reset();
    }

    void recordReplacesThePeriodsNotes();
    void suggestionForTheSameKeyOnly_data();
    void suggestionForTheSameKeyOnly();
    void offersAreNotStoredUntilAccepted();
    void latestPeriodWins();
    void importFromAFolder();
    void searchAndPrune();
    void periodLabel_data();
    void periodLabel();

private:
    // The data folder does not exist beforehand, so Record has to create it.
    QString HistoryFile() const { return m_dir->FilePath("data/history.sqlite"); }

    std::unique_ptr<TTestGuard> m_guard;
    std::unique_ptr<TTempDir> m_dir;
};

void TestNoteHistory::recordReplacesThePeriodsNotes()
{
    const QString package = m_dir->FilePath("2023.pkg");
    TOpenedReport open(RulesXml(), 2001, package);
    // An empty string from Validate means validation ran without error.
    QCOMPARE(open.Validate(), QString());
    ExplainAll(open, QStringLiteral("Пояснення "));
    // The folder of the history is made when it is missing.
    // 9 failures; two of one rule share their key, and the first of them is the one stored.
    QCOMPARE(TNoteHistory(HistoryFile()).Record(*open.File), 8);
    {
        // Read back by another opening of the file.
        TNoteHistory history(HistoryFile());
        // A second TNoteHistory on the same file sees what the first one wrote.
        QCOMPARE(history.Count(), 8);
        // The key in upper case still finds the lower-case key, so Entries matches regardless of
        // letter case.
        const std::vector<TRememberedNote> found = history.Entries(QStringLiteral("_11_1_2-PLAN"));
        QCOMPARE(int(found.size()), 1);
        const TRememberedNote& note = found.front();
        QCOMPARE(note.OrgCode, QStringLiteral("02071"));
        QCOMPARE(note.ReportId, qint64(2001));
        QCOMPARE(note.ReportTitle, QStringLiteral("План прийому"));
        QCOMPARE(note.Kind, QStringLiteral("FieldsEqual"));
        QCOMPARE(note.Note, QStringLiteral("Пояснення _11_1_2-plan"));
        QCOMPARE(note.Arg1, QStringLiteral("Разом: 20"));
        QCOMPARE(note.Arg2, QStringLiteral("План: 25"));
        QCOMPARE(note.BeginDate, QDate(2023, 1, 1));
        QCOMPARE(note.EndDate, QDate(2023, 12, 31));
        // The package path is kept with the platform's native separators.
        QCOMPARE(note.PackageFile, QDir::toNativeSeparators(package));
    }
    // Saved again with one note erased and one changed: the period's notes are what the package holds now.
    open.Tree().Item(0, 0).Note.clear();
    open.Tree().Item(1, 0).Note = QStringLiteral("Нове пояснення");
    open.Master->SaveNotes();
    TNoteHistory history(HistoryFile());
    // Recording the same period again replaces its notes instead of adding: 8 minus the erased one
    // gives 7, and the changed text wins.
    QCOMPARE(history.Record(*open.File), 7);
    QCOMPARE(history.Count(), 7);
    QVERIFY(history.Entries(open.Tree().Item(0, 0).NoteKey()).empty());
    QCOMPARE(history.Entries(QStringLiteral("_11_1_2-plan")).front().Note, QStringLiteral("Нове пояснення"));
}

void TestNoteHistory::suggestionForTheSameKeyOnly_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<qint64>("reportId");
    QTest::addColumn<QStringList>("offers");
    // The expected line for item 1/0 with the 2023 label. Each row closes it with ")" or with the
    // differing values.
    const QString note = QStringLiteral("1/0 План уточнено в жовтні (2023/1");
    QTest::newRow("same key, same values") << NextYear() << qint64(2001) << QStringList{note + QLatin1Char(')')};
    // cnt1 and plan change from 20/25 to 21/24, so the offer carries the values of the earlier
    // period.
    QTest::newRow("same key, other values")
        << NextYear({{R"(specialty="122 Комп'ютерні науки" cnt1="20" plan="25")",
                      R"(specialty="122 Комп'ютерні науки" cnt1="21" plan="24")"}})
        << qint64(2001) << QStringList{note + QStringLiteral(", differ: Разом: 20; План: 25)")};
    // Organisation code, rule kind and report id must each match for an offer. A lower-case tag
    // for the rule kind gets none.
    QTest::newRow("other organisation") << NextYear({{"<orgcode>02071</orgcode>", "<orgcode>02072</orgcode>"}})
                                        << qint64(2001) << QStringList();
    QTest::newRow("other rule kind") << NextYear(
                                            {{"<FieldsEqual>", "<fieldsequal>"}, {"</FieldsEqual>", "</fieldsequal>"}})
                                     << qint64(2001) << QStringList();
    QTest::newRow("other report") << NextYear({{"<reportid>2001</reportid>", "<reportid>2004</reportid>"}})
                                  << qint64(2004) << QStringList();
}

void TestNoteHistory::suggestionForTheSameKeyOnly()
{
    QFETCH(QByteArray, document);
    QFETCH(qint64, reportId);
    QFETCH(QStringList, offers);
    TNoteHistory history(HistoryFile());
    // The fixture holds one stored note, of 2023.
    {
        // Recorded from the unchanged fixture: its one stored note becomes the one history entry.
        auto earlier = TTallixFile::Create(RulesXml(), m_dir->FilePath("2023.pkg"));
        QCOMPARE(history.Record(*earlier), 1);
    }
    TOpenedReport open(document, reportId);
    QCOMPARE(open.Validate(), QString());
    // OfferSuggestions returns how many items got an offer, which must equal the number of
    // expected lines.
    QCOMPARE(OfferSuggestions(history, open.Tree(), TNoteHistory::OrgCodeOf(*open.File), reportId), int(offers.size()));
    QCOMPARE(Offers(open.Tree()), offers);
}

void TestNoteHistory::offersAreNotStoredUntilAccepted()
{
    TNoteHistory history(HistoryFile());
    {
        TOpenedReport earlier(RulesXml(), 2001, m_dir->FilePath("2023.pkg"));
        QCOMPARE(earlier.Validate(), QString());
        ExplainAll(earlier, QStringLiteral("Минулого року: "));
        // All 9 failures are explained, and their 8 distinct keys are stored.
        history.Record(*earlier.File);
    }
    TOpenedReport open(NextYear(), 2001);
    QCOMPARE(open.Validate(), QString());
    TValidationTree& tree = open.Tree();
    // Cleared so the checks below show that offering alone does not mark the report changed.
    open.Report->SetModified(false);
    // 9 offers from 8 stored notes: the two failures that share a key each get that key's note.
    QCOMPARE(OfferSuggestions(history, tree, QStringLiteral("02071"), 2001), 9);
    QCOMPARE(tree.SuggestionCount(), 9);
    // Offered only: the report is neither changed nor valid, and nothing of the offers is stored.
    QVERIFY(!open.Report->GetModified());
    // CheckNotes is false because offers do not count as explanations.
    QVERIFY(!open.Master->CheckNotes());
    open.Master->SaveNotes();
    const QByteArray stored = open.File->Document()->SaveToBytes();
    QVERIFY(!stored.contains("Минулого року"));
    // While only offered, the note column's display role stays empty and SuggestionRole gives the
    // offered note with its period.
    QVERIFY(tree.data(tree.index(0, TValidationTree::colNote, tree.index(0, 0)), Qt::DisplayRole).toString().isEmpty());
    QCOMPARE(tree.data(tree.index(0, TValidationTree::colNote, tree.index(0, 0)), TValidationTree::SuggestionRole)
                 .toString(),
             QStringLiteral("Минулого року: _11_1_2-cnt2  (с 2023/1)"));

    // One taken: it is the item's note, the report is changed, the offer is gone.
    open.Report->SetModified(false);
    // Accepting moves the offer into the note and marks the report modified. A second accept on
    // the same item returns false because nothing is left to take.
    QVERIFY(tree.AcceptSuggestion(tree.index(0, 0, tree.index(0, 0))));
    QCOMPARE(tree.Item(0, 0).Note, QStringLiteral("Минулого року: _11_1_2-cnt2"));
    QVERIFY(!tree.Item(0, 0).HasSuggestion());
    QVERIFY(!tree.AcceptSuggestion(tree.index(0, 0, tree.index(0, 0))));
    QVERIFY(open.Report->GetModified());
    QCOMPARE(tree.SuggestionCount(), 8);

    // The rest at once, items the view never fetched included; then every failure is explained.
    open.Report->SetModified(false);
    // Returns how many it took: the 9 offered minus the one already taken.
    QCOMPARE(tree.AcceptAllSuggestions(), 8);
    QCOMPARE(tree.SuggestionCount(), 0);
    QVERIFY(open.Report->GetModified());
    QVERIFY(open.Master->CheckNotes());
    open.Master->SaveNotes();
    // After saving, an accepted note is part of the package document.
    QVERIFY(open.File->Document()->SaveToBytes().contains("Минулого року: _13-plan"));
}

void TestNoteHistory::latestPeriodWins()
{
    TNoteHistory history(HistoryFile());
    // Records one package for the given period, with its note text replaced and its file named
    // after the begin date.
    const auto record = [&](const QByteArray& begin, const QByteArray& end, const QByteArray& text) {
        const QByteArray xml = RulesXml({{"<begindate>01.01.2023</begindate>", "<begindate>" + begin + "</begindate>"},
                                         {"<enddate>31.12.2023</enddate>", "<enddate>" + end + "</enddate>"},
                                         {"План уточнено в жовтні", text}});
        auto package = TTallixFile::Create(xml, m_dir->FilePath(QString::fromLatin1(begin) + ".pkg"));
        history.Record(*package);
    };
    // Recorded out of date order, so the answers below follow the periods, not the order of
    // insertion.
    record("01.07.2023", "31.12.2023", "Друге півріччя");
    record("01.01.2022", "31.12.2022", "Рік раніше");
    record("01.01.2023", "30.06.2023", "Перше півріччя");
    // One answer per wanted key, in the order asked, with a duplicate key answered again. A key
    // with no note has Found false.
    const std::vector<TNoteHistory::TFound> found =
        history.Find(QStringLiteral("02071"), 2001,
                     {{QStringLiteral("FieldsEqual"), QStringLiteral("_11_1_2-plan")},
                      {QStringLiteral("FieldsEqual"), QStringLiteral("_12_1_1-plan")},
                      {QStringLiteral("FieldsEqual"), QStringLiteral("_11_1_2-plan")}});
    QCOMPARE(int(found.size()), 3);
    QVERIFY(found[0].Found);
    QCOMPARE(found[0].Note.Note, QStringLiteral("Друге півріччя"));
    // 1 July to 31 December 2023 is labelled 2023/2.
    QCOMPARE(TNoteHistory::PeriodLabel(found[0].Note.BeginDate, found[0].Note.EndDate), QStringLiteral("2023/2"));
    QVERIFY(!found[1].Found);
    QCOMPARE(found[2].Note.Note, QStringLiteral("Друге півріччя"));
    // Asked for many keys at once the history reads the report's notes in one pass: the same answers.
    std::vector<TNoteHistory::TWanted> many;
    // 40 keys without notes plus the known key twice give 42 answers, two found, both with the
    // latest period's note at positions 40 and 41.
    for (int i = 0; i < 40; ++i)
        many.push_back({QStringLiteral("FieldsEqual"), QStringLiteral("_%1-plan").arg(i)});
    many.push_back({QStringLiteral("FieldsEqual"), QStringLiteral("_11_1_2-plan")});
    many.push_back({QStringLiteral("FieldsEqual"), QStringLiteral("_11_1_2-plan")});
    const std::vector<TNoteHistory::TFound> all = history.Find(QStringLiteral("02071"), 2001, many);
    QCOMPARE(int(all.size()), 42);
    QCOMPARE(std::count_if(all.begin(), all.end(), [](const auto& f) { return f.Found; }), 2);
    QCOMPARE(all[40].Note.Note, QStringLiteral("Друге півріччя"));
    QCOMPARE(all[41].Note.Note, QStringLiteral("Друге півріччя"));
    QCOMPARE(all[41].Note.BeginDate, QDate(2023, 7, 1));
    // The packages known for the report, the latest period first.
    const std::vector<TKnownPackage> packages = history.Packages(QStringLiteral("02071"), 2001);
    QStringList names;
    for (const TKnownPackage& package : packages)
        names << QFileInfo(package.FileName).fileName();
    QCOMPARE(names, (QStringList{"01.07.2023.pkg", "01.01.2023.pkg", "01.01.2022.pkg"}));
    QVERIFY(history.Packages(QStringLiteral("02071"), 2002).empty());
}

void TestNoteHistory::importFromAFolder()
{
    // Two packages with notes (one deeper down), one that is no archive, and a file that is no package at all.
    QDir(m_dir->Path()).mkpath(QStringLiteral("packages/2022"));
    // The 2023 fixture and a 2022 copy whose note text differs; each package stores one note.
    WritePackage(m_dir->FilePath("packages/2023.pkg"), RulesXml());
    WritePackage(m_dir->FilePath("packages/2022/old.pkg"),
                 RulesXml({{"<begindate>01.01.2023</begindate>", "<begindate>01.01.2022</begindate>"},
                           {"<enddate>31.12.2023</enddate>", "<enddate>31.12.2022</enddate>"},
                           {"План уточнено в жовтні", "Торік"}}));
    WriteFileBytes(m_dir->FilePath("packages/broken.pkg"), "not an archive");
    WriteFileBytes(m_dir->FilePath("packages/notes.txt"), "ignored");

    TNoteHistory history(HistoryFile());
    const TNoteHistory::TImportResult result = history.Import(m_dir->FilePath("packages"));
    QCOMPARE(result.Packages, 2);
    QCOMPARE(result.Notes, 2);
    // Only broken.pkg is an error, named by its native path followed by ": ". notes.txt is neither
    // imported nor reported.
    QCOMPARE(result.Errors.size(), 1);
    QVERIFY2(result.Errors.first().startsWith(QDir::toNativeSeparators(m_dir->FilePath("packages/broken.pkg")) + ": "),
             qPrintable(result.Errors.first()));
    QCOMPARE(history.Count(), 2);

    // A package imported first thing gives the next period its offers.
    TOpenedReport open(NextYear(), 2001);
    QCOMPARE(open.Validate(), QString());
    // Both periods hold the key, and the offer takes the 2023 note, the later one.
    QCOMPARE(OfferSuggestions(history, open.Tree(), QStringLiteral("02071"), 2001), 1);
    QCOMPARE(open.Tree().Item(1, 0).Suggestion.Note, QStringLiteral("План уточнено в жовтні"));

    // The progress hears of every file before it is read; false stops there.
    QStringList told;
    const TNoteHistory::TImportResult stopped =
        history.Import(m_dir->FilePath("packages"), [&](int done, int total, const QString& file) {
            told << QStringLiteral("%1/%2 %3").arg(done).arg(total).arg(QFileInfo(file).fileName());
            // Files come in path order, 2022/old.pkg before 2023.pkg, and total counts only the
            // three .pkg files. done is reported before each read; the callback returns true at 0
            // and false at 1, so only old.pkg is imported.
            return done < 1;
        });
    QCOMPARE(told, (QStringList{"0/3 old.pkg", "1/3 2023.pkg"}));
    QCOMPARE(stopped.Packages, 1);

    // One file alone is imported too; a second import of the same period changes nothing.
    QCOMPARE(history.Import(m_dir->FilePath("packages/2023.pkg")).Notes, 1);
    QCOMPARE(history.Count(), 2);
}

void TestNoteHistory::searchAndPrune()
{
    TNoteHistory history(HistoryFile());
    {
        TOpenedReport open(RulesXml(), 2001, m_dir->FilePath("2023.pkg"));
        QCOMPARE(open.Validate(), QString());
        // An upper-case prefix, so the lower-case search below tests Cyrillic case folding.
        ExplainAll(open, QStringLiteral("ПОЯСНЕННЯ "));
        history.Record(*open.File);
    }
    {
        auto older =
            TTallixFile::Create(RulesXml({{"<begindate>01.01.2023</begindate>", "<begindate>01.01.2021</begindate>"},
                                          {"<enddate>31.12.2023</enddate>", "<enddate>31.12.2021</enddate>"}}),
                                m_dir->FilePath("2021.pkg"));
        // The 2021 copy is not explained, so only the fixture's one stored note is recorded: 8 + 1
        // = 9.
        history.Record(*older);
    }
    QCOMPARE(history.Count(), 9);
    // Cyrillic letter case is ignored too.
    QCOMPARE(int(history.Entries(QStringLiteral("пояснення")).size()), 8);
    // The search text is matched against the package file name too.
    QCOMPARE(int(history.Entries(QStringLiteral("2021.pkg")).size()), 1);
    // The second argument limits how many entries come back.
    QCOMPARE(int(history.Entries(QString(), 3).size()), 3);
    // The latest periods first.
    QCOMPARE(history.Entries().back().BeginDate, QDate(2021, 1, 1));

    // Only the 2021 entry lies before the given date.
    QCOMPARE(history.RemoveBefore(QDate(2022, 1, 1)), 1);
    // _12_1_1 matches two stored keys as a substring.
    const std::vector<TRememberedNote> two = history.Entries(QStringLiteral("_12_1_1"));
    QCOMPARE(int(two.size()), 2);
    // The unknown id -5 is passed over, and the result counts only rows actually removed.
    QCOMPARE(history.Remove({two[0].Id, two[1].Id, -5}), 2);
    QCOMPARE(history.Count(), 6);
    history.Clear();
    QCOMPARE(history.Count(), 0);
}

void TestNoteHistory::periodLabel_data()
{
    QTest::addColumn<QDate>("begin");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<QString>("label");
    // A label is the begin year followed by an ordinal: 1 for a whole year or a
    // September-to-August year, then the number of the half, quarter or month. An end before the
    // begin gives /1.
    QTest::newRow("year") << QDate(2026, 1, 1) << QDate(2026, 12, 31) << "2026/1";
    QTest::newRow("academic year") << QDate(2025, 9, 1) << QDate(2026, 8, 31) << "2025/1";
    QTest::newRow("second half") << QDate(2026, 7, 1) << QDate(2026, 12, 31) << "2026/2";
    QTest::newRow("third quarter") << QDate(2026, 7, 1) << QDate(2026, 9, 30) << "2026/3";
    QTest::newRow("november") << QDate(2026, 11, 1) << QDate(2026, 11, 30) << "2026/11";
    QTest::newRow("end before begin") << QDate(2026, 3, 1) << QDate(2026, 1, 1) << "2026/1";
}

void TestNoteHistory::periodLabel()
{
    QFETCH(QDate, begin);
    QFETCH(QDate, end);
    QFETCH(QString, label);
    QCOMPARE(TNoteHistory::PeriodLabel(begin, end), label);
}

QTEST_MAIN(TestNoteHistory)
#include "TestNoteHistory.moc"
