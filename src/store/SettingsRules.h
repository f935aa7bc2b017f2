#pragma once
// The stored form of the program settings that needs no Windows: the window position as found at
// start and the address history's values.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Stored window settings as found at start; an absent value is nullopt.
struct StoredWindowSettings {
    std::optional<bool> SavePosition, Maximized, MinimizeToTray;
    std::optional<int> Left, Top, Width, Height;
};

// The values the settings dialog edits, as stored: an absent value is nullopt.
struct StoredConfigSettings {
    std::optional<bool> StartWithWindows, MinimizeToTray, AutoUpdate, SavePosition;
    std::optional<int> WindowState;
};

constexpr int kHistoryMax = 20;
// The address list from the stored History values "0".."19": `lookup(name)` answers a value's
// text or nullopt when it is absent; gaps are skipped.
std::vector<std::u16string> LoadHistory(const std::function<std::optional<std::u16string>(const std::u16string&)>& lookup);
// The values to write at exit (after the key was recreated): names "0".. in list order, at most 20.
std::vector<std::pair<std::u16string, std::u16string>> HistoryToStore(const std::vector<std::u16string>& list);
