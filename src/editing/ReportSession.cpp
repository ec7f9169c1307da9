/*
 * Keeps one open report editable without a window. The constructor registers the session with the
 * report. Build reloads the report and binds a fresh filter box to each filter parameter and a
 * pick list to each combobox group-parameter column. It then loads the rows and restores the typed
 * additional-information input. Unbind breaks those bindings before the controls are destroyed,
 * which the destructor, Close and ReportDestroyed all rely on. Row, paste and CSV commands go
 * through the report dataset, mapping grid columns to report fields by name, and static helpers
 * build the information sheet texts.
 */
#include "editing/ReportSession.h"

#include "base/Dialogs.h"
#include "base/Exception.h"
#include "base/Format.h"
#include "base/Language.h"
#include "base/MainSettings.h"
#include "base/Messager.h"
#include "base/Settings.h"
#include "base/TabularText.h"
#include "base/UiServices.h"
#include "base/Helpers.h"
#include "base/XMLHelpers.h"
#include "model/AddInfo.h"
#include "model/Description.h"
#include "model/GroupField.h"
#include "model/Guide.h"
#include "model/GuideList.h"
#include "model/FieldOfCDS.h"
#include "model/LookupGrid.h"
#include "model/LookupParam.h"
#include "model/Report.h"
#include "model/TallixFile.h"

#include <QFileInfo>
#include <QTimer>

#include <algorithm>

namespace {
// Two-digit day and month and a four-digit year, separated by dots, for every date on the
// information sheet.
const QString DateFormat = QStringLiteral("dd.MM.yyyy");
} // namespace

// The report gets a back-pointer to this session, through which it calls SaveRowsToPacket,
// Rebuild, RequestRebuild and ReportDestroyed.
TReportSession::TReportSession(TReport* report) : m_report(report), m_dataSet(report, this)
{
    if (!report)
        throw Exception(QStringLiteral("[TReportSession] No report"));
    report->SetSession(this);
}

// A session already closed or outlived by its report has nothing left to release; otherwise the
// lookups must let go of the boxes and pick lists before those members are destroyed after this
// body.
TReportSession::~TReportSession()
{
    if (!m_report)
        return;
    Unbind();
    m_report->SetSession(nullptr);
}

// Every user command starts here, so after Close or ReportDestroyed commands raise instead of
// touching a released report.
void TReportSession::CheckReport() const
{
    if (!m_report)
        throw Exception(Translate("Отчет закрыт."));
}

void TReportSession::Unbind()
{
    // The report's lookups point at the session's boxes and pick lists: they let go before those go.
    for (TLookupParam* param : m_dataSet.FilterParams())
        param->SetControl(nullptr);
    // Only lookups bound by the last Build are listed here, so fields of a reloaded description
    // are never touched.
    for (auto& [lookup, list] : m_pickLists)
        lookup->SetColumn(nullptr);
}

void TReportSession::Build()
{
    CheckReport();
    // What the session holds now goes into the report before it is read again.
    if (m_built)
        m_report->SaveData();
    // The view drops its references before the clears below destroy the boxes and pick lists it
    // shows.
    if (m_view)
        m_view->SessionRebuilding();
    Unbind();
    m_built = false;
    m_boxes.clear();
    m_pickLists.clear();
    m_report->Load();

    // The automatic-refresh switch is read from settings at every build; Close writes it back.
    m_refreshLock = ReadSetting(QStringLiteral("RefreshLock")).toBool();
    // While busy, BoxChanged ignores selection changes, so filling the boxes below neither
    // recolours them nor refreshes the view.
    m_dataSet.SetBusy(true);
    m_dataSet.BuildDataset();
    const std::vector<TLookupParam*>& params = m_dataSet.FilterParams();
    for (size_t i = 0; i < params.size(); ++i) {
        auto box = std::make_unique<TListLookupBox>();
        const int index = int(i);
        // The index is captured by value, so each box reports its own position; boxes stay in
        // FilterParams order, which FilterBox and FilterIndex rely on.
        box->OnChanged = [this, index](bool selectionChanged) { BoxChanged(index, selectionChanged); };
        // The box lives on the heap, so the address handed to the parameter survives the vector
        // growing.
        params[i]->SetControl(box.get());
        m_boxes.push_back(std::move(box));
        // Fills the box and selects the parameter's default key.
        params[i]->RefreshControl(params[i]->DefaultKey());
    }
    for (TFieldOfCDS* field : m_dataSet.Fields()) {
        if (field->Kind() != fkFieldGroupParam || field->CtrlType() != ctCombobox)
            continue;
        // Only field-group parameters shown as comboboxes reach here, and the cast relies on such
        // fields being lookup grids.
        auto* lookup = static_cast<TLookupGrid*>(field);
        auto list = std::make_unique<TPickList>();
        lookup->SetColumn(list.get());
        m_pickLists.emplace_back(lookup, std::move(list));
    }
    // Rows are loaded only after every control is bound.
    m_dataSet.LoadRows();
    // Reads the report's items, so it must follow Load.
    BuildAddInfo();
    // Set before SessionBuilt so the view already sees Built() as true.
    m_built = true;
    if (m_view)
        m_view->SessionBuilt();
    m_dataSet.StartFiltering();
}

