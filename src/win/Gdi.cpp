#include "win/Gdi.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <optional>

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

namespace {
// The straight-alpha pixels (rows from the top) of the icon resource's picture of exactly
// `size` pixels, when it is an uncompressed 32-bit one; none otherwise.
std::optional<std::vector<RGBQUAD>> ExactIconPixels(HINSTANCE instance, int id, int size)
{
    const auto resource = [&](LPCWSTR name, LPCWSTR type) -> std::pair<const BYTE*, DWORD> {
        HRSRC found = ::FindResourceW(instance, name, type);
        HGLOBAL loaded = found ? ::LoadResource(instance, found) : nullptr;
        const void* bits = loaded ? ::LockResource(loaded) : nullptr;
        return {static_cast<const BYTE*>(bits), bits ? ::SizeofResource(instance, found) : 0};
    };
    const auto [group, groupSize] = resource(MAKEINTRESOURCEW(id), RT_GROUP_ICON);
    if (!group || groupSize < 6) return std::nullopt;
    const int iconId = ::LookupIconIdFromDirectoryEx(const_cast<BYTE*>(group), TRUE, size, size, LR_DEFAULTCOLOR);
    if (iconId <= 0) return std::nullopt;
    const auto [icon, iconSize] = resource(MAKEINTRESOURCEW(iconId), RT_ICON);
    BITMAPINFOHEADER header{};
    if (!icon || iconSize < sizeof(header)) return std::nullopt;
    std::memcpy(&header, icon, sizeof(header));
    const size_t pixels = static_cast<size_t>(size) * static_cast<size_t>(size);
    if (header.biSize < sizeof(header) || header.biSize > iconSize || header.biWidth != size ||
        header.biHeight != 2 * size || header.biBitCount != 32 || header.biCompression != BI_RGB ||
        iconSize - header.biSize < pixels * sizeof(RGBQUAD))
        return std::nullopt;
    // The colour rows are stored from the bottom; the mask after them is not needed.
    std::vector<RGBQUAD> rows(pixels);
    const BYTE* bottomUp = icon + header.biSize;
    for (int y = 0; y < size; ++y)
        std::memcpy(&rows[static_cast<size_t>(y) * static_cast<size_t>(size)],
                    bottomUp + static_cast<size_t>(size - 1 - y) * static_cast<size_t>(size) * sizeof(RGBQUAD),
                    static_cast<size_t>(size) * sizeof(RGBQUAD));
    return rows;
}
} // namespace

UniqueImageList IconImageList(HINSTANCE instance, int firstId, int count, int size)
{
    if (size <= 0 || count <= 0) return {};
    std::vector<std::vector<RGBQUAD>> pictures;
    for (int i = 0; i < count; ++i) {
        std::optional<std::vector<RGBQUAD>> exact = ExactIconPixels(instance, firstId + i, size);
        if (!exact) break;
        pictures.push_back(std::move(*exact));
    }
    if (static_cast<int>(pictures.size()) == count) {
        UniqueImageList list(::ImageList_Create(size, size, ILC_COLOR32, count, 0));
        const BITMAPINFO info = TopDown32(size * count, size);
        void* bits = nullptr;
        const UniqueGdi<HBITMAP> strip(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        if (list && strip && bits) {
            auto* out = static_cast<RGBQUAD*>(bits);
            const auto width = static_cast<size_t>(size) * static_cast<size_t>(count);
            for (int i = 0; i < count; ++i)
                for (int y = 0; y < size; ++y)
                    std::memcpy(out + static_cast<size_t>(y) * width + static_cast<size_t>(i) * static_cast<size_t>(size),
                                &pictures[static_cast<size_t>(i)][static_cast<size_t>(y) * static_cast<size_t>(size)],
                                static_cast<size_t>(size) * sizeof(RGBQUAD));
            ::GdiFlush();
            if (::ImageList_Add(list.get(), strip.get(), nullptr) == 0) return list;
        }
    }
    UniqueImageList list(::ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, count, 0));
    for (int i = 0; i < count && list; ++i) {
        const UniqueIcon icon(static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(firstId + i), IMAGE_ICON, size, size, 0)));
        if (icon) ::ImageList_AddIcon(list.get(), icon.get());
    }
    return list;
}
