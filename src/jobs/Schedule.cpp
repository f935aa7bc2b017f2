#include "jobs/Schedule.h"

#include "common/Text.h"

#include <cstdlib>

namespace {
constexpr int kMinutesPerDay = 24 * 60;

int WrapWeekday(int weekday) { return (weekday - 1) % 7 + 1; }

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

bool IsTrue(const std::optional<bool>& flag) { return flag.value_or(false); }
bool IsFalse(const std::optional<bool>& flag) { return flag.has_value() && !*flag; }

// A day of the month is selected when its character is "1"; characters a short text lacks count
// as not selected.
bool MonthDaySelected(const std::u16string& monthDays, int day)
{
    return day >= 1 && day <= 31 && static_cast<std::size_t>(day) <= monthDays.size() &&
           monthDays[static_cast<std::size_t>(day) - 1] == u'1';
}

// The next selected day after today that exists in its month: first the rest of this month, then
// the following months (a day missing from a month, such as the 30th in February, is passed over).
std::optional<TCivilDate> NextMonthDay(const std::u16string& monthDays, const TCivilDate& today)
{
    for (int k = today.Day + 1; k <= DaysInMonth(today.Year, today.Month); ++k)
        if (MonthDaySelected(monthDays, k)) return TCivilDate{today.Year, today.Month, k};
    // Every selectable day exists at least once in any twelve months in a row.
    int year = today.Year;
    int month = today.Month;
    for (int step = 0; step < 12; ++step) {
        if (++month > 12) {
            month = 1;
            ++year;
        }
        for (int k = 1; k <= DaysInMonth(year, month); ++k)
            if (MonthDaySelected(monthDays, k)) return TCivilDate{year, month, k};
    }
    return std::nullopt;
}

std::u16string IntervallText(std::int32_t intervall) { return IntToText(intervall) + std::u16string(kMinutesSuffix); }
} // namespace

// --- Times of day ------------------------------------------------------------------------------

EConvertError::EConvertError(std::u16string_view text)
    : Exception(FormatText(u"'%s' ist keine gültige Uhrzeit", u"%s", text))
{
}

int MinuteOfDay(std::u16string_view time)
{
    if (time.size() != 5 || !IsDigit(time[0]) || !IsDigit(time[1]) || time[2] != u':' || !IsDigit(time[3]) ||
        !IsDigit(time[4]))
        throw EConvertError(time);
    const int hours = (time[0] - u'0') * 10 + (time[1] - u'0');
    const int minutes = (time[3] - u'0') * 10 + (time[4] - u'0');
    if (hours > 23 || minutes > 59) throw EConvertError(time);
    return hours * 60 + minutes;
}

int GetDateOver(std::u16string_view InstantTime, std::u16string_view ActTime, bool NowIsValid)
{
    if (InstantTime.size() != 5 || ActTime.size() != 5) return 0;
    const int instant = MinuteOfDay(InstantTime);
    const int actual = MinuteOfDay(ActTime);
    return (NowIsValid ? actual > instant : actual >= instant) ? 1 : 0;
}

int GetMinutes(std::u16string_view InstantTime, std::u16string_view ActTime, bool NowIsValid)
{
    int instant = MinuteOfDay(InstantTime);
    const int actual = MinuteOfDay(ActTime);
    if (instant < actual) instant += kMinutesPerDay; // earlier in the day: tomorrow's
    const int r = std::abs(instant - actual);
    // At the very minute the instant is a whole day away, unless the scheduler asks.
    if (r == 0 && !NowIsValid) return kMinutesPerDay - 1;
    return r;
}

// --- Schedule computations ---------------------------------------------------------------------

std::u16string_view GermanWeekdayName(int weekday)
{
    static constexpr std::u16string_view kNames[7] = {u"Sonntag",    u"Montag",  u"Dienstag", u"Mittwoch",
                                                      u"Donnerstag", u"Freitag", u"Samstag"};
    return kNames[WrapWeekday(weekday) - 1];
}

TBackupDays FillDaysArray(const TJobSchedule& job)
{
    TBackupDays days{};
    for (int day = 1; day <= 7; ++day) days[static_cast<std::size_t>(day)] = job.OnDay[static_cast<std::size_t>(day)].value_or(true);
    return days;
}

TDateTime GetBackupDate(const TJobSchedule& job, const TScheduleNow& now, bool NowIsValid)
{
    const TBackupDays days = FillDaysArray(job);
    if (!IsTrue(job.TimeEnabled)) return 0.0;
    const int weekday = WeekdayNumber(now.Today);
    int ahead = -1;
    if (days[static_cast<std::size_t>(weekday)] && GetDateOver(job.Time, now.NowText(), NowIsValid) == 0) {
        ahead = 0;
    } else {
        // i = 7 is the same weekday next week.
        for (int i = 1; i <= 7 && ahead < 0; ++i)
            if (days[static_cast<std::size_t>(WrapWeekday(weekday + i))]) ahead = i;
    }
    if (ahead < 0) return 0.0;
    return DateTimeOf(AddDays(now.Today, ahead), MinuteOfDay(job.Time));
}

std::u16string SetMinutesText(const TJobSchedule& job, const TScheduleNow& now, bool NowIsValid,
                              const TShortDateFormat& shortDate)
{
    std::u16string result(kNoRunText);
    const TBackupDays days = FillDaysArray(job);
    if (IsFalse(job.TimeEnabled) && IsFalse(job.IntEnabled)) return result;

    const bool timeOn = IsTrue(job.TimeEnabled);
    const bool intOn = IsTrue(job.IntEnabled);
    const std::u16string nowText = now.NowText();
    // With both, the fixed time wins once it is nearer than one interval.
    auto timeIsNearer = [&] { return GetMinutes(job.Time, nowText, NowIsValid) < job.Intervall; };
    // Now plus the interval, on a clock: past midnight it is early tomorrow and counts as passed.
    auto afterInterval = [&] {
        const std::int64_t m = (static_cast<std::int64_t>(now.Hour) * 60 + now.Minute + job.Intervall) % kMinutesPerDay;
        return TimeText(static_cast<int>(m));
    };

    std::u16string nextTime;
    if (timeOn)
        nextTime = intOn && !timeIsNearer() ? afterInterval() : job.Time;
    else if (intOn)
        nextTime = afterInterval();

    bool runsToday = false;
    if (job.DayRestriction == 1) {
        if (!job.MonthDays) return result;
        if (MonthDaySelected(*job.MonthDays, now.Today.Day) && GetDateOver(nextTime, nowText, NowIsValid) == 0)
            runsToday = true;
        else if (const auto next = NextMonthDay(*job.MonthDays, now.Today))
            result = shortDate(*next);
    } else {
        const int weekday = WeekdayNumber(now.Today);
        if (days[static_cast<std::size_t>(weekday)] && GetDateOver(nextTime, nowText, NowIsValid) != 1) {
            runsToday = true;
        } else {
            for (int i = 1; i <= 7; ++i) {
                const int next = WrapWeekday(weekday + i);
                if (days[static_cast<std::size_t>(next)]) {
                    result = GermanWeekdayName(next);
                    break;
                }
            }
        }
    }

    if (runsToday) {
        if (timeOn && (!intOn || timeIsNearer()))
            result = job.Time + std::u16string(kTimeSuffix);
        else if (intOn)
            result = IntervallText(job.Intervall);
    }
    return result;
}
