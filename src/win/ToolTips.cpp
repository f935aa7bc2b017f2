#include "win/ToolTips.h"

#include "win/Controls.h"
#include "win/WindowError.h"

#include <commctrl.h>

#include <vector>

TToolTips::~TToolTips()
{
    if (hwnd_ && ::IsWindow(hwnd_)) ::DestroyWindow(hwnd_);
}

void TToolTips::Create(HWND form)
{
    InitCommonControlsOnce();
    hwnd_ = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, form, nullptr,
                              ::GetModuleHandleW(nullptr), nullptr);
    if (!hwnd_) ThrowLastWindowError(window_action::kCreateControl, L"CreateWindowExW");
}

namespace {
TTTOOLINFOW ToolOf(HWND control)
{
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = ::GetParent(control);
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    return tool;
}
} // namespace

void TToolTips::Add(HWND control, const std::wstring& hint)
{
    TTTOOLINFOW tool = ToolOf(control);
    std::wstring text = hint; // the tooltip copies the text
    tool.lpszText = text.data();
    ::SendMessageW(hwnd_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    if (!::SendMessageW(hwnd_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool)))
        ThrowLastWindowError(window_action::kCreateControl, L"TTM_ADDTOOLW");
}

std::wstring TToolTips::Hint(HWND control) const
{
    TTTOOLINFOW tool = ToolOf(control);
    if (!::SendMessageW(hwnd_, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool))) return {};
    std::vector<wchar_t> buffer(1024, L'\0'); // hints are short; the tooltip copies at most 80 without a size
    tool.lpszText = buffer.data();
    ::SendMessageW(hwnd_, TTM_GETTEXTW, buffer.size(), reinterpret_cast<LPARAM>(&tool));
    return buffer.data();
}

// --- Balloon -------------------------------------------------------------------------------------

namespace {
constexpr UINT_PTR kBalloonSubclass = 0x7445;
constexpr UINT_PTR kBalloonTimer = 0x7445;
constexpr UINT kBalloonMs = 6000;

TTTOOLINFOW BalloonTool(HWND control)
{
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.uFlags = TTF_IDISHWND | TTF_TRACK | TTF_ABSOLUTE;
    tool.hwnd = control;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    return tool;
}
} // namespace

TBalloonTip::~TBalloonTip()
{
    if (control_ && ::IsWindow(control_)) ::RemoveWindowSubclass(control_, ControlProc, kBalloonSubclass);
    if (hwnd_ && ::IsWindow(hwnd_)) ::DestroyWindow(hwnd_);
}

void TBalloonTip::Show(HWND control, const std::wstring& title, const std::wstring& text)
{
    Hide();
    if (!hwnd_ || !::IsWindow(hwnd_)) {
        hwnd_ = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_BALLOON,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, ::GetAncestor(control, GA_ROOT),
                                  nullptr, ::GetModuleHandleW(nullptr), nullptr);
        if (!hwnd_) ThrowLastWindowError(window_action::kCreateControl, L"CreateWindowExW");
        ::SendMessageW(hwnd_, TTM_SETMAXTIPWIDTH, 0, 320);
    }
    if (control_ != control) {
        if (control_ && ::IsWindow(control_)) ::RemoveWindowSubclass(control_, ControlProc, kBalloonSubclass);
        control_ = control;
        ::SetWindowSubclass(control_, ControlProc, kBalloonSubclass, reinterpret_cast<DWORD_PTR>(this));
    }
    title_ = title;
    text_ = text;
    TTTOOLINFOW tool = BalloonTool(control);
    tool.lpszText = text_.data();
    ::SendMessageW(hwnd_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    ::SendMessageW(hwnd_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    ::SendMessageW(hwnd_, TTM_SETTITLEW, TTI_WARNING, reinterpret_cast<LPARAM>(title_.c_str()));
    RECT box{};
    ::GetWindowRect(control, &box);
    // The stem points at the box a little in from its left edge, just below it.
    ::SendMessageW(hwnd_, TTM_TRACKPOSITION, 0, MAKELPARAM(box.left + (box.bottom - box.top) / 2, box.bottom - 2));
    ::SendMessageW(hwnd_, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
    ::SetTimer(control, kBalloonTimer, kBalloonMs, nullptr);
}

void TBalloonTip::Hide()
{
    if (!hwnd_ || !control_) return;
    TTTOOLINFOW tool = BalloonTool(control_);
    ::SendMessageW(hwnd_, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
    if (::IsWindow(control_)) ::KillTimer(control_, kBalloonTimer);
}

bool TBalloonTip::Visible() const { return hwnd_ && ::IsWindowVisible(hwnd_); }

LRESULT CALLBACK TBalloonTip::ControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR self)
{
    auto* balloon = reinterpret_cast<TBalloonTip*>(self);
    switch (msg) {
    case WM_TIMER:
        if (wParam == kBalloonTimer) {
            balloon->Hide();
            return 0;
        }
        break;
    case WM_KEYDOWN:
    case WM_KILLFOCUS:
    case WM_LBUTTONDOWN: balloon->Hide(); break;
    case WM_NCDESTROY:
        ::RemoveWindowSubclass(hwnd, ControlProc, kBalloonSubclass);
        balloon->control_ = nullptr;
        break;
    default: break;
    }
    return ::DefSubclassProc(hwnd, msg, wParam, lParam);
}