// Both interface entry points rebuild at once, unlike RequestRebuild.
void TReportSession::Rebuild()
{
    Build();
}

void TReportSession::RebuildWindow()
{
    Build();
}

void TReportSession::RequestRebuild()
{
    // Called from inside change notifications: the rebuild replaces the objects that are notifying.
    if (m_rebuildQueued)
        return;
    // Several requests in one event-loop pass collapse into one rebuild.
    m_rebuildQueued = true;
    QTimer::singleShot(0, &m_context, [this] {
        // Cleared before building, so a request made during this build queues another.
        m_rebuildQueued = false;
        Guarded([this] { Build(); });
    });
}

// Called as the report goes away: the lookups are released while they still exist, and the report
// is no longer called back.
void TReportSession::ReportDestroyed()
{
    Unbind();
    m_report = nullptr;
    m_built = false;
}

// Linear search by exact name; with duplicate names the first wins, and -1 means none.
int TReportSession::FilterIndex(const QString& name) const
{
    const std::vector<TLookupParam*>& params = m_dataSet.FilterParams();
    for (size_t i = 0; i < params.size(); ++i)
        if (params[i]->Name() == name)
            return int(i);
    return -1;
}

// The view hears of every change to entries, selection or colour, but only a selection change
// outside a build or reset touches the filter.
void TReportSession::BoxChanged(int index, bool selectionChanged)
{
    if (m_view)
        m_view->FilterBoxChanged(index);
    if (!selectionChanged || Busy())
        return;
    m_dataSet.FilterParams().at(size_t(index))->UpdateColor();
    // With automatic refresh the choice is applied at once; otherwise UpdateColor leaves the box
    // marked as pending.
    if (m_refreshLock)
        Refresh();
}

void TReportSession::ChooseFilterEntry(int index, int entry)
{
    CheckReport();
    // entry is a position in the box's list, and a bad index raises from the vector lookup.
    FilterBox(index).SetItemIndex(entry);
}

void TReportSession::ChooseFilterKey(const QString& name, const QString& key)
{
    const int index = FilterIndex(name);
    if (index < 0)
        throw Exception(Fmt(QStringLiteral("[TReportSession.ChooseFilterKey] No filter parameter \"%s\""), name));
    // The key is translated to its position: a key third in Keys becomes entry 2.
    const int entry = int(FilterBox(index).Keys.indexOf(key));
    if (entry < 0)
        throw Exception(Fmt(QStringLiteral("[TReportSession.ChooseFilterKey] No entry \"%s\" in \"%s\""), key, name));
    ChooseFilterEntry(index, entry);
}

// Switching off keeps the current view; switching on applies any pending choices.
void TReportSession::SetRefreshLock(bool on)
{
    m_refreshLock = on;
    if (on)
        Refresh();
}

void TReportSession::Refresh()
{
    CheckReport();
    // The report remembers the values only after they are applied, so what it stores matches what
    // is shown.
    m_dataSet.ApplyView();
    m_report->RememberFilterValues();
}

