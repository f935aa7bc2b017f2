#pragma once
// A job's schedule without Windows: which of the job's values the computations read (and when a
// missing one is an error), the weekday flags, the comparison of "hh:mm" times and the next-run
// text and date. The clock and the short-date format are handed in, so every case can be
// computed for any day and minute.
#include "common/Exception.h"
#include "registry/RegistryRules.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// --- Calendar ----------------------------------------------------------------------------------

struct TCivilDate {
    int Year = 1900;
    int Month = 1; // 1..12
    int Day = 1;   // 1..DaysInMonth
    friend bool operator==(const TCivilDate&, const TCivilDate&) = default;
};

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
// 1 = Sunday, 2 = Monday, ... 7 = Saturday.
int WeekdayNumber(const TCivilDate& date);
TCivilDate AddDays(const TCivilDate& date, int days);
// Days since 1899-12-30 plus the fraction of the day that `minuteOfDay` stands for.
TDateTime DateTimeOf(const TCivilDate& date, int minuteOfDay);

// The moment a computation runs at: today's date and the minute of the day.
struct TScheduleNow {
    TCivilDate Today;
    int Hour = 0;   // 0..23
    int Minute = 0; // 0..59
    std::u16string NowText() const; // "hh:mm"
};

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
std::u16string TimeText(int minuteOfDay); // "hh:mm", wrapping like a clock

// 1 when `InstantTime` has passed at `ActTime`, else 0. With NowIsValid the current minute itself
// counts as not yet passed. Texts of another length than 5 give 0.
int GetDateOver(std::u16string_view InstantTime, std::u16string_view ActTime, bool NowIsValid);
// Minutes from `ActTime` until the clock next shows `InstantTime`; at the very minute 1439
// (a day away) unless NowIsValid.
int GetMinutes(std::u16string_view InstantTime, std::u16string_view ActTime, bool NowIsValid);

// --- The job's values ---------------------------------------------------------------------------

// The values of a job key the schedule reads.
enum class TJobValue {
    OnSunday, OnMonday, OnTuesday, OnWednesday, OnThursday, OnFriday, OnSaturday,
    TimeEnabled, IntEnabled, Time, Intervall, DayRestriction, MonthDays,
};

// Reading one job key, with the registry accessor's rules: ReadBool and ReadInteger raise for a
// missing value and for one of another type; ReadString gives the empty text for a missing value
// and raises for another type.
class TJobValueReader {
public:
    virtual ~TJobValueReader() = default;
    virtual bool ValueExists(TJobValue value) = 0;
    virtual bool ReadBool(TJobValue value) = 0;
    virtual std::int32_t ReadInteger(TJobValue value) = 0;
    virtual std::u16string ReadString(TJobValue value) = 0;
};

// What a job's values were read for; each use reads only what its computation looks at, so a
// broken value that the computation never reaches fails nothing.
enum class TScheduleUse {
    Days,        // FillDaysArray: the weekday flags
    BackupDate,  // GetBackupDate: and TimeEnabled, Time
    NextRunText, // SetMinutesText: and IntEnabled, Intervall, DayRestriction, MonthDays
};

// A snapshot of the job's schedule values. An optional stays empty when the value is absent or
// was not read.
struct TJobSchedule {
    std::array<std::optional<bool>, 8> OnDay; // [1] OnSunday .. [7] OnSaturday; [0] unused
    std::optional<bool> TimeEnabled;
    std::optional<bool> IntEnabled;
    std::u16string Time;          // read when TimeEnabled is true; absent reads as empty
    std::int32_t Intervall = 0;   // read, and required, when IntEnabled is true
    std::optional<std::int32_t> DayRestriction;
    std::optional<std::u16string> MonthDays; // read when DayRestriction is 1
};

// Reads the values `use` needs in the order the computation meets them. Defaults are applied by
// the computations, not here; failures of the reader pass through.
TJobSchedule ReadJobSchedule(TJobValueReader& reader, TScheduleUse use);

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
