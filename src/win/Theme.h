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

enum class TFontRole {
    Regular, // Tahoma 8 pt
    Bold,    // Tahoma 8 pt, bold
    Title,   // Tahoma, 23 pixels at 96 DPI, bold: the product title of the fixed windows
    Link,    // Tahoma 8 pt, underlined: labels that act as links
};

// The font of `role` at `dpi`: one per role and DPI, owned by the process, never freed (windows
// keep using them until they are gone).
HFONT Font(TFontRole role, int dpi);
// At the screen's DPI.
HFONT DefaultFont();
HFONT BoldFont();
HFONT TitleFont();
// The same role at another DPI for one of the fonts above; nullptr for any other font.
HFONT RescaledFont(HFONT font, int dpi);
// Gives every child window of `parent` (at any depth) that shows one of the fonts above the same
// font at `dpi`.
void RescaleChildFonts(HWND parent, int dpi);

HBRUSH Brush(COLORREF colour); // cached solid brush, owned by the process
} // namespace theme
