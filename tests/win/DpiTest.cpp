// High DPI: every caption fits its control and every control carries the program's font at the
// DPI of its window. tools/dpi-run.sh runs this program in a prefix whose system DPI is set (ctest
// runs dpi_96, dpi_144 and dpi_192; TESSAREL_DPI names the DPI), so the real windows are made as
// the program makes them at that DPI. Then each window is told that it moved to a monitor of each
// other DPI (WM_DPICHANGED) and is checked again, and once more back at the system DPI.
#include "BrowserInput.h"
#include "ProgramWindows.h"
#include "WindowLook.h"
#include "shell/UnitMain.h"
#include "win/Dpi.h"
#include "win/Gdi.h"
#include "win/Theme.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {
using namespace window_look;

constexpr int kDpis[] = {96, 144, 192};

HFONT FontOf(HWND h) { return reinterpret_cast<HFONT>(::SendMessageW(h, WM_GETFONT, 0, 0)); }

// The size DrawText gives the text in the font of `h`; `width` limits the lines of a word wrap.
SIZE TextSize(HWND h, const std::wstring& text, UINT format, int width = 0)
{
    HDC dc = ::GetDC(h);
    HGDIOBJ old = ::SelectObject(dc, FontOf(h) ? FontOf(h) : ::GetStockObject(DEFAULT_GUI_FONT));
    RECT r{0, 0, width, 0};
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format | DT_CALCRECT);
    ::SelectObject(dc, old);
    ::ReleaseDC(h, dc);
    return {r.right - r.left, r.bottom - r.top};
}

RECT ClientOf(HWND h)
{
    RECT r{};
    ::GetClientRect(h, &r);
    return r;
}

class Inspector {
public:
    Inspector(HWND form, int dpi) : form_(form), dpi_(dpi) {}

    // Every fault found in the window, one line each.
    std::vector<std::wstring> Faults()
    {
        for (HWND h : ChildWindows(form_)) Inspect(h);
        return faults_;
    }

private:
    int Scale(int units96) const { return dpi::Scale(units96, dpi_); }

    void Fault(HWND h, const std::wstring& caption, const wchar_t* what, int needed, int available)
    {
        std::wostringstream s;
        s << ClassOf(h) << L" '" << caption << L"': " << what << L" needs " << needed << L" px, has " << available;
        faults_.push_back(s.str());
    }

    void Fits(HWND h, const std::wstring& caption, SIZE needed, SIZE available)
    {
        if (needed.cx > available.cx) Fault(h, caption, L"width", needed.cx, available.cx);
        if (needed.cy > available.cy) Fault(h, caption, L"height", needed.cy, available.cy);
    }

    // The controls show the program's font made for this DPI (one of another DPI stays small).
    void CheckFont(HWND h, const std::wstring& caption)
    {
        HFONT font = FontOf(h);
        if (!font || theme::RescaledFont(font, dpi_) != font) faults_.push_back(ClassOf(h) + L" '" + caption + L"': not the program's font at this DPI");
    }

    void Inspect(HWND h)
    {
        if (IsClass(h, WC_BUTTONW)) return Button(h);
        if (IsClass(h, WC_STATICW)) return Static(h);
        if (IsClass(h, TOOLBARCLASSNAMEW)) return ToolBar(h);
        if (IsClass(h, WC_HEADERW)) return Header(h);
        if (IsClass(h, WC_TABCONTROLW)) return Tabs(h);
        if (IsClass(h, STATUSCLASSNAMEW)) return StatusBar(h);
        if (IsClass(h, WC_COMBOBOXW)) return ComboBox(h);
        if (IsClass(h, WC_LISTVIEWW) || IsClass(h, WC_TREEVIEWW)) return CheckFont(h, L"");
    }

