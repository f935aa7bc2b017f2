// The main window's job list and the schedule methods the other windows call: each reads the job
// afresh from the registry and hands it to the portable schedule computations.
#include "jobs/JobStore.h"
#include "shell/UnitMain.h"
#include "win/ErrorReporter.h"
#include "win/WinText.h"

namespace {
// Ends a BeginUpdate of the list however the filling ends.
class ListUpdate {
public:
    explicit ListUpdate(TListView& list) : list_(list) { list_.BeginUpdate(); }
    ~ListUpdate() { list_.EndUpdate(); }
    ListUpdate(const ListUpdate&) = delete;
    ListUpdate& operator=(const ListUpdate&) = delete;

private:
    TListView& list_;
};
} // namespace

void TFormMain::CreateJobList()
{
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
    OnCommand(kSpeedButtonJobsDelete, [this] { SpeedButtonJobsDeleteClick(); });
}

void TFormMain::GetJobs()
{
    const TJobStore store;
    ListUpdate update(ListViewJobs);
    for (const std::wstring& name : store.JobNames()) ListViewJobs.AddRow({name, SetMinutesText(name)});
}

int TFormMain::GetJobsCount() const { return ListViewJobs.Handle() ? ListViewJobs.RowCount() : 0; }

void TFormMain::ListViewJobsCustomDrawItem(TCellLook& look) { look.bold = true; }

void TFormMain::ListViewJobsCustomDrawSubItem(TCellLook& look) { look.bold = false; }

void TFormMain::SpeedButtonJobsDeleteClick()
{
    const std::vector<int> selected = ListViewJobs.SelectedRows();
    if (selected.empty()) return;
    if (ShowMessageBox(Handle(), L"Ausgewählte(s) Backup(s) löschen?", L"Tessarel",
                       MB_YESNO | MB_ICONQUESTION | MB_SYSTEMMODAL) != IDYES)
        return;
    // From the last row up, so that the rows still to come keep their index.
    const TJobStore store;
    for (auto row = selected.rbegin(); row != selected.rend(); ++row) {
        store.DeleteJob(ListViewJobs.Cell(*row, 0));
        ListViewJobs.DeleteRow(*row);
    }
}

bool TFormMain::ListViewJobsKeyDown(WPARAM key)
{
    if (key != VK_DELETE) return false;
    SpeedButtonJobsDeleteClick();
    return true;
}

void TFormMain::FillDaysArray(const std::wstring& BackupName)
{
    BackupDays = ::FillDaysArray(TJobStore().ReadSchedule(BackupName, TScheduleUse::Days));
}

int TFormMain::GetDateOver(const std::wstring& InstantTime, const std::wstring& ActTime) const
{
    return ::GetDateOver(ToU16(InstantTime), ToU16(ActTime), NowIsValid);
}

int TFormMain::GetMinutes(const std::wstring& InstantTime, const std::wstring& ActTime) const
{
    return ::GetMinutes(ToU16(InstantTime), ToU16(ActTime), NowIsValid);
}

TDateTime TFormMain::GetBackupDate(const std::wstring& BackupName)
{
    const TJobSchedule job = TJobStore().ReadSchedule(BackupName, TScheduleUse::BackupDate);
    BackupDays = ::FillDaysArray(job);
    return ::GetBackupDate(job, SchedulerSeams.Now().ScheduleNow(), NowIsValid);
}

std::wstring TFormMain::SetMinutesText(const std::wstring& BackupName)
{
    const TJobSchedule job = TJobStore().ReadSchedule(BackupName, TScheduleUse::NextRunText);
    BackupDays = ::FillDaysArray(job);
    return ToWide(::SetMinutesText(job, SchedulerSeams.Now().ScheduleNow(), NowIsValid, LocalShortDate));
}
