#pragma once
// Every registry path and value name of the program, in one place.

namespace regnames {
// Program key below HKEY_CURRENT_USER and its subkeys.
inline constexpr const wchar_t* kProgramKey = L"\\Software\\Kestrava\\Tessarel";
inline constexpr const wchar_t* kHistoryKey = L"\\Software\\Kestrava\\Tessarel\\History";
inline constexpr const wchar_t* kBackupsKey = L"\\Software\\Kestrava\\Tessarel\\Backups";
// A job being saved (store/JobSave.h): the new job in its subkey "Job", and once that is complete
// the values Replaces and then Name.
inline constexpr const wchar_t* kJobSavingKey = L"\\Software\\Kestrava\\Tessarel\\JobSaving";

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
// The update server's base address (a mirror); absent: the built-in one.
inline constexpr const wchar_t* kUpdateServer = L"UpdateServer";

// Autostart before Vista: the current user's Run key.
inline constexpr const wchar_t* kRunKey = L"\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr const wchar_t* kRunValue = L"Tessarel";

// Values of a job key (kBackupsKey + "\\" + job name) and its subkey of key paths.
namespace job {
inline constexpr const wchar_t* kTitle = L"Title";
inline constexpr const wchar_t* kSaveTo = L"SaveTo";
inline constexpr const wchar_t* kMode = L"Mode";
inline constexpr const wchar_t* kAddDate = L"AddDate";
inline constexpr const wchar_t* kIntervall = L"Intervall";
inline constexpr const wchar_t* kIntEnabled = L"IntEnabled";
inline constexpr const wchar_t* kTime = L"Time";
inline constexpr const wchar_t* kTimeEnabled = L"TimeEnabled";
inline constexpr const wchar_t* kOnMonday = L"OnMonday";
inline constexpr const wchar_t* kOnTuesday = L"OnTuesday";
inline constexpr const wchar_t* kOnWednesday = L"OnWednesday";
inline constexpr const wchar_t* kOnThursday = L"OnThursday";
inline constexpr const wchar_t* kOnFriday = L"OnFriday";
inline constexpr const wchar_t* kOnSaturday = L"OnSaturday";
inline constexpr const wchar_t* kOnSunday = L"OnSunday";
inline constexpr const wchar_t* kMonthDays = L"MonthDays";
inline constexpr const wchar_t* kDayRestriction = L"DayRestriction";
inline constexpr const wchar_t* kConfirm = L"Confirm";
inline constexpr const wchar_t* kRecover = L"Recover";
inline constexpr const wchar_t* kNextBackup = L"NextBackup";
inline constexpr const wchar_t* kKeep = L"Keep";
inline constexpr const wchar_t* kKeys = L"Keys";
} // namespace job

// Values of kJobSavingKey.
namespace saving {
inline constexpr const wchar_t* kName = L"Name";
inline constexpr const wchar_t* kReplaces = L"Replaces";
} // namespace saving
} // namespace regnames
