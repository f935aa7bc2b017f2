// The job panel and the schedule methods the other windows call: each reads the job afresh from
// the registry and hands it to the portable schedule computations.
#include "jobs/JobList.h"

#include "common/Text.h"
#include "store/JobStore.h"
#include "win/Clock.h"
#include "win/ErrorReporter.h"
#include "win/Theme.h"
#include "win/WinText.h"

#include <algorithm>
#include <exception>

// --- Schedules -----------------------------------------------------------------------------------

void TJobSchedules::FillDaysArray(const std::wstring& BackupName)
{
    BackupDays = ::FillDaysArray(TJobStore().ReadSchedule(BackupName, TScheduleUse::Days));
}

int TJobSchedules::GetDateOver(const std::wstring& InstantTime, const std::wstring& ActTime) const
{
    return ::GetDateOver(ToU16(InstantTime), ToU16(ActTime), NowIsValid);
}

int TJobSchedules::GetMinutes(const std::wstring& InstantTime, const std::wstring& ActTime) const
{
    return ::GetMinutes(ToU16(InstantTime), ToU16(ActTime), NowIsValid);
}

namespace {
TDateTime BackupDateOf(const TJobSchedule& job, TJobSchedules& schedules)
{
    schedules.BackupDays = ::FillDaysArray(job);
    return ::GetBackupDate(job, ClockNow().ScheduleNow(), schedules.NowIsValid);
}
} // namespace

TDateTime TJobSchedules::GetBackupDate(const std::wstring& BackupName)
{
    return BackupDateOf(TJobStore().ReadSchedule(BackupName, TScheduleUse::BackupDate), *this);
}

TDateTime TJobSchedules::GetBackupDate(const TJobRecord& record)
{
    return BackupDateOf(ScheduleOf(record, TScheduleUse::BackupDate), *this);
}

std::wstring TJobSchedules::SetMinutesText(const std::wstring& BackupName)
{
    const TJobSchedule job = TJobStore().ReadSchedule(BackupName, TScheduleUse::NextRunText);
    BackupDays = ::FillDaysArray(job);
    return ToWide(::SetMinutesText(job, ClockNow().ScheduleNow(), NowIsValid, LocalShortDate));
}

// --- The panel -----------------------------------------------------------------------------------

void TJobListPanel::Create(HWND parent, UINT id)
{
    CreateHandle(L"TJobListPanel", WS_EX_CONTROLPARENT, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, L"", 0, 0, 0, 0, parent,
                 reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)));
    HWND self = Handle();
    CoolBarJobs.Create(self, kCoolBarJobs, {0, 0, 0, Scale(kBarHeight)}, nullptr, 135, 35,
                       {{kSpeedButtonJobsNew, L"Auftrag erstellen", -1, L"Erstellt einen neuen Auftrag."},
                        {kSpeedButtonJobsEdit, L"Auftrag bearbeiten", -1, L"Bearbeitet den ausgewählten Auftrag."},
                        {kSpeedButtonJobsDelete, L"Auftrag löschen", -1, L"Löscht ausgewählte Aufträge."},
                        {kSpeedButtonJobsExecute, L"Auftrag durchführen", -1, L"Führt die ausgewählten Aufträge durch."}});
    ListViewJobs.Create(self, kListJobs, {});
    ListViewJobs.SetColours(theme::kBlue, theme::kCream);
    ListViewJobs.AddColumn(L"Auftragsname", 308);
    ListViewJobs.AddColumn(L"Nächste Sicherung", 150, TAlign::Centre);

    // The scheduler and the wizard rely on the rows staying in the order of their captions.
    ListViewJobs.SetAutoSort(true);
    ListViewJobs.SetDrawHook([this](TCellLook& look) {
        if (look.column == 0)
            ListViewJobsCustomDrawItem(look);
        else
            ListViewJobsCustomDrawSubItem(look);
    });
    OnNotify(kListJobs, NM_CUSTOMDRAW, [this](NMHDR* header) { return ListViewJobs.HandleCustomDraw(header); });
    ListViewJobs.OnKeyDown([this](WPARAM key) { return ListViewJobsKeyDown(key); });
    OnCommand(kSpeedButtonJobsNew, [this] { actions_.newJob(); });
    OnCommand(kSpeedButtonJobsEdit, [this] {
        const std::wstring job = SelectedJob();
        if (!job.empty()) actions_.editJob(job);
    });
    OnCommand(kSpeedButtonJobsDelete, [this] { SpeedButtonJobsDeleteClick(); });
    OnCommand(kSpeedButtonJobsExecute, [this] { SpeedButtonJobsExecuteClick(); });
    OnCommand(kMenuJobsCompare, [this] {
        const std::wstring job = SelectedJob();
        if (!job.empty()) actions_.compareJob(job);
    });
}

void TJobListPanel::SetBounds(int x, int y, int width, int height)
{
    if (!PlaceChild(x, y, width, height)) Layout();
}

void TJobListPanel::Layout()
{
    RECT client{};
    ::GetClientRect(Handle(), &client);
    const int bar = Scale(kBarHeight);
    CoolBarJobs.SetBounds({0, 0, client.right, bar});
    ListViewJobs.SetBounds({0, bar, client.right, std::max(0, static_cast<int>(client.bottom) - bar)});
}

