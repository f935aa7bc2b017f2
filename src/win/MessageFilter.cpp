#include "win/MessageFilter.h"

void AllowMessageThroughFilter(UINT message, HWND window) noexcept
{
    HMODULE user = ::GetModuleHandleW(L"user32.dll");
    if (!user) return;
    using PerWindow = BOOL(WINAPI*)(HWND, UINT, DWORD, void*);
    using PerProcess = BOOL(WINAPI*)(UINT, DWORD);
    if (window) {
        if (auto perWindow = reinterpret_cast<PerWindow>(reinterpret_cast<void*>(::GetProcAddress(user, "ChangeWindowMessageFilterEx")))) {
            perWindow(window, message, 1 /* MSGFLT_ALLOW */, nullptr);
            return;
        }
    }
    if (auto perProcess = reinterpret_cast<PerProcess>(reinterpret_cast<void*>(::GetProcAddress(user, "ChangeWindowMessageFilter"))))
        perProcess(message, 1 /* MSGFLT_ADD */);
}
