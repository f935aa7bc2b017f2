#include "settings/UnitInfo.h"

#include "win/FileVersion.h"
#include "win/Paths.h"
#include "win/Resources.h"
#include "win/Theme.h"
#include "win/WinText.h"

namespace {
HWND MakeChild(HWND parent, const wchar_t* cls, const wchar_t* text, DWORD style, int x, int y, int w, int h, int id,
               HFONT font)
{
    HWND child = ::CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleW(nullptr), nullptr);
    ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return child;
}
} // namespace

void TFormInfo::Create(HWND owner)
{
    CreateForm(L"TFormInfo", owner);
    const RECT page = PageRect();
    const RECT bar = BarRect();
    labelTitle_ = MakeChild(Handle(), L"STATIC", L"Tessarel", SS_LEFT, page.left + 20, 20, 160, 30, -1, theme::TitleFont());
    LabelVersion = MakeChild(Handle(), L"STATIC", L"", SS_LEFT, page.left + 185, 32, 120, 16, -1, theme::DefaultFont());
    imageIcon_ = MakeChild(Handle(), L"STATIC", L"", SS_ICON, page.right - 52, 20, 32, 32, -1, theme::DefaultFont());
    HICON icon = static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_PROGRAM), IMAGE_ICON, 32, 32, LR_SHARED));
    if (icon) ::SendMessageW(imageIcon_, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
    ButtonOK = MakeChild(Handle(), L"BUTTON", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, bar.right - 80 - 10,
                         bar.top + (kBarHeight - 26) / 2, 80, 26, kButtonOK, theme::DefaultFont());
    OnCommand(kButtonOK, [this] { ButtonOKClick(); });
    FormCreate();
}

void TFormInfo::FormCreate()
{
    FileVersion v;
    GetFileVersion(ProgramFile(), v.Major1, v.Major2, v.Minor1, v.Minor2);
    ::SetWindowTextW(LabelVersion, ToWide(AboutVersionText(v)).c_str());
}

std::wstring TFormInfo::VersionText() const
{
    wchar_t text[64] = {};
    ::GetWindowTextW(LabelVersion, text, 64);
    return text;
}

void TFormInfo::ButtonOKClick() { FormClose(); }

LRESULT TFormInfo::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_CTLCOLORSTATIC && reinterpret_cast<HWND>(lParam) == labelTitle_) {
        const LRESULT brush = TFixedForm::HandleMessage(msg, wParam, lParam);
        ::SetTextColor(reinterpret_cast<HDC>(wParam), theme::kBlue);
        return brush;
    }
    return TFixedForm::HandleMessage(msg, wParam, lParam);
}
