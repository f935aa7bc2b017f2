/*
 * Builds menus from nested item lists and puts a toolbar, a status bar and a draggable divider
 * into a parent window. The toolbar sits inside a rebar, so its notifications reach the rebar
 * first: tooltips are answered there and the others passed on to the rebar's parent. Toolbar and
 * status bar keep unscaled sizes and work out the pixels again after a DPI change, while the
 * splitter keeps pixels and converts them from the old DPI. Create must run before anything that
 * sends messages to these windows.
 */
#include "win/Bars.h"

#include "win/Theme.h"
#include "win/WindowError.h"

#include <algorithm>

// --- Menus ----------------------------------------------------------------------------------------

void AppendMenuItems(HMENU menu, const std::vector<TMenuItem>& items)
{
    for (const TMenuItem& item : items) {
        const UINT state = item.enabled ? 0 : MF_GRAYED;
        // The subMenu mark lets an item with an empty list still become a submenu instead of a
        // command or separator.
        if (!item.items.empty() || item.subMenu) {
            UniqueMenu sub(::CreatePopupMenu());
            if (!sub) ThrowLastWindowError(window_action::kCreateMenu, L"CreatePopupMenu");
            // The submenu is filled before it is attached. Until the release below, `sub` owns it,
            // so an exception on the way does not leak the menu.
            AppendMenuItems(sub.get(), item.items);
            if (!::AppendMenuW(menu, MF_POPUP | MF_STRING | state, reinterpret_cast<UINT_PTR>(sub.get()), item.caption.c_str()))
                ThrowLastWindowError(window_action::kCreateMenu, L"AppendMenuW");
            sub.release(); // now destroyed with its parent menu
        } else if (item.caption.empty() && item.id == 0) {
            ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        } else if (!::AppendMenuW(menu, MF_STRING | state, item.id, item.caption.c_str())) {
            ThrowLastWindowError(window_action::kCreateMenu, L"AppendMenuW");
        } else if (item.picture) {
            // The item has just been appended, so it is the last one and its position is the count
            // minus one: with five items, position 4. Going by position avoids relying on unique
            // ids.
            MENUITEMINFOW info{};
            info.cbSize = sizeof(info);
            info.fMask = MIIM_BITMAP;
            info.hbmpItem = item.picture;
            ::SetMenuItemInfoW(menu, static_cast<UINT>(::GetMenuItemCount(menu) - 1), TRUE, &info);
        }
    }
}

UniqueMenu BuildMenuBar(const std::vector<TMenuItem>& items)
{
    UniqueMenu menu(::CreateMenu());
    if (!menu) ThrowLastWindowError(window_action::kCreateMenu, L"CreateMenu");
    AppendMenuItems(menu.get(), items);
    return menu;
}

UniqueMenu BuildPopupMenu(const std::vector<TMenuItem>& items)
{
    UniqueMenu menu(::CreatePopupMenu());
    if (!menu) ThrowLastWindowError(window_action::kCreateMenu, L"CreatePopupMenu");
    AppendMenuItems(menu.get(), items);
    return menu;
}

UINT TrackMenu(HWND owner, HMENU menu, POINT screen)
{
    // Without the foreground the menu would not close when the user clicks elsewhere, and without
    // a message after it a second menu from the notification area would close at once.
    ::SetForegroundWindow(owner);
    // TPM_RETURNCMD makes the call return the chosen id, and TPM_NONOTIFY keeps the owner from
    // getting messages about the menu. 0 means that nothing was chosen.
    const UINT id = static_cast<UINT>(::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, screen.x,
                                                       screen.y, 0, owner, nullptr));
    ::PostMessageW(owner, WM_NULL, 0, 0);
    return id;
}

// --- Toolbar band ---------------------------------------------------------------------------------

