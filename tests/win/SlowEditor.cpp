// Stands in for the registry editor in the tests of a cancelled run: it appends its process id
// to the file named by its first argument, writes part of an export into the file that follows
// "/e", starts a second copy of itself (as the 64-bit launcher starts the editor) and then waits
// for a minute, so that only ending it from outside stops it early.
//
//   slow_editor.exe "<pid file>" /e "<export file>" "<key path>"
//   slow_editor.exe "<pid file>" child
#include <windows.h>

#include <shellapi.h>

#include <string>

int main()
{
    int count = 0;
    LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!argv || count < 3) return 2;
    const std::wstring pidFile = argv[1];
    const bool child = std::wstring(argv[2]) == L"child";

    HANDLE pids = ::CreateFileW(pidFile.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (pids != INVALID_HANDLE_VALUE) {
        const std::string line = std::to_string(::GetCurrentProcessId()) + "\n";
        DWORD written = 0;
        ::WriteFile(pids, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
        ::CloseHandle(pids);
    }
    if (!child && count >= 4) {
        HANDLE out = ::CreateFileW(argv[3], GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
        if (out != INVALID_HANDLE_VALUE) {
            const unsigned char partial[] = {0xFF, 0xFE, 'W', 0, 'i', 0, 'n', 0};
            DWORD written = 0;
            ::WriteFile(out, partial, sizeof partial, &written, nullptr);
            ::CloseHandle(out);
        }
        wchar_t self[MAX_PATH] = {};
        ::GetModuleFileNameW(nullptr, self, MAX_PATH);
        std::wstring commandLine = L"\"" + std::wstring(self) + L"\" \"" + pidFile + L"\" child";
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        PROCESS_INFORMATION pi{};
        if (::CreateProcessW(self, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
            ::CloseHandle(pi.hThread);
            ::CloseHandle(pi.hProcess);
        }
    }
    ::LocalFree(argv);
    ::Sleep(60000);
    return 0;
}
