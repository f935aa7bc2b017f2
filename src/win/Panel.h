#pragma once
// A child window that groups controls inside a form (a page of the wizard, a pane of the main
// window). Tab navigation steps into and out of it (WS_EX_CONTROLPARENT), and what its controls
// send to their parent (commands, notifications, colour questions) reaches the window that holds
// the panel, so the form handles its controls the same whether they lie on a panel or not.
#include "win/Controls.h"
#include "win/Window.h"

class TPanel : public TWindow {
public:
    void Create(HWND parent, UINT id, const TBounds& bounds);

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
};
