#include "win/Paths.h"

#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <vector>

std::wstring ProgramFile()
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        if (n < buffer.size()) return std::wstring(buffer.data(), n);
        buffer.resize(buffer.size() * 2); // truncated: long path
    }
}

std::wstring ProgramFolder()
{
    std::wstring path = ProgramFile();
    const auto slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

std::wstring RoamingAppDataFolder()
{
    PIDLIST_ABSOLUTE pidl = nullptr;
    if (FAILED(::SHGetSpecialFolderLocation(nullptr, CSIDL_APPDATA, &pidl)) || !pidl) return {};
    wchar_t path[MAX_PATH] = {};
    const BOOL ok = ::SHGetPathFromIDListW(pidl, path);
    ::CoTaskMemFree(pidl);
    return ok ? std::wstring(path) : std::wstring();
}

std::wstring ProgramDataFolder() { return RoamingAppDataFolder() + L"\\Kestrava Software\\Tessarel\\"; }

bool ForceDirectories(const std::wstring& path)
{
    std::wstring p = path;
    while (!p.empty() && (p.back() == L'\\' || p.back() == L'/')) p.pop_back();
    if (p.empty()) return false;
    const DWORD attr = ::GetFileAttributesW(p.c_str());
    if (attr != INVALID_FILE_ATTRIBUTES) return (attr & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const auto slash = p.find_last_of(L"\\/");
    if (slash != std::wstring::npos && slash > 2) ForceDirectories(p.substr(0, slash));
    return ::CreateDirectoryW(p.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS;
}

namespace {
std::function<void()>& OpenHelpHook()
{
    static std::function<void()> hook;
    return hook;
}
} // namespace

void SetOpenHelpHook(std::function<void()> hook) { OpenHelpHook() = std::move(hook); }

void OpenHelpFile()
{
    if (const auto& hook = OpenHelpHook()) return hook();
    const std::wstring file = ProgramFolder() + L"hilfe.pdf";
    ::ShellExecuteW(nullptr, L"open", file.c_str(), L"", L"", SW_SHOW);
}

std::wstring ExpandEnvironment(const std::wstring& text)
{
    std::wstring expanded(std::max<std::size_t>(text.size() * 2, 64), L'\0');
    for (;;) {
        const DWORD needed = ::ExpandEnvironmentStringsW(text.c_str(), expanded.data(), static_cast<DWORD>(expanded.size()));
        if (needed == 0) return text;
        if (needed <= expanded.size()) {
            expanded.resize(needed - 1);
            return expanded;
        }
        expanded.resize(needed);
    }
}
