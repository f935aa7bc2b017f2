#pragma once
// The program's icon in the notification area: hint, a pop-up menu on the right mouse button, a
// click event for the left one, an animation through a list of pictures, balloon messages, and
// re-adding itself when the shell (Explorer) restarts. It brings its own hidden window, so any
// window of the program can own it.
#include "win/Bars.h"

#include <windows.h>

#include <shellapi.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

enum class TBalloonIcon { None, Info, Warning, Error };

class TTrayIcon {
public:
    // Every call to the shell goes through this function (tests record the calls instead).
    using NotifyFunction = std::function<BOOL(DWORD message, NOTIFYICONDATAW& data)>;

    static constexpr UINT kAnimationIntervalMs = 200;

    explicit TTrayIcon(NotifyFunction notify = {});
    ~TTrayIcon(); // removes the icon
    TTrayIcon(const TTrayIcon&) = delete;
    TTrayIcon& operator=(const TTrayIcon&) = delete;

    // The picture shown while no animation runs (lent, not owned).
    void SetIcon(HICON icon);
    void SetHint(const std::wstring& hint); // at most 127 characters are shown
    const std::wstring& Hint() const noexcept { return hint_; }

    // Adds the icon to the notification area; false when the shell refused (no taskbar yet, as
    // early in a logon). The icon stays wanted all the same and is added when the shell announces
    // itself with "TaskbarCreated".
    bool Show();
    void Hide();
    void SetVisible(bool on)
    {
        if (on) {
            Show();
        } else {
            Hide();
        }
    }
    bool Visible() const noexcept { return wanted_; }
    // The shell holds the icon now.
    bool Added() const noexcept { return added_; }

    void SetMenu(const std::vector<TMenuItem>& items);
    // The chosen menu entry's id.
    void OnMenuCommand(std::function<void(UINT id)> handler) { menuCommand_ = std::move(handler); }
    // A click with the left mouse button.
    void OnClick(std::function<void()> handler) { click_ = std::move(handler); }

    // Pictures of the animation (lent, not owned). Stopping shows the first of them again.
    void SetAnimation(std::vector<HICON> pictures);
    void StartAnimation();
    void StopAnimation();
    bool Animating() const noexcept { return animating_; }
    // The picture of the animation now shown.
    size_t AnimationIndex() const noexcept { return frame_; }
    // Shows the next picture (what the timer does every interval).
    void AnimationStep();
    void SetAnimationInterval(UINT ms);

    // A balloon message from the icon; `timeoutMs` is a wish that newer systems ignore.
    bool ShowBalloon(const std::wstring& title, const std::wstring& text, TBalloonIcon icon, UINT timeoutMs);

    // The hidden window that receives the icon's mouse messages.
    HWND WindowHandle() const noexcept;
    // The window message through which the icon reports mouse actions.
    static constexpr UINT kCallbackMessage = WM_APP + 0x54;

private:
    class TTrayWindow;
    friend class TTrayWindow;

    NOTIFYICONDATAW BaseData(UINT flags) const;
    bool Add();
    bool AddAgain();
    void Modify(UINT flags);
    void HandleCallback(LPARAM mouseMessage);
    HICON CurrentIcon() const;

    NotifyFunction notify_;
    std::unique_ptr<TTrayWindow> window_;
    std::unique_ptr<TTimer> timer_;
    HICON icon_ = nullptr;
    std::wstring hint_;
    std::vector<TMenuItem> menuItems_;
    std::function<void(UINT)> menuCommand_;
    std::function<void()> click_;
    std::vector<HICON> pictures_;
    size_t frame_ = 0;
    bool animating_ = false;
    bool wanted_ = false;
    bool added_ = false;
    UINT taskbarCreated_ = 0;
};
