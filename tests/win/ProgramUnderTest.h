#pragma once
// Starts the real main program for a test and ends it afterwards (only the processes this
// object started). The program's registry key is removed before and after, so every test
// begins as a fresh user.
#include "win/Handle.h"

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

class ProgramUnderTest {
public:
    ProgramUnderTest();
    ~ProgramUnderTest();

    static std::wstring ExePath();
    static void ResetProgramKey();

    // Starts a copy; returns its index. With waitForStartup, waits until the main window exists
    // and has written its handle into the registry.
    std::size_t Start(bool waitForStartup = true) { return Start(waitForStartup, ExePath()); }
    // The same with a copy of the program elsewhere (a program folder of the test's own).
    std::size_t Start(bool waitForStartup, const std::wstring& exe);
    HANDLE Process(std::size_t i) const { return processes_.at(i).get(); }
    DWORD ProcessId(std::size_t i) const { return ids_.at(i); }
    // The main window of copy i (null while none exists).
    HWND MainWindow(std::size_t i) const;
    bool WaitForExit(std::size_t i, DWORD ms) const;

private:
    std::vector<UniqueKernelHandle> processes_;
    std::vector<DWORD> ids_;
};

// A process started by a test: its handle (owned) and its id.
struct TStartedProcess {
    UniqueKernelHandle process;
    DWORD id = 0;
};
// Starts `exe` (quoted) with `arguments` after a blank; throws std::runtime_error when it cannot.
TStartedProcess StartProcess(const std::wstring& exe, const std::wstring& arguments = {});

// The top-level window of class `cls` of process `pid`, or null: only a shown one when `shownOnly`,
// only one of that caption when `title` is given.
HWND TopWindowOf(DWORD pid, const wchar_t* cls, bool shownOnly = false, const wchar_t* title = nullptr);

// Polls `condition` every 50 ms until it holds or `ms` have passed.
bool WaitUntil(const std::function<bool()>& condition, DWORD ms);

// Registry helpers on the program key below HKEY_CURRENT_USER.
bool ProgramValueExists(const std::wstring& sub, const std::wstring& name);
DWORD ProgramDword(const std::wstring& sub, const std::wstring& name);
std::wstring ProgramText(const std::wstring& sub, const std::wstring& name);
void SetProgramDword(const std::wstring& sub, const std::wstring& name, DWORD value);
void SetProgramText(const std::wstring& sub, const std::wstring& name, const std::wstring& value);
std::vector<std::wstring> ProgramValueNames(const std::wstring& sub);