// Busy keeps BoxChanged from refreshing once per parameter, so the filter is applied once after
// all defaults are chosen.
void TReportSession::ResetParams()
{
    CheckReport();
    m_dataSet.SetBusy(true);
    try {
        for (TLookupParam* param : m_dataSet.FilterParams())
            param->SelectDefault();
    } catch (...) {
        // On failure the boxes already reset are still applied under automatic refresh, and the
        // original exception is rethrown.
        m_dataSet.SetBusy(false);
        if (m_refreshLock)
            Guarded([this] { Refresh(); });
        throw;
    }
    m_dataSet.SetBusy(false);
    for (TLookupParam* param : m_dataSet.FilterParams())
        param->UpdateColor();
    if (m_refreshLock)
        Refresh();
}

// Matches by pointer identity; nullptr tells DisplayText and PasteCell to treat the column as
// plain.
const TPickList* TReportSession::PickList(const TFieldOfCDS* field) const
{
    for (const auto& [lookup, list] : m_pickLists)
        if (lookup == field)
            return list.get();
    return nullptr;
}

void TReportSession::RefreshPickLists()
{
    // An empty key refreshes a list's entries without selecting one.
    for (auto& [lookup, list] : m_pickLists)
        lookup->RefreshControl(QString());
}

void TReportSession::BuildAddInfo()
{
    // Input already typed stays across rebuilds; new items start with their stored value.
    std::vector<TAddInfoInput> previous = std::move(m_addInfo);
    m_addInfo.clear();
    // Counts every item, including those that are neither label nor text, so Position is the
    // item's index in the report's list.
    int position = 0;
    for (const auto& item : m_report->AddInfo()) {
        const bool label = item->Editor == QLatin1String("label");
        const bool text = item->Editor == QLatin1String("text");
        if (label || text) {
            TAddInfoInput input;
            input.Item = item.get();
            input.Position = position;
            input.HasEdit = text;
            if (text) {
                // An unnamed text item gets a name from its position: the item at position 2
                // becomes "E_2".
                input.ControlName =
                    item->ControlName.isEmpty() ? QStringLiteral("E_%1").arg(position) : item->ControlName;
                // The name is written back, so the next build finds the same name and keeps the
                // typed text.
                item->ControlName = input.ControlName;
                const auto old = std::find_if(previous.begin(), previous.end(), [&](const TAddInfoInput& p) {
                    return p.HasEdit && p.ControlName == input.ControlName;
                });
                input.Text = old != previous.end() ? old->Text : item->Value;
            }
            m_addInfo.push_back(std::move(input));
        }
        ++position;
    }
}

// input indexes m_addInfo, not Position; an out-of-range index raises. The modified flag makes
// ConfirmClose ask and Close save.
void TReportSession::SetAddInfoText(int input, const QString& text)
{
    CheckReport();
    m_addInfo.at(size_t(input)).Text = text;
    m_report->SetModified(true);
}

// Stops at the first required item that is empty or whitespace-only; items before it have already
// received their values.
void TReportSession::CommitAddInfo()
{
    for (const TAddInfoInput& input : m_addInfo) {
        if (!input.HasEdit)
            continue;
        if (input.Item->Required && input.Text.trimmed().isEmpty())
            throw Exception(
                Translate("Внимание! На вкладке \"Доп. инфо.\" заполнены не все поля обязательные для заполнения.") +
                QLatin1Char('\n') +
                Fmt(Translate("Отчет %s \"%s\": не заполнено поле \"%s\"."), QString::number(m_report->ReportID()),
                    m_report->Title(), input.Item->Title));
        input.Item->SetValue(input.Text);
    }
}

QByteArray TReportSession::SaveRowsToPacket()
{
    // Before the first build there is nothing of the session's to store.
    if (!m_report || !m_built || !m_dataSet.Data().Active())
        return QByteArray();
    // A required item left empty raises here, so no packet is produced.
    CommitAddInfo();
    return m_dataSet.SaveRowsToPacket();
}

void TReportSession::AddRow()
{
    CheckReport();
    m_dataSet.AddRow();
}

