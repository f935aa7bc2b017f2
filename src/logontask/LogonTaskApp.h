#pragma once
// One run of the logon task tool: started with "/create" it fills the task template beside it for
// the user of the interactive session, registers the task with the Task Scheduler tool and runs it
// once; with "/delete" it removes the task. Either way it keeps the stored StartWithWindows in
// step. What it needs of the system is passed in, so that tests can run it in process and record
// what it would start.
#include <windows.h>

#include <functional>
#include <optional>
#include <string>

struct LogonTaskSystem {
    // The user and the domain of the interactive session (not of the process's own account);
    // nullopt when the session cannot tell.
    std::function<std::optional<std::wstring>()> sessionUser;
    std::function<std::optional<std::wstring>()> sessionDomain;
    std::function<std::wstring()> commandLine;  // the raw command line
    std::function<std::wstring()> programFolder; // the tool's folder, with a trailing backslash
    std::function<std::wstring()> systemFolder;  // the system folder, with a trailing backslash
    // Starts `file` with `parameters`, hidden, without waiting; the result is not looked at.
    std::function<void(const std::wstring& file, const std::wstring& parameters)> start;
    std::function<void(DWORD ms)> sleep;

    // WTSQuerySessionInformationW, GetCommandLineW, the module's folder, GetSystemDirectoryW,
    // ShellExecuteW and Sleep.
    static LogonTaskSystem Real();
};

// The main run. The tool has no messages: whatever fails ends the run silently, and nothing
// leaves this function.
void RunLogonTask(const LogonTaskSystem& system) noexcept;
