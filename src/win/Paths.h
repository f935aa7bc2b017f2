#pragma once
// Folders of the running program and the user.
#include <functional>
#include <string>

// Full path of the running program file.
std::wstring ProgramFile();
// Folder of the running program, with a trailing backslash.
std::wstring ProgramFolder();
// The user's roaming application-data folder (no trailing backslash); empty when unknown.
std::wstring RoamingAppDataFolder();
// The program's folder in the user's roaming application-data folder, "Kestrava Software\Tessarel\"
// below it, with a trailing backslash (AppDataDir).
std::wstring ProgramDataFolder();
// Creates the folder and all missing parents; true when it exists afterwards.
bool ForceDirectories(const std::wstring& path);
// Opens "hilfe.pdf" from the program folder with the shell. A failure is not reported: a
// missing help file must not disturb the user's work.
void OpenHelpFile();
// Tests: runs instead of the shell when the help is opened (empty: the shell again).
void SetOpenHelpHook(std::function<void()> hook);
// The text with its %variables% replaced by their values (unknown ones stay as they are).
std::wstring ExpandEnvironment(const std::wstring& text);
