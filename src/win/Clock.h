#pragma once
// The program's one clock: the local time of the system, which tests replace with a clock of their
// own. Everything that asks for "now" (the scheduler, the date in a backup's name, the status bar
// clock, the next-run texts) asks here.
#include "common/DateTime.h"

#include <functional>
#include <string>

// The local clock, to the millisecond.
TLocalTime ClockNow();

// Puts `clock` in place of the system clock until it is reset with an empty function.
void SetClock(std::function<TLocalTime()> clock);

// Puts a clock in place for the length of a scope.
class TClockOverride {
public:
    explicit TClockOverride(std::function<TLocalTime()> clock) { SetClock(std::move(clock)); }
    ~TClockOverride() { SetClock(nullptr); }
    TClockOverride(const TClockOverride&) = delete;
    TClockOverride& operator=(const TClockOverride&) = delete;
};

// A date in the user's short date format (no time); the German form when the locale has none.
std::u16string LocalShortDate(const TCivilDate& date);
