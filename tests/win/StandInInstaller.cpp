// Stands in for a downloaded installer in the update tests: it writes the parameters it was
// started with (its command line after the program's own name) into a file beside itself named
// "<program>.args", then signals the event "TessarelStandInInstallerStarted" when a test waits on it.
#include <windows.h>

#include <string>

int main()
{
    const wchar_t* line = ::GetCommandLineW();
    // The program's name, quoted or not, and the blanks after it.
    if (*line == L'"') {
        ++line;
        while (*line && *line != L'"') ++line;
        if (*line) ++line;
    } else {
        while (*line && *line != L' ' && *line != L'\t') ++line;
    }
    while (*line == L' ' || *line == L'\t') ++line;
    const std::wstring parameters = line;

    wchar_t self[MAX_PATH]{};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    HANDLE out = ::CreateFileW((std::wstring(self) + L".args").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) return 1;
    DWORD written = 0;
    ::WriteFile(out, parameters.data(), static_cast<DWORD>(parameters.size() * sizeof(wchar_t)), &written, nullptr);
    ::CloseHandle(out);
    if (HANDLE started = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, L"TessarelStandInInstallerStarted")) {
        ::SetEvent(started);
        ::CloseHandle(started);
    }
    return 0;
}
