// The installer under Wine (the amd64 build of installer/tessarel.nsi, cmake/Package.cmake), always
// into a throw-away folder: installs with and without Start-menu entries, the uninstaller (the
// logon task deleted through the recording schtasks stand-in, the user's jobs and backups left
// alone), and the update of an installed test version 2.0.0.6 to 2.0.0.7 through the running
// program's update window against a local update server (tools/update-run.sh starts it and signs
// the 2.0.0.7 installer with the publisher's test certificate).
#include "BackupTestSupport.h"
#include "ProgramUnderTest.h"
#include "StandInTaskTool.h"
#include "TestKey.h"
#include "shell/UnitMain.h"
#include "update/UnitUpdate.h"
#include "win/FileVersion.h"
#include "win/Handle.h"
#include "win/Paths.h"
#include "win/Process.h"

#include <gtest/gtest.h>

#include <shlobj.h>
#include <tlhelp32.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

// The build passes Linux paths; Wine maps "/" to drive Z:.
std::wstring FromUnix(const std::wstring& path)
{
    std::wstring windows = L"Z:" + path;
    std::replace(windows.begin(), windows.end(), L'/', L'\\');
    return windows;
}

std::wstring Env(const wchar_t* name)
{
    wchar_t value[32768] = {};
    const DWORD length = ::GetEnvironmentVariableW(name, value, 32768);
    return length < 32768 ? std::wstring(value, length) : std::wstring();
}

const wchar_t* const kUninstallKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tessarel";

std::optional<std::wstring> UninstallText(const wchar_t* name)
{
    wchar_t buffer[1024] = {};
    DWORD size = sizeof(buffer);
    if (::RegGetValueW(HKEY_LOCAL_MACHINE, kUninstallKey, name, RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return buffer;
}

std::wstring StartMenuFolder()
{
    wchar_t programs[MAX_PATH] = {};
    ::SHGetFolderPathW(nullptr, CSIDL_COMMON_PROGRAMS, nullptr, SHGFP_TYPE_CURRENT, programs);
    return std::wstring(programs) + L"\\Tessarel";
}

// The files below `folder`, relative to it, sorted.
std::vector<std::wstring> FilesBelow(const std::wstring& folder)
{
    std::vector<std::wstring> files;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(folder), error))
        if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), fs::path(folder)).wstring());
    std::sort(files.begin(), files.end());
    return files;
}

// What the installer puts into the program folder.
std::vector<std::wstring> ProgramFolderFiles()
{
    std::vector<std::wstring> files = {L"hilfe.pdf", L"hivekeep.exe", L"hivekeep64.exe", L"logontask.exe",
                                       L"regtask.xml", L"uninstall.exe"};
    for (const wchar_t* ini : {L"backup", L"e-mail", L"internet", L"komprimierung", L"multimedia", L"office",
                               L"sicherheit", L"system", L"tuning"})
        files.push_back(std::wstring(L"keys\\") + ini + L".ini");
    std::sort(files.begin(), files.end());
    return files;
}

std::wstring VersionText(const std::wstring& file)
{
    int v1 = 0, v2 = 0, v3 = 0, v4 = 0;
    GetFileVersion(file, v1, v2, v3, v4);
    return std::to_wstring(v1) + L"." + std::to_wstring(v2) + L"." + std::to_wstring(v3) + L"." + std::to_wstring(v4);
}

// Starts a program and waits up to two minutes for it; its exit code, -1 when it did not end.
int RunAndWait(const std::wstring& file, const std::wstring& parameters)
{
    const ULONGLONG end = ::GetTickCount64() + 120000;
    WaitPolicy policy;
    policy.stop = [end] { return ::GetTickCount64() >= end; };
    return ShellExecuteAndWait(L"open", file, parameters, L"", SW_SHOWNORMAL, true, policy);
}

bool ProcessRuns(const wchar_t* exeName)
{
    UniqueFile snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more; more = ::Process32NextW(snapshot.get(), &entry))
        if (_wcsicmp(entry.szExeFile, exeName) == 0) return true;
    return false;
}

// A throw-away program folder (removed afterwards, with the installer's registration and its
// Start-menu entries should a test leave them) and the program key of a fresh user.
class Installation : public ::testing::Test {
protected:
    Installation()
    {
        ProgramUnderTest::ResetProgramKey();
        RemoveRegistration(); // a leftover of a broken run would redirect the install
    }
    ~Installation() override
    {
        if (Exists(Dir() + L"\\uninstall.exe")) Uninstall();
        RemoveRegistration();
        ProgramUnderTest::ResetProgramKey();
    }

