#pragma once
// Schedules of jobs and the German short date, as the schedule and scheduler tests write them.
#include "common/Text.h"
#include "jobs/Schedule.h"

#include <optional>
#include <string>

inline std::u16string Pad2(int n) { return {static_cast<char16_t>(u'0' + n / 10), static_cast<char16_t>(u'0' + n % 10)}; }

inline std::u16string GermanShortDate(const TCivilDate& d) { return Pad2(d.Day) + u"." + Pad2(d.Month) + u"." + IntToText(d.Year); }

// Job builders: a fixed time, an interval, both; weekday flags as seven "0"/"1" from Sunday on.
inline TJobSchedule Fixed(std::u16string time)
{
    TJobSchedule job;
    job.TimeEnabled = true;
    job.IntEnabled = false;
    job.Time = std::move(time);
    return job;
}

inline TJobSchedule Every(std::int32_t minutes)
{
    TJobSchedule job;
    job.TimeEnabled = false;
    job.IntEnabled = true;
    job.Intervall = minutes;
    return job;
}

inline TJobSchedule Both(std::u16string time, std::int32_t minutes)
{
    TJobSchedule job = Fixed(std::move(time));
    job.IntEnabled = true;
    job.Intervall = minutes;
    return job;
}

inline TJobSchedule OnWeekdays(TJobSchedule job, const char (&flags)[8])
{
    for (int day = 1; day <= 7; ++day) job.OnDay[static_cast<std::size_t>(day)] = flags[day - 1] == '1';
    return job;
}

inline TJobSchedule OnMonthDays(TJobSchedule job, std::optional<std::u16string> days)
{
    job.DayRestriction = 1;
    job.MonthDays = std::move(days);
    return job;
}
