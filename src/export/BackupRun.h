#pragma once
// What the main program's backup run is made of besides the window code: how a run ended, the
// main program's start-and-wait, the points where tests put themselves in place of the system,
// and running one job once from the command line.
#include "win/Process.h"

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

enum class TBackupOutcome {
    NotRun,    // the job has no Keys subkey: nothing was shown, exported or stored
    Declined,  // "Backup nicht durchführen" on the confirmation page
    Cancelled, // "Abbrechen" during a run with several keys
    Failed,    // no new export: the message was shown, the previous target is unchanged
    Done,      // the target holds the new export
};

// The main program's start-and-wait: 20 ms waits with the application's messages processed
// between them. -1 when the start fails, 0 without waiting, else the started process's exit code.
int ShellExecuteAndWait(const std::wstring& Operation, const std::wstring& FileName, const std::wstring& Parameter,
                        const std::wstring& Directory, WORD Show, bool bWait);
// The same wait with a stop test (see WaitPolicy::stop).
WaitPolicy MainWaitPolicy(std::function<bool()> stop = {});

// Where tests stand in for the system during a run; empty members mean the real thing.
struct TBackupSeams {
    std::function<bool()> isWow64; // the answer of IsWow64Process
    // Starts the editor or the launcher, hidden, and waits as `wait` says; the result as
    // ShellExecuteAndWait gives it.
    std::function<int(const std::wstring& FileName, const std::wstring& Parameter, WORD Show, const WaitPolicy& wait)> startEditor;
    std::function<SYSTEMTIME()> localTime; // the clock of the AddDate stamp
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
};

struct TRunOnceRequest {
    bool wanted = false;        // the command line asks for a run of one job
    std::optional<std::wstring> jobName; // empty when the command line is malformed
};
TRunOnceRequest ParseRunOnce(const std::wstring& commandLine);
int RunOnceStatus(TBackupOutcome outcome);
// For a run without a user: message boxes are written to standard error (when there is one) and
// answered with their first button instead of waiting for a click.
void SendMessageBoxesToStandardError();
