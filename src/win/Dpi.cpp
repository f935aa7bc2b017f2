#include "win/Dpi.h"

#include "win/Controls.h"

namespace dpi {
namespace {
// The per-monitor functions exist from Windows 10 (1607) on; the program also runs where they do
// not, so they are looked up once at run time.
template <typename F>
F User32Function(const char* name)
{
    HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
    return user32 ? reinterpret_cast<F>(reinterpret_cast<void*>(::GetProcAddress(user32, name))) : nullptr;
}

using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using GetSystemMetricsForDpiFn = int(WINAPI*)(int, UINT);

const GetDpiForWindowFn getDpiForWindow = User32Function<GetDpiForWindowFn>("GetDpiForWindow");
const GetSystemMetricsForDpiFn getSystemMetricsForDpi = User32Function<GetSystemMetricsForDpiFn>("GetSystemMetricsForDpi");
} // namespace

int SystemDpi()
{
    HDC screen = ::GetDC(nullptr);
    const int value = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : kBase;
    if (screen) ::ReleaseDC(nullptr, screen);
    return value > 0 ? value : kBase;
}

int WindowDpi(HWND hwnd)
{
    if (hwnd && getDpiForWindow) {
        if (const UINT value = getDpiForWindow(hwnd)) return static_cast<int>(value);
    }
    return SystemDpi();
}

TBounds Scale(const TBounds& units96, int dpi)
{
    // Edges, not sizes, are scaled, so that controls that touch at 96 DPI still touch.
    const int left = Scale(units96.x, dpi);
    const int top = Scale(units96.y, dpi);
    return {left, top, Scale(units96.x + units96.width, dpi) - left, Scale(units96.y + units96.height, dpi) - top};
}

RECT Scale(const RECT& units96, int dpi)
{
    return {Scale(units96.left, dpi), Scale(units96.top, dpi), Scale(units96.right, dpi), Scale(units96.bottom, dpi)};
}

int SystemMetric(int index, int dpi)
{
    if (getSystemMetricsForDpi) return getSystemMetricsForDpi(index, static_cast<UINT>(dpi));
    return ::MulDiv(::GetSystemMetrics(index), dpi, SystemDpi());
}
} // namespace dpi
