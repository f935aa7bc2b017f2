#pragma once
// Rules of the main program's start that need no window: the clock text and the window-restore
// decision.
#include "store/SettingsRules.h"

#include <optional>
#include <string>

struct ClockParts {
    int Year = 0, Month = 1, Day = 1, Hour = 0, Minute = 0;
};
// dddd, dd. mmmm yyyy - hh:nn Uhr, with the locale's long weekday and month names.
std::u16string ClockText(const ClockParts& t, const std::u16string& weekdayName, const std::u16string& monthName);

struct RestorePlan {
    bool Maximize = false;
    bool ApplyBounds = false; // switch off centring and apply the bounds present below
    std::optional<int> Left, Top, Width, Height;
    bool Show = true; // false: only the tray icon
};
RestorePlan PlanRestore(const StoredWindowSettings& s);
