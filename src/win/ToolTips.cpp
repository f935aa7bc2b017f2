#include "win/ToolTips.h"

#include "win/WindowError.h"

#include <commctrl.h>

#include <vector>

TToolTips::~TToolTips()
{
    if (hwnd_ && ::IsWindow(hwnd_)) ::DestroyWindow(hwnd_);
}

void TToolTips::Create(HWND form)
{
    hwnd_ = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, form, nullptr,
                              ::GetModuleHandleW(nullptr), nullptr);
    if (!hwnd_) ThrowLastWindowError(window_action::kCreateControl, L"CreateWindowExW");
}

namespace {
TTTOOLINFOW ToolOf(HWND control)
{
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = ::GetParent(control);
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    return tool;
}
} // namespace

void TToolTips::Add(HWND control, const std::wstring& hint)
{
    TTTOOLINFOW tool = ToolOf(control);
    std::wstring text = hint; // the tooltip copies the text
    tool.lpszText = text.data();
    ::SendMessageW(hwnd_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    if (!::SendMessageW(hwnd_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool)))
        ThrowLastWindowError(window_action::kCreateControl, L"TTM_ADDTOOLW");
}

std::wstring TToolTips::Hint(HWND control) const
{
    TTTOOLINFOW tool = ToolOf(control);
    if (!::SendMessageW(hwnd_, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool))) return {};
    std::vector<wchar_t> buffer(1024, L'\0'); // hints are short; the tooltip copies at most 80 without a size
    tool.lpszText = buffer.data();
    ::SendMessageW(hwnd_, TTM_GETTEXTW, buffer.size(), reinterpret_cast<LPARAM>(&tool));
    return buffer.data();
}
