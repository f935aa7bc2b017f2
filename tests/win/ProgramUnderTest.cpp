#include "ProgramUnderTest.h"

#include "win/Paths.h"

#include <filesystem>
#include <stdexcept>

namespace {
const wchar_t* const kKey = L"Software\\Kestrava\\Tessarel";

std::wstring KeyPath(const std::wstring& sub) { return sub.empty() ? kKey : std::wstring(kKey) + L"\\" + sub; }

struct FindData {
    DWORD pid;
    const wchar_t* cls;
    bool shownOnly;
    const wchar_t* title;
    HWND found;
};

BOOL CALLBACK FindTopWindow(HWND hwnd, LPARAM lParam)
{
    auto* data = reinterpret_cast<FindData*>(lParam);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(hwnd, &pid);
    wchar_t cls[64] = {};
    ::GetClassNameW(hwnd, cls, 64);
    wchar_t title[256] = {};
    if (data->title) ::GetWindowTextW(hwnd, title, 256);
    if (pid == data->pid && std::wstring(cls) == data->cls && (!data->shownOnly || ::IsWindowVisible(hwnd)) &&
        (!data->title || std::wstring(title) == data->title)) {
        data->found = hwnd;
        return FALSE;
    }
    return TRUE;
}
} // namespace

TStartedProcess StartProcess(const std::wstring& exe, const std::wstring& arguments)
{
    std::wstring commandLine = L"\"" + exe + L"\"";
    if (!arguments.empty()) commandLine += L" " + arguments;
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        throw std::runtime_error("cannot start " + std::filesystem::path(exe).filename().string());
    ::CloseHandle(pi.hThread);
    return {UniqueKernelHandle(pi.hProcess), pi.dwProcessId};
}

HWND TopWindowOf(DWORD pid, const wchar_t* cls, bool shownOnly, const wchar_t* title)
{
    FindData data{pid, cls, shownOnly, title, nullptr};
    ::EnumWindows(&FindTopWindow, reinterpret_cast<LPARAM>(&data));
    return data.found;
}

bool WaitUntil(const std::function<bool()>& condition, DWORD ms)
{
    const ULONGLONG end = ::GetTickCount64() + ms;
    for (;;) {
        if (condition()) return true;
        if (::GetTickCount64() >= end) return false;
        ::Sleep(50);
    }
}

ProgramUnderTest::ProgramUnderTest() { ResetProgramKey(); }

ProgramUnderTest::~ProgramUnderTest()
{
    for (auto& p : processes_) {
        if (::WaitForSingleObject(p.get(), 0) == WAIT_TIMEOUT) {
            ::TerminateProcess(p.get(), 1);
            ::WaitForSingleObject(p.get(), 5000);
        }
    }
    ResetProgramKey();
}

std::wstring ProgramUnderTest::ExePath() { return ProgramFolder() + TK_HIVEKEEP_REL; }

void ProgramUnderTest::ResetProgramKey() { ::RegDeleteTreeW(HKEY_CURRENT_USER, kKey); }

std::size_t ProgramUnderTest::Start(bool waitForStartup, const std::wstring& exe)
{
    TStartedProcess started = StartProcess(exe);
    processes_.push_back(std::move(started.process));
    ids_.push_back(started.id);
    const std::size_t i = processes_.size() - 1;
    if (waitForStartup) {
        const bool up = WaitUntil(
            [&] {
                HWND w = MainWindow(i);
                return w && ProgramValueExists(L"", L"Handle") &&
                       ProgramDword(L"", L"Handle") == static_cast<DWORD>(reinterpret_cast<UINT_PTR>(w));
            },
            20000);
        if (!up) throw std::runtime_error("the main program did not start up");
    }
    return i;
}

HWND ProgramUnderTest::MainWindow(std::size_t i) const
{
    return TopWindowOf(ids_.at(i), L"TFormMain");
}

bool ProgramUnderTest::WaitForExit(std::size_t i, DWORD ms) const
{
    return ::WaitForSingleObject(processes_.at(i).get(), ms) == WAIT_OBJECT_0;
}

bool ProgramValueExists(const std::wstring& sub, const std::wstring& name)
{
    return ::RegGetValueW(HKEY_CURRENT_USER, KeyPath(sub).c_str(), name.c_str(), RRF_RT_ANY, nullptr, nullptr, nullptr) ==
           ERROR_SUCCESS;
}

DWORD ProgramDword(const std::wstring& sub, const std::wstring& name)
{
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (::RegGetValueW(HKEY_CURRENT_USER, KeyPath(sub).c_str(), name.c_str(), RRF_RT_REG_DWORD, nullptr, &value, &size) !=
        ERROR_SUCCESS)
        throw std::runtime_error("missing DWORD value");
    return value;
}

std::wstring ProgramText(const std::wstring& sub, const std::wstring& name)
{
    wchar_t buffer[1024] = {};
    DWORD size = sizeof(buffer);
    if (::RegGetValueW(HKEY_CURRENT_USER, KeyPath(sub).c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr, buffer, &size) !=
        ERROR_SUCCESS)
        throw std::runtime_error("missing text value");
    return buffer;
}

void SetProgramDword(const std::wstring& sub, const std::wstring& name, DWORD value)
{
    ::RegSetKeyValueW(HKEY_CURRENT_USER, KeyPath(sub).c_str(), name.c_str(), REG_DWORD, &value, sizeof(value));
}

void SetProgramText(const std::wstring& sub, const std::wstring& name, const std::wstring& value)
{
    ::RegSetKeyValueW(HKEY_CURRENT_USER, KeyPath(sub).c_str(), name.c_str(), REG_SZ, value.c_str(),
                      static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

std::vector<std::wstring> ProgramValueNames(const std::wstring& sub)
{
    std::vector<std::wstring> names;
    UniqueHkey key;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, KeyPath(sub).c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS) return names;
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD len = 256;
        if (::RegEnumValueW(key.get(), i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        names.emplace_back(name, len);
    }
    return names;
}