bool TReportSession::DeleteRecords(std::vector<int> records)
{
    CheckReport();
    // A shown summary is never edited, so nothing is asked.
    if (m_dataSet.SummaryShown() || records.empty())
        return false;
    const QString question = records.size() == 1
                                 ? Translate("Удалить запись?")
                                 : Fmt(Translate("Удалить выбранные записи (%d)?"), QString::number(records.size()));
    if (!AskYesNo(question))
        return false;
    // From the last record up, so that the records still to go keep their numbers.
    std::sort(records.rbegin(), records.rend());
    // Duplicates go after sorting: {3, 7, 3} becomes {7, 3, 3} and then {7, 3}.
    records.erase(std::unique(records.begin(), records.end()), records.end());
    TMemDataSet& data = m_dataSet.Data();
    for (int record : records) {
        data.MoveTo(record);
        m_dataSet.DeleteRow();
    }
    return true;
}

void TReportSession::PostRow()
{
    CheckReport();
    m_dataSet.PostRow();
}

void TReportSession::ClearRows()
{
    CheckReport();
    m_dataSet.ClearRows();
}

// Columns are matched by name, the DB code field first; this works for the edit table and the
// summary alike. An out-of-range index gives null.
TFieldOfCDS* TReportSession::FieldOf(const TMemDataSet& dataSet, int field) const
{
    if (field < 0 || field >= dataSet.FieldCount())
        return nullptr;
    const QString& name = dataSet.Field(field).Name;
    if (TFieldOfCDS* code = m_dataSet.DBCode(); code && code->Name() == name)
        return code;
    for (TFieldOfCDS* column : m_dataSet.Fields())
        if (column->Name() == name)
            return column;
    return nullptr;
}

bool TReportSession::Editable(const TMemDataSet& dataSet, int field)
{
    // Only the edit table, and only while the summary is hidden.
    if (&dataSet != &m_dataSet.Data() || m_dataSet.SummaryShown())
        return false;
    const TFieldOfCDS* column = FieldOf(dataSet, field);
    // A column with no report field, including index -1, is never editable.
    return column && !column->ReadOnly() && !dataSet.Field(field).Calculated;
}

QString TReportSession::DisplayText(const TMemDataSet& dataSet, int field, const QVariant& value) const
{
    if (value.isNull())
        return QString();
    // A pick-list column shows the title of the stored key.
    if (const TPickList* list = PickList(FieldOf(dataSet, field)))
        return list->TitleOf(value.toString());
    return value.toString();
}

void TReportSession::PasteCell(int field, const QString& text)
{
    TMemDataSet& data = m_dataSet.Data();
    QString value = text;
    // A drop-down column takes its keys, or the titles it shows for them, and nothing else.
    if (const TPickList* list = PickList(FieldOf(data, field)); list && !text.trimmed().isEmpty()) {
        const QString trimmed = text.trimmed();
        if (!list->Keys.contains(trimmed)) {
            const qsizetype title = list->Titles.indexOf(trimmed);
            if (title < 0)
                throw Exception(
                    Fmt(Translate("Значения \"%s\" нет в списке столбца \"%s\"."), trimmed, data.Field(field).Label()));
            // With Keys {"1","2"} and Titles {"Yes","No"}, pasting " No " trims to "No", which is
            // title 1, so "2" is stored.
            value = list->Keys.at(title);
        } else {
            value = trimmed;
        }
    }
    data.SetValue(field, value);
}

