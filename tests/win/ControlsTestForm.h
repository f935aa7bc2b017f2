#pragma once
// A plain top-level window for control tests: records the WM_COMMAND messages it gets, answers
// the colour messages through ControlColourMessage and lets tests register notify handlers.
#include "win/Controls.h"
#include "win/Window.h"

#include <utility>
#include <vector>

class TTestForm : public TWindow {
public:
    explicit TTestForm(int width = 640, int height = 480)
    {
        CreateHandle(L"TessarelControlsTestForm", 0, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, L"Test", 0, 0, width, height,
                     nullptr);
    }
    using TWindow::OnCommand;
    using TWindow::OnNotify;

    // (id, notification code) of every WM_COMMAND, in order.
    std::vector<std::pair<UINT, UINT>> commands;

    bool Received(UINT id, UINT code) const
    {
        for (const auto& c : commands) {
            if (c.first == id && c.second == code) return true;
        }
        return false;
    }

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (auto r = ControlColourMessage(msg, wParam, lParam)) return *r;
        if (msg == WM_COMMAND) commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
        return TWindow::HandleMessage(msg, wParam, lParam);
    }
};

// Handles whatever is waiting in the thread's queue.
inline void PumpMessages()
{
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

inline LPARAM PointParam(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }
