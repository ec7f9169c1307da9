/*
 * Imports rows from a Venlor database into a report's in-memory edit table. DataImport picks the
 * report's import section for the Venlor version in the settings, checks the database version, and
 * runs the section's SQL on qrSQL and its read-only transaction, with D1 and D2 taken from the
 * report's dates. For each result row, TKeyReader builds the unique key and checks guide values,
 * and TRowFiller copies columns into a newly appended row. Rows with unknown guide values, or with
 * a key already in the report, are logged and skipped. Every row is written to a process log whose
 * cancel stops the query. On any error, the half-filled row is cancelled, the posted rows stay,
 * and the log is closed before the error is shown or raised.
 */
#include "db/DataImport.h"

#include "base/Exception.h"
#include "base/Format.h"
#include "base/Language.h"
#include "base/Settings.h"
#include "base/UiServices.h"
#include "base/XMLHelpers.h"
#include "db/DMVenlor.h"
#include "db/DatabaseError.h"
#include "db/PackageSql.h"
#include "db/SoftSupport.h"
#include "editing/MemDataSet.h"
#include "model/Description.h"
#include "model/GroupField.h"
#include "model/GuideKey.h"
#include "model/OrderField.h"
#include "model/Report.h"
#include "model/UniqueFieldValueList.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>

namespace {
QString ErrorText(const std::exception& e)
{
    // Messages of the program's own Exception type are preferred; any other exception gives its
    // what() text read as UTF-8.
    if (auto* error = dynamic_cast<const Exception*>(&e))
        return error->Message();
    return QString::fromUtf8(e.what());
}
} // namespace

TAppropriateOrder AppropriateOrderFromText(const QString& text)
{
    // The match is exact and case-sensitive; any other text, the empty one included, gives
    // aoInvalid.
    if (text == QLatin1String("aoThrough"))
        return aoThrough;
    if (text == QLatin1String("aoByname"))
        return aoByname;
    return aoInvalid;
}

namespace {
// The unique key of a result row, with what every row asks resolved once: each key field's column and how its
// value is checked. A guide's answer for a value is remembered for the rest of the import, so that a guide of
// many items is not searched once per row.
class TKeyReader
{
public:
    TKeyReader(TReport* report, const TStatement& query, TAppropriateOrder order)
    {
        // Each key field is resolved once here, so Key only reads columns for every row.
        for (const TFieldEntry& entry : report->UniqueValues()->KeyFields()) {
            TKeyPart part;
            part.Name = entry.Field->Name();
            auto* field = dynamic_cast<TOrderField*>(entry.Field);
            part.ByName = order == aoByname;
            // With aoByname every part is read; with aoThrough only parts whose field is a
            // TOrderField are read. With aoInvalid no part is read, so three key fields give the
            // key "__".
            part.Read = part.ByName || (order == aoThrough && field);
            // A name that the result lacks gives column -1, and Key then reads by name so that the
            // statement raises its own error.
            part.Column = part.ByName ? query.FieldIndex(part.Name) : field ? field->Order() : -1;
            part.GuideKey = dynamic_cast<TGuideKey*>(entry.Field);
            m_parts.push_back(std::move(part));
        }
    }

    // The parts are joined with '_', empty ones included: key fields A and B with values "12" and
    // "x" give "12_x".
    QString Key(const TStatement& query, bool& known)
    {
        QString key;
        known = true;
        try {
            bool first = true;
            for (TKeyPart& part : m_parts) {
                if (!first)
                    key += QLatin1Char('_');
                first = false;
                if (!part.Read)
                    continue;
                // A column missing by name raises the statement's own error.
                const QString value = part.ByName && part.Column < 0 ? query.FieldByNameText(part.Name)
                                                                     : query.FieldText(part.Column);
                // After the first unknown guide value, the remaining guide checks are skipped, but
                // their values still go into the key.
                if (known && part.GuideKey)
                    known = Known(part, value);
                key += value;
            }
        } catch (const std::exception& e) {
            // Any error while reading is rethrown with the "GetKeyExpression" prefix and the
            // original message.
            throw Exception(Fmt(QStringLiteral("TReport.DataImport:GetKeyExpression: %s"), ErrorText(e)));
        }
        return key;
    }

private:
    struct TKeyPart
    {
        QString Name;
        bool ByName = false;
        bool Read = false; // false: the part stays empty
        int Column = -1;
        TGuideKey* GuideKey = nullptr;
        // Both known and unknown answers are cached per part, so each distinct value goes to the
        // guide once per reader.
        QHash<QString, bool> Answers;
    };