void TJobListPanel::GetJobs()
{
    const TJobStore store;
    std::exception_ptr firstFailure;
    std::vector<TListRow> rows;
    for (const std::wstring& name : store.JobNames()) {
        std::wstring text;
        try {
            text = schedules_.SetMinutesText(name);
        } catch (...) {
            // One broken record must not hide the jobs after it: it is listed without a next
            // run, and the scheduler reports it again when it meets it.
            if (!firstFailure) firstFailure = std::current_exception();
            text = ToWide(kNoRunText);
        }
        rows.push_back({{name, text}});
    }
    {
        TUpdateGuard update(ListViewJobs);
        ListViewJobs.AddRows(std::move(rows));
    }
    if (firstFailure) ReportException(firstFailure);
}

int TJobListPanel::GetJobsCount() const { return ListViewJobs.Handle() ? ListViewJobs.RowCount() : 0; }

void TJobListPanel::JobSaved(const std::wstring& name, const std::wstring& replaced)
{
    const std::wstring next = schedules_.SetMinutesText(name);
    for (int row = ListViewJobs.RowCount() - 1; row >= 0; --row) {
        const std::wstring caption = ListViewJobs.Cell(row, 0);
        if (SameJobName(caption, name) || (!replaced.empty() && SameJobName(caption, replaced))) ListViewJobs.DeleteRow(row);
    }
    ListViewJobs.AddRow({name, next});
    ListViewJobs.SortByCaption();
}

std::wstring TJobListPanel::SelectedJob() const
{
    const std::vector<int> selected = ListViewJobs.SelectedRows();
    return selected.empty() ? std::wstring() : ListViewJobs.Cell(selected.front(), 0);
}

void TJobListPanel::ListViewJobsCustomDrawItem(TCellLook& look) { look.bold = true; }

void TJobListPanel::ListViewJobsCustomDrawSubItem(TCellLook& look) { look.bold = false; }

bool TJobListPanel::DeleteJob(const std::wstring& BackupName) const
{
    return Seams.deleteJob ? Seams.deleteJob(BackupName) : TJobStore().DeleteJob(BackupName);
}

void TJobListPanel::SpeedButtonJobsDeleteClick()
{
    const std::vector<int> selected = ListViewJobs.SelectedRows();
    if (selected.empty()) return;
    if (ShowMessageBox(::GetAncestor(Handle(), GA_ROOT), L"Ausgewählte(s) Backup(s) löschen?", L"Tessarel",
                       MB_YESNO | MB_ICONQUESTION | MB_SYSTEMMODAL) != IDYES)
        return;
    // From the last row up, so that the rows still to come keep their index. A job whose key
    // stays keeps its row: it would come back at the next start.
    std::vector<std::wstring> kept;
    for (auto row = selected.rbegin(); row != selected.rend(); ++row) {
        const std::wstring name = ListViewJobs.Cell(*row, 0);
        if (DeleteJob(name))
            ListViewJobs.DeleteRow(*row);
        else
            kept.insert(kept.begin(), name);
    }
    if (kept.empty()) return;
    std::wstring names;
    for (const std::wstring& name : kept) names += L"\r\n" + name;
    ShowMessageBox(::GetAncestor(Handle(), GA_ROOT),
                   L"Folgende Aufträge konnten nicht gelöscht werden:\r\n" + names, L"Tessarel",
                   MB_OK | MB_ICONERROR | MB_SYSTEMMODAL);
}

void TJobListPanel::SpeedButtonJobsExecuteClick()
{
    const std::vector<int> rows = ListViewJobs.SelectedRows();
    if (rows.empty()) return;
    std::vector<std::wstring> names;
    for (int row : rows) names.push_back(ListViewJobs.Cell(row, 0));
    actions_.executeJobs(names);
}

bool TJobListPanel::ListViewJobsKeyDown(WPARAM key)
{
    if (key == VK_APPS || (key == VK_F10 && ::GetKeyState(VK_SHIFT) < 0)) {
        PopupJobsPopup(KeyboardMenuPoint());
        return true;
    }
    if (key != VK_DELETE) return false;
    SpeedButtonJobsDeleteClick();
    return true;
}

POINT TJobListPanel::KeyboardMenuPoint() const
{
    // Below the focused row's caption, or at the list's corner.
    POINT at{0, 0};
    const int row = ListViewJobs.FocusedRow();
    RECT r{LVIR_LABEL, 0, 0, 0};
    if (row >= 0 && ::SendMessageW(ListViewJobs.Handle(), LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&r)))
        at = {r.left, r.bottom};
    ::ClientToScreen(ListViewJobs.Handle(), &at);
    return at;
}

void TJobListPanel::PopupJobsPopup(POINT screen)
{
    const bool selected = ListViewJobs.SelectedCount() > 0;
    TMenuItem execute{L"Auftrag &durchführen", kSpeedButtonJobsExecute};
    TMenuItem edit{L"Auftrag &bearbeiten", kSpeedButtonJobsEdit};
    TMenuItem compare{L"Sicherung &vergleichen", kMenuJobsCompare};
    execute.enabled = edit.enabled = compare.enabled = selected;
    const UniqueMenu menu = BuildPopupMenu({execute, edit, TMenuItem::Separator(), compare});
    if (const UINT chosen = TrackMenu(Handle(), menu.get(), screen)) RunCommand(chosen);
}

LRESULT TJobListPanel::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (auto coloured = ControlColourMessage(msg, wParam, lParam)) return *coloured;
    if (msg == WM_SIZE) {
        Layout();
        return 0;
    }
    if (msg == WM_CONTEXTMENU && reinterpret_cast<HWND>(wParam) == ListViewJobs.Handle()) {
        POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        if (at.x == -1 && at.y == -1) at = KeyboardMenuPoint();
        PopupJobsPopup(at);
        return 0;
    }
    return TWindow::HandleMessage(msg, wParam, lParam);
}
