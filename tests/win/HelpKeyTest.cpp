// The real program under Wine: F1 opens "hilfe.pdf" from the program's own folder in the main
// window and in every window that takes input (settings, job wizard, key picker, update window,
// missed-run dialog, progress window on its question page). The program runs from a folder of its
// own with a "hilfe.pdf" in it, and opening a .pdf file runs the recording stand-in, which writes
// the command line it was given into a log.
#include "BackupTestSupport.h"
#include "common/DateTime.h"
#include "common/Text.h"
#include "jobs/JobList.h"
#include "shell/UnitMain.h"
#include "win/Clock.h"
#include "win/Paths.h"
#include "win/WinText.h"
#include "wizard/UnitWizard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>

namespace {
constexpr DWORD kWaitMs = 20000;

std::wstring Lower(std::wstring text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    return text;
}

void SetDefault(HKEY root, const std::wstring& key, const std::wstring& text)
{
    UniqueHkey k;
    ASSERT_EQ(::RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, k.put(), nullptr), ERROR_SUCCESS);
    ::RegSetValueExW(k.get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                     static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

// While it lives, the shell opens .pdf files with the recording stand-in (in the test prefix).
class PdfOpensStandIn {
public:
    explicit PdfOpensStandIn(const std::wstring& log)
    {
        ::SetEnvironmentVariableW(L"TESSAREL_SCHTASKS_LOG", log.c_str()); // the program and the stand-in inherit it
        wchar_t old[256] = {};
        DWORD size = sizeof(old) - sizeof(wchar_t);
        if (::RegGetValueW(HKEY_CLASSES_ROOT, L".pdf", nullptr, RRF_RT_REG_SZ, nullptr, old, &size) == ERROR_SUCCESS) previous_ = old;
        SetDefault(HKEY_CLASSES_ROOT, L".pdf", kClass);
        SetDefault(HKEY_CLASSES_ROOT, std::wstring(kClass) + L"\\shell\\open\\command",
                   L"\"" + ProgramFolder() + L"schtasks_standin.exe\" \"%1\"");
    }
    ~PdfOpensStandIn()
    {
        ::RegDeleteTreeW(HKEY_CLASSES_ROOT, kClass);
        if (previous_.empty())
            ::RegDeleteTreeW(HKEY_CLASSES_ROOT, L".pdf");
        else
            SetDefault(HKEY_CLASSES_ROOT, L".pdf", previous_);
        ::SetEnvironmentVariableW(L"TESSAREL_SCHTASKS_LOG", nullptr);
    }

private:
    static constexpr const wchar_t* kClass = L"TessarelHelpTest.Pdf";
    std::wstring previous_; // the class .pdf files had before, if any
};

// The shown top-level window of that class in that process.
HWND ShownWindow(DWORD pid, const wchar_t* cls) { return TopWindowOf(pid, cls, true); }

std::size_t LineCount(const std::wstring& log)
{
    const Bytes bytes = Exists(log) ? ReadAll(log) : Bytes{};
    return static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
}

std::wstring LastLine(const std::wstring& log)
{
    const Bytes bytes = ReadAll(log);
    std::string text(bytes.begin(), bytes.end());
    while (!text.empty() && text.back() == '\n') text.pop_back();
    const std::size_t end = text.find_last_of('\n');
    return Lower(ToWide(Utf8ToUtf16(end == std::string::npos ? text : text.substr(end + 1))));
}
} // namespace

TEST(HelpKey, F1OpensTheHelpFileOfTheProgramFolderInEveryWindowThatTakesInput)
{
    ProgramUnderTest program;
    // The program's own folder: the program, its catalogue and a help file.
    TestFolder folder;
    const std::wstring built = ProgramUnderTest::ExePath();
    const std::wstring exe = folder / L"hivekeep.exe";
    ASSERT_TRUE(::CopyFileW(built.c_str(), exe.c_str(), FALSE));
    ::CreateDirectoryW((folder / L"keys").c_str(), nullptr);
    const std::wstring builtKeys = built.substr(0, built.find_last_of(L'\\') + 1) + L"keys\\";
    WIN32_FIND_DATAW data{};
    HANDLE find = ::FindFirstFileW((builtKeys + L"*.ini").c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    do ::CopyFileW((builtKeys + data.cFileName).c_str(), (folder / (L"keys\\" + std::wstring(data.cFileName))).c_str(), FALSE);
    while (::FindNextFileW(find, &data));
    ::FindClose(find);
    WriteAll(folder / L"hilfe.pdf", Bytes{'%', 'P', 'D', 'F'});
    TestFolder logs;
    const std::wstring log = logs / L"geoeffnet.log";
    PdfOpensStandIn standIn(log);

    // The update window asks a server that refuses at once; no update check on the tick.
    SetProgramText(L"", L"UpdateServer", L"http://127.0.0.1:9");
    SetProgramDword(L"", L"AutoUpdate", 0);
    // A job whose fixed-time run of yesterday was missed, asked about and confirmed before it runs.
    const TScheduleNow now = ClockNow().ScheduleNow();
    const int time = (now.Hour * 60 + now.Minute + 180) % (24 * 60);
    WriteJob(L"Hilfe", {folder / L"hilfe-test.reg", {L"HKEY_CURRENT_USER\\Software\\Kestrava\\Tessarel\\Backups\\Hilfe"}, 0u, 1u});
    SetProgramDword(JobSub(L"Hilfe"), L"TimeEnabled", 1);
    SetProgramText(JobSub(L"Hilfe"), L"Time", ToWide(TimeText(time)));
    SetProgramDword(JobSub(L"Hilfe"), L"IntEnabled", 0);
    SetProgramDword(JobSub(L"Hilfe"), L"Recover", 2);
    SetJobNextBackup(L"Hilfe", DateTimeOf(AddDays(now.Today, -1), time));

    const auto i = program.Start(true, exe);
    const DWORD pid = program.ProcessId(i);
    HWND main = program.MainWindow(i);
    const std::wstring help = Lower(folder / L"hilfe.pdf");

    std::size_t opened = 0;
    // Waits for the window of that class to show, presses F1 in it and expects the help file opened.
    const auto pressF1 = [&](const wchar_t* cls) {
        SCOPED_TRACE(cls);
        HWND window = nullptr;
        ASSERT_TRUE(WaitUntil([&] { return (window = ShownWindow(pid, cls)) != nullptr; }, kWaitMs)) << "the window must show";
        ::PostMessageW(window, WM_KEYDOWN, VK_F1, 0);
        ASSERT_TRUE(WaitUntil([&] { return LineCount(log) == opened + 1; }, kWaitMs)) << "F1 must open the help";
        ++opened;
        EXPECT_NE(LastLine(log).find(L"\"" + help + L"\""), std::wstring::npos) << LastLine(log);
    };
    const auto close = [&](const wchar_t* cls) {
        if (HWND window = ShownWindow(pid, cls)) ::PostMessageW(window, WM_CLOSE, 0, 0);
        ASSERT_TRUE(WaitUntil([&] { return !ShownWindow(pid, cls); }, kWaitMs)) << cls;
    };

    pressF1(L"TFormMain");

    ::PostMessageW(main, WM_COMMAND, TFormMain::kMenuEinstellungen, 0);
    pressF1(L"TFormConfig");
    close(L"TFormConfig");

    ::PostMessageW(::GetDlgItem(main, TFormMain::kJobPanel), WM_COMMAND, TJobListPanel::kSpeedButtonJobsNew, 0);
    pressF1(L"TFormWizard");
    HWND wizard = ShownWindow(pid, L"TFormWizard");
    ::PostMessageW(wizard, WM_COMMAND, TFormWizard::kLabelEasyChangeMode, 0); // Advanced mode: the key list
    ::PostMessageW(wizard, WM_COMMAND, TFormWizard::kFlatButtonKeysAdd, 0);
    pressF1(L"TFormKeys");
    close(L"TFormKeys");
    close(L"TFormWizard");

    ::PostMessageW(main, WM_COMMAND, TFormMain::kMenuAktualisierung, 0);
    pressF1(L"TFormUpdate");
    close(L"TFormUpdate");

    // The first tick finds the missed run; catching it up asks first on the progress window.
    ::PostMessageW(main, WM_TIMER, TFormMain::kTimerBackup, 0);
    pressF1(L"TFormRecover");
    ::PostMessageW(ShownWindow(pid, L"TFormRecover"), WM_COMMAND, IDOK, 0); // "Backup jetzt nachholen"
    pressF1(L"TFormProgress");
    ::PostMessageW(ShownWindow(pid, L"TFormProgress"), WM_COMMAND, IDOK, 0); // "Backup durchführen"
    EXPECT_TRUE(WaitUntil([&] { return Exists(folder / L"hilfe-test.reg") && !ShownWindow(pid, L"TFormProgress"); }, 60000))
        << "the run goes on after the help was opened";
    EXPECT_EQ(LineCount(log), 7u);
}
