// The settings dialog's Vista test reads the real Windows version. Wine lowers what GetVersionExW
// tells a program without a manifest, as Windows 8.1 and later do, once the prefix gives that
// program Windows 10; the probe shows both answers side by side.
#include "win/Handle.h"
#include "win/Paths.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace {
const wchar_t* const kProbeDefaults = L"Software\\Wine\\AppDefaults\\windows_version_probe.exe";

std::string RunProbe()
{
    const std::wstring exe = ProgramFolder() + L"windows_version_probe.exe";
    const std::wstring out = ProgramFolder() + L"windows_version_probe.txt";
    std::wstring commandLine = L"\"" + exe + L"\" \"" + out + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        throw std::runtime_error("cannot start the probe");
    const UniqueKernelHandle process(info.hProcess), thread(info.hThread);
    ::WaitForSingleObject(process.get(), 30000);
    std::ifstream in{std::filesystem::path(out)};
    std::string answer;
    std::getline(in, answer);
    in.close();
    std::filesystem::remove(std::filesystem::path(out));
    return answer;
}
} // namespace

TEST(WindowsVersion, VistaTestSeesTheRealVersionWhereGetVersionExLowersIt)
{
    struct Case { const wchar_t* version; const char* expected; };
    const Case cases[] = {
        {L"win10", "10.0 6.2 1"}, // real, reported (lowered), Vista or later
        {L"win7", "6.1 6.1 1"},
        {L"winxp64", "5.2 5.2 0"},
    };
    for (const auto& c : cases) {
        ::RegSetKeyValueW(HKEY_CURRENT_USER, kProbeDefaults, L"Version", REG_SZ, c.version,
                          static_cast<DWORD>((wcslen(c.version) + 1) * sizeof(wchar_t)));
        EXPECT_EQ(RunProbe(), c.expected) << c.expected;
    }
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kProbeDefaults);
}
