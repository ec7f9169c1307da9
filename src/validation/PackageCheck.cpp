/*
 * Checks each report of a package before sending: its rows, rows outside guides, repeated row
 * keys, empty required "Доп. инфо." fields, its validation rules and its upload refusal. Each
 * check fills a TReportVerdict, and those verdicts are collected into a TPackageVerdict. A report
 * with an open session is checked through that session. Any other report gets its own session,
 * which is built for the check and then closed. CheckPackageFile does the same for a file on disk
 * that it reads and owns. VerdictTable and VerdictSummary turn a verdict into rows and text for
 * display.
 */
#include "validation/PackageCheck.h"

#include "base/Exception.h"
#include "base/Format.h"
#include "base/Language.h"
#include "base/UiServices.h"
#include "editing/ReportSession.h"
#include "model/AddInfo.h"
#include "model/PackageList.h"
#include "model/Report.h"
#include "model/TallixFile.h"
#include "model/UniqueFieldValueList.h"
#include "validation/ValidationMaster.h"

#include <memory>

namespace {
// The rules over the session's rows, for a look only.
void CheckRules(TReportVerdict& verdict, TReport* report, TReportSession& session)
{
    // A report without rules gets vsNone and leaves the failure counts at zero.
    if (!report->HasValidation()) {
        verdict.Validation = TValidationState::vsNone;
        return;
    }
    const TDataSetState state = session.Data().State();
    if (state == dsEdit || state == dsInsert) {
        // The rules would post the row being typed: that is the user's to do.
        verdict.Validation = TValidationState::vsError;
        verdict.ValidationError = Translate("Строка отчета редактируется: сохраните или отмените ее и повторите "
                                            "проверку.");
        return;
    }
    TValidationMaster master;
    // If Inspect throws, the tree is still read, so failures found before the error are counted,
    // and the error later forces vsError.
    try {
        master.Inspect(report, session);
    } catch (const Exception& e) {
        verdict.ValidationError = e.Message();
    }
    const TValidationTree& tree = master.Tree();
    // Every item of every group counts as one failure.
    for (int group = 0; group < tree.GroupCount(); ++group)
        for (int item = 0; item < tree.ItemCount(group); ++item) {
            ++verdict.Failures;
            if (!tree.Item(group, item).HasNote())
                ++verdict.FailuresWithoutNote;
        }
    // Order of precedence: an error beats everything, then a stored valid result, then any failure
    // without a note. Otherwise, for example with 3 failures that all have notes but no valid
    // result stored, the state is vsNotRun.
    if (!verdict.ValidationError.isEmpty())
        verdict.Validation = TValidationState::vsError;
    else if (report->ValidResult())
        verdict.Validation = TValidationState::vsValid;
    else if (verdict.FailuresWithoutNote > 0)
        verdict.Validation = TValidationState::vsInvalid;
    else
        verdict.Validation = TValidationState::vsNotRun;
}

// justLoaded: the session was built for the check, so its key list holds each stored key once.
void CheckRows(TReportVerdict& verdict, TReportSession& session, bool justLoaded)
{
    TReportDataSet& dataSet = session.DataSet();
    verdict.Rows = session.Data().RowCount();
    verdict.OutOfGuideRows = dataSet.CountOutOfGuideRows(&verdict.FirstOutOfGuideRow);
    const TUniqueFieldValueList* keys = session.Report()->UniqueValues();
    // For a freshly built session, conflicts are the rows minus the distinct stored keys: 10 rows
    // with 8 keys gives 2. An open session may have been edited, so the data set counts its
    // conflicts itself.
    verdict.KeyConflicts = justLoaded && keys ? verdict.Rows - keys->Count() : dataSet.CountKeyConflicts();
    // Only inputs that have an edit and are required count, and only when their text is blank
    // after trimming.
    for (const TAddInfoInput& input : session.AddInfoInputs())
        if (input.HasEdit && input.Item->Required && input.Text.trimmed().isEmpty())
            verdict.EmptyRequired << input.Item->Title;
}

TReportVerdict CheckReport(TReport* report, TReportSession* open)
{
    TReportVerdict verdict;
    verdict.Report = report;
    verdict.ReportID = report->ReportID();
    verdict.Title = report->Title();
    TMessageCapture capture;
    try {
        if (open) {
            CheckRows(verdict, *open, false);
            CheckRules(verdict, report, *open);
        } else {
            TReportSession session(report);
            // The session is closed on success and on failure alike. The rethrow lets the outer
            // catch record the error.
            try {
                session.Build();
                CheckRows(verdict, session, true);
                CheckRules(verdict, report, session);
            } catch (...) {
                session.Close(false);
                throw;
            }
            session.Close(false);
        }
    } catch (const Exception& e) {
        verdict.Error = e.Message();
    }
    verdict.Messages = capture.Messages();
    verdict.Refusal = report->UploadRefusal();
    return verdict;
}
} // namespace

bool TReportVerdict::Ready() const
{
    // The validation state plays no part: a report with failures that have no notes can still be
    // ready.
    return !Refused() && Error.isEmpty() && EmptyRequired.isEmpty() && OutOfGuideRows == 0 && KeyConflicts == 0;
}

int TPackageVerdict::ReadyCount() const
{
    int ready = 0;
    for (const TReportVerdict& report : Reports)
        if (report.Ready())
            ++ready;
    return ready;
}

bool TPackageVerdict::AnyRefused() const
{
    for (const TReportVerdict& report : Reports)
        if (report.Refused())
            return true;
    return false;
}

