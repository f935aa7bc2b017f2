#pragma once
// Small looks at real windows for tests that inspect every control of a window: its class, text
// and place, and the list of its child windows.
#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

namespace window_look {

inline std::wstring ClassOf(HWND h)
{
    wchar_t name[64]{};
    ::GetClassNameW(h, name, 64);
    return name;
}

inline bool IsClass(HWND h, const wchar_t* name) { return ::lstrcmpiW(ClassOf(h).c_str(), name) == 0; }

inline std::wstring TextOf(HWND h)
{
    std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(h)) + 1, L'\0');
    text.resize(static_cast<size_t>(::GetWindowTextW(h, text.data(), static_cast<int>(text.size()))));
    return text;
}

// The caption of a header's column `index`.
inline std::wstring HeaderCaption(HWND header, int index)
{
    wchar_t text[128]{};
    HDITEMW item{};
    item.mask = HDI_TEXT;
    item.pszText = text;
    item.cchTextMax = 128;
    ::SendMessageW(header, HDM_GETITEMW, index, reinterpret_cast<LPARAM>(&item));
    return text;
}

// Rectangle of `child` in the client coordinates of `to`.
inline RECT RectIn(HWND child, HWND to)
{
    RECT r{};
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(HWND_DESKTOP, to, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

inline BOOL CALLBACK CollectWindow(HWND h, LPARAM out)
{
    reinterpret_cast<std::vector<HWND>*>(out)->push_back(h);
    return TRUE;
}

// Every window inside `parent`, at any depth.
inline std::vector<HWND> ChildWindows(HWND parent)
{
    std::vector<HWND> all;
    ::EnumChildWindows(parent, &CollectWindow, reinterpret_cast<LPARAM>(&all));
    return all;
}

// For test messages: what is not ASCII shows as "?".
inline std::string Narrow(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text) out += c < 128 ? static_cast<char>(c) : '?';
    return out;
}

} // namespace window_look
