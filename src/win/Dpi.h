#pragma once
// Sizes of the windows are given in 96-DPI units and turned into pixels of a window's DPI here.
// The program declares per-monitor DPI awareness: a window takes the DPI of its monitor, and when
// it moves to a monitor of another DPI it gets WM_DPICHANGED (handled by the window base).
#include <windows.h>

struct TBounds;

namespace dpi {
constexpr int kBase = 96; // the DPI at which units are pixels

// The DPI of the screen (GetDeviceCaps LOGPIXELSY), what a window without a monitor of its own has.
int SystemDpi();
// The DPI of the window: GetDpiForWindow where the system has it, else the screen's.
int WindowDpi(HWND hwnd);

// Pixels at `dpi` for a length in 96-DPI units (rounded, as MulDiv rounds).
inline int Scale(int units96, int dpi) { return ::MulDiv(units96, dpi, kBase); }
TBounds Scale(const TBounds& units96, int dpi);
RECT Scale(const RECT& units96, int dpi);

// GetSystemMetricsForDpi where the system has it, else the metric scaled from the screen's DPI.
int SystemMetric(int index, int dpi);
} // namespace dpi