void TToolBar::Create(HWND parent, UINT id, const TBounds& bounds, HIMAGELIST images, int buttonWidth,
                      int buttonHeight, const std::vector<TToolButton>& buttons)
{
    // Without CCS_NORESIZE and CCS_NOPARENTALIGN the bar would align itself to the parent's edge
    // instead of keeping `bounds`.
    CreateControl(parent, id, REBARCLASSNAMEW,
                  WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | RBS_VARHEIGHT | CCS_NODIVIDER | CCS_NORESIZE |
                      CCS_NOPARENTALIGN,
                  0, bounds);
    // The copy must outlive this call: tooltips point straight into its hint strings, and
    // ApplyButtonSizes reads the widths again after each DPI change.
    buttons_ = buttons;
    buttonWidth_ = buttonWidth;
    buttonHeight_ = buttonHeight;
    toolBar_ = ::CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr,
                                 WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | TBSTYLE_FLAT | TBSTYLE_LIST | TBSTYLE_TOOLTIPS |
                                     CCS_NODIVIDER | CCS_NORESIZE | CCS_NOPARENTALIGN,
                                 0, 0, bounds.width, Scale(buttonHeight), Handle(),
                                 reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), ::GetModuleHandleW(nullptr), nullptr);
    if (!toolBar_) ThrowLastWindowError(window_action::kCreateControl, L"CreateWindowExW");
    ::SendMessageW(toolBar_, WM_SETFONT, reinterpret_cast<WPARAM>(theme::Font(theme::TFontRole::Regular, Dpi())), FALSE);
    ::SendMessageW(toolBar_, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    if (images) {
        ::SendMessageW(toolBar_, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
    } else {
        // Without pictures no room for one: Wine keeps 16 pixels left of each caption otherwise.
        ::SendMessageW(toolBar_, TB_SETBITMAPSIZE, 0, MAKELPARAM(0, 0));
    }

    std::vector<TBBUTTON> tb;
    for (const TToolButton& b : buttons_) {
        TBBUTTON button{};
        // Index 0 is a real picture, the first of the list; a negative index stands for none.
        button.iBitmap = b.image >= 0 ? b.image : I_IMAGENONE;
        button.idCommand = static_cast<int>(b.id);
        button.fsState = TBSTATE_ENABLED;
        button.fsStyle = BTNS_BUTTON;
        // The pointer leads into buttons_, not into the caller's vector, so it stays valid after
        // Create returns.
        button.iString = reinterpret_cast<INT_PTR>(b.caption.c_str());
        tb.push_back(button);
    }
    ::SendMessageW(toolBar_, TB_ADDBUTTONSW, tb.size(), reinterpret_cast<LPARAM>(tb.data()));

    REBARBANDINFOW band{};
    band.cbSize = REBARBANDINFOW_V3_SIZE; // the older layout is understood by every comctl32
    band.fMask = RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_STYLE | RBBIM_SIZE;
    band.fStyle = RBBS_NOGRIPPER;
    band.hwndChild = toolBar_;
    band.cxMinChild = 0;
    band.cyMinChild = static_cast<UINT>(Scale(buttonHeight));
    band.cx = static_cast<UINT>(bounds.width);
    ::SendMessageW(Handle(), RB_INSERTBANDW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&band));
    // This comes last because it also sets the height of band 0, which has to be inserted first.
    ApplyButtonSizes();
}

void TToolBar::ApplyButtonSizes()
{
    const int width = Scale(buttonWidth_);
    const int height = Scale(buttonHeight_);
    ::SendMessageW(toolBar_, TB_SETBUTTONSIZE, 0, MAKELPARAM(width, height));
    // The common size above comes first, then the single widths over it; a button with width 0
    // takes the common one. Without TBIF_BYINDEX the message finds the button by its command id.
    for (const TToolButton& b : buttons_) {
        TBBUTTONINFOW info{};
        info.cbSize = sizeof(info);
        info.dwMask = TBIF_SIZE;
        info.cx = static_cast<WORD>(b.width > 0 ? Scale(b.width) : width);
        ::SendMessageW(toolBar_, TB_SETBUTTONINFOW, b.id, reinterpret_cast<LPARAM>(&info));
    }
    REBARBANDINFOW band{};
    band.cbSize = REBARBANDINFOW_V3_SIZE;
    band.fMask = RBBIM_CHILDSIZE;
    band.cyMinChild = static_cast<UINT>(height);
    ::SendMessageW(Handle(), RB_SETBANDINFOW, 0, reinterpret_cast<LPARAM>(&band));
}

