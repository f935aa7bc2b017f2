#include "win/Panel.h"

void TPanel::Create(HWND parent, UINT id, const TBounds& bounds)
{
    CreateHandle(L"TessarelPanel", WS_EX_CONTROLPARENT, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, L"",
                 bounds.x, bounds.y, bounds.width, bounds.height, parent,
                 reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)));
}

LRESULT TPanel::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_COMMAND:
    case WM_NOTIFY:
        if (auto reflected = TControl::Reflect(msg, wParam, lParam)) return *reflected;
        [[fallthrough]];
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
        if (HWND parent = ::GetParent(Handle())) return ::SendMessageW(parent, msg, wParam, lParam);
        break;
    default:
        break;
    }
    return TWindow::HandleMessage(msg, wParam, lParam);
}
