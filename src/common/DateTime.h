#pragma once
// Dates and times of the local clock without Windows: the stored date-time number, calendar
// arithmetic on civil dates and a moment of the clock to the millisecond. The clock itself (which
// reads the system time, and which tests replace) lives in win/Clock.h.
#include <cstdint>
#include <string>

// Days since 1899-12-30 00:00 local time; the fraction is the time of day.
using TDateTime = double;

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

// "hh:mm" of a minute of the day, wrapping like a clock.
std::u16string TimeText(int minuteOfDay);

// The moment a schedule computation runs at: today's date and the minute of the day.
struct TScheduleNow {
    TCivilDate Today;
    int Hour = 0;   // 0..23
    int Minute = 0; // 0..59
    std::u16string NowText() const { return TimeText(Hour * 60 + Minute); } // "hh:mm"
};

// A moment of the local clock, to the millisecond.
struct TLocalTime {
    TCivilDate Date;
    int Hour = 0;        // 0..23
    int Minute = 0;      // 0..59
    int Second = 0;      // 0..59
    int Millisecond = 0; // 0..999

    TScheduleNow ScheduleNow() const { return {Date, Hour, Minute}; }
    // Days since 1899-12-30, the fraction being the time of day.
    TDateTime DateTime() const;
    // Minutes since 1899-12-30 00:00: equal for two moments of the same minute of the clock.
    std::int64_t MinuteStamp() const;
    // Milliseconds since 1899-12-30 00:00, and back (for simulations of a running clock).
    std::int64_t MillisecondStamp() const;
    static TLocalTime FromMillisecondStamp(std::int64_t stamp);
};
