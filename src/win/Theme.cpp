#include "win/Theme.h"

#include "win/Gdi.h"

#include <map>

namespace theme {
namespace {
int PointsToPixels(int points)
{
    HDC screen = ::GetDC(nullptr);
    const int dpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ::ReleaseDC(nullptr, screen);
    return -::MulDiv(points, dpi, 72);
}

HFONT MakeFont(int height, int weight)
{
    return ::CreateFontW(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
}
} // namespace

// The fonts and brushes live as long as the process: windows keep using them until they are gone.
HFONT DefaultFont()
{
    static UniqueGdi<HFONT> font(MakeFont(PointsToPixels(8), FW_NORMAL));
    return font.get();
}

HFONT BoldFont()
{
    static UniqueGdi<HFONT> font(MakeFont(PointsToPixels(8), FW_BOLD));
    return font.get();
}

HFONT TitleFont()
{
    static UniqueGdi<HFONT> font(MakeFont(-23, FW_BOLD));
    return font.get();
}

HBRUSH Brush(COLORREF colour)
{
    static std::map<COLORREF, UniqueGdi<HBRUSH>> brushes;
    auto& slot = brushes[colour];
    if (!slot) slot.reset(::CreateSolidBrush(colour));
    return slot.get();
}
} // namespace theme
