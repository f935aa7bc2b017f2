#pragma once
// The program's fixed-size windows share one frame: caption "Tessarel", a 634 x 426 client area,
// the logo on the left, a white page on the right and a light-cream bar at the bottom; F1 opens
// the help. Closing hides the window (it is created once and reused) and runs FormClose. A window
// that asks something is shown modally: its owner disabled until it is hidden again.
//
// Every size is given in 96-DPI units and scaled to the window's DPI: the frame here, the controls
// through the page layout `Pages`, which also shows one page of controls at a time.
#include "win/Controls.h"
#include "win/PageLayout.h"
#include "win/Gdi.h"
#include "win/Window.h"

#include <functional>
#include <string>

class TFixedForm : public TWindow {
public:
    // 96-DPI units.
    static constexpr int kClientWidth = 634;
    static constexpr int kClientHeight = 426;
    static constexpr int kLogoWidth = 200;
    static constexpr int kLogoHeight = 380;
    static constexpr int kBarHeight = 46;
    // The column of headings, texts and choices on the white page.
    static constexpr int kPageLeft = kLogoWidth + 20;
    static constexpr int kPageWidth = kClientWidth - kPageLeft - 20;
    static constexpr int kNoteIndent = 18;

    // Shows the window centred over its owner and brings it to the front (not modal).
    void ShowForm();
    // Shows the window modally: FormShow first, then the window in front with its owner disabled,
    // until it is hidden again; a window still shown when the wait ends (the program ends, a test
    // has returned) is closed. `focus`: the control that takes the focus once the window shows.
    void ShowModal(TControl* focus = nullptr);
    // Runs while the window is shown instead of the modal wait (tests stand in for the user).
    std::function<void()> SeamShowModal;

protected:
    struct FormOptions {
        int clientWidth = kClientWidth; // 96-DPI units
        int clientHeight = kClientHeight;
        bool logo = true;
        bool bottomBar = true;
        bool topMost = true;
        bool toolWindow = false;
        bool centredOnScreen = false; // ShowForm centres it on the screen, not over its owner
    };
    void CreateForm(const wchar_t* className, HWND owner, const FormOptions& options);
    void CreateForm(const wchar_t* className, HWND owner) { CreateForm(className, owner, FormOptions{}); }

    // Area of the white page right of the logo and of the bottom bar, in client pixels.
    RECT PageRect() const;
    RECT BarRect() const;

    // 96-DPI bounds: a stretch of the page column (indented for notes under a choice), and the
    // bottom bar's push button `fromRight` places from its right end.
    static TBounds ColumnBounds(int y, int height, int indent = 0);
    TBounds BarButtonBounds(int fromRight = 0) const;
    // The page's standard parts: the heading in the title font, and a text of the page column.
    TLabel& AddHeading(int page, const std::wstring& text);
    void CreateLabel(TLabel& label, int page, const TBounds& units96,
                     theme::TFontRole role = theme::TFontRole::Regular);

    // A question to the user on one page: heading, an explanation (filled in later), two choices
    // (each a radio button in bold with a note below it, the first one chosen) and a check box at
    // the foot of the page.
    struct TChoice {
        TRadioButton& button;
        UINT id;
        std::wstring caption;
        std::wstring note;
    };
    struct TQuestion {
        std::wstring heading;
        TLabel& explanation;
        TChoice first;
        TChoice second;
        TCheckBox& always;
        UINT alwaysId;
        std::wstring alwaysCaption;
    };
    void AddQuestionPage(int page, const TQuestion& question);
    // The bottom bar's default button (Enter presses it), on every page.
    void CreateDefaultButton(TButton& button, UINT id, const std::wstring& caption);

    // Before the window is shown modally: fill it for this showing.
    virtual void FormShow() {}
    // The close box or Esc: by default hides the window.
    virtual void FormClose() { Hide(); }

    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    bool PreviewKeyDown(WPARAM key) override;
    void DpiChanged(int oldDpi) override;

    TPageLayout Pages{*this};
    HBITMAP LogoBitmap() const noexcept { return logo_.get(); }

private:
    void Paint();
    FormOptions options_;
    UniqueGdi<HBITMAP> logo_; // a copy of the resource bitmap: freed with the window object
};
