// The tray icon, once against a recorder of its shell calls and once against the real shell.
#include "ControlsTestForm.h"

#include "win/TrayIcon.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct ShellCall {
    DWORD message;
    UINT flags;
    HICON icon;
    std::wstring tip;
    std::wstring infoTitle;
    std::wstring info;
    DWORD infoFlags;
    UINT callback;
    HWND hwnd;
};

// Stands in for the shell: records every call and answers as told.
struct ShellRecorder {
    std::vector<ShellCall> calls;
    bool acceptAdd = true;
    bool acceptOthers = true;

    TTrayIcon::NotifyFunction Function()
    {
        return [this](DWORD message, NOTIFYICONDATAW& d) {
            calls.push_back({message, d.uFlags, d.hIcon, d.szTip, d.szInfoTitle, d.szInfo, d.dwInfoFlags,
                             d.uCallbackMessage, d.hWnd});
            return (message == NIM_ADD ? acceptAdd : acceptOthers) ? TRUE : FALSE;
        };
    }
    std::vector<HICON> IconsModified() const
    {
        std::vector<HICON> icons;
        for (const ShellCall& c : calls) {
            if (c.message == NIM_MODIFY && (c.flags & NIF_ICON)) icons.push_back(c.icon);
        }
        return icons;
    }
};

// Three distinguishable pictures; the system's own icons are shared and never freed.
std::vector<HICON> Pictures()
{
    return {::LoadIconW(nullptr, IDI_APPLICATION), ::LoadIconW(nullptr, IDI_INFORMATION),
            ::LoadIconW(nullptr, IDI_WARNING)};
}

void SendTaskbarCreated(const TTrayIcon& tray)
{
    ::SendMessageW(tray.WindowHandle(), ::RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
}

// A tray icon that talks to a recorder, with its picture and hint set.
class RecordedTrayIcon : public testing::Test {
protected:
    RecordedTrayIcon()
    {
        tray.SetIcon(pictures[0]);
        tray.SetHint(L"Tessarel");
        tray.SetAnimation(pictures);
    }
    ShellRecorder shell;
    const std::vector<HICON> pictures = Pictures();
    TTrayIcon tray{shell.Function()};
};

} // namespace

TEST(TrayIcon, ShowAddsTheIconWithHintPictureAndCallback)
{
    ShellRecorder shell;
    const auto pictures = Pictures();
    {
        TTrayIcon tray(shell.Function());
        tray.SetIcon(pictures[0]);
        tray.SetHint(L"Tessarel");
        EXPECT_TRUE(shell.calls.empty()); // nothing to tell before the icon is shown
        ASSERT_TRUE(tray.Show());
        EXPECT_TRUE(tray.Visible());
        ASSERT_EQ(shell.calls.size(), 1u);
        const ShellCall& add = shell.calls[0];
        EXPECT_EQ(add.message, static_cast<DWORD>(NIM_ADD));
        EXPECT_EQ(add.flags & (NIF_MESSAGE | NIF_ICON | NIF_TIP), static_cast<UINT>(NIF_MESSAGE | NIF_ICON | NIF_TIP));
        EXPECT_EQ(add.tip, L"Tessarel");
        EXPECT_EQ(add.icon, pictures[0]);
        EXPECT_EQ(add.callback, TTrayIcon::kCallbackMessage);
        EXPECT_EQ(add.hwnd, tray.WindowHandle());

        tray.SetHint(std::wstring(200, L'x')); // the shell holds 127 characters
        EXPECT_EQ(shell.calls.back().message, static_cast<DWORD>(NIM_MODIFY));
        EXPECT_EQ(shell.calls.back().tip, std::wstring(127, L'x'));

        EXPECT_TRUE(tray.ShowBalloon(L"Neue Version verfügbar!", L"Es steht eine neue Programmversion von Tessarel zum Download bereit!",
                                     TBalloonIcon::Info, 30000));
        const ShellCall& balloon = shell.calls.back();
        EXPECT_TRUE(balloon.flags & NIF_INFO);
        EXPECT_EQ(balloon.infoTitle, L"Neue Version verfügbar!");
        EXPECT_EQ(balloon.info, L"Es steht eine neue Programmversion von Tessarel zum Download bereit!");
        EXPECT_EQ(balloon.infoFlags, static_cast<DWORD>(NIIF_INFO));
    }
    // Destroying the tray icon removes it from the shell.
    EXPECT_EQ(shell.calls.back().message, static_cast<DWORD>(NIM_DELETE));
}

TEST(TrayIcon, AShellFunctionThatThrowsOnRemovalDoesNotEscapeTheDestructor)
{
    // A throw out of a destructor would end the program (std::terminate).
    bool removed = false;
    {
        TTrayIcon tray([&](DWORD message, NOTIFYICONDATAW&) -> BOOL {
            if (message != NIM_DELETE) return TRUE;
            removed = true;
            throw std::runtime_error("shell gone");
        });
        ASSERT_TRUE(tray.Show());
    }
    EXPECT_TRUE(removed);
}

