// The scheduler of the main window: the tick of TimerBackup, its arming for the next minute, the
// missed-run question and the runs it starts.
#include "jobs/Scheduler.h"

#include "jobs/UnitRecover.h"
#include "shell/RegistryNames.h"
#include "shell/UnitMain.h"
#include "win/Application.h"
#include "win/ErrorReporter.h"
#include "win/ListControls.h"
#include "win/WinText.h"

namespace job = regnames::job;

TLocalTime LocalTimeNow()
{
    SYSTEMTIME t{};
    ::GetLocalTime(&t);
    return {{t.wYear, t.wMonth, t.wDay}, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds};
}

// --- The tick's view of the registry and the list -----------------------------------------------

TRegistryTickJob::TRegistryTickJob(const std::wstring& jobKey) : jobKey_(jobKey) { reg_.OpenKeyReadOnly(jobKey_); }

TJobSchedule TRegistryTickJob::Schedule(TScheduleUse use) { return ReadSchedule(reg_, use); }

std::optional<TDateTime> TRegistryTickJob::NextBackup() { return ReadDateTimeIfPresent(reg_, job::kNextBackup); }

std::optional<std::int32_t> TRegistryTickJob::Recover() { return ReadIntegerIfPresent(reg_, job::kRecover); }

template <typename Write>
void TRegistryTickJob::WriteValue(Write write) const
{
    TRegistry reg;
    if (reg.OpenKey(jobKey_, false)) write(reg);
}

void TRegistryTickJob::WriteNextBackup(TDateTime value)
{
    WriteValue([value](TRegistry& reg) { reg.WriteDateTime(job::kNextBackup, value); });
}

void TRegistryTickJob::WriteRecover(std::int32_t value)
{
    WriteValue([value](TRegistry& reg) { reg.WriteInteger(job::kRecover, value); });
}

TListTickHost::TListTickHost(TListView& list, TJobStore store, TTickActions actions)
    : list_(list), store_(std::move(store)), actions_(std::move(actions))
{
}

int TListTickHost::RowCount() { return list_.RowCount(); }

std::u16string TListTickHost::RowCaption(int row) { return ToU16(list_.Cell(row, 0)); }

std::u16string TListTickHost::RowText(int row) { return ToU16(list_.Cell(row, 1)); }

void TListTickHost::SetRowText(int row, const std::u16string& text)
{
    // Most ticks leave most texts as they are: no redraw for those.
    const std::wstring wide = ToWide(text);
    if (list_.Cell(row, 1) != wide) list_.SetCell(row, 1, wide);
}

std::unique_ptr<TTickJob> TListTickHost::OpenJob(const std::u16string& name)
{
    return std::make_unique<TRegistryTickJob>(store_.JobKey(ToWide(name)));
}

void TListTickHost::ExecuteBackup(const std::u16string& name, bool AutoMode) { actions_.executeBackup(ToWide(name), AutoMode); }

TRecoverAnswer TListTickHost::AskRecover(const std::u16string& name) { return actions_.askRecover(ToWide(name)); }

void TListTickHost::ReportFailure(const std::exception_ptr& failure) { ReportException(failure); }

// --- The main window's scheduler ----------------------------------------------------------------

void TFormMain::TimerBackupTimer()
{
    TimerBackup->SetEnabled(false);
    // A tick that comes while one runs (its runs process messages) is left to the running one,
    // which arms the next when it ends.
    if (scheduler_.inTick) return;
    // Whatever happens below, the scheduler runs on.
    struct Rearm {
        TFormMain& main;
        ~Rearm()
        {
            main.scheduler_.inTick = false;
            try {
                main.StartTimerBackup();
            } catch (...) {
                ReportException(std::current_exception());
            }
        }
    } rearm{*this};
    if (!scheduler_.tick.BeginTick(SchedulerSeams.Now())) return; // fired early: this minute has had its tick
    scheduler_.inTick = true;

    TApplication& application = TApplication::Instance();
    TListTickHost host(ListViewJobs, TJobStore(),
                       {[this] { return SchedulerSeams.Now(); },
                        [this](const std::wstring& name, bool AutoMode) { StartBackup(name, AutoMode); },
                        [this](const std::wstring& name) { return AskRecover(name); },
                        [&application] { application.ProcessMessages(); },
                        [&application] { return application.Terminated(); }});
    RunTick(host, scheduler_.tick);
}

void TFormMain::StartTimerBackup()
{
    if (!TimerBackup) return;
    TimerBackup->SetEnabled(false);
    TimerBackup->SetInterval(NextTickDelay(SchedulerSeams.Now()));
    TimerBackup->SetEnabled(true);
}

UINT TFormMain::TimerBackupInterval() const { return TimerBackup ? TimerBackup->Interval() : 0; }

TRecoverAnswer TFormMain::AskRecover(const std::wstring& BackupName)
{
    // Without the dialog (a main window alone, in tests) nothing is decided: asked again next time.
    if (!forms_.Recover) return RecoverAnswer(TRecoverDecision::Dismissed, false);
    return forms_.Recover->Ask(BackupName);
}

void TFormMain::StartBackup(const std::wstring& BackupName, bool AutoMode)
{
    if (SchedulerSeams.executeBackup)
        SchedulerSeams.executeBackup(BackupName, AutoMode);
    else
        ExecuteBackup(BackupName, AutoMode);
}
