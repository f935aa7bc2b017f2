// The installer under Wine (the amd64 build of installer/tessarel.nsi, cmake/Package.cmake), always
// into a throw-away folder and with the recording schtasks stand-in in the prefix: installs with and
// without Start-menu entries, the logon task it has logontask.exe create, the uninstaller (the
// logon task deleted, the user's jobs and backups left alone), and the update of an installed test
// version 2.0.0.6 to 2.0.0.7 through the running program's update window against a local update
// server (tools/update-run.sh starts it and signs the 2.0.0.7 installer with the publisher's test
// certificate), after which the new version runs.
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
#include <wtsapi32.h>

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

// The processes running the program file `exe` (of any parent), by id.
std::vector<DWORD> ProcessesOf(const std::wstring& exe)
{
    std::vector<DWORD> ids;
    UniqueFile snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more; more = ::Process32NextW(snapshot.get(), &entry)) {
        UniqueKernelHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID));
        wchar_t image[MAX_PATH] = {};
        DWORD length = MAX_PATH;
        if (process && ::QueryFullProcessImageNameW(process.get(), 0, image, &length) && _wcsicmp(image, exe.c_str()) == 0)
            ids.push_back(entry.th32ProcessID);
    }
    return ids;
}

// Ends the program of process `id` as "Beenden" does, or at once when it does not end in time.
void EndProgram(DWORD id)
{
    UniqueKernelHandle process(::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, id));
    if (!process) return;
    HWND main = nullptr;
    WaitUntil([&] { return (main = TopWindowOf(id, L"TFormMain")) != nullptr; }, 30000);
    if (main) ::PostMessageW(main, WM_COMMAND, TFormMain::kMenuProgrammBeenden, 0);
    if (::WaitForSingleObject(process.get(), 20000) != WAIT_OBJECT_0) {
        ::TerminateProcess(process.get(), 1);
        ::WaitForSingleObject(process.get(), 5000);
    }
}

std::wstring SessionUser()
{
    LPWSTR text = nullptr;
    DWORD bytes = 0;
    if (!::WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, WTS_CURRENT_SESSION, WTSUserName, &text, &bytes)) return {};
    std::wstring user = text;
    ::WTSFreeMemory(text);
    return user;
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
        // A program the installer started would keep the uninstaller from removing it.
        for (DWORD id : ProcessesOf(Dir() + L"\\hivekeep.exe")) EndProgram(id);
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
    std::wstring Program() const { return Dir() + L"\\hivekeep.exe"; }

    // What the Task Scheduler tool was asked, once the starts have settled: logontask.exe does not
    // wait for the tool it starts.
    std::vector<std::wstring> SchtasksCalls(std::size_t atLeast) const
    {
        WaitUntil([&] { return schtasks.Starts().size() >= atLeast; }, 20000);
        ::Sleep(300);
        std::vector<std::wstring> calls;
        for (const auto& start : schtasks.Starts()) calls.push_back(start.parameters);
        return calls;
    }
    static std::wstring TaskName()
    {
        std::wstring user = SessionUser();
        std::replace(user.begin(), user.end(), L' ', L'_');
        return L"Tessarel_Task-" + user;
    }

    TestFolder folder;
    StandInTaskTool schtasks;
};

} // namespace

