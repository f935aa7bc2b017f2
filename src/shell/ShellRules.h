#pragma once
// Rules of the main program's start and end that need no window: version texts, the clock text,
// the window-restore decision and the address history's stored form.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct FileVersion {
    int Major1 = 0, Major2 = 0, Minor1 = 0, Minor2 = 0;
};

// "2.006" for file version 2.0.0.6: the first number, a dot, the last three run together.
std::u16string VersionDigits(const FileVersion& v);
std::u16string StatusVersionText(const FileVersion& v); // "Tessarel v2.006"
std::u16string AboutVersionText(const FileVersion& v);  // "v2.006"

struct ClockParts {
    int Year = 0, Month = 1, Day = 1, Hour = 0, Minute = 0;
};
// dddd, dd. mmmm yyyy - hh:nn Uhr, with the locale's long weekday and month names.
std::u16string ClockText(const ClockParts& t, const std::u16string& weekdayName, const std::u16string& monthName);

// Stored window settings as found at start; an absent value is nullopt.
struct StoredWindowSettings {
    std::optional<bool> SavePosition, Maximized, MinimizeToTray;
    std::optional<int> Left, Top, Width, Height;
};
struct RestorePlan {
    bool Maximize = false;
    bool ApplyBounds = false; // switch off centring and apply the bounds present below
    std::optional<int> Left, Top, Width, Height;
    bool Show = true; // false: only the tray icon
};
RestorePlan PlanRestore(const StoredWindowSettings& s);

constexpr int kHistoryMax = 20;
// The address list from the stored History values "0".."19": `lookup(name)` answers a value's
// text or nullopt when it is absent; gaps are skipped.
std::vector<std::u16string> LoadHistory(const std::function<std::optional<std::u16string>(const std::u16string&)>& lookup);
// The values to write at exit (after the key was recreated): names "0".. in list order, at most 20.
std::vector<std::pair<std::u16string, std::u16string>> HistoryToStore(const std::vector<std::u16string>& list);
