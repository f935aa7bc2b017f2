#pragma once
// The scheduler on Windows: TimerBackup with its tick over the job panel's list and the job
// records in the registry, the runs it starts and the missed-run question. The clock is the
// program's (win/Clock.h), which tests replace.
#include "jobs/SchedulerTick.h"
#include "registry/RegistryEx.h"
#include "store/JobStore.h"
#include "win/Clock.h"
#include "win/Window.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TBackupRun;
class TFormRecover;
class TJobListPanel;
class TListView;

// Where tests stand in for the export; empty members mean the real thing.
struct TSchedulerSeams {
    std::function<void(const std::wstring& BackupName, bool AutoMode)> executeBackup;
};

// A job of the store, its key opened read-only for the length of one job's processing; the rare
// writes go through the store (never creating a job that has gone).
class TRegistryTickJob : public TTickJob {
public:
    TRegistryTickJob(const TJobStore& store, const std::wstring& BackupName) : job_(store, BackupName) {}
    TJobSchedule Schedule(TScheduleUse use) override { return job_.Schedule(use); }
    std::optional<TDateTime> NextBackup() override { return job_.NextBackup(); }
    std::optional<std::int32_t> Recover() override { return job_.Recover(); }
    void WriteNextBackup(TDateTime value) override { job_.SetNextBackup(value); }
    void WriteRecover(std::int32_t value) override { job_.SetRecover(value); }

private:
    TStoredJob job_;
};

// What the tick does beyond the list and the records.
struct TTickActions {
    std::function<TLocalTime()> now;
    std::function<void(const std::wstring& BackupName, bool AutoMode)> executeBackup;
    std::function<TRecoverAnswer(const std::wstring& BackupName)> askRecover;
    std::function<void()> processMessages;
    std::function<bool()> ending;
};

// The tick over a job list (caption = job name, sub-item = next-run text) and the jobs of `store`.
// Failures go to the general error reporter.
class TListTickHost : public TTickHost {
public:
    TListTickHost(TListView& list, TJobStore store, TTickActions actions);

    int RowCount() override;
    std::u16string RowCaption(int row) override;
    std::u16string RowText(int row) override;
    void SetRowText(int row, const std::u16string& text) override;
    TLocalTime Now() override { return actions_.now(); }
    std::u16string ShortDate(const TCivilDate& date) override { return LocalShortDate(date); }
    void ProcessMessages() override { actions_.processMessages(); }
    bool Ending() override { return actions_.ending(); }
    std::unique_ptr<TTickJob> OpenJob(const std::u16string& name) override;
    void ExecuteBackup(const std::u16string& name, bool AutoMode) override;
    TRecoverAnswer AskRecover(const std::u16string& name) override;
    void ReportFailure(const std::exception_ptr& failure) override;

private:
    TListView& list_;
    TJobStore store_;
    TTickActions actions_;
};

// TimerBackup of the main window: one tick a minute, armed for shortly after the start of each
// minute of the clock; stopped while a tick, or a run the user started, goes on.
class TScheduler {
public:
    TScheduler(TWindow& owner, UINT_PTR timerId, TJobListPanel& jobs, TBackupRun& backup);
    ~TScheduler();
    TScheduler(const TScheduler&) = delete;
    TScheduler& operator=(const TScheduler&) = delete;

    // The missed-run dialog, made when a tick first asks; without it nothing is decided.
    void SetRecoverDialog(std::function<TFormRecover&()> recover) { recover_ = std::move(recover); }

    void TimerBackupTimer();
    // Arms the next tick for shortly after the start of the next minute.
    void StartTimerBackup();
    void StopTimerBackup();
    bool Enabled() const;
    UINT Interval() const;

    TRecoverAnswer AskRecover(const std::wstring& BackupName);
    // The run of one job, or the tests' stand-in for it.
    void ExecuteBackup(const std::wstring& BackupName, bool AutoMode);
    // Runs the jobs one after the other as the user asked ("Auftrag durchführen"): the scheduler
    // waits meanwhile and runs on afterwards, also when a run failed.
    void ExecuteNow(const std::vector<std::wstring>& names);

    // Step 2 of every tick, before the jobs: what the main window starts then (the background
    // update check). Whatever it raises is swallowed: the jobs run all the same.
    std::function<void()> OnTickStart;

    TSchedulerSeams Seams; // tests only

private:
    TJobListPanel& jobs_;
    TBackupRun& backup_;
    std::function<TFormRecover&()> recover_;
    std::unique_ptr<TTimer> timer_;
    TTickState tick_;
    bool inTick_ = false;
};
