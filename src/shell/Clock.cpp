#include "shell/Clock.h"

#include "shell/ShellRules.h"
#include "win/Clock.h"
#include "win/WinText.h"

namespace {
std::wstring LocaleText(const wchar_t* localeName, LCTYPE type)
{
    wchar_t buffer[128] = {};
    const wchar_t* name = localeName ? localeName : LOCALE_NAME_USER_DEFAULT;
    if (::GetLocaleInfoEx(name, type, buffer, 128) <= 0) return {};
    return buffer;
}
} // namespace

std::wstring ClockTextFor(const SYSTEMTIME& time, const wchar_t* localeName)
{
    // LOCALE_SDAYNAME1 is Monday; SYSTEMTIME counts from Sunday = 0.
    const LCTYPE day = time.wDayOfWeek == 0 ? LOCALE_SDAYNAME7 : LOCALE_SDAYNAME1 + (time.wDayOfWeek - 1);
    const LCTYPE month = LOCALE_SMONTHNAME1 + (time.wMonth >= 1 && time.wMonth <= 12 ? time.wMonth - 1 : 0);
    const ClockParts parts{time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute};
    return ToWide(ClockText(parts, ToU16(LocaleText(localeName, day)), ToU16(LocaleText(localeName, month))));
}

std::wstring LocalClockText()
{
    const TLocalTime now = ClockNow();
    SYSTEMTIME t{};
    t.wYear = static_cast<WORD>(now.Date.Year);
    t.wMonth = static_cast<WORD>(now.Date.Month);
    t.wDay = static_cast<WORD>(now.Date.Day);
    t.wDayOfWeek = static_cast<WORD>(WeekdayNumber(now.Date) - 1);
    t.wHour = static_cast<WORD>(now.Hour);
    t.wMinute = static_cast<WORD>(now.Minute);
    return ClockTextFor(t, nullptr);
}
