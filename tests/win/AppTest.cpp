// The main program started for real under Wine: single instance, start options, tray
// behaviour and what is stored at logoff.
#include "ProgramUnderTest.h"
#include "TestKey.h"
#include "shell/UnitMain.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <cwctype>

namespace {
constexpr DWORD kStartTimeout = 20000;

POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

void ExpectCentred(HWND window)
{
    RECT area{}, rect{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    ::GetWindowRect(window, &rect);
    const POINT a = Centre(area), w = Centre(rect);
    EXPECT_NEAR(w.x, a.x, 2);
    EXPECT_NEAR(w.y, a.y, 2);
}

// The registry browser's controls of the program's main window (the browser is a child window
// of its own).
constexpr int kBrowserPanel = 209, kAddressBox = 200, kKeyTree = 201, kValueList = 202;
HWND BrowserControl(HWND main, int id) { return ::GetDlgItem(::GetDlgItem(main, kBrowserPanel), id); }

std::vector<std::wstring> Sorted(std::vector<std::wstring> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

// Windows ends the session: the query, then the end itself. The program must answer the query
// with 1 and have saved everything by the time WM_ENDSESSION returns.
void Logoff(HWND window)
{
    DWORD_PTR answer = 0;
    ASSERT_TRUE(::SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 10000, &answer));
    EXPECT_EQ(answer, 1u) << "the logoff must be allowed without a question";
    ::SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 10000, &answer);
}
} // namespace

TEST(App, FirstStartCreatesKeyWritesHandleAndShowsCentredWindow)
{
    ProgramUnderTest program;
    const auto first = program.Start();
    HWND window = program.MainWindow(first);
    ASSERT_TRUE(WaitUntil([&] { return ::IsWindowVisible(window) != FALSE; }, kStartTimeout));
    EXPECT_EQ(ProgramDword(L"", L"Handle"), static_cast<DWORD>(reinterpret_cast<UINT_PTR>(window)));
    ExpectCentred(window);
    wchar_t caption[64] = {};
    ::GetWindowTextW(window, caption, 64);
    EXPECT_STREQ(caption, L"Tessarel");
}

// A start makes the main window alone; every other window is made when it is first needed.
TEST(App, OtherWindowsAreMadeWhenFirstNeeded)
{
    ProgramUnderTest program;
    const auto first = program.Start();
    const DWORD pid = program.ProcessId(first);
    HWND window = program.MainWindow(first);
    DWORD_PTR answer = 0;
    ASSERT_TRUE(WaitUntil([&] { return ::IsWindowVisible(window) != FALSE; }, kStartTimeout));
    ASSERT_TRUE(::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, kStartTimeout, &answer)) << "the start is done";
    const wchar_t* const others[] = {L"TFormWizard", L"TFormKeys",  L"TFormProgress", L"TFormRecover",
                                     L"TFormInfo",   L"TFormConfig", L"TFormUpdate"};
    for (const wchar_t* cls : others) EXPECT_EQ(TopWindowOf(pid, cls), nullptr) << "made at the start: " << cls;

    ::PostMessageW(window, WM_COMMAND, TFormMain::kMenuHilfeInfo, 0);
    EXPECT_TRUE(WaitUntil([&] { return TopWindowOf(pid, L"TFormInfo", true) != nullptr; }, kStartTimeout));
    for (const wchar_t* cls : others) {
        if (std::wstring(cls) != L"TFormInfo") {
            EXPECT_EQ(TopWindowOf(pid, cls), nullptr) << cls;
        }
    }
}

