#include "db/DataImport.h"

#include "base/Exception.h"
#include "base/Format.h"
#include "base/Language.h"
#include "base/Settings.h"
#include "base/UiServices.h"
#include "base/XMLHelpers.h"
#include "db/DMVenlor.h"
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
    if (auto* error = dynamic_cast<const Exception*>(&e))
        return error->Message();
    return QString::fromUtf8(e.what());
}
} // namespace

TAppropriateOrder AppropriateOrderFromText(const QString& text)
{
    if (text == QLatin1String("aoThrough"))
        return aoThrough;
    if (text == QLatin1String("aoByname"))
        return aoByname;
    return aoInvalid;
}

QString GetKeyExpression(TReport* report, const TStatement& query, TAppropriateOrder order, bool& known)
{
    QString key;
    known = true;
    try {
        const TFieldList& keyFields = report->UniqueValues()->KeyFields();
        for (const TFieldEntry& entry : keyFields) {
            if (!key.isEmpty())
                key += QLatin1Char('_');
            auto* field = dynamic_cast<TOrderField*>(entry.Field);
            QString value;
            if (order == aoByname)
                value = query.FieldByNameText(entry.Field->Name());
            else if (order == aoThrough && field)
                value = query.FieldText(field->Order());
            else
                continue;
            if (known)
                if (auto* guideKey = dynamic_cast<TGuideKey*>(entry.Field)) {
                    // A lookup of fixed entries has no guide to ask: its own keys are the known values, or no
                    // row with such a key could ever be imported.
                    if (guideKey->SourceGuide().isEmpty())
                        known = guideKey->Items().IndexOfKey(value) >= 0;
                    else
                        known = guideKey->HasItem(value);
                }
            key += value;
        }
    } catch (const std::exception& e) {
        throw Exception(Fmt(QStringLiteral("TReport.DataImport:GetKeyExpression: %s"), ErrorText(e)));
    }
    return key;
}

namespace {
// Fills the appended row from the current result row.
void FillRow(TMemDataSet& data, const TStatement& query, const TFieldList& fields,
             const QHash<QString, TReportField*>& byName, TAppropriateOrder order)
{
    switch (order) {
    case aoThrough:
        for (const TFieldEntry& entry : fields) {
            if (!entry.Field)
                throw Exception(Translate("(13a)TReport.DataImport: Поле не является TReportField"));
            auto* field = dynamic_cast<TOrderField*>(entry.Field);
            if (!field)
                throw Exception(
                    Fmt(Translate("(13)TReport.DataImport: Поле \"%s\" не является TUserField"), entry.Field->Name()));
            try {
                data.SetValue(data.FieldByName(field->Name()), query.FieldValue(field->Order()));
            } catch (const std::exception& e) {
                throw Exception(Fmt(Translate("(14)TReport.DataImport: %s"), ErrorText(e)));
            }
        }
        break;
    case aoByname:
        for (int column = 0; column < query.FieldCount(); ++column) {
            const QString name = query.FieldName(column);
            TReportField* field = byName.value(name.toCaseFolded());
            if (!field)
                continue;
            if (!dynamic_cast<TOrderField*>(field))
                throw Exception(Fmt(Translate("(12)TReport.DataImport: Поле \"%s\" не является TUserField"), name));
            data.SetValue(data.FieldByName(name), query.FieldValue(column));
        }
        break;
    default:
        throw Exception(Translate(
            "(20)TReport.DataImport: Параметр \"order\" в теге <sql order=\"...\"> ожидается \"aoThrough\"/\"aoByname\""));
    }
}
} // namespace

void DataImport(TReport* report, TMemDataSet& data)
{
    if (!report->ImportNode()) {
        UiServices().Show(TMessageKind::mkError,
                          Fmt(Translate("В отчете \"%s\" нет возможности импортирования данных"), report->GetCaption()));
        return;
    }
    const TSoftSupport version = ReadSoftSupport();
    TDMVenlor* dm = TDMVenlor::Instance();
    if (!dm)
        throw Exception(QStringLiteral("[DataImport] The database module is not made."));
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
    if (!section)
        throw Exception(missing);
    CheckDatabaseVersion(report, version, product, databaseBuild, versionText);

    const TXMLNode sqlNode = FindChildNode(section, QStringLiteral("sql"), xeRaise);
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
    auto finish = [&] {
        if (executed) {
            if (controlsDisabled)
                data.EnableControls();
            query.Close();
            query.Transaction().Commit();
        }
        log->AddLine(QStringLiteral("=========================="));
        log->AddLine(errors ? Translate("Импорт завершен с ошибками") : Translate("Импорт завершен"));
        log->Finish();
    };
    try {
        if (TDescription* description = report->Description())
            description->RootGroup()->Collect(fields, KindBit(fkFilterParam) | KindBit(fkField) |
                                                          KindBit(fkFieldGroupParam) | KindBit(fkDBCode));
        for (const TFieldEntry& entry : fields)
            if (!byName.contains(entry.Name.toCaseFolded()))
                byName.insert(entry.Name.toCaseFolded(), entry.Field);
        log->AddLine(Fmt(Translate("Подготовка к импорту данных из \"%s\""), product));
        log->AddLine(Fmt(Translate("Метод импорта: \"%s\""), orderText));

        query.SetSQL(sql);
        if (query.HasParam(QStringLiteral("D1"))) {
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
        executed = true;
        query.ExecQuery();
        data.DisableControls();
        controlsDisabled = true;
        log->AddLine(Translate("Импорт данных."));

        QElapsedTimer sinceEvents;
        sinceEvents.start();
        for (; !query.Eof(); query.Next()) {
            bool known = true;
            const QString key = GetKeyExpression(report, query, order, known);
            QString line = Fmt(Translate("Ключ: \"%s\""), key);
            try {
                if (!known) {
                    line += Translate(" - Ошибка. Значения не соответствуют справочникам. Запись пропущена.");
                    errors = true;
                } else if (const int recNo = unique->IndexOf(key); recNo >= 0) {
                    line += Fmt(Translate(" - Запись \"%d\" уже присутствует, будет пропущена. "), QString::number(recNo));
                    errors = true;
                } else {
                    line += Translate(" - Запись отсутствует. Будет добавлена.");
                    data.Append();
                    FillRow(data, query, fields, byName, order);
                    data.Post();
                }
            } catch (...) {
                log->AddLine(line);
                throw;
            }
            log->AddLine(line);
            // Keeps the windows responsive without paying for an event round per row.
            if (sinceEvents.elapsed() >= 20) {
                QCoreApplication::processEvents();
                sinceEvents.restart();
            }
        }
    } catch (...) {
        // A row the error stopped half-filled must not stay in the report.
        if (data.State() == dsInsert || data.State() == dsEdit) {
            try {
                data.Cancel();
            } catch (...) {
            }
        }
        try {
            finish();
        } catch (...) {
        }
        throw;
    }
    finish();
}
