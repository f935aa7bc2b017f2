// The main window's rules in process: version texts from real files, the clock in a German
// locale, the program settings' defaults and the start-up reads of the main window.
#include "ProgramUnderTest.h"
#include "common/Exception.h"
#include "win/WinText.h"
#include "common/Text.h"
#include "settings/UnitInfo.h"
#include "shell/Clock.h"
#include "store/SettingsStore.h"
#include "shell/UnitMain.h"
#include "win/FileVersion.h"
#include "win/Application.h"
#include "win/ErrorReporter.h"
#include "win/Paths.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>

TEST(Shell, GetFileVersionReadsTheFixedVersionOrLeavesTheOutputs)
{
    int a = 7, b = 7, c = 7, d = 7;
    GetFileVersion(ProgramFolder() + L"version2006.dll", a, b, c, d);
    EXPECT_EQ((std::vector<int>{a, b, c, d}), (std::vector<int>{2, 0, 0, 6}));

    a = b = c = d = 7;
    GetFileVersion(ProgramFile(), a, b, c, d); // the test program has no version resource
    EXPECT_EQ((std::vector<int>{a, b, c, d}), (std::vector<int>{7, 7, 7, 7}));
    GetFileVersion(ProgramFolder() + L"no such file.exe", a, b, c, d);
    EXPECT_EQ(a, 7);
}

TEST(Shell, ClockTextInAGermanLocale)
{
    SYSTEMTIME t{};
    t.wYear = 2026;
    t.wMonth = 3;
    t.wDay = 4;
    t.wDayOfWeek = 3; // Wednesday
    t.wHour = 7;
    t.wMinute = 5;
    EXPECT_EQ(ClockTextFor(t, L"de-DE"), L"Mittwoch, 04. März 2026 - 07:05 Uhr");
    t.wDay = 1;
    t.wMonth = 11;
    t.wDayOfWeek = 0; // Sunday
    t.wHour = 23;
    t.wMinute = 59;
    EXPECT_EQ(ClockTextFor(t, L"de-DE"), L"Sonntag, 01. November 2026 - 23:59 Uhr");
}

TEST(Shell, SettingsDefaultsWhenAbsentAndStoredValuesOtherwise)
{
    ProgramUnderTest::ResetProgramKey();
    EXPECT_TRUE(TSettingsStore::StartWithWindows());
    EXPECT_FALSE(TSettingsStore::MinimizeToTray());
    EXPECT_TRUE(TSettingsStore::AutoUpdate());
    EXPECT_FALSE(TSettingsStore::SavePosition());
    EXPECT_EQ(TSettingsStore::WindowState(), 1);
    EXPECT_EQ(TSettingsStore::DefaultMode(), 1);
    EXPECT_FALSE(TSettingsStore::Handle().has_value());
    EXPECT_FALSE(TSettingsStore::LastKey().has_value());
    EXPECT_TRUE(TSettingsStore::History().empty());

    TSettingsStore::SetAutoUpdate(false);
    TSettingsStore::SetWindowState(7);
    TSettingsStore::SetLastKey(L"HKEY_USERS\\.DEFAULT");
    EXPECT_FALSE(TSettingsStore::AutoUpdate());
    EXPECT_EQ(ProgramDword(L"", L"AutoUpdate"), 0u);
    EXPECT_EQ(TSettingsStore::WindowState(), 7);
    EXPECT_EQ(TSettingsStore::LastKey().value_or(L""), L"HKEY_USERS\\.DEFAULT");

    ProgramUnderTest::ResetProgramKey();
}

TEST(Shell, HistoryIsRecreatedFromTheList)
{
    ProgramUnderTest::ResetProgramKey();
    SetProgramText(L"History", L"7", L"alt");
    TSettingsStore::SaveHistory({L"a", L"b"});
    auto names = ProgramValueNames(L"History");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"0", L"1"}));
    EXPECT_EQ(TSettingsStore::History(), (std::vector<std::wstring>{L"a", L"b"}));
    TSettingsStore::SaveHistory({});
    EXPECT_TRUE(ProgramValueNames(L"History").empty());
    ProgramUnderTest::ResetProgramKey();
}

namespace {
// The main window of this process, created as the program does.
struct MainWindowInProcess {
    TApplication application;
    TFormMain main{false};
    MainWindowInProcess() { main.Create(); }
};
} // namespace