    void Button(HWND h)
    {
        const std::wstring caption = TextOf(h);
        CheckFont(h, caption);
        const LONG_PTR type = ::GetWindowLongPtrW(h, GWL_STYLE) & BS_TYPEMASK;
        if (caption.empty() || type == BS_GROUPBOX) return;
        const SIZE text = TextSize(h, caption, DT_SINGLELINE);
        const RECT client = ClientOf(h);
        if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) {
            // Frame and focus rectangle take a few pixels on each side.
            Fits(h, caption, {text.cx + Scale(8), text.cy}, {client.right, client.bottom});
        } else {
            // Check and radio boxes: the box, a gap, then the caption.
            const int glyph = dpi::SystemMetric(SM_CXMENUCHECK, dpi_) + Scale(4);
            Fits(h, caption, {glyph + text.cx, text.cy}, {client.right, client.bottom});
        }
    }

    void Static(HWND h)
    {
        const LONG_PTR style = ::GetWindowLongPtrW(h, GWL_STYLE);
        const LONG_PTR type = style & SS_TYPEMASK;
        const bool wraps = type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT;
        if (!wraps && type != SS_LEFTNOWORDWRAP && type != SS_SIMPLE) return; // pictures
        const std::wstring caption = TextOf(h);
        CheckFont(h, caption);
        if (caption.empty()) return;
        const RECT client = ClientOf(h);
        const UINT prefix = (style & SS_NOPREFIX) ? DT_NOPREFIX : 0;
        const SIZE line = TextSize(h, caption, DT_SINGLELINE | prefix);
        if (!wraps) return Fits(h, caption, line, {client.right, client.bottom});
        const SIZE text = TextSize(h, caption, DT_WORDBREAK | prefix, client.right);
        if (text.cx > client.right) Fault(h, caption, L"width of a word", text.cx, client.right);
        if (text.cy > client.bottom) {
            // Lines are cut off below; the width on one line shows by how much it is too long.
            Fault(h, caption, L"height", text.cy, client.bottom);
            Fault(h, caption, L"width on one line", line.cx, client.right);
        }
    }

    void ToolBar(HWND h)
    {
        CheckFont(h, L"");
        // A list-style button keeps room for its picture left of the caption and a gap after it.
        HIMAGELIST images = reinterpret_cast<HIMAGELIST>(::SendMessageW(h, TB_GETIMAGELIST, 0, 0));
        int imageWidth = 0;
        int imageHeight = 0;
        if (images) ImageList_GetIconSize(images, &imageWidth, &imageHeight);
        const int imageArea = imageWidth > 0 ? imageWidth + Scale(4) : 0;
        const int padding = LOWORD(::SendMessageW(h, TB_GETPADDING, 0, 0));
        const int count = static_cast<int>(::SendMessageW(h, TB_BUTTONCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            TBBUTTON button{};
            ::SendMessageW(h, TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&button));
            wchar_t text[128]{};
            ::SendMessageW(h, TB_GETBUTTONTEXTW, button.idCommand, reinterpret_cast<LPARAM>(text));
            RECT r{};
            ::SendMessageW(h, TB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r));
            const std::wstring caption = text;
            const SIZE size = TextSize(h, caption, DT_SINGLELINE);
            ::MapWindowPoints(h, form_, reinterpret_cast<POINT*>(&r), 2);
            // What the window lays over the button (the address box over "GoTo") hides its rest.
            const int visibleRight = std::min<int>(r.right, CoveredFrom(h, r));
            Fits(h, caption, {padding + imageArea + size.cx, size.cy},
                 {visibleRight - r.left, static_cast<int>(r.bottom - r.top)});
        }
    }

    // The left edge of the first other control that starts inside `r` (form coordinates) and
    // overlaps it: any window beside the bar or beside one of the windows that hold it (the job
    // panel's list under its bar). r.right when none does.
    int CoveredFrom(HWND bar, const RECT& r) const
    {
        int edge = r.right;
        for (HWND holder = ::GetParent(bar); holder; holder = holder == form_ ? nullptr : ::GetParent(holder)) {
            for (HWND c = ::GetWindow(holder, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
                if (!::IsWindowVisible(c) || c == bar || ::IsChild(c, bar)) continue;
                const RECT o = RectIn(c, form_);
                if (o.left >= r.left && o.left < edge && o.top < r.bottom && o.bottom > r.top)
                    edge = std::max<int>(o.left, r.left);
            }
        }
        return edge;
    }

    void Header(HWND h)
    {
        const int count = static_cast<int>(::SendMessageW(h, HDM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            const std::wstring caption = HeaderCaption(h, i);
            if (caption.empty()) continue;
            CheckFont(h, caption);
            // The header keeps a margin on each side of a caption.
            const SIZE size = TextSize(h, caption, DT_SINGLELINE);
            RECT r{};
            ::SendMessageW(h, HDM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r));
            Fits(h, caption, {size.cx + Scale(12), size.cy}, {r.right - r.left, r.bottom - r.top});
        }
    }

    void Tabs(HWND h)
    {
        const int count = static_cast<int>(::SendMessageW(h, TCM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            wchar_t text[128]{};
            TCITEMW item{};
            item.mask = TCIF_TEXT;
            item.pszText = text;
            item.cchTextMax = 128;
            ::SendMessageW(h, TCM_GETITEMW, i, reinterpret_cast<LPARAM>(&item));
            const std::wstring caption = text;
            CheckFont(h, caption);
            RECT r{};
            ::SendMessageW(h, TCM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r));
            const SIZE size = TextSize(h, caption, DT_SINGLELINE);
            Fits(h, caption, {size.cx + Scale(6), size.cy}, {r.right - r.left, r.bottom - r.top});
        }
    }

    void StatusBar(HWND h)
    {
        CheckFont(h, L"");
        const int parts = static_cast<int>(::SendMessageW(h, SB_GETPARTS, 0, 0));
        for (int i = 0; i < parts; ++i) {
            const int length = LOWORD(::SendMessageW(h, SB_GETTEXTLENGTHW, i, 0));
            std::wstring text(static_cast<size_t>(length) + 1, L'\0');
            ::SendMessageW(h, SB_GETTEXTW, i, reinterpret_cast<LPARAM>(text.data()));
            text.resize(static_cast<size_t>(length));
            const size_t start = text.find_first_not_of(L'\t');
            const std::wstring caption = start == std::wstring::npos ? std::wstring() : text.substr(start);
            if (caption.empty()) continue;
            RECT r{};
            ::SendMessageW(h, SB_GETRECT, i, reinterpret_cast<LPARAM>(&r));
            const SIZE size = TextSize(h, caption, DT_SINGLELINE);
            Fits(h, caption, {size.cx + Scale(6), size.cy}, {r.right - r.left, r.bottom - r.top});
        }
    }

    // An input box lies inside its window and its text field is as tall as its text.
    void ComboBox(HWND h)
    {
        const std::wstring caption = TextOf(h);
        CheckFont(h, caption);
        const RECT r = RectIn(h, form_);
        const RECT client = ClientOf(form_);
        if (r.right > client.right) Fault(h, caption, L"right edge", r.right, client.right);
        COMBOBOXINFO info{};
        info.cbSize = sizeof(info);
        ::GetComboBoxInfo(h, &info);
        const SIZE size = TextSize(h, caption.empty() ? L"Ag" : caption, DT_SINGLELINE);
        Fits(h, caption, {size.cx, size.cy},
             {std::max<int>(info.rcItem.right - info.rcItem.left, size.cx), info.rcItem.bottom - info.rcItem.top});
    }

    HWND form_;
    int dpi_;
    std::vector<std::wstring> faults_;
};