void TToolBar::SetImages(HIMAGELIST images)
{
    // The bar keeps room for pictures of the list's size beside each caption.
    ::SendMessageW(toolBar_, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
    ApplyButtonSizes(); // a new picture size changes the buttons' size again
    ::InvalidateRect(toolBar_, nullptr, TRUE);
}

void TToolBar::DpiChanged(int /*oldDpi*/, int /*newDpi*/) { ApplyButtonSizes(); }

int TToolBar::ButtonCount() const { return static_cast<int>(::SendMessageW(toolBar_, TB_BUTTONCOUNT, 0, 0)); }

void TToolBar::SetButtonEnabled(UINT id, bool on) { ::SendMessageW(toolBar_, TB_ENABLEBUTTON, id, MAKELPARAM(on ? TRUE : FALSE, 0)); }

bool TToolBar::ButtonEnabled(UINT id) const { return ::SendMessageW(toolBar_, TB_ISBUTTONENABLED, id, 0) != 0; }

TBounds TToolBar::ButtonBounds(UINT id) const
{
    RECT r{};
    // An id the toolbar does not know gives empty bounds. Otherwise the rectangle is mapped as two
    // points from the toolbar to the rebar's parent.
    if (!::SendMessageW(toolBar_, TB_GETRECT, id, reinterpret_cast<LPARAM>(&r))) return {};
    ::MapWindowPoints(toolBar_, ::GetParent(Handle()), reinterpret_cast<POINT*>(&r), 2);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

std::wstring TToolBar::Hint(UINT id) const
{
    for (const TToolButton& b : buttons_) {
        if (b.id == id) return b.hint;
    }
    return {};
}

std::optional<LRESULT> TToolBar::ControlMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (hwnd != Handle()) return std::nullopt;
    if (msg == WM_ERASEBKGND) {
        // The bar may be taller than its band; Wine's band bar leaves the rest unpainted.
        RECT r{};
        ::GetClientRect(hwnd, &r);
        ::FillRect(reinterpret_cast<HDC>(wParam), &r, ::GetSysColorBrush(COLOR_BTNFACE));
        // Nonzero tells Windows that the background is done.
        return 1;
    }
    if (msg == WM_COMMAND) {
        // Button clicks and the notifications of controls placed on the bar belong to the window.
        return ::SendMessageW(::GetParent(hwnd), msg, wParam, lParam);
    }
    if (msg != WM_NOTIFY) return std::nullopt;
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header->code == TBN_GETINFOTIPW) {
        auto* tip = reinterpret_cast<NMTBGETINFOTIPW*>(lParam);
        const std::wstring hint = Hint(static_cast<UINT>(tip->iItem));
        if (tip->pszText && tip->cchTextMax > 0) {
            // cchTextMax includes the terminating null, so one character less is copied: with room
            // for 80, a hint of 100 characters is cut to 79. An id without a hint leaves an empty
            // text.
            const size_t n = std::min(hint.size(), static_cast<size_t>(tip->cchTextMax - 1));
            std::copy_n(hint.c_str(), n, tip->pszText);
            tip->pszText[n] = L'\0';
        }
        return 0;
    }
    if (header->code == TTN_GETDISPINFOW) {
        auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
        for (const TToolButton& b : buttons_) {
            if (b.id == header->idFrom) {
                info->lpszText = const_cast<wchar_t*>(b.hint.c_str()); // lives as long as the bar
                // A null hinst marks lpszText as a pointer to text; with a module handle it would
                // be taken for a string resource id.
                info->hinst = nullptr;
                return 0;
            }
        }
        return std::nullopt;
    }
    return ::SendMessageW(::GetParent(hwnd), msg, wParam, lParam);
}

// --- Status bar -----------------------------------------------------------------------------------

void TStatusBar::Create(HWND parent, UINT id)
{
    // Empty bounds are enough, as the status bar finds its place and size itself when Resize sends
    // it WM_SIZE.
    CreateControl(parent, id, STATUSCLASSNAMEW, WS_VISIBLE | WS_CLIPSIBLINGS, 0, {});
    Resize();
}

void TStatusBar::SetPanels(const std::vector<int>& widths)
{
    widths_ = widths;
    ApplyPanels();
}

void TStatusBar::ApplyPanels()
{
    // SB_SETPARTS wants right edges, not widths: 100, 50, -1 become 100, 150, -1 before scaling.
    // The -1 stretches its panel to the end of the bar, so widths after a negative one are
    // ignored.
    std::vector<int> edges;
    int right = 0;
    for (int w : widths_) {
        if (w < 0) {
            edges.push_back(-1);
            break;
        }
        right += w;
        // Scaling the running sum instead of each width keeps rounding errors from adding up
        // across the panels.
        edges.push_back(Scale(right));
    }
    ::SendMessageW(Handle(), SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
}

void TStatusBar::DpiChanged(int /*oldDpi*/, int /*newDpi*/)
{
    // The bar takes its height from its font: a new font needs a new size.
    ApplyPanels();
    Resize();
}

int TStatusBar::PanelCount() const { return static_cast<int>(::SendMessageW(Handle(), SB_GETPARTS, 0, 0)); }

void TStatusBar::SetPanelText(int panel, const std::wstring& text, bool centred)
{
    // A leading tab centres the text of a panel.
    const std::wstring shown = centred ? L"\t" + text : text;
    ::SendMessageW(Handle(), SB_SETTEXTW, static_cast<WPARAM>(panel), reinterpret_cast<LPARAM>(shown.c_str()));
}

std::wstring TStatusBar::PanelText(int panel) const
{
    // The length is in the low word; the high word tells how the text is drawn. The buffer gets
    // one character more for the terminating null.
    const LRESULT length = LOWORD(::SendMessageW(Handle(), SB_GETTEXTLENGTHW, static_cast<WPARAM>(panel), 0));
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    ::SendMessageW(Handle(), SB_GETTEXTW, static_cast<WPARAM>(panel), reinterpret_cast<LPARAM>(text.data()));
    text.resize(wcsnlen(text.c_str(), text.size()));
    // Leading tabs are dropped, the centring one from SetPanelText among them; a panel holding
    // only tabs reads as empty.
    const size_t start = text.find_first_not_of(L'\t');
    return start == std::wstring::npos ? std::wstring() : text.substr(start);
}

void TStatusBar::Resize()
{
    ::SendMessageW(Handle(), WM_SIZE, 0, 0);
    // The bar moves itself along the bottom edge and keeps the bits of its old width: its panels
    // and the size grip lie elsewhere now.
    ::InvalidateRect(Handle(), nullptr, TRUE);
}

// --- Splitter -------------------------------------------------------------------------------------

void TSplitter::Create(HWND parent, UINT id, const TBounds& bounds)
{
    CreateHandle(L"TessarelSplitter", 0, WS_CHILD | WS_VISIBLE, L"", bounds.x, bounds.y, bounds.width, bounds.height,
                 parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)));
}

