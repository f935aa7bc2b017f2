#pragma once
// An elevated program hears messages from programs of lower integrity (the shell, a second copy
// started without elevation) only when it lets them through the privilege filter.
#include <windows.h>

// Lets `message` through: for `window` alone where the system can (Windows 7 and later), for the
// whole process otherwise or when `window` is null. The functions are looked up at run time (they
// do not exist before Vista); their absence and any failure are ignored.
void AllowMessageThroughFilter(UINT message, HWND window = nullptr) noexcept;
