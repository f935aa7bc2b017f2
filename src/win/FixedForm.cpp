#include "win/FixedForm.h"

#include "win/Application.h"
#include "win/Dpi.h"
#include "win/Paths.h"
#include "win/Theme.h"
#include "win/Resources.h"
#include "win/Wait.h"

void TFixedForm::CreateForm(const wchar_t* className, HWND owner, const FormOptions& options)
{
    options_ = options;
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
    if (options.topMost) exStyle |= WS_EX_TOPMOST;
    if (options.toolWindow) exStyle |= WS_EX_TOOLWINDOW;
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    HICON icon = ::LoadIconW(instance, MAKEINTRESOURCEW(IDI_PROGRAM));
    CreateHandle(className, exStyle, style, L"Tessarel", CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, owner, nullptr, icon,
                 theme::Brush(theme::kWhite));
    // The size follows from the DPI the window got.
    SetClientSize(Scale(options.clientWidth), Scale(options.clientHeight));
    if (options.logo)
        logo_.reset(static_cast<HBITMAP>(::LoadImageW(instance, MAKEINTRESOURCEW(IDB_LOGO), IMAGE_BITMAP, 0, 0, 0)));
    ::SendMessageW(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(theme::Font(theme::TFontRole::Regular, Dpi())), FALSE);
    SetKeyPreview(true);
    SetDialogKeys(true);
    TApplication::Instance().AddForm(this);
}

void TFixedForm::ShowForm()
{
    HWND owner = ::GetWindow(Handle(), GW_OWNER);
    if (!Visible()) CenterOver(options_.centredOnScreen ? nullptr : owner);
    Show();
    BringToFront();
}

void TFixedForm::ShowModal(TControl* focus)
{
    HWND owner = ::GetWindow(Handle(), GW_OWNER);
    FormShow();
    if (owner) ::EnableWindow(owner, FALSE);
    try {
        ShowForm();
        if (focus) focus->Focus();
        if (SeamShowModal) SeamShowModal();
        else WaitUntil([this] { return !Visible(); });
    } catch (...) {
        if (owner) ::EnableWindow(owner, TRUE);
        if (Visible()) FormClose();
        throw;
    }
    if (Visible()) FormClose();
    if (owner) ::EnableWindow(owner, TRUE); // whether or not FormClose has done it already
}

RECT TFixedForm::PageRect() const
{
    const RECT bar = BarRect();
    return RECT{options_.logo ? Scale(kLogoWidth) : 0, 0, bar.right, bar.top};
}

RECT TFixedForm::BarRect() const
{
    // From the client area the window really has: a size the system suggested for a new DPI may
    // differ from the scaled one by a pixel.
    RECT client{};
    ::GetClientRect(Handle(), &client);
    const int top = options_.bottomBar ? client.bottom - Scale(kBarHeight) : client.bottom;
    return RECT{0, top, client.right, client.bottom};
}

TBounds TFixedForm::ColumnBounds(int y, int height, int indent)
{
    return {kPageLeft + indent, y, kPageWidth - indent, height};
}

TBounds TFixedForm::BarButtonBounds(int fromRight) const
{
    constexpr int kWidth = 80;
    constexpr int kHeight = 26;
    constexpr int kGap = 10;
    const int right = options_.clientWidth - kGap - fromRight * (kWidth + kGap);
    return {right - kWidth, options_.clientHeight - kBarHeight + (kBarHeight - kHeight) / 2, kWidth, kHeight};
}

TLabel& TFixedForm::AddHeading(int page, const std::wstring& text)
{
    // Up to 10 from the right edge: a title font does not grow quite in step with the DPI.
    return Pages.AddLabel(page, {kPageLeft, 20, kClientWidth - 10 - kPageLeft, 30}, text, theme::TFontRole::Title);
}

void TFixedForm::CreateLabel(TLabel& label, int page, const TBounds& units96, theme::TFontRole role)
{
    label.Create(Handle(), static_cast<UINT>(-1), {}, L"");
    Pages.Place(label, page, units96, role);
}

void TFixedForm::AddQuestionPage(int page, const TQuestion& question)
{
    AddHeading(page, question.heading);
    CreateLabel(question.explanation, page, ColumnBounds(64, 44));
    int y = 130;
    for (const TChoice* choice : {&question.first, &question.second}) {
        choice->button.Create(Handle(), choice->id, {}, choice->caption, choice == &question.first);
        Pages.Place(choice->button, page, ColumnBounds(y, 18), theme::TFontRole::Bold);
        Pages.AddLabel(page, ColumnBounds(y + 20, 16, kNoteIndent), choice->note);
        y += 50;
    }
    question.always.Create(Handle(), question.alwaysId, {}, question.alwaysCaption);
    Pages.Place(question.always, page, ColumnBounds(345, 18));
    question.first.button.SetChecked(true);
}

void TFixedForm::CreateDefaultButton(TButton& button, UINT id, const std::wstring& caption)
{
    button.Create(Handle(), id, {}, caption, true);
    Pages.Place(button, TPageLayout::kEveryPage, BarButtonBounds());
}

void TFixedForm::DpiChanged(int /*oldDpi*/)
{
    Pages.Apply(Dpi());
    ::InvalidateRect(Handle(), nullptr, TRUE);
}

void TFixedForm::Paint()
{
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(Handle(), &ps);
    const RECT page = PageRect();
    ::FillRect(dc, &page, theme::Brush(theme::kWhite));
    const RECT bar = BarRect();
    ::FillRect(dc, &bar, theme::Brush(theme::kLightCream));
    if (HBITMAP logo = logo_.get()) {
        HDC mem = ::CreateCompatibleDC(dc);
        HGDIOBJ old = ::SelectObject(mem, logo);
        BITMAP info{};
        ::GetObjectW(logo, sizeof(info), &info);
        if (Dpi() == dpi::kBase) {
            ::BitBlt(dc, 0, 0, kLogoWidth, kLogoHeight, mem, 0, 0, SRCCOPY);
        } else {
            // One picture for every DPI: HALFTONE keeps a stretched logo smooth.
            const int oldMode = ::SetStretchBltMode(dc, HALFTONE);
            ::SetBrushOrgEx(dc, 0, 0, nullptr);
            ::StretchBlt(dc, 0, 0, Scale(kLogoWidth), Scale(kLogoHeight), mem, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
            ::SetStretchBltMode(dc, oldMode);
        }
        ::SelectObject(mem, old);
        ::DeleteDC(mem);
    } else if (options_.logo) {
        RECT logo{0, 0, Scale(kLogoWidth), page.bottom};
        ::FillRect(dc, &logo, theme::Brush(theme::kBlue));
    }
    ::EndPaint(Handle(), &ps);
}

LRESULT TFixedForm::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Controls given colours of their own (SetColours) first, edits included.
    if (auto coloured = ControlColourMessage(msg, wParam, lParam)) return *coloured;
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