TEST(App, SecondStartEndsAndWakesTheFirstCopy)
{
    for (const bool minimisedFirst : {false, true}) {
        SCOPED_TRACE(minimisedFirst ? "first copy in the tray" : "first copy visible");
        ProgramUnderTest program;
        const auto first = program.Start();
        HWND window = program.MainWindow(first);
        ASSERT_TRUE(WaitUntil([&] { return ::IsWindowVisible(window) != FALSE; }, kStartTimeout));
        if (minimisedFirst) {
            ::PostMessageW(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
            ASSERT_TRUE(WaitUntil([&] { return !::IsWindowVisible(window); }, 5000));
        }
        const auto second = program.Start(false);
        EXPECT_TRUE(program.WaitForExit(second, 10000)) << "the second copy must end by itself";
        EXPECT_TRUE(WaitUntil([&] { return ::IsWindowVisible(window) != FALSE; }, 5000));
        EXPECT_FALSE(program.WaitForExit(first, 0));
    }
}

TEST(App, StartOptionsDecideVisibilityAndPosition)
{
    {
        SCOPED_TRACE("MinimizeToTray 1: only the tray icon");
        ProgramUnderTest program;
        SetProgramDword(L"", L"MinimizeToTray", 1);
        const auto i = program.Start();
        // Once the program waits for input, its start-up (and the restore step) has ended.
        ASSERT_EQ(::WaitForInputIdle(program.Process(i), kStartTimeout), 0u);
        EXPECT_FALSE(::IsWindowVisible(program.MainWindow(i)));
    }
    {
        SCOPED_TRACE("SavePosition with all bounds but no Maximized: nothing applied");
        ProgramUnderTest program;
        SetProgramDword(L"", L"SavePosition", 1);
        for (const auto* name : {L"Left", L"Top"}) SetProgramDword(L"", name, 5);
        SetProgramDword(L"", L"Width", 1000);
        SetProgramDword(L"", L"Height", 900);
        const auto i = program.Start();
        HWND window = program.MainWindow(i);
        ASSERT_TRUE(WaitUntil([&] { return ::IsWindowVisible(window) != FALSE; }, kStartTimeout));
        RECT r{};
        ::GetWindowRect(window, &r);
        EXPECT_NE(r.right - r.left, 1000);
        ExpectCentred(window);
    }
    {
        SCOPED_TRACE("SavePosition with Maximized 0: the bounds are applied");
        ProgramUnderTest program;
        SetProgramDword(L"", L"SavePosition", 1);
        SetProgramDword(L"", L"Maximized", 0);
        SetProgramDword(L"", L"Left", 30);
        SetProgramDword(L"", L"Top", 40);
        SetProgramDword(L"", L"Width", 900);
        SetProgramDword(L"", L"Height", 700);
        const auto i = program.Start();
        HWND window = program.MainWindow(i);
        ASSERT_TRUE(WaitUntil([&] { return ::IsWindowVisible(window) != FALSE; }, kStartTimeout));
        RECT r{};
        ::GetWindowRect(window, &r);
        EXPECT_EQ(r.left, 30);
        EXPECT_EQ(r.top, 40);
        EXPECT_EQ(r.right - r.left, 900);
        EXPECT_EQ(r.bottom - r.top, 700);
    }
}

TEST(App, CloseBoxHidesTheWindowAndKeepsRunning)
{
    ProgramUnderTest program;
    const auto i = program.Start();
    HWND window = program.MainWindow(i);
    ASSERT_TRUE(WaitUntil([&] { return ::IsWindowVisible(window) != FALSE; }, kStartTimeout));
    ::PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(WaitUntil([&] { return !::IsWindowVisible(window); }, 5000));
    EXPECT_FALSE(program.WaitForExit(i, 500));
    EXPECT_TRUE(::IsWindow(window));
}

TEST(App, LogoffEndsWithoutQuestionAndStoresBoundsAndHistory)
{
    struct Case {
        const char* what;
        std::vector<std::wstring> stored; // History values "0".."n" before the start
        std::vector<std::wstring> stored5; // written under the name "5"
        int added;                         // entries added to the address list while running
        std::vector<std::wstring> expectedNames;
    };
    std::vector<std::wstring> twenty;
    for (int n = 0; n < 20; ++n) twenty.push_back(std::to_wstring(n));
    const Case cases[] = {
        {"25 entries keep the first 20", {}, {}, 25, twenty},
        {"gaps are closed", {L"HKEY_CURRENT_USER", L"HKEY_USERS"}, {L"HKEY_LOCAL_MACHINE"}, 0, {L"0", L"1", L"2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramUnderTest program;
        for (std::size_t n = 0; n < c.stored.size(); ++n) SetProgramText(L"History", std::to_wstring(n), c.stored[n]);
        for (const auto& v : c.stored5) SetProgramText(L"History", L"5", v);
        const auto i = program.Start();
        HWND window = program.MainWindow(i);
        ASSERT_TRUE(WaitUntil([&] { return ::IsWindowVisible(window) != FALSE; }, kStartTimeout));
        HWND combo = BrowserControl(window, kAddressBox);
        ASSERT_TRUE(combo);
        for (int n = 0; n < c.added; ++n) {
            const std::wstring entry = L"HKEY_CURRENT_USER\\Software\\Eintrag" + std::to_wstring(n);
            DWORD_PTR ignored = 0;
            ::SendMessageTimeoutW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()), SMTO_ABORTIFHUNG, 5000,
                                  &ignored);
        }
        RECT before{};
        ::GetWindowRect(window, &before);
        Logoff(window);
        ASSERT_TRUE(program.WaitForExit(i, 10000)) << "the program must end with the session";

        EXPECT_EQ(static_cast<LONG>(ProgramDword(L"", L"Left")), before.left);
        EXPECT_EQ(static_cast<LONG>(ProgramDword(L"", L"Top")), before.top);
        EXPECT_EQ(static_cast<LONG>(ProgramDword(L"", L"Width")), before.right - before.left);
        EXPECT_EQ(static_cast<LONG>(ProgramDword(L"", L"Height")), before.bottom - before.top);
        EXPECT_EQ(ProgramDword(L"", L"Maximized"), 0u);
        EXPECT_EQ(Sorted(ProgramValueNames(L"History")), Sorted(c.expectedNames));
        if (c.added == 0) {
            EXPECT_EQ(ProgramText(L"History", L"2"), L"HKEY_LOCAL_MACHINE");
        } else {
            EXPECT_EQ(ProgramText(L"History", L"19"), L"HKEY_CURRENT_USER\\Software\\Eintrag19");
        }
    }
}

// LastKey written in other letter case and with a part that no longer exists: the start opens the
// tree along the path as far as it goes, selects the deepest key reached and lists its values.
TEST(App, StartGoesBackToTheLastKey)
{
    ProgramUnderTest program;
    TestKey keys{L"StartBrowse"};
    keys.SetText(L"eins", L"1", REG_SZ, L"Ziel");
    keys.SetDword(L"zwei", 2, L"Ziel");
    const std::wstring target = L"HKEY_CURRENT_USER\\" + keys.Join(L"Ziel");
    std::wstring stored = L"hkey_current_user\\" + keys.Path() + L"\\Fehlt\\ZIEL";
    for (wchar_t& c : stored) c = c < 128 && std::iswupper(c) ? static_cast<wchar_t>(std::towlower(c)) : c;
    SetProgramText(L"", L"LastKey", stored);

    const auto i = program.Start();
    HWND window = program.MainWindow(i);
    ASSERT_TRUE(WaitUntil([&] { return ::IsWindowVisible(window) != FALSE; }, kStartTimeout));
    EXPECT_TRUE(WaitUntil([&] { return ProgramText(L"", L"LastKey") == target; }, 5000)) << "the key reached is stored";
    wchar_t address[512] = {};
    ::SendMessageW(BrowserControl(window, kAddressBox), WM_GETTEXT, 512, reinterpret_cast<LPARAM>(address));
    EXPECT_EQ(std::wstring(address), target);
    EXPECT_EQ(::SendMessageW(BrowserControl(window, kValueList), LVM_GETITEMCOUNT, 0, 0), 2);
    HWND tree = BrowserControl(window, kKeyTree);
    const auto selected = ::SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0);
    ASSERT_NE(selected, 0);
    const auto parent = ::SendMessageW(tree, TVM_GETNEXTITEM, TVGN_PARENT, selected);
    EXPECT_TRUE(::SendMessageW(tree, TVM_GETITEMSTATE, static_cast<WPARAM>(parent), TVIS_EXPANDED) & TVIS_EXPANDED)
        << "the path is open down to the selected key";
}
