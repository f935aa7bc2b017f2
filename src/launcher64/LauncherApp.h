#pragma once
// The 64-bit editor launcher as a console application object: the run loop calls DoRun until the
// object is terminated, and every path through DoRun terminates, so the work runs once. What it
// needs from the system (its command line and path, starting the editor, standard output) is
// passed in, so that tests can run it in-process and record what it would start.
#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

struct EditorStart {
    std::wstring operation;
    std::wstring fileName;
    std::wstring parameter;
    std::wstring directory;
    WORD show = 0;
    bool wait = false;
};

struct LauncherSystem {
    std::function<std::wstring()> commandLine;            // the raw command line
    std::function<std::wstring()> exeName;                // the launcher's own full module path
    std::function<int(const EditorStart&)> start;         // start (and wait); result not used
    std::function<void(std::wstring_view)> writeOutput;   // standard output

    // GetCommandLineW, GetModuleFileNameW, ShellExecuteAndWait and the process's stdout.
    static LauncherSystem Real();
};

class TLauncherApp {
public:
    explicit TLauncherApp(LauncherSystem system);
    TLauncherApp(const TLauncherApp&) = delete;
    TLauncherApp& operator=(const TLauncherApp&) = delete;

    // The run loop. An exception escaping DoRun is reported on standard output and ends the loop;
    // nothing leaves Run.
    void Run() noexcept;
    void Terminate() noexcept { terminated_ = true; }
    bool Terminated() const noexcept { return terminated_; }

protected:
    void DoRun();
    void WriteHelp();

private:
    void ShowException(std::u16string_view errorText) noexcept;

    LauncherSystem system_;
    bool terminated_ = false;
};

// The editor the launcher starts: always the 64-bit one in the Windows folder.
inline constexpr wchar_t kEditorPath[] = L"c:\\windows\\regedit.exe";
