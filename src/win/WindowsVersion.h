#pragma once
// The version of the running Windows as the kernel reports it (RtlGetVersion). GetVersionExW
// answers 6.2 to every program whose manifest does not name Windows 8.1 or later, and the
// version shims of the compatibility settings work on it; this answer is the real one.
#include <windows.h>

struct TWindowsVersion {
    DWORD platformId = 0; // VER_PLATFORM_WIN32_NT on every Windows of the NT family
    DWORD major = 0;
    DWORD minor = 0;
    DWORD build = 0;
};

TWindowsVersion RealWindowsVersion();
