#pragma once
// What a person does with the mouse and the keyboard, for tests of real windows in process: a
// click lands on whatever window the system's hit test finds at that place of the screen (a
// control covered by another, or one of no size, is not clicked), and the input is posted, so the
// control handles it as it handles a real click, with its own message loop where it has one.
#include <windows.h>

#include <commctrl.h>

namespace user_input {

// Lets the posted input and what it causes be handled.
inline void Settle(int rounds = 5)
{
    for (int i = 0; i < rounds; ++i) {
        MSG msg{};
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        ::Sleep(5);
    }
}

// The centre of `control` in the client coordinates of `form`.
inline POINT CentreIn(HWND control, HWND form)
{
    RECT r{};
    ::GetWindowRect(control, &r);
    ::MapWindowPoints(HWND_DESKTOP, form, reinterpret_cast<POINT*>(&r), 2);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// The window a click at `at` (client coordinates of `form`) reaches.
inline HWND WindowAt(HWND form, POINT at)
{
    ::ClientToScreen(form, &at);
    return ::WindowFromPoint(at);
}

enum class Button { Left, Right };

// A click at `at` in the client area of `form`; returns the window that got it.
inline HWND ClickAt(HWND form, POINT at, Button button = Button::Left, WPARAM keys = 0)
{
    HWND target = WindowAt(form, at);
    if (!target) return nullptr;
    POINT local = at;
    ::MapWindowPoints(form, target, &local, 1);
    const LPARAM where = MAKELPARAM(local.x, local.y);
    const UINT down = button == Button::Left ? WM_LBUTTONDOWN : WM_RBUTTONDOWN;
    const UINT up = button == Button::Left ? WM_LBUTTONUP : WM_RBUTTONUP;
    const WPARAM held = button == Button::Left ? MK_LBUTTON : MK_RBUTTON;
    ::PostMessageW(target, WM_MOUSEMOVE, keys, where);
    ::PostMessageW(target, down, keys | held, where);
    ::PostMessageW(target, up, keys, where);
    Settle();
    return target;
}

// A click at `at` in the client coordinates of `control` (a place inside a control: a list's row,
// an arrow of an up-down), reached through the window's own hit test as any click.
inline HWND ClickIn(HWND control, POINT at, Button button = Button::Left)
{
    HWND form = ::GetAncestor(control, GA_ROOT);
    ::MapWindowPoints(control, form, &at, 1);
    return ClickAt(form, at, button);
}

// A key pressed and released while `target` has the focus.
inline void PressKey(HWND target, WPARAM key)
{
    ::PostMessageW(target, WM_KEYDOWN, key, 1);
    ::PostMessageW(target, WM_KEYUP, key, 0xC0000001);
    Settle();
}

} // namespace user_input
