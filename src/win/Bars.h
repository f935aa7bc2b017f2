#pragma once
// Menus built from a description, the toolbar band, the status bar and the splitter.
#include "win/Controls.h"
#include "win/Window.h"

#include <functional>
#include <string>
#include <vector>

// One menu entry: a command with its id, a sub-menu (items not empty), or a separator (empty
// caption, no id). "&" marks the access key; "&&" shows one "&".
struct TMenuItem {
    std::wstring caption;
    UINT id = 0;
    std::vector<TMenuItem> items{};
    bool enabled = true;
    bool subMenu = false; // a sub-menu even while `items` is empty (filled at run time)
    HBITMAP picture = nullptr; // shown left of the caption (lent: it must outlive the menu)

    static TMenuItem Separator() { return {}; }
};

// The menu bar of a window (SetMenu hands it over to the window, which then destroys it).
UniqueMenu BuildMenuBar(const std::vector<TMenuItem>& items);
// A pop-up menu for TrackMenu.
UniqueMenu BuildPopupMenu(const std::vector<TMenuItem>& items);
// Appends entries to an existing menu (for entries known only at run time).
void AppendMenuItems(HMENU menu, const std::vector<TMenuItem>& items);
// Shows a pop-up menu at a screen point and returns the chosen id (0: none). Commands are not
// sent to the owner; the caller runs the one returned.
UINT TrackMenu(HWND owner, HMENU menu, POINT screen);

struct TToolButton {
    UINT id = 0;
    std::wstring caption;
    int image = -1; // index into the toolbar's picture list; -1: none
    std::wstring hint;
    int width = 0; // in 96-DPI units; 0: the toolbar's button width
};

// A band bar holding one flat toolbar: buttons with picture, caption (right of the picture) and a
// hint shown as tooltip. A click sends WM_COMMAND with the button's id to the bar's parent, as do
// the notifications of controls placed on the bar. `bounds` are pixels of the parent; the button
// sizes are 96-DPI units, scaled to the bar's DPI now and whenever it changes.
class TToolBar : public TControl {
public:
    void Create(HWND parent, UINT id, const TBounds& bounds, HIMAGELIST images, int buttonWidth, int buttonHeight,
                const std::vector<TToolButton>& buttons);
    HWND ToolBarHandle() const noexcept { return toolBar_; }
    // The button pictures (lent, as for the list controls), e.g. renewed for a new DPI.
    void SetImages(HIMAGELIST images);
    void DpiChanged(int oldDpi, int newDpi) override;
    int ButtonCount() const;
    void SetButtonEnabled(UINT id, bool on);
    bool ButtonEnabled(UINT id) const;
    // The button's rectangle in the client coordinates of the bar's parent.
    TBounds ButtonBounds(UINT id) const;
    std::wstring Hint(UINT id) const;

protected:
    std::optional<LRESULT> ControlMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void ApplyButtonSizes();

    HWND toolBar_ = nullptr;
    std::vector<TToolButton> buttons_;
    int buttonWidth_ = 0;  // 96-DPI units
    int buttonHeight_ = 0; // 96-DPI units
};

// Status bar with panels; it places itself along the bottom of its parent (call Resize() from the
// parent's WM_SIZE).
class TStatusBar : public TControl {
public:
    void Create(HWND parent, UINT id);
    // Panel widths from the left in 96-DPI units; -1 lets the last panel take the rest.
    void SetPanels(const std::vector<int>& widths);
    void DpiChanged(int oldDpi, int newDpi) override;
    int PanelCount() const;
    void SetPanelText(int panel, const std::wstring& text, bool centred = true);
    std::wstring PanelText(int panel) const; // without alignment marks
    void Resize();

private:
    void ApplyPanels();
    std::vector<int> widths_;
};

// A vertical bar between a left and a right pane. Dragging it with the left mouse button moves it
// and reports each new position (its left edge in the parent's client coordinates); the parent
// lays out the panes.
class TSplitter : public TWindow {
public:
    void Create(HWND parent, UINT id, const TBounds& bounds);
    int Position() const;
    void SetPosition(int x);
    // The narrowest the left and the right pane may become (pixels).
    void SetLimits(int minLeft, int minRight);
    void OnMoved(std::function<void(int position)> handler) { moved_ = std::move(handler); }

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    // Position and limits keep their share of the parent; the parent lays out the panes afterwards.
    void DpiChanged(int oldDpi) override;

private:
    int Clamp(int x) const;

    std::function<void(int)> moved_;
    int minLeft_ = 0;
    int minRight_ = 0;
    int grip_ = 0; // where the bar was taken, from its left edge
    bool dragging_ = false;
};
