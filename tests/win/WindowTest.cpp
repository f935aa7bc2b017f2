// The window base: an exception that escapes a handler reaches the one error reporter as a
// system-modal message and the window keeps working.
#include "common/Exception.h"
#include "win/Application.h"
#include "win/ErrorReporter.h"
#include "win/Window.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {
class ThrowingWindow : public TWindow {
public:
    ThrowingWindow()
    {
        CreateHandle(L"TessarelThrowingWindow", 0, WS_OVERLAPPEDWINDOW, L"x", 0, 0, 100, 100, nullptr);
        OnCommand(1, [] { throw Exception(u"Ungültiger Datentyp für 'Intervall'"); });
        OnCommand(2, [] { throw std::runtime_error("plain"); });
        OnCommand(3, [this] { ++calls; });
    }
    int calls = 0;
};

struct Reported {
    int count = 0;
    std::wstring text, caption;
    UINT flags = 0;
};
} // namespace

TEST(Window, EscapingExceptionsAreReportedAndTheWindowLivesOn)
{
    TApplication application;
    ThrowingWindow window;
    Reported r;
    SetMessageBoxHook([&](HWND, const std::wstring& text, const std::wstring& caption, UINT flags) {
        ++r.count;
        r.text = text;
        r.caption = caption;
        r.flags = flags;
        return IDOK;
    });
    ::SendMessageW(window.Handle(), WM_COMMAND, 1, 0);
    EXPECT_EQ(r.count, 1);
    EXPECT_EQ(r.text, L"Ungültiger Datentyp für 'Intervall'");
    EXPECT_EQ(r.caption, L"Tessarel");
    EXPECT_EQ(r.flags, static_cast<UINT>(MB_OK | MB_ICONERROR | MB_SYSTEMMODAL));

    ::SendMessageW(window.Handle(), WM_COMMAND, 2, 0);
    EXPECT_EQ(r.count, 2);
    EXPECT_EQ(r.text, L"plain");

    ::SendMessageW(window.Handle(), WM_COMMAND, 3, 0);
    EXPECT_EQ(window.calls, 1);

    // A timer handler is a handler like any other.
    TTimer timer(window, 7, 10, [] { throw Exception(u"Zeitgeber"); });
    timer.SetEnabled(true);
    const ULONGLONG end = ::GetTickCount64() + 3000;
    while (r.count < 3 && ::GetTickCount64() < end) {
        application.ProcessMessages();
        ::Sleep(5);
    }
    timer.SetEnabled(false);
    EXPECT_GE(r.count, 3);
    EXPECT_EQ(r.text, L"Zeitgeber");
    SetMessageBoxHook({});
}
