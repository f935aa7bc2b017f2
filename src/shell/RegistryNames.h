#pragma once
// Every registry path and value name of the program, in one place.

namespace regnames {
// Program key below HKEY_CURRENT_USER and its subkeys.
inline constexpr const wchar_t* kProgramKey = L"\\Software\\Kestrava\\Tessarel";
inline constexpr const wchar_t* kHistoryKey = L"\\Software\\Kestrava\\Tessarel\\History";
inline constexpr const wchar_t* kBackupsKey = L"\\Software\\Kestrava\\Tessarel\\Backups";

// Values directly below the program key.
inline constexpr const wchar_t* kStartWithWindows = L"StartWithWindows";
inline constexpr const wchar_t* kMinimizeToTray = L"MinimizeToTray";
inline constexpr const wchar_t* kAutoUpdate = L"AutoUpdate";
inline constexpr const wchar_t* kWindowState = L"WindowState";
inline constexpr const wchar_t* kSavePosition = L"SavePosition";
inline constexpr const wchar_t* kLeft = L"Left";
inline constexpr const wchar_t* kTop = L"Top";
inline constexpr const wchar_t* kWidth = L"Width";
inline constexpr const wchar_t* kHeight = L"Height";
inline constexpr const wchar_t* kMaximized = L"Maximized";
inline constexpr const wchar_t* kHandle = L"Handle";
inline constexpr const wchar_t* kLastKey = L"LastKey";
inline constexpr const wchar_t* kDefaultMode = L"DefaultMode";

// Autostart before Vista: the current user's Run key.
inline constexpr const wchar_t* kRunKey = L"\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr const wchar_t* kRunValue = L"Tessarel";
} // namespace regnames