    std::wstring Dir() const { return folder / L"Tessarel"; }

    int Install(const std::wstring& setup, const std::wstring& parameters)
    {
        return RunAndWait(setup, parameters + L" /D=" + Dir());
    }
    // The uninstaller copies itself away and returns at once: its copy has finished when the
    // program folder is gone and, its last step, the registration.
    bool Uninstall()
    {
        if (RunAndWait(Dir() + L"\\uninstall.exe", L"/S") != 0) return false;
        return WaitUntil([&] { return !Exists(Dir()) && !UninstallText(L"DisplayName"); }, 60000);
    }

    static void RemoveRegistration()
    {
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, kUninstallKey);
        for (const wchar_t* link : {L"\\Tessarel.lnk", L"\\Tessarel Hilfe.lnk", L"\\Tessarel deinstallieren.lnk"})
            ::DeleteFileW((StartMenuFolder() + link).c_str());
        ::RemoveDirectoryW(StartMenuFolder().c_str());
    }

    static std::wstring ReleaseSetup() { return FromUnix(TK_SETUP); }

    TestFolder folder;
};

} // namespace

// "/silent" alone installs with the Start-menu entries, the update's "/SP- /silent /noicons"
// without them; switches the installer does not know change nothing.
TEST_F(Installation, InstallsTheProgramFolderWithOrWithoutStartMenuEntries)
{
    struct Case {
        const wchar_t* parameters;
        bool startMenu;
    };
    for (const Case& c : {Case{L"/silent", true}, Case{L"/SP- /silent /noicons", false},
                          Case{L"/SP- /VERYSILENT /unbekannt /silent /noicons", false}}) {
        SCOPED_TRACE(testing::Message() << c.parameters);
        const ULONGLONG started = ::GetTickCount64();
        ASSERT_EQ(Install(ReleaseSetup(), c.parameters), 0);
        std::cout << "install took " << ::GetTickCount64() - started << " ms\n";
        EXPECT_EQ(FilesBelow(Dir()), ProgramFolderFiles());
        EXPECT_EQ(VersionText(Dir() + L"\\hivekeep.exe"), TK_VERSION);
        EXPECT_EQ(UninstallText(L"InstallLocation"), Dir());
        EXPECT_EQ(UninstallText(L"DisplayVersion"), TK_VERSION);
        EXPECT_EQ(UninstallText(L"UninstallString"), L"\"" + Dir() + L"\\uninstall.exe\"");
        for (const wchar_t* link : {L"\\Tessarel.lnk", L"\\Tessarel Hilfe.lnk", L"\\Tessarel deinstallieren.lnk"})
            EXPECT_EQ(Exists(StartMenuFolder() + link), c.startMenu) << link;
        ASSERT_TRUE(Uninstall());
        EXPECT_FALSE(Exists(StartMenuFolder()));
    }
}

// The uninstaller has logontask.exe delete the logon task before the files go, and removes only
// what the installer made: the jobs and a backup stay.
TEST_F(Installation, UninstallDeletesTheLogonTaskAndKeepsTheUsersJobsAndBackups)
{
    ASSERT_EQ(Install(ReleaseSetup(), L"/silent"), 0);
    ASSERT_TRUE(Exists(StartMenuFolder() + L"\\Tessarel.lnk"));
    const std::wstring backup = folder / L"Sicherung.reg";
    const Bytes backupBytes = Utf16File(L"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Demo]\r\n\r\n");
    WriteAll(backup, backupBytes);
    WriteJob(L"Demo", {backup, {L"HKEY_CURRENT_USER\\Software\\Demo"}});
    SetProgramDword(L"", L"StartWithWindows", 1);
    StandInTaskTool schtasks;

    ASSERT_TRUE(Uninstall());
    // logontask.exe does not wait for the tool it starts.
    ASSERT_TRUE(WaitUntil([&] { return !schtasks.Starts().empty(); }, 20000));
    const auto starts = schtasks.Starts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].parameters.rfind(L"/delete /tn Tessarel_Task-", 0), 0u) << starts[0].parameters;
    EXPECT_TRUE(starts[0].parameters.ends_with(L" /f")) << starts[0].parameters;
    EXPECT_EQ(ProgramDword(L"", L"StartWithWindows"), 0u);

    EXPECT_EQ(ProgramText(JobSub(L"Demo"), L"SaveTo"), backup);
    EXPECT_EQ(ProgramValueNames(JobSub(L"Demo") + L"\\Keys"), std::vector<std::wstring>{L"HKEY_CURRENT_USER\\Software\\Demo"});
    EXPECT_EQ(ReadAll(backup), backupBytes);
    EXPECT_FALSE(Exists(Dir()));
    EXPECT_FALSE(Exists(StartMenuFolder()));
    EXPECT_FALSE(UninstallText(L"DisplayName"));
}