int TReportSession::PasteRows(const std::vector<int>& records, const std::vector<int>& fields, const QString& text)
{
    CheckReport();
    if (m_dataSet.SummaryShown())
        throw Exception(Translate("Итоговая таблица только для чтения."));
    const std::vector<QStringList> lines = ParseTabSeparated(text);
    // An empty block leaves the data untouched.
    if (lines.empty())
        return 0;
    TMemDataSet& data = m_dataSet.Data();
    auto exists = [&](size_t line) {
        // A line without a valid record in records is appended as a new row.
        return line < records.size() && records[line] >= 0 && records[line] < data.RecordCount();
    };
    const bool editing = data.State() == dsEdit || data.State() == dsInsert;
    // A row the user was editing elsewhere is posted first; its own error stops the paste before it starts.
    if (editing && !(exists(0) && data.Current() == records[0]))
        data.CheckBrowseMode();
    int posted = 0;
    for (size_t line = 0; line < lines.size(); ++line) {
        try {
            const TDataSetState state = data.State();
            const bool open = state == dsEdit || state == dsInsert;
            if (exists(line)) {
                // The row already open is kept only when it is this line's target; otherwise the
                // target is made current and opened for edit.
                if (!open || data.Current() != records[line]) {
                    data.MoveTo(records[line]);
                    data.Edit();
                }
            } else {
                m_dataSet.AddRow();
            }
            const QStringList& cells = lines[line];
            // Surplus cells or surplus fields are ignored.
            for (size_t cell = 0; cell < fields.size() && cell < size_t(cells.size()); ++cell)
                if (Editable(data, fields[cell]))
                    PasteCell(fields[cell], cells.at(qsizetype(cell)));
            // Posting runs the same checks as a row typed by hand.
            m_dataSet.PostRow();
            ++posted;
        } catch (const Exception& error) {
            // The failing row stays in edit for the user to mend; nothing after it is pasted.
            QString message = Fmt(Translate("Строка %d вставленного блока не сохранена: %s"), QString::number(line + 1),
                                  error.Message());
            // With five lines and a failure at index 1, the message names row 2 and says 3 rows
            // were not pasted. Only Exception is caught; other errors pass through without this
            // message.
            const size_t rest = lines.size() - line - 1;
            if (rest > 0)
                message += QLatin1Char('\n') +
                           Fmt(Translate("Следующие строки блока не вставлены: %d."), QString::number(rest));
            message += QLatin1Char('\n') +
                       Translate("Исправьте строку и сохраните ее (Ctrl+Enter) или отмените изменения (Esc).");
            throw Exception(message);
        }
    }
    return posted;
}

int TReportSession::UndoChange()
{
    CheckReport();
    return m_dataSet.Data().UndoChange();
}

bool TReportSession::ExportCsv(const std::vector<int>& fields, const std::vector<int>& records)
{
    CheckReport();
    // The suggested folder is the package file's folder, or none when the report has no package
    // file.
    const QString packageFile = m_report->Package() ? m_report->Package()->FileName() : QString();
    const QString title = m_report->Title().trimmed();
    const QString name = AskCsvFileName(packageFile.isEmpty() ? QString() : QFileInfo(packageFile).absolutePath(),
                                        title.isEmpty() ? QString::number(m_report->ReportID()) : title);
    if (name.isEmpty())
        return false;
    WriteCsv(name, fields, records);
    return true;
}

void TReportSession::WriteCsv(const QString& fileName, const std::vector<int>& fields, const std::vector<int>& records)
{
    CheckReport();
    // Exports whichever table the grid shows, edit table or summary.
    TMemDataSet& shown = m_dataSet.ShownDataSet();
    std::vector<QStringList> rows;
    rows.reserve(records.size() + 1);
    QStringList header;
    for (int field : fields) {
        const TFieldOfCDS* column = FieldOf(shown, field);
        // Header text is the field's title, else its name; a column without a report field uses
        // the dataset's label.
        header << (column ? (column->HasTitle() ? column->Title() : column->Name()) : shown.Field(field).Label());
    }
    rows.push_back(header);
    for (int record : records) {
        QStringList row;
        for (int field : fields)
            row << DisplayText(shown, field, shown.RecordValue(record, field));
        rows.push_back(row);
    }
    WriteCsvFile(fileName, rows);
}

bool TReportSession::ConfirmClose()
{
    if (!m_report || !m_report->GetModified())
        return true;
    if (!AskYesNo(Translate("Отчет не сохранен. Закрыть с потерей изменений?")))
        return false;
    // Clearing the flag keeps a later Close(true) from saving the changes the user chose to lose.
    m_report->SetModified(false);
    return true;
}

void TReportSession::Close(bool keepChanges)
{
    if (!m_report)
        return;
    // The switch is written only when main settings are loaded.
    if (TMainSettings::Current())
        Guarded([this] { WriteSetting(QStringLiteral("RefreshLock"), m_refreshLock); });
    Messager().Unregister(m_report->HubName());
    // Saving happens before Unbind, while the controls are still bound.
    if (keepChanges && m_report->GetModified())
        Guarded([this] { m_report->SaveData(); });
    Unbind();
    m_report->SetSession(nullptr);
    // From here on CheckReport raises, the destructor does nothing and another session may take
    // the report.
    m_report = nullptr;
    m_built = false;
}

