#pragma once
// The controls of a fixed-size window, placed in 96-DPI units and grouped into pages of which one
// is shown at a time (a wizard's steps, a confirmation page before a progress page). Controls of
// kEveryPage stay as they are when the page changes. Apply() puts every control at its place and
// gives it its font for a DPI: once when placed, again after each change of the window's DPI.
#include "win/Controls.h"
#include "win/Theme.h"

#include <memory>
#include <string>
#include <vector>

class TWindow;

class TPageLayout {
public:
    static constexpr int kEveryPage = -1;

    explicit TPageLayout(TWindow& window) : window_(window) {}
    TPageLayout(const TPageLayout&) = delete;
    TPageLayout& operator=(const TPageLayout&) = delete;

    // A control of the window, already created, on `page` at `units96` with the font of `role`.
    void Place(TControl& control, int page, const TBounds& units96, theme::TFontRole role = theme::TFontRole::Regular);
    void Place(HWND control, int page, const TBounds& units96, theme::TFontRole role = theme::TFontRole::Regular);
    // A text of the page (a heading, an explanation, a note) owned by the layout.
    TLabel& AddLabel(int page, const TBounds& units96, const std::wstring& text,
                     theme::TFontRole role = theme::TFontRole::Regular);

    // Shows the controls of `page` and hides those of every other page.
    void ShowPage(int page);
    int Page() const noexcept { return page_; }

    // Bounds and fonts at `dpi`.
    void Apply(int dpi) const;

private:
    struct Entry {
        TControl* wrapper; // nullptr for a plain window
        HWND control;
        int page;
        TBounds units96;
        theme::TFontRole role;
    };
    void Add(const Entry& entry);
    static void Show(const Entry& entry, bool on);
    static void Apply(const Entry& entry, int dpi);

    TWindow& window_;
    std::vector<Entry> entries_;
    std::vector<std::unique_ptr<TLabel>> labels_;
    int page_ = 0;
};
