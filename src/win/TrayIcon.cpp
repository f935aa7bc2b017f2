#include "win/TrayIcon.h"

#include "win/MessageFilter.h"

#include <algorithm>

namespace {
constexpr UINT kIconId = 1;
constexpr UINT_PTR kAnimationTimer = 1;

template <size_t N>
void CopyText(wchar_t (&target)[N], const std::wstring& text)
{
    const size_t n = std::min(text.size(), N - 1);
    std::copy_n(text.c_str(), n, target);
    target[n] = L'\0';
}

} // namespace

class TTrayIcon::TTrayWindow : public TWindow {
public:
    explicit TTrayWindow(TTrayIcon& owner) : owner_(owner)
    {
        // A hidden top-level window, not a message-only one: only top-level windows hear the
        // shell's "TaskbarCreated" broadcast.
        CreateHandle(L"TessarelTrayWindow", WS_EX_TOOLWINDOW, WS_POPUP, L"", 0, 0, 0, 0, nullptr);
        owner_.taskbarCreated_ = OnRegisteredMessage(L"TaskbarCreated", [this](WPARAM, LPARAM) -> LRESULT {
            // The shell started anew and knows no icons: add ours again.
            if (owner_.wanted_) owner_.added_ = owner_.AddAgain();
            return 0;
        });
    }

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == kCallbackMessage) {
            owner_.HandleCallback(lParam);
            return 0;
        }
        return TWindow::HandleMessage(msg, wParam, lParam);
    }

private:
    TTrayIcon& owner_;
};

TTrayIcon::TTrayIcon(NotifyFunction notify) : notify_(std::move(notify))
{
    if (!notify_) notify_ = [](DWORD message, NOTIFYICONDATAW& data) { return ::Shell_NotifyIconW(message, &data); };
    window_ = std::make_unique<TTrayWindow>(*this);
    AllowMessageThroughFilter(taskbarCreated_, window_->Handle());
    AllowMessageThroughFilter(kCallbackMessage, window_->Handle());
    timer_ = std::make_unique<TTimer>(*window_, kAnimationTimer, kAnimationIntervalMs, [this] { AnimationStep(); });
}

TTrayIcon::~TTrayIcon()
{
    timer_.reset();
    try {
        Hide();
    } catch (...) {
        // The notify function is the caller's (a test's recorder may throw): the icon goes with
        // the window all the same.
    }
}

HWND TTrayIcon::WindowHandle() const noexcept { return window_ ? window_->Handle() : nullptr; }

NOTIFYICONDATAW TTrayIcon::BaseData(UINT flags) const
{
    NOTIFYICONDATAW data{};
    // The size of the Windows XP layout: accepted by every later shell, and no field beyond it is used.
    data.cbSize = NOTIFYICONDATAW_V2_SIZE;
    data.hWnd = WindowHandle();
    data.uID = kIconId;
    data.uFlags = flags;
    return data;
}

HICON TTrayIcon::CurrentIcon() const
{
    if (animating_ && frame_ < pictures_.size()) return pictures_[frame_];
    return icon_;
}

bool TTrayIcon::Add()
{
    NOTIFYICONDATAW data = BaseData(NIF_MESSAGE | NIF_ICON | NIF_TIP);
    data.uCallbackMessage = kCallbackMessage;
    data.hIcon = CurrentIcon();
    CopyText(data.szTip, hint_);
    return notify_(NIM_ADD, data) != FALSE;
}

bool TTrayIcon::AddAgain()
{
    if (Add()) return true;
    // The message also comes while the shell still shows the icon (then the add is refused):
    // bring that icon up to date instead.
    NOTIFYICONDATAW data = BaseData(NIF_MESSAGE | NIF_ICON | NIF_TIP);
    data.uCallbackMessage = kCallbackMessage;
    data.hIcon = CurrentIcon();
    CopyText(data.szTip, hint_);
    return notify_(NIM_MODIFY, data) != FALSE;
}

void TTrayIcon::Modify(UINT flags)
{
    if (!added_) return;
    NOTIFYICONDATAW data = BaseData(flags);
    data.hIcon = CurrentIcon();
    CopyText(data.szTip, hint_);
    notify_(NIM_MODIFY, data);
}

void TTrayIcon::SetIcon(HICON icon)
{
    icon_ = icon;
    if (!animating_) Modify(NIF_ICON);
}

void TTrayIcon::SetHint(const std::wstring& hint)
{
    hint_ = hint;
    Modify(NIF_TIP);
}

bool TTrayIcon::Show()
{
    wanted_ = true;
    if (!added_) added_ = Add();
    return added_;
}

void TTrayIcon::Hide()
{
    wanted_ = false;
    if (!added_) return;
    NOTIFYICONDATAW data = BaseData(0);
    notify_(NIM_DELETE, data);
    added_ = false;
}

void TTrayIcon::SetMenu(const std::vector<TMenuItem>& items) { menuItems_ = items; }

void TTrayIcon::HandleCallback(LPARAM mouseMessage)
{
    switch (static_cast<UINT>(mouseMessage)) {
    case WM_LBUTTONUP:
        if (click_) {
            auto handler = click_;
            handler();
        }
        break;
    case WM_RBUTTONUP: {
        if (menuItems_.empty()) break;
        UniqueMenu menu = BuildPopupMenu(menuItems_);
        POINT at{};
        ::GetCursorPos(&at);
        const UINT id = TrackMenu(WindowHandle(), menu.get(), at);
        if (id != 0 && menuCommand_) {
            auto handler = menuCommand_;
            handler(id);
        }
        break;
    }
    default:
        break;
    }
}

void TTrayIcon::SetAnimation(std::vector<HICON> pictures)
{
    pictures_ = std::move(pictures);
    frame_ = 0;
    if (animating_) Modify(NIF_ICON);
}

void TTrayIcon::StartAnimation()
{
    if (animating_ || pictures_.empty()) return;
    animating_ = true;
    frame_ = 0;
    Modify(NIF_ICON);
    timer_->SetEnabled(true);
}

void TTrayIcon::StopAnimation()
{
    timer_->SetEnabled(false);
    if (!animating_) return;
    animating_ = false;
    frame_ = 0;
    // Back to the first picture of the animation.
    if (!pictures_.empty()) icon_ = pictures_.front();
    Modify(NIF_ICON);
}

void TTrayIcon::AnimationStep()
{
    if (!animating_ || pictures_.empty()) return;
    frame_ = (frame_ + 1) % pictures_.size();
    Modify(NIF_ICON);
}

void TTrayIcon::SetAnimationInterval(UINT ms) { timer_->SetInterval(ms); }

bool TTrayIcon::ShowBalloon(const std::wstring& title, const std::wstring& text, TBalloonIcon icon, UINT timeoutMs)
{
    if (!added_) return false;
    NOTIFYICONDATAW data = BaseData(NIF_INFO);
    CopyText(data.szInfoTitle, title);
    CopyText(data.szInfo, text);
    data.uTimeout = timeoutMs;
    switch (icon) {
    case TBalloonIcon::Info:
        data.dwInfoFlags = NIIF_INFO;
        break;
    case TBalloonIcon::Warning:
        data.dwInfoFlags = NIIF_WARNING;
        break;
    case TBalloonIcon::Error:
        data.dwInfoFlags = NIIF_ERROR;
        break;
    default:
        data.dwInfoFlags = NIIF_NONE;
        break;
    }
    return notify_(NIM_MODIFY, data) != FALSE;
}
