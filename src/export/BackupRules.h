#pragma once
// The rules of a backup run that need no Windows: the target's name with the date of the run,
// the names of the files a run writes on the way, the temporary folder's text and whether the
// progress window is shown.
#include "export/ExportFidelity.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A local date and time to the minute.
struct TRunStamp {
    int Year = 1900;
    int Month = 1;
    int Day = 1;
    int Hour = 0;
    int Minute = 0;
};

// The target of a job with AddDate: ".reg" is taken off where it ends the path, then a blank,
// the stamp as "yyyy-mm-dd hh-nn" and ".reg" are appended. A ".reg" elsewhere in the path (a
// folder "x.reg.d", a name "a.region") stays as it is.
std::u16string AddDateTarget(std::u16string_view saveTo, const TRunStamp& stamp);

// Of `names` (the files in the folder of a dated target), the job's own backups, newest first: the
// files the job itself names (the file part of AddDateTarget for any stamp: its base name, a
// blank, "yyyy-mm-dd hh-nn" of digits, ".reg"; letter case of the base aside), newest by the
// stamp in the name.
std::vector<std::u16string> OwnDatedBackups(std::u16string_view saveTo, const std::vector<std::u16string>& names);

// Of `names` (the files in the folder of a dated target), those a run of the job keeps no longer:
// the files the job itself names (the file part of AddDateTarget for any stamp: its base name, a
// blank, "yyyy-mm-dd hh-nn" of digits, ".reg"; letter case of the base aside) beyond the newest
// `keep`, newest by the stamp in the name. Nothing when `keep` is 0 or less (keep all); any other
// file, a name like the job's but not of its pattern included, is never among them.
std::vector<std::u16string> RetentionSurplus(std::u16string_view saveTo, const std::vector<std::u16string>& names, int keep);

// "REGEXP" + index + ".tmp": the export of key `index` of a job with other than one key.
std::u16string TempExportFileName(std::size_t index);

// The file a run writes beside its target; it replaces the target only once it is complete, so
// that a failed, cancelled or killed run leaves the previous backup in place.
std::u16string NewExportPath(std::u16string_view target);

// A path that names its drive ("c:\\...") or network share ("\\\\server\\share\\..."): only such a
// target means the same file whatever the program's current folder is.
bool IsFullPath(std::u16string_view path);

// Why a job's target cannot be a backup file, judged from its text alone; nullopt when it can.
// The wizard refuses such a target and a run refuses it before anything is touched, with this
// reason: a path that is not full (a drive alone, "C:x.reg"), one without a file name, a file name
// a file cannot have (wildcards, "<>|\""), or a device of Windows ("CON", "NUL.reg", "COM1.txt").
std::optional<std::u16string> TargetTextProblem(std::u16string_view target);

// The folder part of a path (without its trailing delimiter); empty when there is none.
std::u16string FolderOf(std::u16string_view path);

// The text without leading and trailing blanks and control characters.
std::u16string TrimControl(std::u16string_view text);

// The progress window's visibility in a run without confirmation, from the setting WindowState
// (nullopt: absent): 0 hidden, 1 as the main window, 2 shown; nullopt for any other number, which
// leaves the window as it is.
std::optional<bool> ProgressVisibility(std::optional<int> windowState, bool mainWindowVisible);

// A key of a job with several keys that is not in the new backup, and why.
struct TMissingKey {
    std::u16string key;
    std::u16string reason;
};

// The tray balloon after a run that wrote the backup without some of its keys:
// "Auftrag „job“: 2 von 5 Schlüsseln wurden nicht gesichert."
std::u16string MissingKeysBalloonText(std::u16string_view job, std::size_t missing, std::size_t total);
// One line of standard error per missing key under "/run" (without the line break).
std::u16string MissingKeyLine(std::u16string_view job, const TMissingKey& key);

// The tray balloon after a run whose backup holds values that the .reg format could not carry
// faithfully (export/ExportFidelity.h), naming them by key and name, as many as fit:
// "Auftrag „job“: 2 Werte nicht getreu gesichert: Test\Text, Test\(Standard)"
std::u16string UnfaithfulValuesBalloonText(std::u16string_view job, const std::vector<TUnfaithfulValue>& values);
// One line of standard error per such value under "/run" (without the line break):
// "Auftrag „job“: Wert nicht getreu gesichert: HKEY_…\Test\Text – Text mit NUL-Zeichen im Inneren"
std::u16string UnfaithfulValueLine(std::u16string_view job, const TUnfaithfulValue& value);
