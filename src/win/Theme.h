#pragma once
// Colours and fonts shared by the program's windows.
#include <windows.h>

namespace theme {
constexpr COLORREF kBlue = RGB(50, 134, 180);        // text of lists, inputs and headings
constexpr COLORREF kOrange = RGB(242, 197, 13);      // frames and accents
constexpr COLORREF kOrangeInfo = RGB(255, 181, 26);  // the word "INFO" and "Wechseln in:"
constexpr COLORREF kCream = RGB(255, 250, 240);      // input fields, job list
constexpr COLORREF kLightCream = RGB(255, 245, 223); // bottom bars, info boxes
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);

// Tahoma 8 pt at the DPI of `hwnd` (or the screen); owned by the process, never freed.
HFONT DefaultFont();
HFONT BoldFont();
// Tahoma, 23 pixels, bold: the product title of the fixed windows.
HFONT TitleFont();
HBRUSH Brush(COLORREF colour); // cached solid brush, owned by the process
} // namespace theme
