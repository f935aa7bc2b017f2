#pragma once
// The scheduler on Windows: the tick's view of the main window's job list and of the job records
// in the registry, and the points where tests put a clock and a recording export in place.
#include "jobs/JobStore.h"
#include "jobs/SchedulerTick.h"
#include "registry/RegistryEx.h"

#include <functional>
#include <string>

class TListView;

// The local clock, to the millisecond.
TLocalTime LocalTimeNow();

// Where tests stand in for the clock and the export; empty members mean the real thing.
struct TSchedulerSeams {
    std::function<TLocalTime()> clock;
    std::function<void(const std::wstring& BackupName, bool AutoMode)> executeBackup;

    TLocalTime Now() const { return clock ? clock() : LocalTimeNow(); }
};

// What the scheduler of the main window keeps between ticks.
struct TSchedulerState {
    TTickState tick;
    bool inTick = false;
};

// A job key, opened read-only for the length of one job's processing; the rare writes open it
// for writing (never creating it).
class TRegistryTickJob : public TTickJob {
public:
    explicit TRegistryTickJob(const std::wstring& jobKey);
    TJobSchedule Schedule(TScheduleUse use) override;
    std::optional<TDateTime> NextBackup() override;
    std::optional<std::int32_t> Recover() override;
    // A job whose key has gone is not written to: nothing is created.
    void WriteNextBackup(TDateTime value) override;
    void WriteRecover(std::int32_t value) override;

private:
    template <typename Write>
    void WriteValue(Write write) const;

    std::wstring jobKey_;
    TRegistry reg_;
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
