#pragma once

#include "model/ValidationWindowLink.h"
#include "validation/ValidationTree.h"

#include "base/XMLDocument.h"

#include <QHash>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TGuide;
class TMemDataSet;
class TReport;
class TReportField;
class TReportSession;
class TSubsetSums;

// How "fieldsdata" finds the sums of its subsets.
enum TSumMode
{
    smGrouped,  // the table is grouped once per set of filtered columns; the run's normal way
    smRefilter, // the forced filter is applied to the table and the visible rows summed, once per check
};

// The validation of one report: runs its rules over the rows of its session, keeps the failed checks as a tree,
// takes and stores the explanatory notes, and sets the report's valid result. While attached, the report's
// SaveData re-checks and stores the notes through it. No window: the validation window is a view over it.
class TValidationMaster : public IValidationWindow
{
public:
    TValidationMaster();
    ~TValidationMaster() override;
    TValidationMaster(const TValidationMaster&) = delete;
    TValidationMaster& operator=(const TValidationMaster&) = delete;

    TValidationTree& Tree() { return *m_tree; }
    TReport* Report() const { return m_report; }

    // Stores the notes of the report validated until now (re-checked), attaches to report, collects its key
    // fields and runs its rules over the session's rows, then checks the notes. An error of the rules stops the
    // run: the items found so far stay and the notes are not checked.
    void Execute(TReport* report, TReportSession& session);
    // Runs report's rules over the session's rows for a look only (the package check): the tree gets the
    // failures with their stored notes, and nothing is attached, stored or marked in the report. Raises like
    // RunRules, keeping the failures found before the error.
    void Inspect(TReport* report, TReportSession& session);
    // Re-checks and stores the notes of the attached report, then lets go of it.
    void StoreAndDetach();
    // Lets go of the report without storing anything.
    void Detach();

    // The parts of a run, for Execute and for tests.
    void Attach(TReport* report);
    void CollectKeyFields();
    void RunRules(TReportSession& session);
    // A failure of "fieldsnotnull" or "fieldsequal" in row (table order; -1 for none): field2 may be empty.
    void AddNotValid(int group, const QString& field1, const QString& field2, int row);
    // A failure of "fieldsdata": the key values of row, or, when none is found there, of forcedFilter.
    void AddNotValid(int group, const QString& fieldName, const QString& subsetTitle, const QStringList& forcedFilter,
                     qint64 expected, qint64 actual, int row);
    // The note stored for item, "" when none.
    void LoadNote(TNodeData& item);
    // Sets the report's valid result from the notes (every failure explained) and returns it.
    bool CheckNotes();
    // Writes every note into "solutions" of the report's "validation".
    void SaveNotes();

    void SetSumMode(TSumMode mode) { m_sumMode = mode; }

    // Called after every check of the notes with its outcome.
    std::function<void(bool)> OnChecked;
    // Called when the attached report is going away; the master has let go of it already.
    std::function<void()> OnReportGone;

    // IValidationWindow
    void RefreshView() override;
    void CloseWindow() override;

private:
    struct TKeyField
    {
        TReportField* Field = nullptr;
        QString Name;
        int Column = -1;
        TGuide* Guide = nullptr;
    };
    struct TFoundItem
    {
        bool Found = false;
        QString Id;
        QString Value;
    };
    struct TKeyValues
    {
        QString Display;
        QString IdKey;
        QVector<QPair<QString, QString>> Attributes;
        bool Any = false;
    };
    struct TFieldInfo
    {
        TReportField* Field = nullptr;
        QStringList ParamValues;
    };

    void TagFieldsNotNull(TXMLNode rule, int group);
    void TagFieldsEquals(TXMLNode rule, int group);
    void TagFieldsData(TXMLNode rule, int group);
    void AddRowFailure(int group, const QString& field1, int column1, const QString& field2, int column2, int row);
    TFoundItem FindKeyItem(size_t keyField, const QString& id);
    const TKeyValues& KeyValuesOf(int row);
    const TFieldInfo& FieldInfo(const QString& name);
    void AppendParamValues(TNodeData& item, const TFieldInfo& field);
    TNodeData& CheckedGroup(int group);
    void IndexNotes();
    // The sum over the rows the forced filter shows, walking the filtered table.
    qint64 RefilteredSum(const QStringList& pairs, int field, int& lastRow);

    std::unique_ptr<TValidationTree> m_tree;
    TReport* m_report = nullptr;
    TReportSession* m_session = nullptr; // during a run only
    TMemDataSet* m_data = nullptr;       // during a run only
    TSumMode m_sumMode = smGrouped;
    std::unique_ptr<TSubsetSums> m_sums;
    bool m_refiltered = false;

    std::vector<TKeyField> m_keyFields;
    std::vector<QHash<QString, TFoundItem>> m_keyItems; // per key field: id text → its guide item
    QHash<QString, TKeyValues> m_keyValues;             // key texts of a row → what they give
    QHash<QString, TFieldInfo> m_fields;

    // The stored notes: kind → note key → text, the first element of each name.
    QHash<QString, QHash<QString, QString>> m_notes;
    bool m_notesIndexed = false;
};