// "/silent" alone installs with the Start-menu entries, the update's "/SP- /silent /noicons
// /restart" without them; switches the installer does not know change nothing. A silent install
// starts the program only when "/restart" asks for it.
TEST_F(Installation, InstallsTheProgramFolderWithOrWithoutStartMenuEntries)
{
    struct Case {
        const wchar_t* parameters;
        bool startMenu;
        bool programStarted;
    };
    for (const Case& c : {Case{L"/silent", true, false}, Case{L"/SP- /silent /noicons", false, false},
                          Case{L"/SP- /silent /noicons /restart", false, true},
                          Case{L"/SP- /VERYSILENT /unbekannt /silent /noicons", false, false}}) {
        SCOPED_TRACE(testing::Message() << c.parameters);
        const ULONGLONG started = ::GetTickCount64();
        ASSERT_EQ(Install(ReleaseSetup(), c.parameters), 0);
        std::cout << "install took " << ::GetTickCount64() - started << " ms\n";
        // The installer has started it, if at all, before it ended.
        const std::vector<DWORD> programs = ProcessesOf(Program());
        EXPECT_EQ(programs.size(), c.programStarted ? 1u : 0u);
        for (DWORD id : programs) EndProgram(id);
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

// Every install has logontask.exe create the logon task for this folder and run it, which stores
// that the program starts with Windows, unless the user has switched that off before: then nothing
// is asked of the Task Scheduler and the setting stays off. An install over an existing one creates
// it again (the update is such an install).
TEST_F(Installation, InstallCreatesTheLogonTaskUnlessTheUserSwitchedItOff)
{
    const std::wstring task = TaskName();
    const std::vector<std::wstring> created = {L"/create /xml \"" + Dir() + L"\\regtask.xml\" /tn " + task,
                                               L"/run /tn " + task};
    ASSERT_EQ(Install(ReleaseSetup(), L"/silent"), 0);
    EXPECT_EQ(SchtasksCalls(2), created);
    EXPECT_EQ(ProgramDword(L"", L"StartWithWindows"), 1u);
    EXPECT_TRUE(ProcessesOf(Program()).empty()); // "/silent" alone starts nothing

    schtasks.Clear();
    ASSERT_EQ(Install(ReleaseSetup(), L"/SP- /silent /noicons"), 0);
    EXPECT_EQ(SchtasksCalls(2), created);

    schtasks.Clear();
    SetProgramDword(L"", L"StartWithWindows", 0);
    ASSERT_EQ(Install(ReleaseSetup(), L"/silent"), 0);
    ::Sleep(1500); // a start of the tool would be recorded by now
    EXPECT_EQ(SchtasksCalls(0), std::vector<std::wstring>{});
    EXPECT_EQ(ProgramDword(L"", L"StartWithWindows"), 0u);

    ASSERT_TRUE(Uninstall());
    const std::vector<std::wstring> calls = SchtasksCalls(1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], L"/delete /tn " + task + L" /f");
}

// Run with its pages, the installer's last page offers to start the program, ticked: whoever clicks
// through them has it running afterwards, as after the setup of any tray program.
TEST_F(Installation, ClickingThroughThePagesLeavesTheProgramRunning)
{
    TStartedProcess setup;
    ASSERT_NO_THROW(setup = StartProcess(ReleaseSetup(), L"/D=" + Dir()));
    // On every page the button that goes on ("Weiter", "Installieren", "Fertig stellen") has the
    // id 1; while the files are copied it is disabled.
    const ULONGLONG end = ::GetTickCount64() + 120000;
    while (::WaitForSingleObject(setup.process.get(), 250) == WAIT_TIMEOUT && ::GetTickCount64() < end) {
        HWND page = TopWindowOf(setup.id, L"#32770", true);
        HWND next = page ? ::GetDlgItem(page, 1) : nullptr;
        if (next && ::IsWindowVisible(next) && ::IsWindowEnabled(next)) ::PostMessageW(next, BM_CLICK, 0, 0);
    }
    ASSERT_EQ(::WaitForSingleObject(setup.process.get(), 0), WAIT_OBJECT_0) << "the installer did not end";
    EXPECT_EQ(VersionText(Program()), TK_VERSION);
    std::vector<DWORD> programs;
    EXPECT_TRUE(WaitUntil([&] { return !(programs = ProcessesOf(Program())).empty(); }, 10000)) << "the program did not start";
    EXPECT_EQ(programs.size(), 1u);
    EXPECT_EQ(ProgramDword(L"", L"StartWithWindows"), 1u);
    for (DWORD id : programs) EndProgram(id);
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
    SchtasksCalls(2); // what the install asked
    schtasks.Clear();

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
// by the publisher), starts it with "/SP- /silent /noicons /restart" and ends; the installer waits
// for it, replaces the program in its folder, creates the logon task again and starts the new
// program, which comes up in the tray as the one copy with the user's jobs; it runs a job.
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

    const std::wstring before = folder / L"vorher.reg";
    const JobSpec job{before, {L"HKEY_CURRENT_USER\\Software\\Vorher", L"HKEY_LOCAL_MACHINE\\Software\\Vorher"}};
    WriteJob(L"Vorher", job);

    const std::wstring program = Program();
    TStartedProcess started;
    ASSERT_NO_THROW(started = StartProcess(program));
    const UniqueKernelHandle& process = started.process;
    HWND main = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (main = TopWindowOf(started.id, L"TFormMain")) != nullptr; }, 30000));
    SetProgramDword(L"", L"MinimizeToTray", 1); // read at the start: the new version starts in the tray
    schtasks.Clear();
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

    // The new version runs, in the tray: the one copy a second start would wake.
    DWORD id = 0;
    HWND newMain = nullptr;
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::vector<DWORD> ids = ProcessesOf(program);
            id = ids.size() == 1 ? ids[0] : 0;
            newMain = id ? TopWindowOf(id, L"TFormMain") : nullptr;
            return newMain && ProgramValueExists(L"", L"Handle") &&
                   ProgramDword(L"", L"Handle") == static_cast<DWORD>(reinterpret_cast<UINT_PTR>(newMain));
        },
        30000))
        << "the new version did not start";
    std::cout << "update from the click to the running new version took " << ::GetTickCount64() - clicked << " ms\n";
    EXPECT_FALSE(::IsWindowVisible(newMain));
    EXPECT_EQ(ProcessesOf(program).size(), 1u);
    const std::wstring task = TaskName();
    EXPECT_EQ(SchtasksCalls(2),
              (std::vector<std::wstring>{L"/create /xml \"" + Dir() + L"\\regtask.xml\" /tn " + task, L"/run /tn " + task}));
    // Its jobs are the user's, untouched.
    EXPECT_EQ(ProgramText(JobSub(L"Vorher"), L"SaveTo"), before);
    std::vector<std::wstring> jobKeys = ProgramValueNames(JobSub(L"Vorher") + L"\\Keys");
    std::sort(jobKeys.begin(), jobKeys.end());
    EXPECT_EQ(jobKeys, job.keys);
    EndProgram(id);

    // The new program works: it runs a job from the command line.
    TestKey keys(L"Installer");
    keys.SetText(L"Wert", L"1");
    const std::wstring target = folder / L"nachher.reg";
    WriteJob(L"Nachher", {target, {L"HKEY_CURRENT_USER\\" + keys.Path()}});
    EXPECT_EQ(RunAndWait(program, L"/run Nachher"), 0);
    EXPECT_TRUE(Exists(target));
    ::DeleteFileW(download.c_str());
}
