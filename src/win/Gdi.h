#pragma once
// Owning wrappers for GDI objects and other USER handles.
#include "win/Handle.h"

#include <vector>

template <typename H>
struct GdiTraits {
    using Type = H;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type h) noexcept { ::DeleteObject(h); }
};
template <typename H>
using UniqueGdi = UniqueHandle<GdiTraits<H>>;

struct IconTraits {
    using Type = HICON;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type h) noexcept { ::DestroyIcon(h); }
};
using UniqueIcon = UniqueHandle<IconTraits>;

struct MenuTraits {
    using Type = HMENU;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type h) noexcept { ::DestroyMenu(h); }
};
using UniqueMenu = UniqueHandle<MenuTraits>;

struct ImageListTraits {
    using Type = struct _IMAGELIST*;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type h) noexcept;
};
using UniqueImageList = UniqueHandle<ImageListTraits>;

struct AcceleratorTraits {
    using Type = HACCEL;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type h) noexcept { ::DestroyAcceleratorTable(h); }
};
using UniqueAccelerators = UniqueHandle<AcceleratorTraits>;

// The pixels of a bitmap as 32-bit rows from the top (of a monochrome one: black 0, white
// 0xFFFFFF); empty when they cannot be read.
std::vector<RGBQUAD> BitmapPixels(HBITMAP bitmap);
// The icon as a 32-bit bitmap of premultiplied pixels, of the icon's own size: what a menu entry
// shows as its picture with the icon's transparency. None when the icon has no colour bitmap.
UniqueGdi<HBITMAP> IconBitmap(HICON icon);

// A picture list of `count` icon resources from `firstId` on, each at `size` pixels. Icons that
// hold a 32-bit picture of exactly that size are copied into one strip and added at once; any
// other size is drawn from the icon as the system scales it (slower, about 2 ms a picture).
UniqueImageList IconImageList(HINSTANCE instance, int firstId, int count, int size);
