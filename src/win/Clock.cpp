#include "win/Clock.h"

#include "common/Text.h"
#include "win/WinText.h"

#include <windows.h>

namespace {
std::function<TLocalTime()>& Replacement()
{
    static std::function<TLocalTime()> clock;
    return clock;
}
} // namespace

TLocalTime ClockNow()
{
    if (const auto& clock = Replacement()) return clock();
    SYSTEMTIME t{};
    ::GetLocalTime(&t);
    return {{t.wYear, t.wMonth, t.wDay}, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds};
}

void SetClock(std::function<TLocalTime()> clock) { Replacement() = std::move(clock); }

std::u16string LocalShortDate(const TCivilDate& date)
{
    SYSTEMTIME t{};
    t.wYear = static_cast<WORD>(date.Year);
    t.wMonth = static_cast<WORD>(date.Month);
    t.wDay = static_cast<WORD>(date.Day);
    wchar_t text[100] = {};
    if (::GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &t, nullptr, text, 100, nullptr) > 0)
        return ToU16(text);
    // Without the locale's format: the German one.
    auto two = [](int n) { return std::u16string(n < 10 ? u"0" : u"") + IntToText(n); };
    return two(date.Day) + u"." + two(date.Month) + u"." + IntToText(date.Year);
}
