#include "shell/ShellRules.h"

#include "common/Text.h"

namespace {
std::u16string TwoDigits(int n)
{
    std::u16string s = IntToText(n);
    return s.size() < 2 ? u"0" + s : s;
}
} // namespace

std::u16string ClockText(const ClockParts& t, const std::u16string& weekdayName, const std::u16string& monthName)
{
    std::u16string year = IntToText(t.Year);
    while (year.size() < 4) year.insert(year.begin(), u'0');
    return weekdayName + u", " + TwoDigits(t.Day) + u". " + monthName + u" " + year + u" - " + TwoDigits(t.Hour) +
           u":" + TwoDigits(t.Minute) + u" Uhr";
}

RestorePlan PlanRestore(const StoredWindowSettings& s)
{
    RestorePlan plan;
    if (s.SavePosition.value_or(false) && s.Maximized.has_value()) {
        if (*s.Maximized) {
            plan.Maximize = true;
        } else {
            plan.ApplyBounds = true;
            plan.Left = s.Left;
            plan.Top = s.Top;
            plan.Width = s.Width;
            plan.Height = s.Height;
        }
    }
    plan.Show = !s.MinimizeToTray.value_or(false);
    return plan;
}
