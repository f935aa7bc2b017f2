#include "settings/UnitInfo.h"

#include "win/FileVersion.h"
#include "win/Paths.h"
#include "win/Resources.h"
#include "win/Theme.h"
#include "win/WinText.h"

namespace {
constexpr int kIconSize = 32;
}

void TFormInfo::Create(HWND owner)
{
    CreateForm(L"TFormInfo", owner);
    HWND self = Handle();
    constexpr int kEvery = TPageLayout::kEveryPage;
    CreateLabel(labelTitle_, kEvery, {kPageLeft, 20, 160, 30}, theme::TFontRole::Title);
    labelTitle_.SetText(L"Tessarel");
    CreateLabel(LabelVersion, kEvery, {kPageLeft + 165, 32, 120, 16});
    // Destroyed with the window; SS_REALSIZECONTROL keeps the icon at the size the layout gives.
    imageIcon_ = ::CreateWindowExW(0, WC_STATICW, L"", WS_CHILD | WS_VISIBLE | SS_ICON | SS_REALSIZECONTROL, 0, 0, 0, 0,
                                   self, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    Pages.Place(imageIcon_, kEvery, {kClientWidth - 52, 20, kIconSize, kIconSize});
    LoadIcon();
    CreateDefaultButton(ButtonOK, kButtonOK, L"OK");
    OnCommand(kButtonOK, [this] { ButtonOKClick(); });
    FormCreate();
}

void TFormInfo::LoadIcon()
{
    const int size = Scale(kIconSize);
    icon_.reset(static_cast<HICON>(
        ::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_PROGRAM), IMAGE_ICON, size, size, 0)));
    if (icon_) ::SendMessageW(imageIcon_, STM_SETICON, reinterpret_cast<WPARAM>(icon_.get()), 0);
}

void TFormInfo::DpiChanged(int oldDpi)
{
    TFixedForm::DpiChanged(oldDpi);
    LoadIcon();
}

void TFormInfo::FormCreate()
{
    FileVersion v;
    GetFileVersion(ProgramFile(), v.Major1, v.Major2, v.Minor1, v.Minor2);
    LabelVersion.SetText(ToWide(AboutVersionText(v)));
}

std::wstring TFormInfo::VersionText() const { return LabelVersion.Text(); }

void TFormInfo::ButtonOKClick() { FormClose(); }

LRESULT TFormInfo::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_CTLCOLORSTATIC && reinterpret_cast<HWND>(lParam) == labelTitle_.Handle()) {
        const LRESULT brush = TFixedForm::HandleMessage(msg, wParam, lParam);
        ::SetTextColor(reinterpret_cast<HDC>(wParam), theme::kBlue);
        return brush;
    }
    return TFixedForm::HandleMessage(msg, wParam, lParam);
}
