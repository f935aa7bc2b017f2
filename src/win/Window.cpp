#include "win/Window.h"

#include "win/Application.h"
#include "win/Controls.h"
#include "win/Dpi.h"
#include "win/ErrorReporter.h"
#include "win/Theme.h"
#include "win/WindowError.h"

#include <vector>

TWindow::~TWindow()
{
    // The message loop must not meet this object again, whether its window still exists or not.
    TApplication::FormGone(this);
    if (hwnd_) {
        // Detach first so the destroy messages do not reach a half-destroyed object.
        ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        HWND h = hwnd_;
        hwnd_ = nullptr;
        ::DestroyWindow(h);
    }
}

void TWindow::CreateHandle(const wchar_t* className, DWORD exStyle, DWORD style, const std::wstring& caption, int x,
                           int y, int width, int height, HWND parent, HMENU menu, HICON icon, HBRUSH background)
{
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    if (!::GetClassInfoExW(instance, className, &wc)) {
        wc = WNDCLASSEXW{};
        wc.cbSize = sizeof(wc);
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = &TWindow::Procedure;
        wc.hInstance = instance;
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        wc.hIcon = icon;
        wc.hbrBackground = background ? background : reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = className;
        if (!::RegisterClassExW(&wc)) ThrowLastWindowError(window_action::kRegisterClass, L"RegisterClassExW");
    }
    if (!::CreateWindowExW(exStyle, className, caption.c_str(), style, x, y, width, height, parent, menu, instance,
                           this))
        ThrowLastWindowError(window_action::kCreateWindow, L"CreateWindowExW");
    StartEnabledTimers();
}

LRESULT CALLBACK TWindow::Procedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept
{
    TWindow* self = nullptr;
    if (msg == WM_NCCREATE) {
        self = static_cast<TWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->hwnd_ = hwnd;
        self->dpi_ = dpi::WindowDpi(hwnd);
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    } else {
        self = reinterpret_cast<TWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    }
    if (!self) return ::DefWindowProcW(hwnd, msg, wParam, lParam);
    if (msg == WM_NCDESTROY) {
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        self->hwnd_ = nullptr;
        self->lastFocus_ = nullptr;
        TApplication::FormGone(self);
        return ::DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    try {
        return self->HandleMessage(msg, wParam, lParam);
    } catch (...) {
        ReportException(std::current_exception());
        return 0;
    }
}

LRESULT TWindow::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_COMMAND:
        if (auto reflected = TControl::Reflect(msg, wParam, lParam)) return *reflected;
        if (RunCommand(LOWORD(wParam))) return 0;
        break;
    case WM_NOTIFY: {
        if (auto reflected = TControl::Reflect(msg, wParam, lParam)) return *reflected;
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        auto it = notifies_.find({header->idFrom, header->code});
        if (it != notifies_.end()) return it->second(header);
        break;
    }
    case WM_DPICHANGED:
        ChangeDpi(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
        return 0;
    case WM_TIMER: {
        auto it = timers_.find(wParam);
        if (it != timers_.end()) {
            auto handler = it->second.handler; // the handler may delete its timer
            handler();
            return 0;
        }
        break;
    }
    case WM_ACTIVATE:
        if (tabNavigation_ && LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = ::GetFocus();
            if (focus && ::IsChild(hwnd_, focus)) lastFocus_ = focus;
        }
        break;
    case WM_SETFOCUS:
        // Back to the control that had the focus, as dialogs do when they are activated again.
        if (tabNavigation_ && lastFocus_ && ::IsChild(hwnd_, lastFocus_)) {
            ::SetFocus(lastFocus_);
            return 0;
        }
        break;
    default:
        if (msg >= 0xC000 && msg <= 0xFFFF) {
            auto it = registered_.find(msg);
            if (it != registered_.end()) {
                auto handler = it->second;
                return handler(wParam, lParam);
            }
        }
        break;
    }
    return DefaultHandling(msg, wParam, lParam);
}

LRESULT TWindow::DefaultHandling(UINT msg, WPARAM wParam, LPARAM lParam)
{
    return ::DefWindowProcW(hwnd_, msg, wParam, lParam);
}