TEST(Shell, FormCreateReadsAutoUpdateAndHistoryAndWritesHandle)
{
    struct Case {
        const char* what;
        std::optional<DWORD> stored;
        bool expected;
    };
    const Case cases[] = {{"absent", std::nullopt, true}, {"0", 0u, false}, {"1", 1u, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramUnderTest::ResetProgramKey();
        if (c.stored) SetProgramDword(L"", L"AutoUpdate", *c.stored);
        SetProgramText(L"History", L"0", L"HKEY_CURRENT_USER");
        SetProgramText(L"History", L"3", L"HKEY_USERS");
        MainWindowInProcess w;
        EXPECT_EQ(w.main.AutoUpdate, c.expected);
        EXPECT_EQ(ProgramDword(L"", L"Handle"), static_cast<DWORD>(reinterpret_cast<UINT_PTR>(w.main.Handle())));
        EXPECT_EQ(w.main.AddressHistory(), (std::vector<std::wstring>{L"HKEY_CURRENT_USER", L"HKEY_USERS"}));
        EXPECT_EQ(w.main.StatusText(0), L"Tessarel v0.000"); // the test program has no version resource
        EXPECT_NE(w.main.StatusText(1).find(L" Uhr"), std::wstring::npos);
        EXPECT_EQ(w.main.MyPath, ProgramFolder());
    }
    ProgramUnderTest::ResetProgramKey();
}

TEST(Shell, AboutWindowIsCreatedOnceAndKeepsItsText)
{
    TApplication application;
    TFormInfo info;
    info.Create(nullptr);
    EXPECT_EQ(info.VersionText(), L"v0.000");
    info.ShowForm();
    EXPECT_TRUE(info.Visible());
    RECT client{};
    ::GetClientRect(info.Handle(), &client);
    EXPECT_EQ(client.right, 634);
    EXPECT_EQ(client.bottom, 426);
    const HWND first = info.Handle();
    info.ButtonOKClick();
    EXPECT_FALSE(info.Visible());
    info.ShowForm();
    EXPECT_EQ(info.Handle(), first);
    EXPECT_EQ(info.VersionText(), L"v0.000");
}

TEST(Shell, LogoffDuringABackupAsksAndNoRefuses)
{
    struct Case {
        bool backup;
        int answer; // what the user clicks; 0: no question expected
        LRESULT result;
        bool mayClose;
    };
    const Case cases[] = {{false, 0, TRUE, true}, {true, IDYES, TRUE, true}, {true, IDNO, FALSE, false}};
    for (const auto& c : cases) {
        ProgramUnderTest::ResetProgramKey();
        MainWindowInProcess w;
        w.main.IsBackup = c.backup;
        int asked = 0;
        std::wstring text;
        UINT flags = 0;
        SetMessageBoxHook([&](HWND, const std::wstring& t, const std::wstring& caption, UINT f) {
            ++asked;
            text = t;
            flags = f;
            EXPECT_EQ(caption, L"Tessarel");
            return c.answer;
        });
        EXPECT_EQ(::SendMessageW(w.main.Handle(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), c.result);
        SetMessageBoxHook({});
        EXPECT_EQ(asked, c.answer ? 1 : 0);
        EXPECT_EQ(w.main.MayClose, c.mayClose);
        if (c.answer) {
            EXPECT_EQ(text, L"Tessarel führt momentan eine Sicherung durch.\r\rMöchten Sie den Vorgang abbrechen und "
                            L"Tessarel\rbeenden?");
            EXPECT_EQ(flags, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION | MB_SYSTEMMODAL));
        }
    }
    ProgramUnderTest::ResetProgramKey();
}

TEST(Shell, FirstStartCreatesTheRestoreFolder)
{
    ProgramUnderTest::ResetProgramKey();
    MainWindowInProcess w;
    EXPECT_EQ(w.main.AppDataDir, RoamingAppDataFolder() + L"\\Kestrava Software\\Tessarel\\");
    const DWORD attr = ::GetFileAttributesW((w.main.AppDataDir + L"Restore").c_str());
    EXPECT_NE(attr, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attr & FILE_ATTRIBUTE_DIRECTORY);
    ProgramUnderTest::ResetProgramKey();
}

namespace {
struct KeyboardMain : TFormMain {
    KeyboardMain() : TFormMain(false) {}
};

// Holds Shift or Ctrl down in the thread's keyboard state for the keys posted meanwhile.
class HeldKey {
public:
    explicit HeldKey(BYTE key)
    {
        ::GetKeyboardState(saved_);
        BYTE state[256];
        std::copy(std::begin(saved_), std::end(saved_), state);
        state[key] = 0x80;
        ::SetKeyboardState(state);
    }
    ~HeldKey() { ::SetKeyboardState(saved_); }
    HeldKey(const HeldKey&) = delete;
    HeldKey& operator=(const HeldKey&) = delete;

private:
    BYTE saved_[256] = {};
};

void PressKey(TApplication& application, WPARAM key)
{
    ::PostMessageW(::GetFocus(), WM_KEYDOWN, key, 1);
    application.ProcessMessages();
}
} // namespace

// Tab goes round the address box, the key tree, the value list and the job list (and Shift+Tab
// back); the menu commands have shortcuts.
TEST(Shell, KeyboardTabOrderAndMenuShortcuts)
{
    ProgramUnderTest::ResetProgramKey();
    TApplication application;
    KeyboardMain main;
    main.Create();
    ::ShowWindow(main.Handle(), SW_SHOW);
    ::SetForegroundWindow(main.Handle());
    main.Browser.FlatComboBoxAddress.Focus();
    ASSERT_TRUE(main.Browser.FlatComboBoxAddress.Focused());

    const std::vector<const TControl*> order = {&main.Browser.TreeViewReg, &main.Browser.ListViewReg,
                                                &main.JobPanel.ListViewJobs, &main.Browser.FlatComboBoxAddress};
    for (std::size_t i = 0; i < order.size(); ++i) {
        PressKey(application, VK_TAB);
        EXPECT_TRUE(order[i]->Focused()) << "Tab number " << i + 1;
    }
    {
        HeldKey shift(VK_SHIFT);
        for (auto next = order.rbegin() + 1; next != order.rend(); ++next) {
            PressKey(application, VK_TAB);
            EXPECT_TRUE((*next)->Focused());
        }
    }

    // Ctrl+M minimises into the tray; Ctrl+Q ends the program.
    {
        HeldKey ctrl(VK_CONTROL);
        PressKey(application, 'M');
    }
    EXPECT_FALSE(::IsWindowVisible(main.Handle()));
    ::ShowWindow(main.Handle(), SW_SHOW);
    main.Browser.FlatComboBoxAddress.Focus();
    {
        HeldKey ctrl(VK_CONTROL);
        PressKey(application, 'Q');
    }
    EXPECT_TRUE(application.Terminated());
    ProgramUnderTest::ResetProgramKey();
}

// The about window's logo is a copy of the program's bitmap resource: it goes with the window.
TEST(Shell, TheLogoBitmapIsFreedWithItsWindow)
{
    struct ExposedInfo : TFormInfo {
        using TFixedForm::LogoBitmap;
    };
    TApplication application;
    HBITMAP logo = nullptr;
    {
        ExposedInfo info;
        info.Create(nullptr);
        logo = info.LogoBitmap();
        ASSERT_NE(logo, nullptr) << "the test program carries the program's artwork";
        EXPECT_EQ(::GetObjectType(logo), static_cast<DWORD>(OBJ_BITMAP));
    }
    EXPECT_EQ(::GetObjectType(logo), 0u) << "the logo bitmap outlived its window";
}

// A setting of the wrong type neither ends the start nor a run: it is reported once (the user
// must know that the setting is not in force), its default applies, and the program runs on.
TEST(Shell, BrokenSettingsAreReportedOnceAndTheirDefaultsApply)
{
    ProgramUnderTest::ResetProgramKey();
    std::vector<std::wstring> reports;
    SetMessageBoxHook([&](HWND, const std::wstring& text, const std::wstring&, UINT) {
        reports.push_back(text);
        return IDOK;
    });
    SetProgramText(L"", L"AutoUpdate", L"0");
    SetProgramText(L"", L"MinimizeToTray", L"1");
    SetProgramDword(L"", L"SavePosition", 1);
    SetProgramText(L"", L"Maximized", L"nein");
    SetProgramDword(L"History", L"0", 7);
    SetProgramText(L"History", L"1", L"HKEY_USERS");
    {
        MainWindowInProcess w;
        EXPECT_TRUE(w.main.AutoUpdate);
        EXPECT_TRUE(::IsWindowVisible(w.main.Handle())) << "MinimizeToTray as text: the window shows";
        EXPECT_EQ(w.main.AddressHistory(), std::vector<std::wstring>{L"HKEY_USERS"});
        EXPECT_EQ(ProgramDword(L"", L"Handle"), static_cast<DWORD>(reinterpret_cast<UINT_PTR>(w.main.Handle())));
    }
    ASSERT_EQ(reports.size(), 4u);
    for (const wchar_t* name : {L"AutoUpdate", L"MinimizeToTray", L"Maximized", L"History\\0"}) {
        const std::wstring quoted = std::wstring(L"„") + name + L"“";
        EXPECT_EQ(std::count_if(reports.begin(), reports.end(),
                                [&](const std::wstring& r) { return r.find(quoted) != std::wstring::npos; }),
                  1)
            << Utf16ToUtf8(ToU16(name));
    }
    EXPECT_NE(reports[0].find(L"Es gilt ihr Standardwert."), std::wstring::npos);
    // Read again (a second window, a run): not reported again.
    EXPECT_FALSE(TSettingsStore::MinimizeToTray());
    EXPECT_EQ(reports.size(), 4u);
    SetMessageBoxHook({});
    ProgramUnderTest::ResetProgramKey();
}
