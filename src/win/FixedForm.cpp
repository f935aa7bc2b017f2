#include "win/FixedForm.h"

#include "win/Application.h"
#include "win/Paths.h"
#include "win/Theme.h"
#include "win/Resources.h"

void TFixedForm::CreateForm(const wchar_t* className, HWND owner, const FormOptions& options)
{
    options_ = options;
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
    if (options.topMost) exStyle |= WS_EX_TOPMOST;
    if (options.toolWindow) exStyle |= WS_EX_TOOLWINDOW;
    RECT r{0, 0, options.clientWidth, options.clientHeight};
    ::AdjustWindowRectEx(&r, style, FALSE, exStyle);
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    HICON icon = ::LoadIconW(instance, MAKEINTRESOURCEW(IDI_PROGRAM));
    CreateHandle(className, exStyle, style, L"Tessarel", CW_USEDEFAULT, CW_USEDEFAULT, r.right - r.left,
                 r.bottom - r.top, owner, nullptr, icon, theme::Brush(theme::kWhite));
    if (options.logo) logo_ = static_cast<HBITMAP>(::LoadImageW(instance, MAKEINTRESOURCEW(IDB_LOGO), IMAGE_BITMAP, 0, 0, 0));
    ::SendMessageW(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(theme::DefaultFont()), FALSE);
    SetKeyPreview(true);
    SetDialogKeys(true);
    TApplication::Instance().AddForm(this);
}

void TFixedForm::ShowForm()
{
    HWND owner = ::GetWindow(Handle(), GW_OWNER);
    if (!Visible()) CenterOver(owner);
    Show();
    BringToFront();
}

RECT TFixedForm::PageRect() const
{
    const int left = options_.logo ? kLogoWidth : 0;
    const int bottom = options_.clientHeight - (options_.bottomBar ? kBarHeight : 0);
    return RECT{left, 0, options_.clientWidth, bottom};
}

RECT TFixedForm::BarRect() const
{
    if (!options_.bottomBar) return RECT{0, options_.clientHeight, options_.clientWidth, options_.clientHeight};
    return RECT{0, options_.clientHeight - kBarHeight, options_.clientWidth, options_.clientHeight};
}

void TFixedForm::Paint()
{
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(Handle(), &ps);
    const RECT page = PageRect();
    ::FillRect(dc, &page, theme::Brush(theme::kWhite));
    const RECT bar = BarRect();
    ::FillRect(dc, &bar, theme::Brush(theme::kLightCream));
    if (logo_) {
        HDC mem = ::CreateCompatibleDC(dc);
        HGDIOBJ old = ::SelectObject(mem, logo_);
        ::BitBlt(dc, 0, 0, kLogoWidth, kLogoHeight, mem, 0, 0, SRCCOPY);
        ::SelectObject(mem, old);
        ::DeleteDC(mem);
    } else if (options_.logo) {
        RECT logo{0, 0, kLogoWidth, page.bottom};
        ::FillRect(dc, &logo, theme::Brush(theme::kBlue));
    }
    ::EndPaint(Handle(), &ps);
}

LRESULT TFixedForm::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_PAINT:
        Paint();
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_CLOSE:
        FormClose();
        return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
        // Labels, check and radio boxes take the colour of the area they stand on.
        HDC dc = reinterpret_cast<HDC>(wParam);
        RECT r{};
        ::GetWindowRect(reinterpret_cast<HWND>(lParam), &r);
        POINT p{r.left, r.top};
        ::ScreenToClient(Handle(), &p);
        const COLORREF back = p.y >= BarRect().top ? theme::kLightCream : theme::kWhite;
        ::SetBkColor(dc, back);
        ::SetBkMode(dc, TRANSPARENT);
        return reinterpret_cast<LRESULT>(theme::Brush(back));
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL && !RunCommand(IDCANCEL)) {
            FormClose(); // Esc
            return 0;
        }
        break;
    default:
        break;
    }
    return TWindow::HandleMessage(msg, wParam, lParam);
}

bool TFixedForm::PreviewKeyDown(WPARAM key)
{
    if (key == VK_F1) {
        OpenHelpFile();
        return true;
    }
    return false;
}
