#pragma once
// The job wizard's checks without Windows: the time of day, the job name, the target file and the
// month days as the job record stores them.
#include <array>
#include <string>
#include <string_view>

// "hh:mm" of the time edit (a blank for an empty place): no blank, hours at most 23, minutes at
// most 59.
bool TimeTextValid(std::u16string_view text);

// A character the job name may hold: digits, ASCII letters, "-", " ", "." and "_". The name
// becomes a registry key name, so "\" and everything else stays out.
bool JobNameCharAllowed(char16_t c);
// The name with every character that may not be in it left out, at most kMaxJobName long: what a
// paste into the name field leaves.
inline constexpr std::size_t kMaxJobName = 50;
std::u16string FilterJobName(std::u16string_view text);

// The folder part of a target: everything up to and including the last "\", "/" or drive colon;
// empty when there is none (a bare file name).
std::u16string TargetFolder(std::u16string_view target);

// MonthDays: 31 characters, "1" for a ticked day.
std::u16string MonthDaysText(const std::array<bool, 31>& days);
// Day i ticked exactly when character i is "1"; a shorter text leaves the rest unticked.
std::array<bool, 31> MonthDaysFromText(std::u16string_view text);

// The overwrite question of a name clash: five lines separated by CR.
inline constexpr std::u16string_view kOverwriteQuestion =
    u"Es existiert bereits eine Backup-Definition\rmit der gewählten Bezeichnung!\r\r"
    u"Soll die bestehende Backup-Definition über-\rschrieben werden?";