std::wstring Join(const std::vector<std::wstring>& lines)
{
    std::wstring all;
    for (const auto& line : lines) all += line + L"\n";
    return all;
}

// The window moves to a monitor of `dpi`: the system suggests the frame it has now around the
// client area scaled to the new DPI.
void MoveToDpi(TWindow& window, int dpi)
{
    RECT outer{};
    ::GetWindowRect(window.Handle(), &outer);
    const RECT client = ClientOf(window.Handle());
    const int frameWidth = (outer.right - outer.left) - client.right;
    const int frameHeight = (outer.bottom - outer.top) - client.bottom;
    const RECT suggested{outer.left, outer.top,
                         outer.left + frameWidth + ::MulDiv(client.right, dpi, window.Dpi()),
                         outer.top + frameHeight + ::MulDiv(client.bottom, dpi, window.Dpi())};
    ::SendMessageW(window.Handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
}

int SystemDpiUnderTest()
{
    const char* wanted = std::getenv("TESSAREL_DPI");
    return wanted ? std::atoi(wanted) : dpi::kBase;
}

void ExpectFits(ProgramWindows& w, int dpi)
{
    const RECT jobs = RectIn(::GetDlgItem(w.main.Handle(), TFormMain::kJobPanel), w.main.Handle());
    EXPECT_EQ(jobs.bottom - jobs.top, dpi::Scale(160, dpi)) << dpi << " DPI";
    for (const auto& [name, window] : w.All()) {
        SCOPED_TRACE(std::string(name) + " at " + std::to_string(dpi) + " DPI");
        EXPECT_EQ(window->Dpi(), dpi);
        const auto faults = Inspector(window->Handle(), dpi).Faults();
        EXPECT_TRUE(faults.empty()) << Narrow(Join(faults));
    }
    // Both pages of the progress window.
    w.progress.ShowProgressPage();
    const auto faults = Inspector(w.progress.Handle(), dpi).Faults();
    EXPECT_TRUE(faults.empty()) << Narrow(Join(faults));
    w.progress.Close();
}

// How many pixels of a bitmap are not fully transparent.
int VisiblePixels(HBITMAP bitmap)
{
    int visible = 0;
    for (const RGBQUAD& p : BitmapPixels(bitmap)) visible += p.rgbReserved != 0 ? 1 : 0;
    return visible;
}

// The browser's pictures as the window shows them at `dpi`: every toolbar button shows a picture of
// its own from a list of pictures of that DPI's size (beside its caption: ExpectFits checks that a
// list-style button leaves room for both), and the value list's pop-up menu shows the value's
// picture, of that size too, beside "Werte &aktualisieren".
void ExpectBrowserPictures(ProgramWindows& w, int dpi)
{
    SCOPED_TRACE(std::to_string(dpi) + " DPI");
    TRegistryBrowser& browser = w.main.Browser;
    const int size = dpi::Scale(16, dpi);

    HWND bar = browser.CoolBarMain.ToolBarHandle();
    HIMAGELIST images = reinterpret_cast<HIMAGELIST>(::SendMessageW(bar, TB_GETIMAGELIST, 0, 0));
    EXPECT_TRUE(images) << "the toolbar has no pictures";
    int width = 0;
    int height = 0;
    if (images) ImageList_GetIconSize(images, &width, &height);
    EXPECT_EQ(width, size);
    EXPECT_EQ(height, size);
    const int count = static_cast<int>(::SendMessageW(bar, TB_BUTTONCOUNT, 0, 0));
    EXPECT_EQ(count, 3);
    std::set<int> pictures;
    for (int i = 0; i < count; ++i) {
        TBBUTTON button{};
        ::SendMessageW(bar, TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&button));
        EXPECT_GE(button.iBitmap, 0) << "button " << i;
        EXPECT_LT(button.iBitmap, ImageList_GetImageCount(images)) << "button " << i;
        pictures.insert(button.iBitmap);
    }
    EXPECT_EQ(pictures.size(), static_cast<size_t>(count)) << "buttons sharing a picture";

    // The menu as it opens over the value list.
    HWND list = browser.ListViewReg.Handle();
    RECT r{};
    ::GetWindowRect(list, &r);
    std::wstring caption;
    BITMAP picture{};
    int visible = 0;
    const auto shown = browser_input::WithPopupMenu(
        [&] { ::SendMessageW(list, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list), MAKELPARAM(r.left + 20, r.top + 20)); },
        [&](HWND menuWindow) {
            HMENU menu = reinterpret_cast<HMENU>(::SendMessageW(menuWindow, MN_GETHMENU, 0, 0));
            wchar_t text[64]{};
            MENUITEMINFOW item{};
            item.cbSize = sizeof(item);
            item.fMask = MIIM_STRING | MIIM_BITMAP;
            item.dwTypeData = text;
            item.cch = 64;
            if (menu && ::GetMenuItemInfoW(menu, 0, TRUE, &item)) {
                caption = text;
                if (item.hbmpItem && ::GetObjectW(item.hbmpItem, sizeof(picture), &picture))
                    visible = VisiblePixels(item.hbmpItem);
            }
            browser_input::PostKey(menuWindow, VK_ESCAPE);
        });
    ASSERT_TRUE(shown) << "no pop-up menu over the value list";
    EXPECT_EQ(caption, L"Werte &aktualisieren");
    EXPECT_EQ(picture.bmWidth, size) << "the menu entry's picture";
    EXPECT_EQ(picture.bmHeight, size);
    EXPECT_GT(visible, size * size / 4) << "the menu entry's picture is (nearly) empty";
}
} // namespace

