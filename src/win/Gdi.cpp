#include "win/Gdi.h"

#include <commctrl.h>

#include <algorithm>

void ImageListTraits::Close(Type h) noexcept { ::ImageList_Destroy(h); }

namespace {
BITMAPINFO TopDown32(int width, int height)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}
} // namespace

std::vector<RGBQUAD> BitmapPixels(HBITMAP bitmap)
{
    BITMAP size{};
    if (!bitmap || !::GetObjectW(bitmap, sizeof(size), &size) || size.bmWidth <= 0 || size.bmHeight <= 0) return {};
    BITMAPINFO info = TopDown32(size.bmWidth, size.bmHeight);
    std::vector<RGBQUAD> pixels(static_cast<size_t>(size.bmWidth) * static_cast<size_t>(size.bmHeight));
    HDC screen = ::GetDC(nullptr);
    const int rows = ::GetDIBits(screen, bitmap, 0, static_cast<UINT>(size.bmHeight), pixels.data(), &info, DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, screen);
    if (rows != size.bmHeight) pixels.clear();
    return pixels;
}

UniqueGdi<HBITMAP> IconBitmap(HICON icon)
{
    ICONINFO parts{};
    if (!icon || !::GetIconInfo(icon, &parts)) return {};
    const UniqueGdi<HBITMAP> colour(parts.hbmColor);
    const UniqueGdi<HBITMAP> mask(parts.hbmMask);
    BITMAP size{};
    if (!colour || !::GetObjectW(colour.get(), sizeof(size), &size)) return {};
    std::vector<RGBQUAD> pixels = BitmapPixels(colour.get());
    // The mask of a colour icon is as tall as the icon: white where it is transparent.
    const std::vector<RGBQUAD> masked = BitmapPixels(mask.get());
    if (pixels.empty()) return {};
    // An icon without transparency of its own takes it from its mask.
    const bool alpha = std::any_of(pixels.begin(), pixels.end(), [](const RGBQUAD& p) { return p.rgbReserved != 0; });
    for (size_t i = 0; i < pixels.size(); ++i) {
        RGBQUAD& p = pixels[i];
        if (!alpha) p.rgbReserved = (i < masked.size() && masked[i].rgbRed != 0) ? 0 : 255;
        p.rgbRed = static_cast<BYTE>(p.rgbRed * p.rgbReserved / 255);
        p.rgbGreen = static_cast<BYTE>(p.rgbGreen * p.rgbReserved / 255);
        p.rgbBlue = static_cast<BYTE>(p.rgbBlue * p.rgbReserved / 255);
    }
    const BITMAPINFO info = TopDown32(size.bmWidth, size.bmHeight);
    void* bits = nullptr;
    UniqueGdi<HBITMAP> bitmap(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap || !bits) return {};
    std::copy(pixels.begin(), pixels.end(), static_cast<RGBQUAD*>(bits));
    ::GdiFlush();
    return bitmap;
}
