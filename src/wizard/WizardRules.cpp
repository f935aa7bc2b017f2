#include "wizard/WizardRules.h"

namespace {
bool Digit(char16_t c) { return c >= u'0' && c <= u'9'; }
} // namespace

bool TimeTextValid(std::u16string_view text)
{
    if (text.size() != 5 || text[2] != u':') return false;
    for (std::size_t i : {0u, 1u, 3u, 4u})
        if (!Digit(text[i])) return false;
    const int hours = (text[0] - u'0') * 10 + (text[1] - u'0');
    const int minutes = (text[3] - u'0') * 10 + (text[4] - u'0');
    return hours <= 23 && minutes <= 59;
}

bool JobNameCharAllowed(char16_t c)
{
    return Digit(c) || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'-' || c == u' ' || c == u'.' ||
           c == u'_';
}

std::u16string FilterJobName(std::u16string_view text)
{
    std::u16string out;
    for (char16_t c : text) {
        if (out.size() == kMaxJobName) break;
        if (JobNameCharAllowed(c)) out += c;
    }
    return out;
}

std::u16string TargetFolder(std::u16string_view target)
{
    const std::size_t last = target.find_last_of(u"\\/:");
    if (last == std::u16string_view::npos) return {};
    return std::u16string(target.substr(0, last + 1));
}

std::u16string MonthDaysText(const std::array<bool, 31>& days)
{
    std::u16string text;
    for (bool on : days) text += on ? u'1' : u'0';
    return text;
}

std::array<bool, 31> MonthDaysFromText(std::u16string_view text)
{
    std::array<bool, 31> days{};
    for (std::size_t i = 0; i < days.size() && i < text.size(); ++i) days[i] = text[i] == u'1';
    return days;
}
