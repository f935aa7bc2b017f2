#pragma once
// A job's schedule without Windows: which of the job's values the computations read (and when a
// missing one is an error), the weekday flags, the comparison of "hh:mm" times and the next-run
// text and date. The clock and the short-date format are handed in, so every case can be
// computed for any day and minute.
#include "common/DateTime.h"
#include "common/Exception.h"
#include "store/JobRecord.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Writes a date in the user's short date format (no time).
using TShortDateFormat = std::function<std::u16string(const TCivilDate&)>;

// --- Times of day ------------------------------------------------------------------------------

// A time text that is not two digits, a colon and two digits (00:00 to 23:59).
class EConvertError : public Exception {
public:
    explicit EConvertError(std::u16string_view text);
};

// Minutes since midnight of an "hh:mm" text; raises EConvertError for anything else.
int MinuteOfDay(std::u16string_view time);


// 1 when `InstantTime` has passed at `ActTime`, else 0. With NowIsValid the current minute itself
// counts as not yet passed. Texts of another length than 5 give 0.
int GetDateOver(std::u16string_view InstantTime, std::u16string_view ActTime, bool NowIsValid);
// Minutes from `ActTime` until the clock next shows `InstantTime`; at the very minute 1439
// (a day away) unless NowIsValid.
int GetMinutes(std::u16string_view InstantTime, std::u16string_view ActTime, bool NowIsValid);

// --- Schedule computations ---------------------------------------------------------------------

using TBackupDays = std::array<bool, 8>; // [1] Sunday .. [7] Saturday; [0] unused

// The weekday flags; an absent flag allows its day.
TBackupDays FillDaysArray(const TJobSchedule& job);
// The next fixed-time run (weekday flags only), or 0.0 without a fixed time or an allowed day.
TDateTime GetBackupDate(const TJobSchedule& job, const TScheduleNow& now, bool NowIsValid);
// The job list's next-run text: "<n> Minute(n)", "<hh:mm> Uhr", a German weekday name, a short
// date or "n/a".
std::u16string SetMinutesText(const TJobSchedule& job, const TScheduleNow& now, bool NowIsValid,
                              const TShortDateFormat& shortDate);

// "Sonntag" (1) .. "Samstag" (7).
std::u16string_view GermanWeekdayName(int weekday);

inline constexpr std::u16string_view kNoRunText = u"n/a";
inline constexpr std::u16string_view kMinutesSuffix = u" Minute(n)";
inline constexpr std::u16string_view kTimeSuffix = u" Uhr";
