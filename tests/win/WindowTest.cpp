// The window base: an exception that escapes a handler reaches the one error reporter as a
// system-modal message and the window keeps working; failures of the window layer name the API
// and its error code; forms leave the application's list with their windows; timers and
// registered messages.
#include "ControlsTestForm.h"
#include "PumpUntil.h"

#include "common/Exception.h"
#include "common/Text.h"
#include "win/Application.h"
#include "win/ErrorReporter.h"
#include "win/FixedForm.h"
#include "win/Theme.h"
#include "win/WinText.h"
#include "win/Window.h"
#include "win/WindowError.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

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

// --- Failures -------------------------------------------------------------------------------------

namespace {
class UnknownControl : public TControl {
public:
    void Create(HWND parent) { CreateControl(parent, 1, L"Tessarel.NoSuchClass", WS_VISIBLE, 0, {0, 0, 10, 10}); }
};

class ParentlessChild : public TWindow {
public:
    ParentlessChild() { CreateHandle(L"TessarelParentlessChild", 0, WS_CHILD, L"", 0, 0, 10, 10, nullptr); }
};

template <typename Action>
std::optional<EWindowError> Raised(Action action)
{
    try {
        action();
    } catch (const EWindowError& e) {
        return e;
    }
    return std::nullopt;
}

// The error code the system gives for the same call (Wine and Windows differ for some).
DWORD SystemCode(const wchar_t* className, DWORD style, HWND parent)
{
    ::SetLastError(0);
    HWND hwnd = ::CreateWindowExW(0, className, L"", style, 0, 0, 10, 10, parent, nullptr, nullptr, nullptr);
    const DWORD code = ::GetLastError();
    if (hwnd) ::DestroyWindow(hwnd);
    return hwnd ? 0 : code;
}
} // namespace

