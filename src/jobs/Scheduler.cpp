// The scheduler of the main window: the tick of TimerBackup, its arming for the next minute, the
// missed-run question and the runs it starts.
#include "jobs/Scheduler.h"

#include "export/BackupRun.h"
#include "jobs/JobList.h"
#include "jobs/UnitRecover.h"
#include "win/Application.h"
#include "win/Clock.h"
#include "win/ErrorReporter.h"
#include "win/ListControls.h"
#include "win/WinText.h"

// --- The tick's view of the list -----------------------------------------------------------------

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
    return std::make_unique<TRegistryTickJob>(store_, ToWide(name));
}

void TListTickHost::ExecuteBackup(const std::u16string& name, bool AutoMode) { actions_.executeBackup(ToWide(name), AutoMode); }

TRecoverAnswer TListTickHost::AskRecover(const std::u16string& name) { return actions_.askRecover(ToWide(name)); }

void TListTickHost::ReportFailure(const std::exception_ptr& failure) { ReportException(failure); }

// --- TimerBackup --------------------------------------------------------------------------------

TScheduler::TScheduler(TWindow& owner, UINT_PTR timerId, TJobListPanel& jobs, TBackupRun& backup)
    : jobs_(jobs), backup_(backup), timer_(std::make_unique<TTimer>(owner, timerId, 60000, [this] { TimerBackupTimer(); }))
{
}

TScheduler::~TScheduler() = default;

void TScheduler::TimerBackupTimer()
{
    timer_->SetEnabled(false);
    // A tick that comes while one runs (its runs process messages) is left to the running one,
    // which arms the next when it ends.
    if (inTick_) return;
    // Whatever happens below, the scheduler runs on.
    struct Rearm {
        TScheduler& scheduler;
        ~Rearm()
        {
            scheduler.inTick_ = false;
            try {
                scheduler.StartTimerBackup();
            } catch (...) {
                ReportException(std::current_exception());
            }
        }
    } rearm{*this};
    if (!tick_.BeginTick(ClockNow())) return; // fired early: this minute has had its tick
    inTick_ = true;
    if (OnTickStart) {
        try {
            OnTickStart();
        } catch (...) {
            // A failed update check must not keep the jobs from running.
        }
    }

    TApplication& application = TApplication::Instance();
    TListTickHost host(jobs_.ListViewJobs, TJobStore(),
                       {[] { return ClockNow(); },
                        [this](const std::wstring& name, bool AutoMode) { ExecuteBackup(name, AutoMode); },
                        [this](const std::wstring& name) { return AskRecover(name); },
                        [&application] { application.ProcessMessages(); },
                        [&application] { return application.Terminated(); }});
    RunTick(host, tick_);
}

void TScheduler::StartTimerBackup()
{
    timer_->SetEnabled(false);
    timer_->SetInterval(NextTickDelay(ClockNow()));
    timer_->SetEnabled(true);
}

void TScheduler::StopTimerBackup() { timer_->SetEnabled(false); }

bool TScheduler::Enabled() const { return timer_->Enabled(); }

UINT TScheduler::Interval() const { return timer_->Interval(); }

TRecoverAnswer TScheduler::AskRecover(const std::wstring& BackupName)
{
    // Without the dialog (a main window alone, in tests) nothing is decided: asked again next time.
    if (!recover_) return RecoverAnswer(TRecoverDecision::Dismissed, false);
    return recover_().Ask(BackupName);
}

void TScheduler::ExecuteBackup(const std::wstring& BackupName, bool AutoMode)
{
    if (Seams.executeBackup) {
        Seams.executeBackup(BackupName, AutoMode);
        return;
    }
    backup_.Run(BackupName, AutoMode);
    // Reported by the caller, the tick once while it persists.
    if (const std::exception_ptr failure = backup_.ScheduleFailure()) std::rethrow_exception(failure);
}

void TScheduler::ExecuteNow(const std::vector<std::wstring>& names)
{
    StopTimerBackup();
    struct Restart {
        TScheduler& scheduler;
        ~Restart()
        {
            try {
                scheduler.StartTimerBackup();
            } catch (...) {
                ReportException(std::current_exception());
            }
        }
    } restart{*this};
    for (const std::wstring& name : names) ExecuteBackup(name, true);
}
