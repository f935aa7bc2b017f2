#include "common/DateTime.h"

#include <cmath>

namespace {
constexpr int kMinutesPerDay = 24 * 60;
constexpr std::int64_t kMsPerMinute = 60 * 1000;
constexpr std::int64_t kMsPerDay = kMinutesPerDay * kMsPerMinute;
constexpr TCivilDate kEpoch{1899, 12, 30};

// Days since 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's civil-day algorithms).
std::int64_t DaysFromCivil(int year, int month, int day)
{
    const std::int64_t y = static_cast<std::int64_t>(year) - (month <= 2 ? 1 : 0);
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

TCivilDate CivilFromDays(std::int64_t z)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const int year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
    return {year, month, day};
}

std::int64_t DayNumber(const TCivilDate& date) { return std::llround(DateTimeOf(date, 0)); }
} // namespace

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

int WeekdayNumber(const TCivilDate& date)
{
    // 1970-01-01 was a Thursday (5).
    const std::int64_t days = DaysFromCivil(date.Year, date.Month, date.Day);
    const int fromThursday = static_cast<int>(((days % 7) + 7) % 7);
    return (5 + fromThursday - 1) % 7 + 1;
}

TCivilDate AddDays(const TCivilDate& date, int days)
{
    return CivilFromDays(DaysFromCivil(date.Year, date.Month, date.Day) + days);
}

TDateTime DateTimeOf(const TCivilDate& date, int minuteOfDay)
{
    static const std::int64_t kEpochDays = DaysFromCivil(kEpoch.Year, kEpoch.Month, kEpoch.Day);
    const std::int64_t days = DaysFromCivil(date.Year, date.Month, date.Day) - kEpochDays;
    return static_cast<double>(days) + static_cast<double>(minuteOfDay) / kMinutesPerDay;
}

std::u16string TimeText(int minuteOfDay)
{
    const int m = ((minuteOfDay % kMinutesPerDay) + kMinutesPerDay) % kMinutesPerDay;
    const int hours = m / 60;
    const int minutes = m % 60;
    return {static_cast<char16_t>(u'0' + hours / 10), static_cast<char16_t>(u'0' + hours % 10), u':',
            static_cast<char16_t>(u'0' + minutes / 10), static_cast<char16_t>(u'0' + minutes % 10)};
}

TDateTime TLocalTime::DateTime() const
{
    return DateTimeOf(Date, Hour * 60 + Minute) + static_cast<double>(Second * 1000 + Millisecond) / kMsPerDay;
}

std::int64_t TLocalTime::MinuteStamp() const { return DayNumber(Date) * kMinutesPerDay + Hour * 60 + Minute; }

std::int64_t TLocalTime::MillisecondStamp() const { return MinuteStamp() * kMsPerMinute + Second * 1000 + Millisecond; }

TLocalTime TLocalTime::FromMillisecondStamp(std::int64_t stamp)
{
    const std::int64_t days = stamp >= 0 ? stamp / kMsPerDay : -((-stamp + kMsPerDay - 1) / kMsPerDay);
    auto rest = static_cast<int>(stamp - days * kMsPerDay);
    TLocalTime t;
    t.Date = AddDays(kEpoch, static_cast<int>(days));
    t.Hour = rest / 3600000;
    rest %= 3600000;
    t.Minute = rest / 60000;
    rest %= 60000;
    t.Second = rest / 1000;
    t.Millisecond = rest % 1000;
    return t;
}
