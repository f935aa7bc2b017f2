#include "win/Window.h"

#include "win/ErrorReporter.h"

#include <stdexcept>

TWindow::~TWindow()
{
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
        if (!::RegisterClassExW(&wc)) throw std::runtime_error("RegisterClassExW failed");
    }
    if (!::CreateWindowExW(exStyle, className, caption.c_str(), style, x, y, width, height, parent, menu, instance,
                           this))
        throw std::runtime_error("CreateWindowExW failed");
}

LRESULT CALLBACK TWindow::Procedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept
{
    TWindow* self = nullptr;
    if (msg == WM_NCCREATE) {
        self = static_cast<TWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->hwnd_ = hwnd;
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    } else {
        self = reinterpret_cast<TWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    }
    if (!self) return ::DefWindowProcW(hwnd, msg, wParam, lParam);
    if (msg == WM_NCDESTROY) {
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        self->hwnd_ = nullptr;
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
        if (RunCommand(LOWORD(wParam))) return 0;
        break;
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        auto it = notifies_.find({header->idFrom, header->code});
        if (it != notifies_.end()) return it->second(header);
        break;
    }
    case WM_TIMER: {
        auto it = timers_.find(wParam);
        if (it != timers_.end()) {
            it->second();
            return 0;
        }
        break;
    }
    default:
        break;
    }
    return DefaultHandling(msg, wParam, lParam);
}

LRESULT TWindow::DefaultHandling(UINT msg, WPARAM wParam, LPARAM lParam)
{
    return ::DefWindowProcW(hwnd_, msg, wParam, lParam);
}

bool TWindow::RunCommand(UINT id)
{
    auto it = commands_.find(id);
    if (it == commands_.end()) return false;
    auto handler = it->second; // a handler may re-register commands
    handler();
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

TTimer::TTimer(TWindow& owner, UINT_PTR id, UINT intervalMs, std::function<void()> onTimer)
    : owner_(owner), id_(id), interval_(intervalMs)
{
    owner_.timers_[id_] = std::move(onTimer);
}

TTimer::~TTimer()
{
    if (enabled_ && owner_.Handle()) ::KillTimer(owner_.Handle(), id_);
}

void TTimer::SetEnabled(bool on)
{
    if (on == enabled_) return;
    enabled_ = on;
    if (!owner_.Handle()) return;
    if (on) {
        ::SetTimer(owner_.Handle(), id_, interval_, nullptr);
    } else {
        ::KillTimer(owner_.Handle(), id_);
    }
}

void TTimer::SetInterval(UINT ms)
{
    interval_ = ms;
    if (enabled_ && owner_.Handle()) ::SetTimer(owner_.Handle(), id_, interval_, nullptr); // restarts the count
}
