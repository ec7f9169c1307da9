/*
 * Fills guide items from the student-records database. FillFromDatabase picks the guide's SQL for
 * the configured product version, runs it on the data module's shared qrSQL statement and writes
 * each row into the local attributes of the item with the same id. FillAllFromDatabase does this
 * for a whole list inside a process log whose cancel stops the running select on that statement.
 */
#include "db/DatabaseGuides.h"

#include "base/Exception.h"
#include "base/Language.h"
#include "base/UiServices.h"
#include "base/XMLHelpers.h"
#include "db/DMVenlor.h"
#include "db/DatabaseError.h"
#include "db/PackageSql.h"
#include "db/SoftSupport.h"
#include "model/Guide.h"
#include "model/GuideList.h"

#include <QHash>

bool FillFromDatabase(TGuide* guide)
{
    const TXMLNode sqlNode = FindChildNode(guide->XMLNode(), QStringLiteral("sql"), xeSilent);
    if (!sqlNode)
        return false;
    // An empty section name matches no child, so the guide is skipped.
    const QString sectionName = SoftSupportSection(ReadSoftSupport());
    const TXMLNode section = sectionName.isEmpty() ? TXMLNode() : FindChildNode(sqlNode, sectionName, xeSilent);
    if (!section)
        return false;
    const QString sql = NodeText(section);
    TDMVenlor* dm = TDMVenlor::Instance();
    if (!dm || !dm->EnsureConnected())
        return false;

    // A busy connection raises here instead of skipping the guide.
    dm->DB.CheckNotBusy();
    TStatement& query = dm->qrSQL;
    try {
        // qrSQL is shared, so any result an earlier user left open is dropped first.
        query.Close();
        query.SetSQL(sql);
        query.ExecQuery();
        if (query.Eof())
            return false;

        QStringList attrs;
        const TXMLNode columns = FindChildNode(guide->XMLNode(), QStringLiteral("columns"), xeRaise);
        // Only columns of kind "local" (in any letter case) are written; a column without kind or
        // attr raises.
        ForEachElement(columns, [&](TXMLNode column) {
            const QString kind = GetAttr(column, QStringLiteral("kind"), QString(), xeRaise);
            const QString attr = GetAttr(column, QStringLiteral("attr"), QString(), xeRaise);
            if (kind.compare(QLatin1String("local"), Qt::CaseInsensitive) == 0)
                attrs << attr;
        });
        if (attrs.isEmpty()) {
            query.Close();
            return false;
        }

        // The first item of each id, as a search from the top finds it.
        QHash<QString, TXMLNode> items;
        if (const TXMLNode itemsNode = guide->ItemsNode())
            ForEachElement(itemsNode, [&](TXMLNode item) {
                const QString id = GetAttr(item, QStringLiteral("id"), QString(), xeSilent).toCaseFolded();
                if (!items.contains(id))
                    items.insert(id, item);
            });
        // Ids match case-folded, so a row id "ab" fills the item "AB". A row with no such item is
        // skipped, and when two rows share an id the later row's values win.
        for (; !query.Eof(); query.Next()) {
            for (const QString& attr : attrs) {
                const QString id = query.FieldByNameText(QStringLiteral("id"));
                const TXMLNode item = items.value(id.toCaseFolded());
                if (!item)
                    continue;
                SetAttr(item, attr, query.FieldByNameText(attr));
            }
        }
        query.Close();
    } catch (const TSqlRefused& e) {
        // TSqlRefused derives from TDatabaseError, so it must be caught first.
        query.Close();
        throw Exception(SqlRefusalMessage(spGuide, guide->GetCaption(), sql, e.Message()));
    } catch (const TDatabaseError& e) {
        query.Close();
        // Status 0 marks access-layer errors and fbCancelled a user stop; neither is logged as a
        // failure.
        if (e.Status() != 0 && e.Status() != fbCancelled)
            LogPackageSqlError(spGuide, guide->GetCaption(), sql, e);
        throw;
    }
    // Reached only when rows were read, so a skipped guide is never marked changed.
    guide->SetModified(true);
    return true;
}

void FillAllFromDatabase(TGuideList* guides)
{
    std::unique_ptr<IProcessLog> log = UiServices().OpenProcessLog(Translate("Загрузка локальных данных из БД \"Venlor\""));
    TDMVenlor* dm = TDMVenlor::Instance();
    bool stopped = false;
    if (dm)
        log->SetCancel([dm, &stopped] {
            stopped = true;
            dm->qrSQL.Cancel();
        });
    try {
        for (int i = 0; i < guides->Count() && !stopped; ++i) {
            TGuide* guide = guides->Guide(i);
            QString line = QStringLiteral("Guide Process: ") + guide->Name();
            line += FillFromDatabase(guide) ? QStringLiteral(" - Ok") : Translate(" - Пропущен");
            log->AddLine(line);
        }
    } catch (const TDatabaseError& e) {
        // A select stopped by the cancel arrives here as fbCancelled and ends as a user stop, not
        // an error.
        if (!stopped && e.Status() != fbCancelled) {
            log->Finish();
            throw;
        }
        stopped = true;
    } catch (...) {
        log->Finish();
        throw;
    }
    // Also reached when cancel came between two guides without a failing select. The user still
    // gets an exception, and values already set stay in the guides.
    if (stopped) {
        log->AddLine(Translate("Прервано пользователем"));
        log->Finish();
        throw Exception(Translate("Загрузка локальных данных из БД \"Venlor\" прервана; уже записанные значения "
                                  "справочников сохранены."));
    }
    log->Finish();
}