TEST(WindowError, FailuresNameTheApiAndTheErrorCodeInGerman)
{
    TTestForm form;
    struct Case {
        const char* what;
        std::optional<EWindowError> error;
        std::wstring api;
        DWORD code;
        std::u16string message; // %d: the code
    };
    const Case cases[] = {
        {"control of an unknown class", Raised([&] { UnknownControl().Create(form.Handle()); }), L"CreateWindowExW",
         SystemCode(L"Tessarel.NoSuchClass", WS_CHILD, form.Handle()),
         u"Das Steuerelement konnte nicht erstellt werden (CreateWindowExW, Fehler %d)."},
        {"child window without a parent", Raised([] { ParentlessChild(); }), L"CreateWindowExW",
         SystemCode(L"STATIC", WS_CHILD, nullptr), u"Das Fenster konnte nicht erstellt werden (CreateWindowExW, Fehler %d)."},
        {"COM result", EWindowError(window_action::kFileDialog, L"IFileSaveDialog::Show", 0x80070005), L"IFileSaveDialog::Show",
         0x80070005, u"Der Dateidialog konnte nicht angezeigt werden (IFileSaveDialog::Show, Fehler 0x80070005)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.error.has_value());
        EXPECT_NE(c.code, 0u);
        EXPECT_EQ(c.error->Api(), c.api);
        EXPECT_EQ(c.error->Code(), c.code);
        const std::u16string message = FormatText(c.message, u"%d", IntToText(c.code));
        EXPECT_EQ(c.error->Message(), message);
        // What the error reporter shows is the same text.
        EXPECT_EQ(ExceptionText(std::make_exception_ptr(*c.error)), ToWide(message));
    }
}

// --- Forms of the application ---------------------------------------------------------------------

namespace {
// A top-level form that records the keys it previews; `onKey` may act on them (and close the form).
class KeyForm : public TWindow {
public:
    explicit KeyForm(HWND owner = nullptr)
    {
        CreateHandle(L"TessarelKeyForm", 0, WS_OVERLAPPEDWINDOW, L"Tasten", 0, 0, 200, 150, owner);
        SetKeyPreview(true);
    }
    bool PreviewKeyDown(WPARAM key) override
    {
        keys.push_back(key);
        auto handler = onKey; // the handler may delete this form
        return handler && handler(key);
    }
    std::vector<WPARAM> keys;
    std::function<bool(WPARAM)> onKey;
};

void PressKey(HWND hwnd, WPARAM key) { ::PostMessageW(hwnd, WM_KEYDOWN, key, 1); }
} // namespace

TEST(Application, FormsMadeAndDestroyedWhileMessagesFlowLeaveTheList)
{
    TApplication application;
    KeyForm main;
    application.AddForm(&main);

    // A dialog made on the fly: registered, used, deleted while a key for it still waits.
    auto dialog = std::make_unique<KeyForm>(main.Handle());
    application.AddForm(dialog.get());
    PressKey(dialog->Handle(), 'A');
    PressKey(main.Handle(), 'B');
    application.ProcessMessages();
    EXPECT_EQ(dialog->keys, std::vector<WPARAM>{'A'});
    EXPECT_EQ(main.keys, std::vector<WPARAM>{'B'});
    const TWindow* deleted = dialog.get();
    PressKey(dialog->Handle(), 'C');
    dialog.reset();
    EXPECT_FALSE(application.HasForm(deleted));
    PressKey(main.Handle(), 'D');
    application.ProcessMessages();
    EXPECT_EQ(main.keys, (std::vector<WPARAM>{'B', 'D'}));

    // The window destroyed while the object lives on (closed by the user).
    KeyForm closed(main.Handle());
    application.AddForm(&closed);
    ::DestroyWindow(closed.Handle());
    EXPECT_EQ(closed.Handle(), nullptr);
    EXPECT_FALSE(application.HasForm(&closed));

    // A dialog that deletes itself from its own key preview; the keys after it go to the main window.
    auto escaping = std::make_unique<KeyForm>(main.Handle());
    application.AddForm(escaping.get());
    escaping->onKey = [&](WPARAM key) {
        if (key != VK_ESCAPE) return false;
        escaping.reset();
        return true;
    };
    PressKey(escaping->Handle(), VK_ESCAPE);
    PressKey(main.Handle(), 'E');
    application.ProcessMessages();
    EXPECT_EQ(escaping, nullptr);
    EXPECT_EQ(main.keys, (std::vector<WPARAM>{'B', 'D', 'E'}));
    EXPECT_TRUE(application.HasForm(&main));
}

// --- Timers and registered messages ---------------------------------------------------------------

namespace {
// A window made only when asked, so that timers can be set up before it exists.
class LateWindow : public TWindow {
public:
    void Create() { CreateHandle(L"TessarelLateWindow", 0, WS_OVERLAPPEDWINDOW, L"Später", 0, 0, 100, 100, nullptr); }
    using TWindow::OnRegisteredMessage;
};
} // namespace

TEST(Timer, EnabledBeforeItsWindowExistsItStartsWithTheWindow)
{
    TApplication application;
    LateWindow window;
    int ticks = 0;
    TTimer timer(window, 3, 10, [&] { ++ticks; });
    timer.SetEnabled(true);
    EXPECT_TRUE(timer.Enabled());
    window.Create();
    PumpUntil(application, [&] { return ticks >= 2; });
    EXPECT_GE(ticks, 2);

    // A destroyed timer stops and forgets its handler, even for a WM_TIMER already under way.
    {
        TTimer gone(window, 4, 10, [&] { ticks += 1000; });
        gone.SetEnabled(true);
    }
    const int before = ticks;
    ::SendMessageW(window.Handle(), WM_TIMER, 4, 0);
    EXPECT_LT(ticks, before + 1000);
}

TEST(Window, RegisteredMessagesReachTheirHandlers)
{
    LateWindow window;
    window.Create();
    std::vector<std::pair<WPARAM, LPARAM>> seen;
    const UINT ping = window.OnRegisteredMessage(L"Tessarel.Test.Ping", [&](WPARAM w, LPARAM l) -> LRESULT {
        seen.emplace_back(w, l);
        return 42;
    });
    // The same number as every other process of the session gets for the name.
    EXPECT_EQ(ping, ::RegisterWindowMessageW(L"Tessarel.Test.Ping"));
    EXPECT_EQ(::SendMessageW(window.Handle(), ping, 1, 2), 42);
    EXPECT_EQ(seen, (std::vector<std::pair<WPARAM, LPARAM>>{{1, 2}}));
    // Another registered message goes to the default handling.
    EXPECT_EQ(::SendMessageW(window.Handle(), ::RegisterWindowMessageW(L"Tessarel.Test.Other"), 3, 4), 0);
    EXPECT_EQ(seen.size(), 1u);
}

namespace {
// A fixed-size window with an edit on its page and a label on its bottom bar.
class ColouredForm : public TFixedForm {
public:
    ColouredForm()
    {
        CreateForm(L"TessarelColouredForm", nullptr);
        const RECT page = PageRect();
        const RECT bar = BarRect();
        edit.Create(Handle(), 10, {page.left + 10, page.top + 10, 120, 21}, L"rot auf gelb");
        label.Create(Handle(), 11, {bar.left + 10, bar.top + 10, 120, 16}, L"unten");
    }
    TEdit edit;
    TLabel label;
};

// What the form answers for a control's colour question, and the colours it set in the DC.
struct Answer {
    HBRUSH brush;
    COLORREF text, back;
};
Answer AskColour(HWND form, UINT msg, HWND control)
{
    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    const auto brush = reinterpret_cast<HBRUSH>(::SendMessageW(form, msg, reinterpret_cast<WPARAM>(dc),
                                                               reinterpret_cast<LPARAM>(control)));
    const Answer answer{brush, ::GetTextColor(dc), ::GetBkColor(dc)};
    ::DeleteDC(dc);
    ::ReleaseDC(nullptr, screen);
    return answer;
}
} // namespace

// Controls on fixed-size windows take the colours they were given, edits included; the others the
// colour of the area they stand on.
TEST(FixedForm, ControlColoursOnThePageAndTheBar)
{
    TApplication application;
    {
        ColouredForm form;
        const COLORREF red = RGB(200, 0, 0), yellow = RGB(255, 255, 0);
        form.edit.SetColours(red, yellow);
        const Answer edit = AskColour(form.Handle(), WM_CTLCOLOREDIT, form.edit.Handle());
        EXPECT_NE(edit.brush, nullptr);
        EXPECT_EQ(edit.text, red);
        EXPECT_EQ(edit.back, yellow);
        const Answer label = AskColour(form.Handle(), WM_CTLCOLORSTATIC, form.label.Handle());
        EXPECT_EQ(label.brush, theme::Brush(theme::kLightCream)) << "a label on the bottom bar";
    }
}