UINT TWindow::OnRegisteredMessage(const wchar_t* name, std::function<LRESULT(WPARAM, LPARAM)> handler)
{
    const UINT msg = ::RegisterWindowMessageW(name);
    if (msg == 0) ThrowLastWindowError(window_action::kCreateWindow, L"RegisterWindowMessageW");
    registered_[msg] = std::move(handler);
    return msg;
}

bool TWindow::PlaceChild(int x, int y, int width, int height)
{
    RECT before{};
    ::GetClientRect(hwnd_, &before);
    ::SetWindowPos(hwnd_, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
    RECT after{};
    ::GetClientRect(hwnd_, &after);
    return after.right != before.right || after.bottom != before.bottom;
}

void TWindow::SetClientSize(int width, int height)
{
    // Twice: a menu bar may wrap into another line at the new width.
    for (int round = 0; round < 2; ++round) {
        RECT outer{};
        RECT client{};
        ::GetWindowRect(hwnd_, &outer);
        ::GetClientRect(hwnd_, &client);
        if (client.right == width && client.bottom == height) return;
        ::SetWindowPos(hwnd_, nullptr, 0, 0, outer.right - outer.left - client.right + width,
                       outer.bottom - outer.top - client.bottom + height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

namespace {
BOOL CALLBACK CollectWindow(HWND child, LPARAM found)
{
    reinterpret_cast<std::vector<HWND>*>(found)->push_back(child);
    return TRUE;
}
} // namespace

TWindow* TWindow::FromChild(HWND hwnd) noexcept
{
    if (reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(hwnd, GWLP_WNDPROC)) != &TWindow::Procedure) return nullptr;
    return reinterpret_cast<TWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

void TWindow::ChangeDpi(int dpi, const RECT& suggested)
{
    if (dpi <= 0) return;
    const int old = dpi_;
    const RECT target = suggested; // the message's rectangle may not outlive the calls below
    dpi_ = dpi;
    if (dpi != old) {
        theme::RescaleChildFonts(hwnd_, dpi);
        RescaleControls(hwnd_, old, dpi);
        // Windows of this class inside the window (a splitter, a panel) get no message of their
        // own: they take the new DPI here, before the window lays them out.
        std::vector<HWND> children;
        ::EnumChildWindows(hwnd_, &CollectWindow, reinterpret_cast<LPARAM>(&children));
        for (HWND child : children) {
            if (TWindow* inner = FromChild(child)) {
                inner->dpi_ = dpi;
                inner->DpiChanged(old);
            }
        }
        DpiChanged(old);
    }
    ::SetWindowPos(hwnd_, nullptr, target.left, target.top, target.right - target.left, target.bottom - target.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    ::RedrawWindow(hwnd_, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

bool TWindow::RunCommand(UINT id)
{
    auto it = commands_.find(id);
    if (it == commands_.end()) return false;
    auto handler = it->second; // a handler may re-register commands
    handler();
    return true;
}

void TWindow::SetShortcuts(const std::vector<TShortcut>& shortcuts)
{
    std::vector<ACCEL> table;
    for (const TShortcut& s : shortcuts) {
        BYTE flags = FVIRTKEY;
        if (s.ctrl) flags |= FCONTROL;
        if (s.shift) flags |= FSHIFT;
        if (s.alt) flags |= FALT;
        table.push_back({flags, s.key, static_cast<WORD>(s.command)});
    }
    UniqueAccelerators created;
    if (!table.empty()) {
        created.reset(::CreateAcceleratorTableW(table.data(), static_cast<int>(table.size())));
        if (!created) ThrowLastWindowError(window_action::kCreateAccelerators, L"CreateAcceleratorTableW");
    }
    accelerators_ = std::move(created);
}

namespace {
// The control that Tab leaves: a window inside a control (the edit of a combo box) stands for
// the control, a control inside a panel with WS_EX_CONTROLPARENT for itself.
HWND TabItemOf(HWND form, HWND focus)
{
    for (HWND parent = ::GetParent(focus); parent && parent != form; parent = ::GetParent(focus)) {
        if (::GetWindowLongPtrW(parent, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) break;
        focus = parent;
    }
    return focus;
}
} // namespace

bool TWindow::NavigateTab(const MSG& msg)
{
    if (!hwnd_ || msg.message != WM_KEYDOWN || msg.wParam != VK_TAB) return false;
    // Ctrl+Tab belongs to tab controls, Alt+Tab to the system.
    if ((::GetKeyState(VK_CONTROL) & 0x8000) || (::GetKeyState(VK_MENU) & 0x8000)) return false;
    HWND focus = ::GetFocus();
    if (focus && focus != hwnd_ && !::IsChild(hwnd_, focus)) return false;
    if (focus == hwnd_) focus = nullptr;
    if (focus) {
        MSG copy = msg;
        const LRESULT code = ::SendMessageW(focus, WM_GETDLGCODE, msg.wParam, reinterpret_cast<LPARAM>(&copy));
        if (code & (DLGC_WANTTAB | DLGC_WANTALLKEYS)) return false;
        focus = TabItemOf(hwnd_, focus);
    }
    const bool backwards = (::GetKeyState(VK_SHIFT) & 0x8000) != 0;
    HWND next = ::GetNextDlgTabItem(hwnd_, focus, backwards);
    if (!next || next == focus) return true;
    // An edit reached by Tab shows its whole text selected, as in dialogs.
    if (::SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) ::SendMessageW(next, EM_SETSEL, 0, -1);
    ::SetFocus(next);
    return true;
}

void TWindow::BringToFront()
{
    if (!hwnd_) return;
    ::SetWindowPos(hwnd_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ::SetForegroundWindow(hwnd_);
}

void TWindow::CenterOver(HWND owner)
{
    RECT area{};
    if (owner && ::IsWindowVisible(owner) && !::IsIconic(owner)) {
        ::GetWindowRect(owner, &area);
    } else {
        ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    }
    RECT self{};
    ::GetWindowRect(hwnd_, &self);
    const int w = self.right - self.left;
    const int h = self.bottom - self.top;
    const int x = area.left + ((area.right - area.left) - w) / 2;
    const int y = area.top + ((area.bottom - area.top) - h) / 2;
    ::SetWindowPos(hwnd_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TWindow::StartEnabledTimers() noexcept
{
    if (!hwnd_) return;
    for (const auto& [id, entry] : timers_) {
        if (entry.enabled) ::SetTimer(hwnd_, id, entry.interval, nullptr);
    }
}

// --- Timer ----------------------------------------------------------------------------------------

TTimer::TTimer(TWindow& owner, UINT_PTR id, UINT intervalMs, std::function<void()> onTimer) : owner_(owner), id_(id)
{
    owner_.timers_[id_] = {std::move(onTimer), intervalMs, false};
}

TTimer::~TTimer()
{
    auto it = owner_.timers_.find(id_);
    if (it == owner_.timers_.end()) return;
    if (it->second.enabled && owner_.Handle()) ::KillTimer(owner_.Handle(), id_);
    owner_.timers_.erase(it);
}

TWindow::TimerEntry& TTimer::Entry() const { return owner_.timers_.at(id_); }

bool TTimer::Enabled() const noexcept
{
    auto it = owner_.timers_.find(id_);
    return it != owner_.timers_.end() && it->second.enabled;
}

UINT TTimer::Interval() const noexcept
{
    auto it = owner_.timers_.find(id_);
    return it != owner_.timers_.end() ? it->second.interval : 0;
}

void TTimer::SetEnabled(bool on)
{
    TWindow::TimerEntry& entry = Entry();
    if (on == entry.enabled) return;
    entry.enabled = on;
    if (!owner_.Handle()) return; // started with the window
    if (on) {
        ::SetTimer(owner_.Handle(), id_, entry.interval, nullptr);
    } else {
        ::KillTimer(owner_.Handle(), id_);
    }
}

void TTimer::SetInterval(UINT ms)
{
    TWindow::TimerEntry& entry = Entry();
    entry.interval = ms;
    if (entry.enabled && owner_.Handle()) ::SetTimer(owner_.Handle(), id_, ms, nullptr); // restarts the count
}
