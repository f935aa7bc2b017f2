#pragma once
// The update check without Windows: reading "update.ini", the version texts and their comparison,
// the download size, when the background check is due, the addresses on the update server, and
// what a downloaded installer must be before it may run.
//
// "update.ini" is a text file of lines ending with LF (CR is ignored, text after the last LF is not
// read). The first line containing "[data full]" starts the data; the next line holds the available
// version from its 9th character on ("version=2.0.0.7"), the one after it the download size from its
// 6th character on ("size=2345 KB": kilobytes and three characters of unit). A file of at most two
// lines, or without that line, offers nothing newer.
#include "common/DateTime.h"
#include "common/Exception.h"
#include "common/Version.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The texts of one check.
struct TUpdateInfo {
    std::u16string ThisVersion;    // installed: "2.006"
    std::u16string NetVersion;     // available as read: "2.0.0.7"
    std::u16string NetVersionSize; // as read: "2345 KB"
};

// Lines of a text as "update.ini" is read: LF ends a line, CR is dropped, the rest after the last
// LF is dropped.
std::vector<std::u16string> UpdateLines(std::u16string_view text);

// The lines of "update.ini" name a version or size that is not there ("[data full]" among the last
// two lines read).
class EUpdateInfo : public Exception {
public:
    EUpdateInfo();
};

// ThisVersion from `installed`; NetVersion and NetVersionSize from the answer when it has data,
// else the installed version and "0". Raises EUpdateInfo when "[data full]" has no two lines after it.
TUpdateInfo GetUpdateInfo(std::u16string_view answer, const FileVersion& installed);
// Whether the answer has the "[data full]" data at all.
bool HasUpdateData(std::u16string_view answer);

// The whole numbers compared: "2.006" gives 2006 (characters 1, 3, 4, 5), "2.0.0.7" gives 2007
// (characters 1, 3, 5, 7). Nothing when the text is too short or those characters are no digits.
std::optional<int> InstalledVersionNumber(std::u16string_view thisVersion);
std::optional<int> AvailableVersionNumber(std::u16string_view netVersion);
// "2.0.0.7" shown as "2.007"; nothing when it is no version text.
std::optional<std::u16string> AvailableVersionText(std::u16string_view netVersion);

// What the update window shows after an answer.
enum class TUpdateOutcome {
    Newer,   // a newer version is offered: the Download button
    Current, // "Derzeit ist keine neuere Version verfügbar!"
    Failed,  // "Fehlgeschlagen." for the available version and the size, and why
};
struct TUpdateCheckResult {
    TUpdateOutcome Outcome = TUpdateOutcome::Failed;
    // The three value labels: installed version, available version, download size. The installed
    // version is the program's own and shown whatever the server answered.
    std::u16string Installed;
    std::u16string Available;
    std::u16string Size;
    // Failed: what was wrong with the answer.
    std::u16string Problem;
    // Newer: the download size in kilobytes (the size text is checked with the answer, so that a
    // version is offered only with a size the download can use).
    int Kilobytes = 0;
};
inline constexpr std::u16string_view kUpdateFailedText = u"Fehlgeschlagen.";
// A version or size line missing ("[data full]" among the last two lines read), or texts that
// are no version or size.
inline constexpr std::u16string_view kUpdateIncompleteText = u"Die Versionsinformation des Update-Servers ist unvollständig.";
inline constexpr std::u16string_view kUpdateMalformedText = u"Die Versionsinformation des Update-Servers ist fehlerhaft.";
TUpdateCheckResult EvaluateUpdateAnswer(std::u16string_view answer, const FileVersion& installed);
// A failed check: the installed version, "Fehlgeschlagen." for the rest, and `problem` (also for a
// check that got no answer at all: no connection, an error status, an empty answer, none in time).
TUpdateCheckResult FailedUpdateCheck(std::u16string_view problem, const FileVersion& installed);

// The size label without its last three characters as a whole number of kilobytes. Raises an
// Exception with the conversion error's German text when it is none.
int DownloadKilobytes(std::u16string_view sizeText);

// The background check is due when it is switched on and more than a day has passed since the
// last answered check (0 at program start: the first tick checks).
bool UpdateCheckDue(bool autoUpdate, TDateTime now, TDateTime lastCheck);

// --- The update server ---------------------------------------------------------------------------

inline constexpr std::u16string_view kUpdateInfoPath = u"/update.ini";
inline constexpr std::u16string_view kDownloadPath = u"/download/hivekeepVV.exe";
inline constexpr std::u16string_view kDownloadFileName = u"hivekeepVV.exe";
// What every request carries.
inline constexpr std::u16string_view kAcceptTypes = u"*/*";
inline constexpr std::u16string_view kUserAgent = u"Kestrava UpdInfo";
inline constexpr std::u16string_view kReferrer = u"Tessarel - Update Wizard";

// The base address of the update server: the setting `UpdateServer` when it is an http or https
// address (a mirror), else `builtIn`. Trailing slashes are dropped.
std::u16string UpdateServerBase(const std::optional<std::u16string>& setting, std::u16string_view builtIn);
std::u16string UpdateUrl(std::u16string_view base, std::u16string_view path);

// --- The downloaded installer ---------------------------------------------------------------------

// Anything of at most this many bytes is no installer.
inline constexpr std::uint64_t kMinInstallerBytes = 2200;
inline bool InstallerSizeAcceptable(std::uint64_t bytes) { return bytes > kMinInstallerBytes; }
// The installer's switches: no start prompt, silent, no program-group icons, and the program
// started again once it has been replaced.
inline constexpr std::u16string_view kInstallerParameters = u"/SP- /silent /noicons /restart";