    static bool Known(TKeyPart& part, const QString& value)
    {
        const auto it = part.Answers.constFind(value);
        if (it != part.Answers.constEnd())
            return it.value();
        bool known = false;
        // A lookup of fixed entries has no guide to ask: its own keys are the known values, or no row with
        // such a key could ever be imported.
        if (part.GuideKey->SourceGuide().isEmpty())
            known = part.GuideKey->Items().IndexOfKey(value) >= 0;
        else
            known = part.GuideKey->HasItem(value);
        part.Answers.insert(value, known);
        return known;
    }

    std::vector<TKeyPart> m_parts;
};

// Fills the appended row from the current result row. The columns and fields are matched once; the errors
// still come when a row is filled, as the rows before it were imported.
class TRowFiller
{
public:
    TRowFiller(const TMemDataSet& data, const TStatement& query, const TFieldList& fields,
               const QHash<QString, TReportField*>& byName, TAppropriateOrder order)
        : m_order(order)
    {
        switch (order) {
        case aoThrough:
            // Every field becomes a step. A field that is not a TOrderField keeps Order false and
            // column -1, so Fill raises for it at the first row rather than here.
            for (const TFieldEntry& entry : fields) {
                TStep step;
                step.Field = entry.Field;
                if (auto* field = dynamic_cast<TOrderField*>(entry.Field)) {
                    step.Name = field->Name();
                    step.Order = true;
                    step.Column = field->Order();
                    // -1 when the edit table has no field of that name; DataField then looks it up
                    // by name at fill time, so the error comes with the row.
                    step.DataField = data.FieldIndex(step.Name);
                }
                m_steps.push_back(std::move(step));
            }
            break;
        case aoByname:
            // Result columns that no report field matches are dropped silently.
            for (int column = 0; column < query.FieldCount(); ++column) {
                TStep step;
                step.Name = query.FieldName(column);
                // byName is keyed by case-folded names, so "Name" and "NAME" match the same field.
                step.Field = byName.value(step.Name.toCaseFolded());
                if (!step.Field)
                    continue;
                step.Order = dynamic_cast<TOrderField*>(step.Field) != nullptr;
                step.Column = column;
                step.DataField = data.FieldIndex(step.Name);
                m_steps.push_back(std::move(step));
            }
            break;
        default:
            break;
        }
    }

    void Fill(TMemDataSet& data, const TStatement& query) const
    {
        switch (m_order) {
        case aoThrough:
            for (const TStep& step : m_steps) {
                // In aoThrough a problem with the field list stops the import at the first row,
                // after the rows before it have been logged.
                if (!step.Field)
                    throw Exception(Translate("(13a)TReport.DataImport: Поле не является TReportField"));
                if (!step.Order)
                    throw Exception(Fmt(Translate("(13)TReport.DataImport: Поле \"%s\" не является TUserField"),
                                        step.Field->Name()));
                try {
                    // Errors from reading or writing a value are wrapped with the "(14)" prefix;
                    // in aoByname they pass through unwrapped.
                    data.SetValue(DataField(data, step), query.FieldValue(step.Column));
                } catch (const std::exception& e) {
                    throw Exception(Fmt(Translate("(14)TReport.DataImport: %s"), ErrorText(e)));
                }
            }
            break;
        case aoByname:
            for (const TStep& step : m_steps) {
                if (!step.Order)
                    throw Exception(
                        Fmt(Translate("(12)TReport.DataImport: Поле \"%s\" не является TUserField"), step.Name));
                data.SetValue(DataField(data, step), query.FieldValue(step.Column));
            }
            break;
        default:
            // An invalid order raises only when a row is filled: a result with no rows ends the
            // import without this error.
            throw Exception(Translate(
                "(20)TReport.DataImport: Параметр \"order\" в теге <sql order=\"...\"> ожидается \"aoThrough\"/\"aoByname\""));
        }
    }

private:
    struct TStep
    {
        TReportField* Field = nullptr;
        QString Name;
        bool Order = false;
        int Column = -1;
        int DataField = -1;
    };

