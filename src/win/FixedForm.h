#pragma once
// The program's fixed-size windows share one frame: caption "Tessarel", a 634 x 426 client area,
// the logo on the left, a white page on the right and a light-cream bar at the bottom; F1 opens
// the help. Closing hides the window (it is created once and reused) and runs FormClose.
#include "win/Window.h"

#include <string>

class TFixedForm : public TWindow {
public:
    static constexpr int kClientWidth = 634;
    static constexpr int kClientHeight = 426;
    static constexpr int kLogoWidth = 200;
    static constexpr int kLogoHeight = 380;
    static constexpr int kBarHeight = 46;

    // Shows the window centred over its owner and brings it to the front (not modal).
    void ShowForm();

protected:
    struct FormOptions {
        int clientWidth = kClientWidth;
        int clientHeight = kClientHeight;
        bool logo = true;
        bool bottomBar = true;
        bool topMost = true;
        bool toolWindow = false;
    };
    void CreateForm(const wchar_t* className, HWND owner, const FormOptions& options);
    void CreateForm(const wchar_t* className, HWND owner) { CreateForm(className, owner, FormOptions{}); }

    // Area of the white page right of the logo and of the bottom bar, in client coordinates.
    RECT PageRect() const;
    RECT BarRect() const;

    // The close box or Esc: by default hides the window.
    virtual void FormClose() { Hide(); }

    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    bool PreviewKeyDown(WPARAM key) override;

private:
    void Paint();
    FormOptions options_;
    HBITMAP logo_ = nullptr; // resource bitmap, owned by the module
};
