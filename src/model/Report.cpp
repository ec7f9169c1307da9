#include "model/Report.h"

#include "app/Dialogs.h"
#include "app/Exception.h"
#include "app/Format.h"
#include "app/Helpers.h"
#include "app/Language.h"
#include "app/Log.h"
#include "app/MainServices.h"
#include "model/ReportWindowLink.h"
#include "model/XMLHelpers.h"

namespace {
const QString DateFormat = QStringLiteral("dd.MM.yyyy");
const QString Crlf = QStringLiteral("\r\n");

bool ConditionsPresent(TXMLNode report)
{
    TXMLNode validation;
    ForEachElement(report, [&](TXMLNode child) {
        if (!validation && SameNameNoCase(child, "validation"))
            validation = child;
    });
    if (!validation)
        return false;
    TXMLNode conditions = validation.child("conditions");
    return conditions && conditions.first_child();
}
} // namespace

TReport::TReport(TXMLNode node, TTallixFile* package) : TReportNode(node), m_package(package)
{
    m_hasValidation = ConditionsPresent(node);
    if (TXMLNode info = node.child("info"))
        ReadInfo(info);
    if (TXMLNode addInfo = node.child("addinfo")) {
        ForEachElement(addInfo, [this](TXMLNode item) { m_addInfo.push_back(std::make_unique<TAddInfo>(item)); });
    }
}

TReport::~TReport() = default;

QDate TReport::ParseDate(const QString& text)
{
    // "d.M.yyyy" also takes the two-digit form that files carry.
    const QDate date = QDate::fromString(text.trimmed(), QStringLiteral("d.M.yyyy"));
    if (!date.isValid())
        throw Exception(QStringLiteral("'%1' is not a valid date").arg(text));
    return date;
}

int TReport::ParseInteger(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

void TReport::ReadInfo(TXMLNode info)
{
    bool ok = false;
    m_reportId = GetChildText(info, QStringLiteral("reportid"), QString(), xeRaise).trimmed().toLongLong(&ok);
    if (!ok)
        m_reportId = 0;
    m_title = GetChildText(info, QStringLiteral("title"), QString(), xeRaise);
    m_beginDate = ParseDate(GetChildText(info, QStringLiteral("begindate"), QString(), xeRaise));
    m_endDate = ParseDate(GetChildText(info, QStringLiteral("enddate"), QString(), xeRaise));
    m_publicDate = ParseDate(GetChildText(info, QStringLiteral("publicdate"), QString(), xeRaise));
    m_timeLimit = ParseInteger(GetChildText(info, QStringLiteral("timelimit"), QString(), xeRaise));
    m_requestNodeKey = GetChildText(info, QStringLiteral("requestnodekey"), QString(), xeSilent);
    m_comment = GetChildText(info, QStringLiteral("comment"), QString(), xeRaise);
    const QString valid = GetChildText(info, QStringLiteral("validresult"), QString(), xeSilent).trimmed();
    m_validResult = valid == QLatin1String("-1") || valid == QLatin1String("1") ||
                    SameTextAscii(valid, QStringLiteral("true"));
}

QDate TReport::Deadline() const
{
    return m_publicDate.addDays(m_timeLimit);
}

QString TReport::GetCaption() const
{
    return Fmt(QStringLiteral("%s - %s (%s) %s"), m_beginDate.toString(DateFormat), m_endDate.toString(DateFormat),
               Deadline().toString(DateFormat), m_title);
}

void TReport::CheckValid(bool forUpload) const
{
    if (!m_hasValidation || m_validResult)
        return;
    const QString text =
        Translate("Внимание!") + Crlf + Fmt(Translate("Отчет \"%s\" невалидный. "), m_title) + Crlf +
        Translate("Следует выполнить валидацию (Основное меню программы \"Tallix 2\": Отчет -> Валидация).") + Crlf +
        Translate("Отчет на сайте приниматься не будет.");
    if (forUpload)
        throw Exception(text);
    ShowInformation(text);
}

void TReport::WriteValidResult(TXMLNode info) const
{
    SetChildText(info, QStringLiteral("validresult"),
                 (!m_hasValidation || m_validResult) ? QStringLiteral("-1") : QStringLiteral("0"));
}

void TReport::SetValidResult(bool value)
{
    m_validResult = value;
    SetModified(true);
}

void TReport::SaveData()
{
    LogIfEnabled(QStringLiteral("[TReport.SaveData]"), Translate("Сохранение данных отчета"));
    IReportWindow* window = MainServices() ? MainServices()->FindReportWindow(this) : nullptr;
    const QByteArray packet = window ? window->SaveRowsToPacket() : QByteArray();
    if (packet.isEmpty())
        return;
    // The rest (data packet, parameters) arrives with the report dataset.
    if (TXMLNode info = m_node.child("info"))
        WriteValidResult(info);
    LogIfEnabled(QStringLiteral("[TReport.SaveData]"), Translate("Сохранение данных отчета... ОК"));
}