    // A field the edit table lacks raises the table's own error.
    static int DataField(const TMemDataSet& data, const TStep& step)
    {
        return step.DataField >= 0 ? step.DataField : data.FieldByName(step.Name);
    }

    TAppropriateOrder m_order;
    std::vector<TStep> m_steps;
};
} // namespace

QString GetKeyExpression(TReport* report, const TStatement& query, TAppropriateOrder order, bool& known)
{
    // A new reader is made on each call, so guide answers are not remembered from one call to the
    // next.
    return TKeyReader(report, query, order).Key(query, known);
}

void DataImport(TReport* report, TMemDataSet& data)
{
    // A report without an import node gets an error box and a plain return, not an exception.
    if (!report->ImportNode()) {
        UiServices().Show(TMessageKind::mkError,
                          Fmt(Translate("В отчете \"%s\" нет возможности импортирования данных"), report->GetCaption()));
        return;
    }
    const TSoftSupport version = ReadSoftSupport();
    TDMVenlor* dm = TDMVenlor::Instance();
    if (!dm)
        throw Exception(QStringLiteral("[DataImport] The database module is not made."));
    // A query of the connection still runs (this is an event handler called while it waits).
    dm->DB.CheckNotBusy();
    // A cancelled or failed connect returns quietly, since Connect has already shown its errors.
    if (!dm->EnsureConnected())
        return;

    TXMLNode section;
    QString product;
    QString missing;
    int databaseBuild = 0;
    QString versionText;
    switch (version) {
    case ssVenlor5:
        section = FindChildNode(report->ImportNode(), QStringLiteral("venlor5"), xeSilent);
        product = SoftSupportProduct(version);
        missing = Fmt(Translate("В отчете \"%s\" нет возможности импортирования данных из \"Venlor5\""),
                      report->GetCaption());
        // Only Venlor5 reads the database version; for Venlor6 the build stays 0 and the version
        // text stays empty.
        databaseBuild = dm->ReadVersion(versionText);
        break;
    case ssVenlor6:
        section = FindChildNode(report->ImportNode(), QStringLiteral("venlor6"), xeSilent);
        product = SoftSupportProduct(version);
        missing = Fmt(Translate("В отчете \"%s\" нет возможности импортирования данных из \"Venlor6\""),
                      report->GetCaption());
        break;
    default:
        // An empty error box would tell the user nothing.
        missing = Fmt(Translate("Неизвестная версия программы \"Venlor\" в настройках: \"%s\""),
                      ReadSetting(QStringLiteral("SoftSupport")).toString());
        break;
    }
    // The default case leaves section empty, so an unknown version raises its own message here.
    if (!section)
        throw Exception(missing);
    CheckDatabaseVersion(report, version, product, databaseBuild, versionText);

    const TXMLNode sqlNode = FindChildNode(section, QStringLiteral("sql"), xeRaise);
    // The order attribute is required, but an unrecognised value fails only when the first row is
    // filled.
    const QString orderText = GetAttr(sqlNode, QStringLiteral("order"), QString(), xeRaise);
    const TAppropriateOrder order = AppropriateOrderFromText(orderText);
    const QString sql = NodeText(sqlNode);

    bool errors = false;
    TFieldList fields;
    QHash<QString, TReportField*> byName;
    std::unique_ptr<IProcessLog> log = UiServices().OpenProcessLog(Fmt(Translate("Импорт данных из: %s"), product));
    TStatement& query = dm->qrSQL;
    bool executed = false;
    bool controlsDisabled = false;
    bool stopped = false;
    int added = 0;
    // finish closes the query and commits its transaction only once the transaction has started,
    // and enables controls only if they were disabled. It always writes the closing lines and
    // finishes the log. It runs once on each path.
    auto finish = [&] {
        if (executed) {
            if (controlsDisabled)
                data.EnableControls();
            query.Close();
            query.Transaction().Commit();
        }
        log->AddLine(QStringLiteral("=========================="));
        if (stopped)
            log->AddLine(Translate("Импорт прерван пользователем"));
        else
            log->AddLine(errors ? Translate("Импорт завершен с ошибками") : Translate("Импорт завершен"));
        log->Finish();
    };
    // "Прервать" stops the running query through the engine, or the row loop at its next row.
    log->SetCancel([&query] { query.Cancel(); });
    try {
        // Only filter parameters, fields, field-group parameters and DB codes of the description
        // can receive result columns.
        if (TDescription* description = report->Description())
            description->RootGroup()->Collect(fields, KindBit(fkFilterParam) | KindBit(fkField) |
                                                          KindBit(fkFieldGroupParam) | KindBit(fkDBCode));
        // When names repeat (ignoring case), the first field collected wins.
        for (const TFieldEntry& entry : fields)
            if (!byName.contains(entry.Name.toCaseFolded()))
                byName.insert(entry.Name.toCaseFolded(), entry.Field);
        log->AddLine(Fmt(Translate("Подготовка к импорту данных из \"%s\""), product));
        log->AddLine(Fmt(Translate("Метод импорта: \"%s\""), orderText));

        query.SetSQL(sql);
        if (query.HasParam(QStringLiteral("D1"))) {
            // D1 and D2 are set only when the SQL uses them, each as midnight of the report's
            // date.
            query.SetParamDateTime(QStringLiteral("D1"), QDateTime(report->BeginDate(), QTime(0, 0)));
            log->AddLine(Fmt(Translate("Дата1: %s"), report->BeginDate().toString(QStringLiteral("dd.MM.yyyy"))));
        }
        if (query.HasParam(QStringLiteral("D2"))) {
            query.SetParamDateTime(QStringLiteral("D2"), QDateTime(report->EndDate(), QTime(0, 0)));
            log->AddLine(Fmt(Translate("Дата2: %s"), report->EndDate().toString(QStringLiteral("dd.MM.yyyy"))));
        }
        QStringList keyNames;
        TUniqueFieldValueList* unique = report->UniqueValues();
        for (const TFieldEntry& entry : unique->KeyFields())
            keyNames << entry.Field->Name();
        log->AddLine(Translate("Порядок полей ключа:"));
        log->AddLine(keyNames.join(QLatin1Char('_')));
        log->AddLine(QString());
        log->AddLine(Translate("Выполнение запроса."));
        // The package's SQL runs on the read-only transaction: it can read, never change, the database.
        if (query.Transaction().Active())
            query.Transaction().Commit();
        query.Transaction().StartTransaction();
        // executed is set before ExecQuery, so a query that fails to run still gets closed and
        // committed by finish.
        executed = true;
        query.ExecQuery();
        // Controls are disabled only after the query has run, and the flag records it so finish
        // can enable them again.
        data.DisableControls();
        controlsDisabled = true;
        log->AddLine(Translate("Импорт данных."));

        // Translated once: the texts of every row.
        const QString keyText = Translate("Ключ: \"%s\"");
        const QString unknownText = Translate(" - Ошибка. Значения не соответствуют справочникам. Запись пропущена.");
        const QString presentText = Translate(" - Запись \"%d\" уже присутствует, будет пропущена. ");
        const QString addedText = Translate(" - Запись отсутствует. Будет добавлена.");
        // The key line is formatted once into the text around the key: formatting it per row costs more than the
        // row's own log entry.
        const QString keyLine = Fmt(keyText, QStringLiteral("\x01"));
        const qsizetype keyAt = keyLine.indexOf(QChar(1));
        const QString beforeKey = keyAt < 0 ? keyLine : keyLine.left(keyAt);
        const QString afterKey = keyAt < 0 ? QString() : keyLine.mid(keyAt + 1);
        // Both helpers are made after ExecQuery, because by-name columns are resolved from the
        // result's fields.
        TKeyReader keys(report, query, order);
        const TRowFiller filler(data, query, fields, byName, order);
        QElapsedTimer sinceEvents;
        sinceEvents.start();
        for (; !query.Eof(); query.Next()) {
            bool known = true;
            const QString key = keys.Key(query, known);
            QString line;
            line.reserve(beforeKey.size() + key.size() + afterKey.size() + addedText.size());
            line += beforeKey;
            line += key;
            line += afterKey;
            try {
                // Skipped rows set errors too, so an import that met an unknown value or a
                // duplicate key ends "with errors".
                if (!known) {
                    line += unknownText;
                    errors = true;
                } else if (const int recNo = unique->IndexOf(key); recNo >= 0) {
                    line += Fmt(presentText, QString::number(recNo));
                    errors = true;
                } else {
                    line += addedText;
                    // A throw between Append and Post leaves the table inserting; the outer catch
                    // cancels that row.
                    data.Append();
                    filler.Fill(data, query);
                    data.Post();
                    ++added;
                }
            } catch (...) {
                // The failing row's line is logged before the rethrow, so the log shows which key
                // stopped the import.
                log->AddLine(line);
                throw;
            }
            log->AddLine(line);
            // Keeps the windows responsive without paying for an event round per row.
            if (sinceEvents.elapsed() >= 20) {
                QCoreApplication::processEvents();
                sinceEvents.restart();
                if (query.CancelRequested())
                    throw TDatabaseError(Translate("Запрос прерван пользователем."), fbCancelled);
            }
        }
    } catch (...) {
        // A row the error stopped half-filled must not stay in the report; the rows posted before it are whole
        // rows and stay.
        if (data.State() == dsInsert || data.State() == dsEdit) {
            try {
                data.Cancel();
            } catch (...) {
            }
        }
        long status = 0;
        bool refused = false;
        QString message;
        // Rethrowing inside the handler sorts the active exception by type without losing it for
        // the final throw.
        try {
            throw;
        } catch (const TSqlRefused& e) {
            refused = true;
            message = e.Message();
        } catch (const TDatabaseError& e) {
            status = e.Status();
            // Errors with status 0 and cancellations are not logged as package SQL failures.
            if (status != 0 && status != fbCancelled)
                LogPackageSqlError(spImport, report->GetCaption(), sql, e);
        } catch (...) {
        }
        // A cancel request counts as a stop even when the error that ended the loop was a
        // different one.
        stopped = query.CancelRequested() || status == fbCancelled;
        try {
            // An error inside finish is swallowed, so the import's own error is the one that goes
            // on.
            finish();
        } catch (...) {
        }
        // A stopped import reports how many rows were added and ends without an exception.
        if (stopped) {
            UiServices().Show(TMessageKind::mkInformation,
                              Fmt(Translate("Импорт данных в отчет \"%s\" прерван. Добавлено записей: %s."),
                                  report->GetCaption(), QString::number(added)));
            return;
        }
        // A refused SQL is raised again as an Exception with the refusal message; every other
        // error is rethrown as it came.
        if (refused)
            throw Exception(SqlRefusalMessage(spImport, report->GetCaption(), sql, message));
        throw;
    }
    // On success, finish closes and commits the query and writes "Импорт завершен" or, after
    // skipped rows, the "with errors" line.
    finish();
}
