// The modal wait: messages keep flowing while it waits, it ends when its test says so or when the
// application terminates (the quit request stays for the message loop), and as the wait for a
// started process it returns the exit code or, stopped, ends the process.
#include "Later.h"
#include "win/Application.h"
#include "win/Wait.h"

#include <gtest/gtest.h>

namespace {
// A command that runs until it is ended (about a minute at most).
constexpr wchar_t kLongCommand[] = L"/c ping -n 60 127.0.0.1 >nul";
} // namespace

TEST(Wait, MessagesFlowUntilDoneOrTheApplicationTerminates)
{
    TApplication application;
    {
        bool done = false;
        Later answer(30, [&done] { done = true; }); // a timer message: handled only inside the wait
        EXPECT_EQ(WaitUntil([&done] { return done; }), TWaitEnd::Done);
    }
    {
        Later quit(30, [&application] { application.Terminate(); });
        EXPECT_EQ(WaitUntil([] { return false; }), TWaitEnd::Terminating);
        MSG msg;
        EXPECT_TRUE(::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)); // left for the main loop
    }
}

TEST(Wait, ModalWaitForAProcessGivesItsExitCodeOrEndsItWhenStopped)
{
    TApplication application;
    EXPECT_EQ(ShellExecuteAndWait(L"open", L"cmd.exe", L"/c exit 3", L"", SW_HIDE, true, ModalWaitPolicy()), 3);

    int asked = 0;
    const ULONGLONG start = ::GetTickCount64();
    EXPECT_EQ(ShellExecuteAndWait(L"open", L"cmd.exe", kLongCommand, L"", SW_HIDE, true,
                                  ModalWaitPolicy([&asked] { return ++asked > 5; })),
              -1);
    EXPECT_GT(asked, 5);
    EXPECT_LT(::GetTickCount64() - start, 30000u);
}

// Without a window (a run from the command line that shows nothing) the wait for a process leaves
// the message queue alone, and still gives the exit code or ends the process when stopped; once
// the application may have windows again, the messages flow as before.
TEST(Wait, WindowlessWaitLeavesTheMessagesAlone)
{
    TApplication application;
    application.SetWindowless(true);
    bool handled = false;
    {
        Later timer(1, [&handled] { handled = true; });
        ::Sleep(20); // the timer is due during the waits
        EXPECT_EQ(ShellExecuteAndWait(L"open", L"cmd.exe", L"/c exit 3", L"", SW_HIDE, true, ModalWaitPolicy()), 3);
        int asked = 0;
        EXPECT_EQ(ShellExecuteAndWait(L"open", L"cmd.exe", kLongCommand, L"", SW_HIDE, true,
                                      ModalWaitPolicy([&asked] { return ++asked > 5; })),
                  -1);
        application.ProcessMessages();
        EXPECT_FALSE(handled);
        application.SetWindowless(false);
        EXPECT_EQ(WaitUntil([&handled] { return handled; }), TWaitEnd::Done);
    }
}