TPackageVerdict CheckPackage(TTallixFile& package, const TOpenSessionLookup& openSession,
                             const TCheckProgress& progress)
{
    TPackageVerdict verdict;
    verdict.FileName = package.FileName();
    const auto& reports = package.Reports();
    for (size_t i = 0; i < reports.size(); ++i) {
        // Progress is called before each report with (done, total). A false reply sets Cancelled
        // and keeps the reports checked so far. One last call with (total, total) follows a full
        // run, and its reply is ignored.
        if (progress && !progress(int(i), int(reports.size()))) {
            verdict.Cancelled = true;
            break;
        }
        TReport* report = reports[i].get();
        // When the lookup gives no session, CheckReport builds its own.
        verdict.Reports.push_back(CheckReport(report, openSession ? openSession(report) : nullptr));
    }
    if (progress && !verdict.Cancelled)
        progress(int(reports.size()), int(reports.size()));
    return verdict;
}

TPackageVerdict CheckPackageFile(const QString& fileName)
{
    TPackageVerdict verdict;
    verdict.FileName = fileName;
    TMessageCapture capture;
    try {
        // The unique_ptr destroys the package when this function returns, which is why the Report
        // pointers are cleared below.
        std::unique_ptr<TTallixFile> package = TPackageList::Read(fileName);
        if (!package)
            throw Exception(Fmt(Translate("Файл \"%s\" не является пакетом: документ \"data.xml\" пуст."), fileName));
        // Messages raised while reading are saved here, because the assignment from CheckPackage
        // replaces the whole verdict.
        const QStringList opening = capture.Messages();
        verdict = CheckPackage(*package);
        verdict.Messages = opening;
        // The package goes with this function: its reports are not to be reached any more.
        for (TReportVerdict& report : verdict.Reports)
            report.Report = nullptr;
    } catch (const Exception& e) {
        // After a failure no partial report list is kept; the verdict carries only the error.
        verdict.Reports.clear();
        verdict.Error = e.Message();
    } catch (const std::exception& e) {
        // Memory or the standard library giving up on a hostile file ends the check of this file only.
        verdict.Reports.clear();
        verdict.Error = Fmt(Translate("Файл \"%s\" не удалось проверить: %s"), fileName, QString::fromLocal8Bit(e.what()));
    }
    // Restores the name as given, since CheckPackage set FileName from the package.
    verdict.FileName = fileName;
    return verdict;
}

QString ValidationStateText(TValidationState state)
{
    switch (state) {
    case TValidationState::vsNone:
        return Translate("Валидация отсутствует");
    case TValidationState::vsValid:
        return Translate("Валидный");
    case TValidationState::vsNotRun:
        return Translate("Валидация не выполнена после изменений");
    case TValidationState::vsInvalid:
        return Translate("Невалидный");
    case TValidationState::vsError:
        return Translate("Ошибка валидации");
    }
    // Reached only for a value outside the enum.
    return QString();
}

QString ValidationStateToken(TValidationState state)
{
    switch (state) {
    case TValidationState::vsNone:
        return QStringLiteral("none");
    case TValidationState::vsValid:
        return QStringLiteral("valid");
    case TValidationState::vsNotRun:
        return QStringLiteral("not-run");
    case TValidationState::vsInvalid:
        return QStringLiteral("invalid");
    case TValidationState::vsError:
        return QStringLiteral("error");
    }
    return QString();
}

std::vector<QStringList> VerdictTable(const TPackageVerdict& verdict)
{
    std::vector<QStringList> rows;
    // The header row comes first. Every report then adds one row whose eight columns follow this
    // order.
    rows.push_back({Translate("Отчет"), Translate("Строк"), Translate("Вне справочников"), Translate("Состояние"),
                    Translate("Ошибок без пояснений"), Translate("Не заполнено в \"Доп. инфо.\""),
                    Translate("Будет отклонен"), Translate("Замечания")});
    for (const TReportVerdict& report : verdict.Reports) {
        const QString name = QString::number(report.ReportID) + QStringLiteral(" ") + report.Title;
        QStringList remarks;
        if (!report.Error.isEmpty())
            remarks << report.Error;
        if (report.KeyConflicts > 0)
            remarks << Fmt(Translate("Повторяющихся ключей строк: %d"), QString::number(report.KeyConflicts));
        if (!report.ValidationError.isEmpty())
            remarks << report.ValidationError;
        // Captured messages are added unless they repeat a remark that is already listed.
        for (const QString& message : report.Messages)
            if (!remarks.contains(message))
                remarks << message;
        // A report that failed to load shows blank counts. The failures column is also blank when
        // the report has no rules.
        const bool loaded = report.Error.isEmpty();
        rows.push_back({name, loaded ? QString::number(report.Rows) : QString(),
                        loaded ? QString::number(report.OutOfGuideRows) : QString(),
                        loaded ? ValidationStateText(report.Validation) : Translate("Не загружен"),
                        loaded && report.Validation != TValidationState::vsNone
                            ? QString::number(report.FailuresWithoutNote)
                            : QString(),
                        report.EmptyRequired.join(QStringLiteral(", ")),
                        report.Refused() ? Translate("да") + QStringLiteral(": ") + report.Refusal : Translate("нет"),
                        remarks.join(QLatin1Char('\n'))});
    }
    return rows;
}

QString VerdictSummary(const TPackageVerdict& verdict)
{
    // Both numbers count only the reports checked, so after a cancel the total is smaller than the
    // package.
    return Fmt(Translate("Готово к отправке: %d из %d отчетов"), QString::number(verdict.ReadyCount()),
               QString::number(verdict.Reports.size()));
}
