#include "win/Theme.h"

#include "win/Dpi.h"
#include "win/Gdi.h"

#include <map>
#include <utility>

namespace theme {
namespace {
struct FontKey {
    TFontRole role;
    int dpi;
    bool operator<(const FontKey& other) const
    {
        return std::pair(role, dpi) < std::pair(other.role, other.dpi);
    }
};

std::map<FontKey, UniqueGdi<HFONT>>& Fonts()
{
    static std::map<FontKey, UniqueGdi<HFONT>> fonts;
    return fonts;
}

HFONT MakeFont(TFontRole role, int dpi)
{
    // 8 pt is 8/72 inch; the title is given in pixels at 96 DPI.
    const int height = role == TFontRole::Title ? -dpi::Scale(23, dpi) : -::MulDiv(8, dpi, 72);
    const int weight = role == TFontRole::Regular || role == TFontRole::Link ? FW_NORMAL : FW_BOLD;
    const BOOL underline = role == TFontRole::Link;
    return ::CreateFontW(height, 0, 0, 0, weight, FALSE, underline, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
}

BOOL CALLBACK RescaleChildFont(HWND child, LPARAM dpi)
{
    const auto font = reinterpret_cast<HFONT>(::SendMessageW(child, WM_GETFONT, 0, 0));
    if (HFONT rescaled = RescaledFont(font, static_cast<int>(dpi)); rescaled && rescaled != font)
        ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(rescaled), TRUE);
    return TRUE;
}
} // namespace

HFONT Font(TFontRole role, int dpi)
{
    auto& slot = Fonts()[FontKey{role, dpi}];
    if (!slot) slot.reset(MakeFont(role, dpi));
    return slot.get();
}

HFONT DefaultFont() { return Font(TFontRole::Regular, dpi::SystemDpi()); }

HFONT BoldFont() { return Font(TFontRole::Bold, dpi::SystemDpi()); }

HFONT TitleFont() { return Font(TFontRole::Title, dpi::SystemDpi()); }

HFONT RescaledFont(HFONT font, int dpi)
{
    if (!font) return nullptr;
    for (const auto& [key, made] : Fonts()) {
        if (made.get() == font) return Font(key.role, dpi);
    }
    return nullptr;
}

void RescaleChildFonts(HWND parent, int dpi) { ::EnumChildWindows(parent, &RescaleChildFont, dpi); }

HBRUSH Brush(COLORREF colour)
{
    static std::map<COLORREF, UniqueGdi<HBRUSH>> brushes;
    auto& slot = brushes[colour];
    if (!slot) slot.reset(::CreateSolidBrush(colour));
    return slot.get();
}
} // namespace theme
