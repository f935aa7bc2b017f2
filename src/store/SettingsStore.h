#pragma once
// The program settings below HKEY_CURRENT_USER\Software\Kestrava\Tessarel. Each call opens the
// key through its own accessor, tests that an optional value exists, reads or writes, and closes.
// Absent values take their defaults here; a value of the wrong registry type raises the
// accessor's error.
#include "store/SettingsRules.h"

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

class TSettingsStore {
public:
    // Booleans with their defaults when absent.
    static bool StartWithWindows();              // true
    static void SetStartWithWindows(bool value);
    static bool MinimizeToTray();                // false
    static void SetMinimizeToTray(bool value);
    static bool AutoUpdate();                    // true
    static void SetAutoUpdate(bool value);
    static bool SavePosition();                  // false
    static void SetSavePosition(bool value);
    static int WindowState();                    // 1
    static void SetWindowState(int value);
    static int DefaultMode();                    // 1
    static void SetDefaultMode(int value);

    // The running copy's main window (a second start wakes it); nullopt when absent.
    static std::optional<std::int32_t> Handle();
    static void SetHandle(std::int32_t value);
    static std::optional<std::wstring> LastKey();
    static void SetLastKey(const std::wstring& value);
    // The update server's base address, when one is set (enterprise mirrors, tests).
    static std::optional<std::wstring> UpdateServer();

    // What the settings dialog shows, read in one opening; a broken value is reported and nullopt.
    static StoredConfigSettings ConfigSettings();
    // Autostart before Vista: the value "Tessarel" under the current user's Run key, holding the
    // program's full path in quotes, written (the key created if missing) or deleted.
    static void SetRunAtLogon(const std::wstring& programFile);
    static void DeleteRunAtLogon();

    // Window position: read-only at start, written at every end.
    static StoredWindowSettings WindowSettings();
    static void SaveWindowBounds(int left, int top, int width, int height, bool maximized);

    // Address history: read at start (read-only), rewritten from scratch at the end.
    static std::vector<std::wstring> History();
    static void SaveHistory(const std::vector<std::wstring>& list);
};