TEST_F(RecordedTrayIcon, TaskbarCreatedAddsTheWantedIconAgain)
{
    // No taskbar yet (early in a logon): the add fails, the icon stays wanted.
    shell.acceptAdd = shell.acceptOthers = false;
    EXPECT_FALSE(tray.Show());
    EXPECT_TRUE(tray.Visible());
    EXPECT_FALSE(tray.Added());
    shell.acceptAdd = shell.acceptOthers = true;
    SendTaskbarCreated(tray);
    EXPECT_TRUE(tray.Added());
    EXPECT_EQ(shell.calls.back().message, static_cast<DWORD>(NIM_ADD));

    // The message while the shell still holds the icon: the refused add becomes an update, and
    // later changes still reach the shell.
    shell.acceptAdd = false;
    SendTaskbarCreated(tray);
    EXPECT_TRUE(tray.Added());
    EXPECT_EQ(shell.calls.back().message, static_cast<DWORD>(NIM_MODIFY));
    shell.acceptAdd = true;

    // A restarted shell gets the picture of the running animation and the current hint.
    tray.StartAnimation();
    tray.AnimationStep();
    tray.SetHint(L"Sicherung läuft");
    shell.calls.clear();
    SendTaskbarCreated(tray);
    ASSERT_EQ(shell.calls.size(), 1u);
    EXPECT_EQ(shell.calls[0].message, static_cast<DWORD>(NIM_ADD));
    EXPECT_EQ(shell.calls[0].icon, pictures[1]);
    EXPECT_EQ(shell.calls[0].tip, L"Sicherung läuft");

    // A hidden icon is not brought back.
    tray.Hide();
    shell.calls.clear();
    SendTaskbarCreated(tray);
    EXPECT_TRUE(shell.calls.empty());
}

TEST_F(RecordedTrayIcon, AnimationStepsThroughThePicturesAndStopsOnTheFirst)
{
    const auto& p = pictures;
    tray.SetIcon(p[2]);
    ASSERT_TRUE(tray.Show());

    tray.StartAnimation();
    EXPECT_TRUE(tray.Animating());
    for (int i = 0; i < 4; ++i) tray.AnimationStep();
    tray.StopAnimation();
    EXPECT_FALSE(tray.Animating());
    EXPECT_EQ(tray.AnimationIndex(), 0u);
    // Start on the first picture, four steps around the list, then back to the first.
    EXPECT_EQ(shell.IconsModified(), (std::vector<HICON>{p[0], p[1], p[2], p[0], p[1], p[0]}));

    const size_t count = shell.calls.size();
    tray.AnimationStep(); // no animation: nothing changes
    EXPECT_EQ(shell.calls.size(), count);
}

TEST_F(RecordedTrayIcon, AnimationRunsOnItsTimer)
{
    const auto& p = pictures;
    ASSERT_TRUE(tray.Show());
    tray.SetAnimationInterval(10);
    tray.StartAnimation();
    const DWORD start = ::GetTickCount();
    while (shell.IconsModified().size() < 4 && ::GetTickCount() - start < 3000) {
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        PumpMessages();
    }
    const auto icons = shell.IconsModified();
    ASSERT_GE(icons.size(), 4u);
    EXPECT_EQ((std::vector<HICON>(icons.begin(), icons.begin() + 4)), (std::vector<HICON>{p[0], p[1], p[2], p[0]}));
    tray.StopAnimation();
    const size_t stopped = shell.calls.size();
    ::Sleep(50);
    PumpMessages();
    EXPECT_EQ(shell.calls.size(), stopped); // the timer is off
}

TEST_F(RecordedTrayIcon, LeftClickRaisesTheEventAndTheMenuReturnsTheChosenCommand)
{
    ASSERT_TRUE(tray.Show());
    int clicks = 0;
    tray.OnClick([&] { ++clicks; });
    std::vector<UINT> commands;
    tray.OnMenuCommand([&](UINT id) { commands.push_back(id); });
    tray.SetMenu({{L"&Anzeigen", 120}, {L"&Minimieren", 121}, TMenuItem::Separator(), {L"&Beenden", 122},
                  TMenuItem::Separator(), {L"&Info", 123}});

    ::SendMessageW(tray.WindowHandle(), TTrayIcon::kCallbackMessage, 1, WM_LBUTTONUP);
    EXPECT_EQ(clicks, 1);
    ::SendMessageW(tray.WindowHandle(), TTrayIcon::kCallbackMessage, 1, WM_MOUSEMOVE);
    EXPECT_EQ(clicks, 1);

    // The user types the access key of "&Beenden" into the open menu; Escape only in case the
    // menu did not take it, so that the test cannot hang.
    ::PostMessageW(tray.WindowHandle(), WM_CHAR, L'b', 0);
    ::PostMessageW(tray.WindowHandle(), WM_KEYDOWN, VK_ESCAPE, 0);
    ::SendMessageW(tray.WindowHandle(), TTrayIcon::kCallbackMessage, 1, WM_RBUTTONUP);
    PumpMessages();
    EXPECT_EQ(commands, (std::vector<UINT>{122}));
}

TEST(TrayIcon, RealShellAcceptsAddBalloonAndReAdd)
{
    TTrayIcon tray;
    tray.SetIcon(::LoadIconW(nullptr, IDI_APPLICATION));
    tray.SetHint(L"Tessarel");
    ASSERT_TRUE(tray.Show());
    EXPECT_TRUE(tray.ShowBalloon(L"Tessarel", L"Test", TBalloonIcon::Info, 1000));
    SendTaskbarCreated(tray);
    EXPECT_TRUE(tray.Added());
    tray.Hide();
    EXPECT_FALSE(tray.Added());
}
