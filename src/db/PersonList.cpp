/*
 * Finds the person-list SQL for a list kind in the kind guide and runs it for one report cell.
 * GetPersonListQuery walks from the guide item with the kind's id, to the version's section, to
 * its "sqlvenlorlist" text and optional "sqlfields" node. A TPersonList keeps the request it is
 * built with. PanelLines describes that request, Run connects, checks the database build, binds
 * the parameters and opens the rows, and Close commits and closes. The result set is made on the
 * first Run and reused by later ones, and errors of the query are shown to the user rather than
 * raised.
 */
#include "db/PersonList.h"

#include "base/Exception.h"
#include "base/Format.h"
#include "base/Language.h"
#include "base/UiServices.h"
#include "base/XMLHelpers.h"
#include "db/DMVenlor.h"
#include "db/DatabaseError.h"
#include "db/PackageSql.h"
#include "model/Guide.h"
#include "model/Report.h"

#include <QRegularExpression>

QString GetPersonListQuery(TGuide* kindGuide, const QString& kind, TSoftSupport version, TXMLNode& fields)
{
    // Cleared first, so that every early return below leaves the caller with no settings, whatever
    // node it passed in.
    fields = TXMLNode();
    if (!kindGuide || !kindGuide->ItemsNode())
        return QString();
    TXMLNode item;
    // Every element is visited, but the !item test keeps the first id that matches, so later items
    // with the same id are ignored.
    ForEachElement(kindGuide->ItemsNode(), [&](TXMLNode candidate) {
        if (!item && GetAttr(candidate, QStringLiteral("id"), QString(), xeSilent).compare(kind, Qt::CaseInsensitive) == 0)
            item = candidate;
    });
    const QString sectionName = SoftSupportSection(version);
    // A version with no section name gives "" here, as does a kind that no item has.
    if (!item || sectionName.isEmpty())
        return QString();
    const TXMLNode section = FindChildNode(item, sectionName, xeSilent);
    if (!section)
        return QString();
    const TXMLNode sqlNode = FindChildNode(section, QStringLiteral("sqlvenlorlist"), xeSilent);
    if (!sqlNode)
        return QString();
    // The column settings are optional: when "sqlfields" is absent, fields is a null node and the
    // SQL is still returned.
    fields = FindChildNode(section, QStringLiteral("sqlfields"), xeSilent);
    return NodeText(sqlNode);
}

TPersonList::TPersonList(TReport* report, TSoftSupport version, const QString& sql, const QStringList& params,
                         const QStringList& display, const QString& kind, TXMLNode fields)
    : m_report(report), m_version(version), m_sql(sql), m_params(params), m_display(display), m_kind(kind),
      m_fields(fields)
{
}

TPersonList::~TPersonList()
{
    // Close commits, and a commit can throw, but nothing may leave a destructor.
    try {
        Close();
    } catch (...) {
    }
}

QStringList TPersonList::PanelLines() const
{
    QStringList lines;
    lines << QStringLiteral("Kind value = \"") + m_kind + QStringLiteral("\"");
    // Parameters and display texts pair by index; m_display.value(i) gives "" when the display
    // list is shorter.
    for (int i = 0; i < m_params.size(); ++i) {
        const QString& param = m_params[i];
        const QString display = m_display.value(i);
        // Each entry is "name=value". section(0, 0) takes what comes before the first '=' and
        // section(1) takes all after it, so a value that contains '=' stays whole. For example,
        // "KURS=2" with display "Course=second" gives [Course](KURS) = (2)"second".
        lines << Fmt(QStringLiteral("[%s](%s) = (%s)\"%s\""), display.section(QLatin1Char('='), 0, 0),
                     param.section(QLatin1Char('='), 0, 0), param.section(QLatin1Char('='), 1),
                     display.section(QLatin1Char('='), 1));
    }
    lines << Translate(" С: ") + m_report->BeginDate().toString(QStringLiteral("dd.MM.yyyy"));
    lines << Translate("ПО: ") + m_report->EndDate().toString(QStringLiteral("dd.MM.yyyy"));
    lines << QStringLiteral("SQL:");
    // Trimmed first so that the SQL gives no empty first or last line; the split accepts any
    // line-ending style.
    lines << m_sql.trimmed().split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    return lines;
}

