#pragma once
// Running one backup job: confirmation, export of each key through the registry editor (or the
// 64-bit launcher), the merge of several exports and the steps that always end a run. The run
// reaches the main window only through TBackupHost. Also the main program's start-and-wait and
// running one job once from the command line.
#include "common/DateTime.h"
#include "export/BackupRules.h"
#include "export/KeyExport.h"
#include "win/Process.h"

#include <windows.h>

#include <exception>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>

enum class TBackupOutcome {
    NotRun,    // the job has no Keys subkey: nothing was shown, exported or stored
    Declined,  // "Backup nicht durchführen" on the confirmation page
    Cancelled, // "Abbrechen" during the run
    Failed,    // no new export (a job without keys too): the message was shown, the previous target is unchanged
    Done,      // the target holds the new export
    Partial,   // the target holds the new export without some of its keys (MissingKeys tells which)
};

// The main program's start-and-wait: 20 ms waits with the application's messages processed
// between them. -1 when the start fails, 0 without waiting, else the started process's exit code.
int ShellExecuteAndWait(const std::wstring& Operation, const std::wstring& FileName, const std::wstring& Parameter,
                        const std::wstring& Directory, WORD Show, bool bWait);

class TProgressView;

// What a run needs of the main window.
class TBackupHost {
public:
    virtual ~TBackupHost() = default;
    // The window that is disabled for the length of a run; the progress window follows its
    // visibility (setting WindowState 1).
    virtual HWND OwnerWindow() const = 0;
    // A run is in progress (Windows shutdown asks first while it is).
    virtual void SetBusy(bool busy) = 0;
    // The tray icon's animation, on while the run exports.
    virtual void SetTrayAnimation(bool on) = 0;
    // The job's next fixed-time run, stored as NextBackup when the run ends.
    virtual TDateTime NextBackupDate(const std::wstring& BackupName) = 0;
    // Folder of the program files (hivekeep64.exe) with a trailing backslash.
    virtual std::wstring ProgramPath() const = 0;
    // The run wrote the backup without the keys named (of `keyCount`): the user is told without
    // waiting for an answer, as nobody may be there to give one. Never throws.
    virtual void ReportMissingKeys(const std::wstring& BackupName, const std::vector<TMissingKey>& missing,
                                   std::size_t keyCount) noexcept = 0;
    // The run wrote the backup, but it holds the values named not as the registry does (the .reg
    // format cannot carry them): the user is told the same way. Never throws.
    virtual void ReportUnfaithfulValues(const std::wstring& BackupName, const std::vector<TUnfaithfulValue>& values) noexcept = 0;
};

class TBackupRun {
public:
    explicit TBackupRun(TBackupHost& host) : host_(host) {}
    TBackupRun(const TBackupRun&) = delete;
    TBackupRun& operator=(const TBackupRun&) = delete;

    // What the run shows its progress in and asks its question with: the progress window, created
    // after the main window.
    void SetProgressView(TProgressView* view) { view_ = view; }

    // Runs the job and tells how it ended. AutoMode true (started by the user) never asks for
    // confirmation. Failures the user must know of are shown; unexpected ones pass on after the
    // final steps. A failure of the final steps themselves (the job's next run cannot be
    // computed, say) leaves the outcome standing and is kept in ScheduleFailure for the caller.
    TBackupOutcome Run(const std::wstring& BackupName, bool AutoMode);
    std::exception_ptr ScheduleFailure() const { return scheduleFailure_; }
    // The keys the last run left out of its backup, in the job's order.
    const std::vector<TMissingKey>& MissingKeys() const { return missing_; }
    // The values the last run's backup holds other than the registry, as the .reg format cannot
    // carry them (found by reading the written file against the registry), in the file's order.
    const std::vector<TUnfaithfulValue>& UnfaithfulValues() const { return unfaithful_; }
    // A 32-bit program on 64-bit Windows: the exports go through the 64-bit launcher.
    bool IsWow64() const;

    TKeyExportSeams Seams; // tests only

private:
    TBackupOutcome RunSteps(const std::wstring& BackupName, bool AutoMode, const std::vector<std::wstring>& keys);
    void Finish(const std::wstring& BackupName, std::size_t keyCount);
    void CheckFidelity(const std::wstring& BackupName);
    bool Stopped() const;

    TBackupHost& host_;
    TProgressView* view_ = nullptr;
    std::exception_ptr scheduleFailure_;
    std::vector<TMissingKey> missing_;
    std::wstring written_; // the target the run's backup was written to
    std::vector<TUnfaithfulValue> unfaithful_;
    // The check of a merged backup, begun as soon as the file is written, while it is flushed to
    // the disk and put in place; empty when the check is made after the run (one key).
    std::future<std::vector<TUnfaithfulValue>> fidelity_;
};

// The command line "hivekeep.exe /run <job name>" runs that job once without showing the main
// window and ends with one of these exit statuses.
enum TRunOnceStatus : int {
    kRunOnceDone = 0,        // the target holds the new export
    kRunOnceFailed = 1,      // no new export, or the run failed; the previous target is unchanged
    kRunOnceOtherCopy = 2,   // another copy of the program runs: nothing was done
    kRunOnceNoJob = 3,       // no such job (or it has no Keys subkey)
    kRunOnceCancelled = 4,   // stopped by the user
    kRunOnceUsage = 5,       // "/run" without exactly one job name
    kRunOncePartial = 6,     // the target holds the new export without some keys (one line each on standard error)
    kRunOnceNotScheduled = 7, // the target holds the new export, but the job's next run could not be computed
    // 8: "/compare" finds differences; 9: taken by the restore.
    kRunOnceUnfaithful = 10, // the target holds the new export, but some values in it could not be written faithfully
};

struct TRunOnceRequest {
    bool wanted = false;        // the command line asks for a run of one job
    std::optional<std::wstring> jobName; // empty when the command line is malformed
};
TRunOnceRequest ParseRunOnce(const std::wstring& commandLine);
// A command line "program <name> <argument>": wanted when the first argument is `name` (in any
// letter case), with the argument only when exactly one that is not empty follows.
struct TCommandSwitch {
    bool wanted = false;
    std::optional<std::wstring> argument;
};
TCommandSwitch ParseCommandSwitch(const std::wstring& commandLine, const wchar_t* name);
int RunOnceStatus(TBackupOutcome outcome);
// For a run without a user: message boxes are written to standard error (when there is one) and
// answered with their first button instead of waiting for a click.
void SendMessageBoxesToStandardError();