// The left edge in the parent's client coordinates, the same ones that SetPosition takes and Clamp
// limits.
int TSplitter::Position() const
{
    RECT r{};
    ::GetWindowRect(Handle(), &r);
    ::MapWindowPoints(HWND_DESKTOP, ::GetParent(Handle()), reinterpret_cast<POINT*>(&r), 2);
    return r.left;
}

// Neither applies the limits nor calls the moved_ handler; both happen only while the user drags.
void TSplitter::SetPosition(int x)
{
    RECT r{};
    ::GetWindowRect(Handle(), &r);
    ::MapWindowPoints(HWND_DESKTOP, ::GetParent(Handle()), reinterpret_cast<POINT*>(&r), 2);
    ::SetWindowPos(Handle(), nullptr, x, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TSplitter::SetLimits(int minLeft, int minRight)
{
    minLeft_ = std::max(minLeft, 0);
    minRight_ = std::max(minRight, 0);
}

void TSplitter::DpiChanged(int oldDpi)
{
    // Without a valid old DPI there is no ratio to convert by. Otherwise a limit of 200 pixels
    // becomes 300 when going from 96 to 144 DPI.
    if (oldDpi <= 0) return;
    minLeft_ = ::MulDiv(minLeft_, Dpi(), oldDpi);
    minRight_ = ::MulDiv(minRight_, Dpi(), oldDpi);
    SetPosition(::MulDiv(Position(), Dpi(), oldDpi));
}

int TSplitter::Clamp(int x) const
{
    RECT parent{};
    ::GetClientRect(::GetParent(Handle()), &parent);
    RECT self{};
    ::GetWindowRect(Handle(), &self);
    // The splitter's own width counts too: in a parent 800 wide with minRight_ 200 and a splitter
    // of 6, the highest position is 594.
    const int highest = parent.right - minRight_ - (self.right - self.left);
    // The left limit is applied last and so wins when the parent is too narrow for both: with
    // minLeft_ 150 and a highest position of 94, the result is 150.
    return std::max(minLeft_, std::min(x, highest));
}

LRESULT TSplitter::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_SETCURSOR:
        ::SetCursor(::LoadCursorW(nullptr, IDC_SIZEWE));
        return TRUE;
    case WM_LBUTTONDOWN:
        // Remembers where inside the splitter it was caught, so that this point stays under the
        // mouse. Caught at 4 and dragged to 350 in the parent, the splitter goes to 346 instead of
        // jumping to 350.
        grip_ = static_cast<short>(LOWORD(lParam));
        dragging_ = true;
        ::SetCapture(Handle());
        return 0;
    case WM_MOUSEMOVE:
        if (dragging_) {
            // While captured, the mouse can be left of or above the splitter; the casts to short
            // keep such coordinates negative. They are mapped to the parent because the splitter
            // itself moves during the drag.
            POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            ::MapWindowPoints(Handle(), ::GetParent(Handle()), &p, 1);
            const int x = Clamp(p.x - grip_);
            // Mouse moves that the limits swallow neither move the window nor call the handler.
            if (x != Position()) {
                SetPosition(x);
                if (moved_) {
                    // The copy keeps the running handler alive even if it replaces moved_.
                    auto handler = moved_;
                    handler(x);
                }
            }
        }
        return 0;
    case WM_LBUTTONUP:
        if (dragging_) {
            dragging_ = false;
            ::ReleaseCapture();
        }
        return 0;
    case WM_CAPTURECHANGED:
        // The capture can also be lost without a button release, for example to another window.
        // Ending the drag here keeps later mouse moves from pulling the splitter along.
        dragging_ = false;
        return 0;
    default:
        return TWindow::HandleMessage(msg, wParam, lParam);
    }
}
