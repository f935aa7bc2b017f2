#pragma once
// Base of every window class of the program. A static procedure stores `this` at WM_NCCREATE,
// hands each message to HandleMessage and clears the link at WM_NCDESTROY. No exception crosses
// it: whatever escapes a handler goes to ReportException and the program keeps running.
//
// Handlers are registered per event: OnCommand(id, ...) for menu items, buttons and accelerators,
// OnNotify(id, code, ...) for common-control notifications, OnRegisteredMessage for messages
// named through RegisterWindowMessageW, and TTimer for timers. WM_COMMAND and WM_NOTIFY of a
// control wrapper are offered to the wrapper first (TControl::Reflect), so that a control can
// answer what only its parent hears.
//
// A window registered with the application (TApplication::AddForm) stays registered until its
// window is destroyed or the object goes, whichever comes first.
//
// Sizes are laid out in 96-DPI units through Scale(). When the window moves to a monitor of
// another DPI (WM_DPICHANGED), the base gives its controls the program's fonts at the new DPI,
// calls DpiChanged for the window's own layout and takes the size the system suggests.
#include "win/Gdi.h"

#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

// A key combination that runs a command of the window (through its accelerator table).
struct TShortcut {
    WORD key = 0; // virtual-key code, e.g. VK_F5 or 'F'
    UINT command = 0;
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
};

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

    // The DPI the window is laid out for, and a length in 96-DPI units in its pixels.
    int Dpi() const noexcept { return dpi_; }
    int Scale(int units96) const noexcept { return ::MulDiv(units96, dpi_, 96); }

    // Sees key presses of its child controls before they do (when registered with the
    // application). Return true when the key was handled and must not reach the control.
    virtual bool PreviewKeyDown(WPARAM /*key*/) { return false; }
    bool WantsKeyPreview() const noexcept { return keyPreview_; }
    // Dialog navigation (Tab, Enter, Esc, access keys) for dialog-like windows that hold controls.
    bool WantsDialogKeys() const noexcept { return dialogKeys_; }
    // The window's shortcuts, translated by the application for messages of this window and its
    // controls; nullptr when it has none.
    HACCEL Accelerators() const noexcept { return accelerators_.get(); }
    // Tab and Shift+Tab move the focus through the controls (WS_TABSTOP, descending into children
    // with WS_EX_CONTROLPARENT), without the Enter and Esc handling of dialogs: for main windows.
    bool WantsTabNavigation() const noexcept { return tabNavigation_; }
    // Moves the focus for a Tab key message of this window or its controls; false when the
    // message is no such key or the focused control keeps Tab for itself.
    bool NavigateTab(const MSG& msg);

protected:
    // Registers the window class `className` once (with this class's procedure) and creates the
    // window. Throws EWindowError on failure. Timers enabled before now start with the window.
    void CreateHandle(const wchar_t* className, DWORD exStyle, DWORD style, const std::wstring& caption, int x, int y,
                      int width, int height, HWND parent, HMENU menu = nullptr, HICON icon = nullptr,
                      HBRUSH background = nullptr);

    // Sizes the window so that its client area is width x height pixels, whatever its frame and
    // menu bar take (measured, not computed: Wine's frame at another DPI differs from the formula).
    void SetClientSize(int width, int height);
    // Moves and sizes a child panel, painted anew at its new place (the bits the system would copy
    // along show its bars and lists as laid out for the old size). True when its client size
    // changed: it has then laid itself out on WM_SIZE; otherwise (the same size at a new DPI)
    // the caller lays it out.
    bool PlaceChild(int x, int y, int width, int height);

    virtual LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT DefaultHandling(UINT msg, WPARAM wParam, LPARAM lParam);

    void OnCommand(UINT id, std::function<void()> handler) { commands_[id] = std::move(handler); }
    void OnNotify(UINT_PTR id, UINT code, std::function<LRESULT(NMHDR*)> handler)
    {
        notifies_[{id, code}] = std::move(handler);
    }
    // Handles the message registered under `name` (RegisterWindowMessageW, the same number in
    // every process of the session, e.g. the shell's "TaskbarCreated"). Returns its number.
    UINT OnRegisteredMessage(const wchar_t* name, std::function<LRESULT(WPARAM, LPARAM)> handler);
    // Runs a command handler as if the user had chosen it (menus, buttons and tests).
    bool RunCommand(UINT id);

    // After a change of the window's DPI (Dpi() already tells the new one) and before it takes its
    // new size: renew what depends on the DPI beyond the fonts (picture lists, sizes kept in
    // pixels) and lay out again.
    virtual void DpiChanged(int /*oldDpi*/) {}

    void SetKeyPreview(bool on) noexcept { keyPreview_ = on; }
    void SetDialogKeys(bool on) noexcept { dialogKeys_ = on; }
    void SetTabNavigation(bool on) noexcept { tabNavigation_ = on; }
    // Replaces the window's shortcuts (an empty list removes them). Throws EWindowError.
    void SetShortcuts(const std::vector<TShortcut>& shortcuts);

private:
    static LRESULT CALLBACK Procedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept;
    void StartEnabledTimers() noexcept;
    // The object of a window made by this class, or nullptr.
    static TWindow* FromChild(HWND hwnd) noexcept;
    friend class TTimer;

    struct TimerEntry {
        std::function<void()> handler;
        UINT interval = 0;
        bool enabled = false;
    };
    void ChangeDpi(int dpi, const RECT& suggested);

    HWND hwnd_ = nullptr;
    int dpi_ = 96;
    bool keyPreview_ = false;
    bool dialogKeys_ = false;
    bool tabNavigation_ = false;
    HWND lastFocus_ = nullptr; // the control that had the focus when the window was deactivated
    UniqueAccelerators accelerators_;
    std::map<UINT, std::function<void()>> commands_;
    std::map<std::pair<UINT_PTR, UINT>, std::function<LRESULT(NMHDR*)>> notifies_;
    std::map<UINT, std::function<LRESULT(WPARAM, LPARAM)>> registered_;
    std::map<UINT_PTR, TimerEntry> timers_;
};

// A window timer: WM_TIMER of its owner calls the handler. Enabling it before the owner's window
// exists starts it when the window is made. Stopped on destruction; it must not outlive its owner.
class TTimer {
public:
    TTimer(TWindow& owner, UINT_PTR id, UINT intervalMs, std::function<void()> onTimer);
    ~TTimer();
    TTimer(const TTimer&) = delete;
    TTimer& operator=(const TTimer&) = delete;

    void SetEnabled(bool on);
    bool Enabled() const noexcept;
    UINT Interval() const noexcept;
    void SetInterval(UINT ms);

private:
    TWindow::TimerEntry& Entry() const;

    TWindow& owner_;
    UINT_PTR id_;
};