// The installed 2.0.0.6 finds 2.0.0.7 on its update server, downloads the real installer (signed
// by the publisher), starts it with "/SP- /silent /noicons" and ends; the installer waits for it,
// replaces the program in its folder, and the new program runs a job.
TEST_F(Installation, UpdateWindowInstallsTheNewVersionOverTheRunningProgram)
{
    ASSERT_EQ(Install(FromUnix(TK_SETUP_2006), L"/SP- /silent /noicons"), 0);
    ASSERT_EQ(VersionText(Dir() + L"\\hivekeep.exe"), L"2.0.0.6");

    const std::wstring run = FromUnix(Env(L"TESSAREL_UPDATE_RUN")) + L"\\";
    const std::wstring signedSetup = run + L"files\\" + fs::path(FromUnix(TK_SETUP_2007)).filename().wstring();
    ASSERT_TRUE(::CopyFileW(signedSetup.c_str(), (run + L"www\\download\\hivekeepVV.exe").c_str(), FALSE));
    const auto kilobytes = std::to_string(fs::file_size(fs::path(signedSetup)) / 1024 + 1);
    const std::string ini = "[info]\nname=Tessarel\n[data full]\nversion=2.0.0.7\nsize=" + kilobytes + " KB\n";
    WriteAll(run + L"www\\update.ini", Bytes(ini.begin(), ini.end()));
    SetProgramText(L"", L"UpdateServer", Env(L"TESSAREL_UPDATE_HTTP"));
    SetProgramDword(L"", L"AutoUpdate", 0);
    const std::wstring download = RoamingAppDataFolder() + L"\\Kestrava Software\\Tessarel\\hivekeepVV.exe";
    ::DeleteFileW(download.c_str());

    const std::wstring program = Dir() + L"\\hivekeep.exe";
    TStartedProcess started;
    ASSERT_NO_THROW(started = StartProcess(program));
    const UniqueKernelHandle& process = started.process;
    HWND main = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (main = TopWindowOf(started.id, L"TFormMain")) != nullptr; }, 30000));
    ::PostMessageW(main, WM_COMMAND, TFormMain::kMenuAktualisierung, 0);
    HWND button = nullptr;
    ASSERT_TRUE(WaitUntil(
        [&] {
            HWND update = TopWindowOf(started.id, L"TFormUpdate");
            button = update ? ::GetDlgItem(update, TFormUpdate::kButtonDownload) : nullptr;
            return button && ::IsWindowVisible(button);
        },
        30000));
    const ULONGLONG clicked = ::GetTickCount64();
    ::PostMessageW(::GetParent(button), WM_COMMAND, MAKEWPARAM(TFormUpdate::kButtonDownload, BN_CLICKED),
                   reinterpret_cast<LPARAM>(button));

    ASSERT_EQ(::WaitForSingleObject(process.get(), 60000), WAIT_OBJECT_0) << "the program did not end";
    ASSERT_TRUE(WaitUntil([&] { return !ProcessRuns(L"hivekeepVV.exe") && VersionText(program) == L"2.0.0.7"; }, 60000))
        << "installed: " << VersionText(program);
    std::cout << "update from the click to the installed program took " << ::GetTickCount64() - clicked << " ms\n";
    EXPECT_EQ(UninstallText(L"DisplayVersion"), L"2.0.0.7");
    EXPECT_EQ(UninstallText(L"InstallLocation"), Dir());
    EXPECT_EQ(FilesBelow(Dir()), ProgramFolderFiles());
    EXPECT_FALSE(Exists(StartMenuFolder()));

    // The new program works: it runs a job from the command line.
    TestKey keys(L"Installer");
    keys.SetText(L"Wert", L"1");
    const std::wstring target = folder / L"nachher.reg";
    WriteJob(L"Nachher", {target, {L"HKEY_CURRENT_USER\\" + keys.Path()}});
    EXPECT_EQ(RunAndWait(program, L"/run Nachher"), 0);
    EXPECT_TRUE(Exists(target));
    ::DeleteFileW(download.c_str());
}