TEST(Dpi, TheProcessRunsAtThePrefixsDpi)
{
    const int expected = SystemDpiUnderTest();
    EXPECT_EQ(dpi::SystemDpi(), expected);
    ProgramWindows w;
    for (const auto& [name, window] : w.All()) {
        SCOPED_TRACE(name);
        EXPECT_EQ(window->Dpi(), expected);
        EXPECT_EQ(dpi::WindowDpi(window->Handle()), expected);
    }
}

TEST(Dpi, SizesAreThe96DpiSizesScaled)
{
    const int dpi = SystemDpiUnderTest();
    ProgramWindows w;
    const auto scaled = [dpi](int units96) { return dpi::Scale(units96, dpi); };
    struct Fixed {
        TWindow* window;
        int width;
        int height;
    };
    for (const Fixed& f : {Fixed{&w.progress, 634, 426}, Fixed{&w.recover, 634, 426}, Fixed{&w.info, 634, 426},
                           Fixed{&w.config, 634, 426}, Fixed{&w.update, 634, 426}, Fixed{&w.wizard, 634, 426},
                           Fixed{&w.keys, 543, 377}}) {
        const RECT client = ClientOf(f.window->Handle());
        EXPECT_EQ(client.right, scaled(f.width));
        EXPECT_EQ(client.bottom, scaled(f.height));
    }
    // The bar button of a fixed window: 80 x 26, 10 from the right, centred in the 46-high bar.
    const RECT ok = RectIn(w.recover.ButtonOK.Handle(), w.recover.Handle());
    EXPECT_EQ(ok.left, scaled(544));
    EXPECT_EQ(ok.top, scaled(390));
    EXPECT_EQ(ok.right - ok.left, scaled(624) - scaled(544));

    // 784 x 562, unless the smallest window size (800 x 600 with its frame) asks for more: Wine's
    // frame is thinner than the 8 pixels a side of Windows.
    RECT outer{};
    ::GetWindowRect(w.main.Handle(), &outer);
    const RECT main = ClientOf(w.main.Handle());
    const int frameWidth = outer.right - outer.left - main.right;
    const int frameHeight = outer.bottom - outer.top - main.bottom;
    EXPECT_EQ(main.right, std::max(scaled(784), scaled(800) - frameWidth));
    EXPECT_EQ(main.bottom, std::max(scaled(562), scaled(600) - frameHeight));
    // The job panel (its bar and list) right above the status bar, and the status bar's first panel.
    const RECT jobs = RectIn(::GetDlgItem(w.main.Handle(), TFormMain::kJobPanel), w.main.Handle());
    HWND status = ::GetDlgItem(w.main.Handle(), TFormMain::kStatusBar);
    EXPECT_EQ(jobs.bottom - jobs.top, scaled(160));
    EXPECT_EQ(RectIn(status, w.main.Handle()).top, jobs.bottom);
    RECT panel{};
    ::SendMessageW(status, SB_GETRECT, 0, reinterpret_cast<LPARAM>(&panel));
    EXPECT_EQ(panel.right, scaled(250));
    MINMAXINFO limits{};
    ::SendMessageW(w.main.Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    EXPECT_EQ(limits.ptMinTrackSize.x, scaled(800));
    EXPECT_EQ(limits.ptMinTrackSize.y, scaled(600));

    // The compare window: 800 x 500 to start with, no smaller than 600 x 360 (client area).
    const RECT compare = ClientOf(w.compare.Handle());
    EXPECT_EQ(compare.right, scaled(800));
    EXPECT_EQ(compare.bottom, scaled(500));
    RECT frame{};
    ::GetWindowRect(w.compare.Handle(), &frame);
    limits = {};
    ::SendMessageW(w.compare.Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    EXPECT_EQ(limits.ptMinTrackSize.x, (frame.right - frame.left) - compare.right + scaled(600));
    EXPECT_EQ(limits.ptMinTrackSize.y, (frame.bottom - frame.top) - compare.bottom + scaled(360));
}

TEST(Dpi, CaptionsFitAtTheSystemDpiAndAfterEachChangeOfDpi)
{
    const int system = SystemDpiUnderTest();
    ProgramWindows w;
    ExpectFits(w, system);
    for (int dpi : kDpis) {
        if (dpi == system) continue;
        for (const auto& named : w.All()) MoveToDpi(*named.window, dpi);
        ExpectFits(w, dpi);
    }
    for (const auto& named : w.All()) MoveToDpi(*named.window, system);
    ExpectFits(w, system);
    // Back at its DPI, a fixed window has its size again.
    const RECT client = ClientOf(w.recover.Handle());
    EXPECT_EQ(client.right, dpi::Scale(634, system));
    EXPECT_EQ(client.bottom, dpi::Scale(426, system));
}

TEST(Dpi, BrowserPicturesFollowTheDpi)
{
    const int system = SystemDpiUnderTest();
    ProgramWindows w;
    ::ShowWindow(w.main.Handle(), SW_SHOWNOACTIVATE);
    ExpectBrowserPictures(w, system);
    for (int dpi : kDpis) {
        if (dpi == system) continue;
        MoveToDpi(w.main, dpi);
        ExpectBrowserPictures(w, dpi);
    }
}
