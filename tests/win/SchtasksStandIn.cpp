// Stands in for the Task Scheduler tool in the test prefix's system folder: appends the time of
// its start (GetTickCount64) and its raw command line to the file that TESSAREL_SCHTASKS_LOG
// names, one UTF-8 line a start, and ends. Without that variable it does nothing.
#include "win/Handle.h"

#include <windows.h>

#include <string>

int wmain()
{
    const ULONGLONG started = ::GetTickCount64();
    std::wstring log(32768, L'\0');
    const DWORD length = ::GetEnvironmentVariableW(L"TESSAREL_SCHTASKS_LOG", log.data(), static_cast<DWORD>(log.size()));
    if (length == 0 || length >= log.size()) return 0;
    log.resize(length);
    const std::wstring line = std::to_wstring(started) + L"\t" + ::GetCommandLineW() + L"\n";
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), bytes.data(), size, nullptr, nullptr);
    UniqueFile file(::CreateFileW(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (file) ::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    return 0;
}
