#pragma once
// Start a program through the shell and wait for it. The waiting differs between callers (the
// console launcher sleeps, the windowed program keeps its messages flowing), so the wait step is
// passed in.
#include "win/Handle.h"

#include <windows.h>

#include <functional>
#include <string>

struct WaitPolicy {
    DWORD waitMs = 100;                 // one WaitForSingleObject slice
    std::function<void()> betweenWaits{}; // run after every slice that timed out
    // Asked after every slice that timed out: true gives up the wait and ends the started process
    // together with the processes it started (a launcher's editor).
    std::function<bool()> stop{};
    // Where set, the wait before the slices: called with the process and a test that answers true
    // once the process has ended or `stop` says so; it may return earlier (the slices then go
    // on). ModalWaitPolicy (win/Wait.h) waits here with the application's messages flowing.
    std::function<void(HANDLE process, const std::function<bool()>& done)> wait{};
};

// Result: the process's exit code when waited for, 0 when not waiting, -1 when the start (or
// reading the exit code) failed or the wait was stopped. Empty texts are passed as empty strings,
// never as null.
int ShellExecuteAndWait(const std::wstring& operation, const std::wstring& fileName, const std::wstring& parameter,
                        const std::wstring& directory, WORD show, bool wait, const WaitPolicy& policy);

// Starts a program through the shell without waiting for it: its process, or none when the start
// failed or the shell handed the file to something that is not a new process.
UniqueKernelHandle ShellExecuteProcess(const std::wstring& operation, const std::wstring& fileName,
                                       const std::wstring& parameter, const std::wstring& directory, WORD show);

// Waits for a started process as `policy` says: its exit code, or -1 when the wait was stopped
// (the process and what it started are ended then) or the exit code cannot be read.
int WaitForProcess(HANDLE process, const WaitPolicy& policy);

// Ends a process and every process it started that still runs (and theirs). A process counts as
// started by it only if it was created after it, so a reused process id is left alone.
void TerminateProcessTree(HANDLE process, UINT exitCode);
