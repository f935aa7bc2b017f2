#pragma once
// Base of every window class of the program. A static procedure stores `this` at WM_NCCREATE,
// hands each message to HandleMessage and clears the link at WM_NCDESTROY. No exception crosses
// it: whatever escapes a handler goes to ReportException and the program keeps running.
//
// Handlers are registered per event: OnCommand(id, ...) for menu items, buttons and accelerators,
// OnNotify(id, code, ...) for common-control notifications, and TTimer for timers.
#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <utility>

class TWindow {
public:
    TWindow() = default;
    TWindow(const TWindow&) = delete;
    TWindow& operator=(const TWindow&) = delete;
    virtual ~TWindow();

    HWND Handle() const noexcept { return hwnd_; }
    bool Visible() const { return hwnd_ && ::IsWindowVisible(hwnd_); }
    void Show() { ::ShowWindow(hwnd_, SW_SHOW); }
    void Hide() { ::ShowWindow(hwnd_, SW_HIDE); }
    void BringToFront();
    void SetCaption(const std::wstring& text) { ::SetWindowTextW(hwnd_, text.c_str()); }
    // Places the window centred over `owner`, or over the work area when there is none.
    void CenterOver(HWND owner);

    // Sees key presses of its child controls before they do (when registered with the
    // application). Return true when the key was handled and must not reach the control.
    virtual bool PreviewKeyDown(WPARAM key) { return false; }
    bool WantsKeyPreview() const noexcept { return keyPreview_; }
    // Dialog navigation (Tab, Enter, Esc) for windows that hold controls.
    bool WantsDialogKeys() const noexcept { return dialogKeys_; }

protected:
    // Registers the window class `className` once (with this class's procedure) and creates the
    // window. Throws on failure.
    void CreateHandle(const wchar_t* className, DWORD exStyle, DWORD style, const std::wstring& caption, int x, int y,
                      int width, int height, HWND parent, HMENU menu = nullptr, HICON icon = nullptr,
                      HBRUSH background = nullptr);

    virtual LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT DefaultHandling(UINT msg, WPARAM wParam, LPARAM lParam);

    void OnCommand(UINT id, std::function<void()> handler) { commands_[id] = std::move(handler); }
    void OnNotify(UINT_PTR id, UINT code, std::function<LRESULT(NMHDR*)> handler)
    {
        notifies_[{id, code}] = std::move(handler);
    }
    // Runs a command handler as if the user had chosen it (menus, buttons and tests).
    bool RunCommand(UINT id);

    void SetKeyPreview(bool on) noexcept { keyPreview_ = on; }
    void SetDialogKeys(bool on) noexcept { dialogKeys_ = on; }

private:
    static LRESULT CALLBACK Procedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept;
    friend class TTimer;

    HWND hwnd_ = nullptr;
    bool keyPreview_ = false;
    bool dialogKeys_ = false;
    std::map<UINT, std::function<void()>> commands_;
    std::map<std::pair<UINT_PTR, UINT>, std::function<LRESULT(NMHDR*)>> notifies_;
    std::map<UINT_PTR, std::function<void()>> timers_;
};

// A window timer: WM_TIMER of its owner calls the handler. Stopped on destruction.
class TTimer {
public:
    TTimer(TWindow& owner, UINT_PTR id, UINT intervalMs, std::function<void()> onTimer);
    ~TTimer();
    TTimer(const TTimer&) = delete;
    TTimer& operator=(const TTimer&) = delete;

    void SetEnabled(bool on);
    bool Enabled() const noexcept { return enabled_; }
    UINT Interval() const noexcept { return interval_; }
    void SetInterval(UINT ms);

private:
    TWindow& owner_;
    UINT_PTR id_;
    UINT interval_;
    bool enabled_ = false;
};
