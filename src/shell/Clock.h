#pragma once
// The status bar clock in the user's language.
#include <windows.h>

#include <string>

// "Mittwoch, 16. Dezember 2026 - 08:30 Uhr" for a German locale: the locale's long weekday and
// month names; `localeName` null means the user's own locale.
std::wstring ClockTextFor(const SYSTEMTIME& time, const wchar_t* localeName);
// The clock text for now, in the user's locale.
std::wstring LocalClockText();
