#pragma once
// Mouse and keyboard input for the browser's tests, posted to a control at a place in its client
// area as the system posts the user's input, and a look at a pop-up menu while it is open.
#include "Later.h"

#include <windows.h>

#include <commctrl.h>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace browser_input {

inline void PostClick(HWND control, POINT at, bool right = false)
{
    const LPARAM where = MAKELPARAM(at.x, at.y);
    ::PostMessageW(control, WM_MOUSEMOVE, 0, where);
    ::PostMessageW(control, right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, right ? MK_RBUTTON : MK_LBUTTON, where);
    ::PostMessageW(control, right ? WM_RBUTTONUP : WM_LBUTTONUP, 0, where);
}

inline void PostKey(HWND control, WPARAM key)
{
    ::PostMessageW(control, WM_KEYDOWN, key, 1);
    ::PostMessageW(control, WM_KEYUP, key, 0xC0000001);
}

// Where a tree node's text is shown, in the tree's client coordinates.
inline RECT NodeRect(HWND tree, HTREEITEM node)
{
    RECT r{};
    std::memcpy(&r, &node, sizeof node); // the message takes the node in the rectangle
    ::SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r));
    return r;
}
inline POINT NodeCentre(HWND tree, HTREEITEM node)
{
    const RECT r = NodeRect(tree, node);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Watches for a pop-up menu while the code under test runs `open` and whatever follows from it:
// once a menu shows, its place on the screen is noted and `answer` is given the menu's window to
// post the user's keys to. A menu still open a while later is closed, so that a test never hangs
// in it. Empty when no menu showed within about two seconds.
inline std::optional<RECT> WithPopupMenu(const std::function<void()>& open, const std::function<void(HWND menu)>& answer)
{
    std::optional<RECT> shown;
    std::unique_ptr<Later> watch;
    int tries = 0;
    std::function<void()> look = [&] {
        HWND menu = ::FindWindowW(L"#32768", nullptr);
        if (menu && ::IsWindowVisible(menu)) {
            RECT r{};
            ::GetWindowRect(menu, &r);
            shown = r;
            answer(menu);
            watch = std::make_unique<Later>(3000, [] { ::EndMenu(); });
        } else if (++tries < 100) {
            watch = std::make_unique<Later>(20, look);
        }
    };
    watch = std::make_unique<Later>(20, look);
    open();
    watch.reset();
    return shown;
}

} // namespace browser_input
