#include "win/PageLayout.h"

#include "win/Dpi.h"
#include "win/Window.h"

void TPageLayout::Place(TControl& control, int page, const TBounds& units96, theme::TFontRole role)
{
    Add({&control, control.Handle(), page, units96, role});
}

void TPageLayout::Place(HWND control, int page, const TBounds& units96, theme::TFontRole role)
{
    Add({nullptr, control, page, units96, role});
}

void TPageLayout::Add(const Entry& entry)
{
    entries_.push_back(entry);
    Apply(entry, window_.Dpi());
    if (entry.page != kEveryPage && entry.page != page_) Show(entry, false);
}

void TPageLayout::Show(const Entry& entry, bool on)
{
    if (entry.wrapper) {
        entry.wrapper->SetVisible(on);
    } else {
        ::ShowWindow(entry.control, on ? SW_SHOWNA : SW_HIDE);
    }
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
        if (e.page != kEveryPage) Show(e, e.page == page);
    }
}

void TPageLayout::Apply(int dpi) const
{
    for (const Entry& e : entries_) Apply(e, dpi);
}

void TPageLayout::Apply(const Entry& entry, int dpi)
{
    // Through the wrapper where there is one: a control of several windows places and dresses
    // all of them.
    const TBounds b = dpi::Scale(entry.units96, dpi);
    HFONT font = theme::Font(entry.role, dpi);
    if (entry.wrapper) {
        entry.wrapper->SetBounds(b);
        entry.wrapper->SetFont(font);
        return;
    }
    ::SetWindowPos(entry.control, nullptr, b.x, b.y, b.width, b.height, SWP_NOZORDER | SWP_NOACTIVATE);
    ::SendMessageW(entry.control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}
