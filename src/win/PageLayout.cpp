#include "win/PageLayout.h"

#include "win/Dpi.h"
#include "win/Window.h"

void TPageLayout::Place(TControl& control, int page, const TBounds& units96, theme::TFontRole role)
{
    Place(control.Handle(), page, units96, role);
}

void TPageLayout::Place(HWND control, int page, const TBounds& units96, theme::TFontRole role)
{
    entries_.push_back({control, page, units96, role});
    Apply(entries_.back(), window_.Dpi());
    if (page != kEveryPage && page != page_) ::ShowWindow(control, SW_HIDE);
}

TLabel& TPageLayout::AddLabel(int page, const TBounds& units96, const std::wstring& text, theme::TFontRole role)
{
    labels_.push_back(std::make_unique<TLabel>());
    TLabel& label = *labels_.back();
    label.Create(window_.Handle(), static_cast<UINT>(-1), {}, text);
    Place(label, page, units96, role);
    return label;
}

void TPageLayout::ShowPage(int page)
{
    page_ = page;
    for (const Entry& e : entries_) {
        if (e.page != kEveryPage) ::ShowWindow(e.control, e.page == page ? SW_SHOWNA : SW_HIDE);
    }
}

void TPageLayout::Apply(int dpi) const
{
    for (const Entry& e : entries_) Apply(e, dpi);
}

void TPageLayout::Apply(const Entry& entry, int dpi)
{
    const TBounds b = dpi::Scale(entry.units96, dpi);
    ::SetWindowPos(entry.control, nullptr, b.x, b.y, b.width, b.height, SWP_NOZORDER | SWP_NOACTIVATE);
    ::SendMessageW(entry.control, WM_SETFONT, reinterpret_cast<WPARAM>(theme::Font(entry.role, dpi)), TRUE);
}