void TPersonList::Run()
{
    // With no data module, or when the connection fails, Run returns quietly and m_result stays
    // null.
    TDMVenlor* dm = TDMVenlor::Instance();
    if (dm)
        dm->DB.CheckNotBusy();
    if (!dm || !dm->EnsureConnected())
        return;
    const QString product = SoftSupportProduct(m_version);
    int build = 0;
    QString versionText;
    // Only version 5 reads the build from the database; for any other version the check gets build
    // 0 and an empty version text.
    if (m_version == ssVenlor5)
        build = dm->ReadVersion(versionText);
    // An empty query and a failed version check raise to the caller, since they come before the
    // try block that shows errors.
    if (m_sql.isEmpty())
        throw Exception(Fmt(Translate("Нет запроса для получения списков из базы данных %s"), product));
    CheckDatabaseVersion(m_report, m_version, product, build, versionText);

    if (!m_result)
        m_result = std::make_unique<TDisplayResultSet>(dm->DB);
    QString trace;
    // A query that takes a while gets a window that can stop it; it goes when the query ends.
    std::unique_ptr<IProcessLog> wait;
    // The guard keeps a single window for the whole Run, even when more than one slow call fires
    // this callback.
    m_result->SetOnSlowCall([this, &wait] {
        if (wait)
            return;
        wait = UiServices().OpenProcessLog(Translate("Cписок Venlor по фамилиям"));
        wait->AddLine(Translate("Выполнение запроса..."));
        // Cancelling stops the running call; the cancelled error it produces is caught below and
        // ends Run quietly.
        wait->SetCancel([this] { m_result->Cancel(); });
    });
    // The callback captures the local wait by reference, so it is removed before Run returns; a
    // later slow call would otherwise reach a destroyed variable.
    auto endWait = [&] {
        m_result->SetOnSlowCall(nullptr);
        if (wait)
            wait->Close();
        wait.reset();
    };
    try {
        // A transaction still active from an earlier Run is reused instead of being started again.
        if (!m_result->Transaction().Active())
            m_result->Transaction().StartTransaction();
        // Drops the rows of any earlier Run before the text and parameters are replaced.
        m_result->Close();
        m_result->SetSQL(m_sql);
        for (const QString& pair : m_params) {
            const QString name = pair.section(QLatin1Char('='), 0, 0);
            const QString value = pair.section(QLatin1Char('='), 1);
            trace += Fmt(QStringLiteral("[%s]=\"%s\", "), name, value);
            m_result->SetParamText(name, value);
        }
        // The report dates are bound at midnight, and only when the SQL names D1 or D2.
        if (m_result->HasParam(QStringLiteral("D1")))
            m_result->SetParamDateTime(QStringLiteral("D1"), QDateTime(m_report->BeginDate(), QTime(0, 0)));
        if (m_result->HasParam(QStringLiteral("D2")))
            m_result->SetParamDateTime(QStringLiteral("D2"), QDateTime(m_report->EndDate(), QTime(0, 0)));
        m_result->Open();
        endWait();
    } catch (const std::exception& e) {
        endWait();
        // Exception supplies its Message(); any other std::exception falls back to what().
        const auto* error = dynamic_cast<const Exception*>(&e);
        const auto* dbError = dynamic_cast<const TDatabaseError*>(&e);
        // The user stopped it: the window opens empty, nothing more to say.
        if (dbError && dbError->Status() == fbCancelled)
            return;
        QString message = error ? error->Message() : QString::fromUtf8(e.what());
        if (dynamic_cast<const TSqlRefused*>(&e)) {
            message = SqlRefusalMessage(spPersonList, m_report->GetCaption(), m_sql, message);
            // The box puts its own ";" after the message.
            if (message.endsWith(QLatin1Char('.')))
                message.chop(1);
        }
        else if (dbError && dbError->Status() != 0)
            LogPackageSqlError(spPersonList, m_report->GetCaption(), m_sql, *dbError);
        // Every error that reaches this point is shown with the SQL and the parameter trace, and
        // the list stays empty.
        UiServices().Show(TMessageKind::mkError,
                          Fmt(Translate("   Ошибка: %s;\r\n   SQL=%s\r\n   Params: %s"), message, m_sql, trace));
    }
}

bool TPersonList::HasColumnSetting(const QString& column) const
{
    // With no "sqlfields" node, no column has a setting.
    return m_fields && FindChildNode(m_fields, column, xeSilent);
}

TPersonList::TColumnSetting TPersonList::ColumnSetting(const QString& column) const
{
    TColumnSetting setting;
    // The title falls back to the column's own name when there is no node or the title attribute
    // is empty.
    setting.Title = column;
    const TXMLNode node = m_fields ? FindChildNode(m_fields, column, xeSilent) : TXMLNode();
    if (!node)
        return setting;
    const QString title = GetAttr(node, QStringLiteral("title"), QString(), xeSilent);
    if (!title.isEmpty())
        setting.Title = title;
    bool ok = false;
    // A width that is missing or not a number gives 30; " 45 " gives 45, because it is trimmed
    // first.
    const int width = GetAttr(node, QStringLiteral("width"), QString(), xeSilent).trimmed().toInt(&ok);
    setting.Width = ok ? width : 30;
    return setting;
}

void TPersonList::Close()
{
    if (!m_result)
        return;
    // Commits only an active transaction, so calling Close a second time, as the destructor does,
    // commits nothing more.
    if (m_result->Transaction().Active())
        m_result->Transaction().Commit();
    m_result->Close();
}
