#pragma once
// A run of one job from the command line ("hivekeep.exe /run <job name>"): no main window, no tray
// icon and no catalogue. The progress window and a hidden window that owns it (disabled while the
// run goes on, as the main window is in a run it starts) are made only when the run shows its
// progress (the setting WindowState); keys left out of the backup, and values the backup could
// not hold faithfully, are written to standard error, one line each.
#include "export/BackupRun.h"
#include "export/UnitProgress.h"
#include "jobs/JobList.h"
#include "shell/Companions.h"
#include "win/Window.h"

#include <memory>
#include <string>
#include <vector>

class TRunOnce : private TBackupHost {
public:
    TRunOnce();
    ~TRunOnce() override;
    TRunOnce(const TRunOnce&) = delete;
    TRunOnce& operator=(const TRunOnce&) = delete;

    // Runs the job and gives the exit status (TRunOnceStatus); failures go to standard error.
    int Run(const std::wstring& jobName);

private:
    // TBackupHost
    HWND OwnerWindow() const override { return owner_ ? owner_->Handle() : nullptr; }
    void SetBusy(bool) override {}
    void SetTrayAnimation(bool) override {}
    TDateTime NextBackupDate(const std::wstring& BackupName) override { return schedules_.GetBackupDate(BackupName); }
    std::wstring ProgramPath() const override;
    void ReportMissingKeys(const std::wstring& BackupName, const std::vector<TMissingKey>& missing,
                           std::size_t keyCount) noexcept override;
    void ReportUnfaithfulValues(const std::wstring& BackupName, const std::vector<TUnfaithfulValue>& values) noexcept override;

    TFormProgress& MakeProgress();

    TJobSchedules schedules_;
    std::unique_ptr<TWindow> owner_;
    std::unique_ptr<TFormProgress> progress_;
    TProgressOnDemand progressView_{[this]() -> TFormProgress& { return MakeProgress(); },
                                    [this] { return progress_.get(); }};
    TBackupRun backup_{*this};
};