void TReportSession::ShowDataSet(TMemDataSet& dataSet, bool summary)
{
    // The drop-down lists follow the guides' in-use state at every view change.
    RefreshPickLists();
    // The grid gets the dataset only after the lists are refreshed.
    if (m_view)
        m_view->ShowDataSet(dataSet, summary);
}

void TReportSession::RefreshReportState()
{
    if (m_view)
        m_view->RefreshReportState();
}

QString TReportSession::DeadlineText(const TReport* report, const QDate& today)
{
    const QDate deadline = report->Deadline();
    // Overdue only when the deadline is strictly before today; a deadline of today is not overdue.
    const QString overdue =
        deadline < today ? Fmt(Translate("на сегодняшнюю дату %s отчет считается просроченным"),
                               today.toString(DateFormat))
                         : Fmt(Translate("на сегодняшнюю дату %s отчет НЕ считается просроченным"),
                               today.toString(DateFormat));
    // The time limit in days and the deadline date come first, then the overdue sentence.
    return Fmt(Translate("%d дней, до %s, "), QString::number(report->TimeLimit()), deadline.toString(DateFormat)) +
           overdue;
}

QString TReportSession::ReportStateText(const TReport* report)
{
    // The three states are checked in order: no validation, valid, then invalid.
    if (!report->HasValidation())
        return Translate("Валидация отсутствует.");
    if (report->ValidResult())
        return Translate("Валидный.");
    return Translate(
        "Невалидный. Следует выполнить валидацию (Основное меню программы \"Tallix 2\": Отчет -> Валидация).");
}

std::vector<std::pair<QString, QString>> TReportSession::InformationRows(const TReport* report, const QDate& today)
{
    // Five rows in a fixed order: ID, title, period, deadline and state.
    return {
        {Translate("ID отчета"), QString::number(report->ReportID())},
        {Translate("Заголовок"), report->Title()},
        {Translate("Период"),
         report->BeginDate().toString(DateFormat) + QStringLiteral(" - ") + report->EndDate().toString(DateFormat)},
        {Translate("Срок подачи"), DeadlineText(report, today)},
        {Translate("Отчет"), ReportStateText(report)},
    };
}

TPersonListRequest TReportSession::PersonListRequest(const QString& columnField)
{
    CheckReport();
    TPersonListRequest request;
    TMemDataSet& data = Data();
    TFieldList params;
    m_report->Description()->RootGroup()->Collect(params, KindBit(fkFilterParam) | KindBit(fkFieldGroupParam));
    // Each filter or group parameter adds one line to Params and one to Display, in the same
    // order.
    for (const TFieldEntry& entry : params) {
        const QString name = entry.Field->Name();
        const int field = data.FieldIndex(name);
        // The value comes from the current row's column of the same name, and is empty when there
        // is no such column.
        const QString value = field >= 0 ? data.Text(field) : QString();
        // A parameter without a guide raises here.
        TGuide* guide = TGuideList::FindIn(m_report->Guides(), name, xeRaise);
        const TXMLNode item = FindChildByAttr(guide->ItemsNode(), QStringLiteral("id"), value);
        // The item's text is its "val" attribute, or empty when no item has that id.
        const QString itemText = item ? GetAttr(item, QStringLiteral("val"), QString(), xeSilent) : QString();
        request.Display << guide->Title() + QLatin1Char('=') + itemText;
        request.Params << name + QLatin1Char('=') + value;
    }
    TFieldList fields;
    m_report->Description()->RootGroup()->Collect(fields, KindBit(fkField));
    for (const TFieldEntry& entry : fields) {
        // Only the first field whose name matches columnField, ignoring case, is used.
        if (entry.Field->Name().compare(columnField, Qt::CaseInsensitive) != 0)
            continue;
        QStringList levels;
        entry.Field->GetParamValues(levels);
        for (const QString& line : levels) {
            if (line.section(QLatin1Char('='), 0, 0) == QLatin1String("kind"))
                request.Kind = line.section(QLatin1Char('='), 1);
            else {
                request.Params << line;
                request.Display << line;
            }
        }
        break;
    }
    return request;
}
