#include "shell/ShellRules.h"

#include "common/Text.h"

#include <algorithm>

namespace {
std::u16string TwoDigits(int n)
{
    std::u16string s = IntToText(n);
    return s.size() < 2 ? u"0" + s : s;
}
} // namespace

std::u16string VersionDigits(const FileVersion& v)
{
    return IntToText(v.Major1) + u"." + IntToText(v.Major2) + IntToText(v.Minor1) + IntToText(v.Minor2);
}

std::u16string StatusVersionText(const FileVersion& v) { return u"Tessarel v" + VersionDigits(v); }

std::u16string AboutVersionText(const FileVersion& v) { return u"v" + VersionDigits(v); }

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

std::vector<std::u16string> LoadHistory(const std::function<std::optional<std::u16string>(const std::u16string&)>& lookup)
{
    std::vector<std::u16string> list;
    for (int i = 0; i < kHistoryMax; ++i) {
        if (auto value = lookup(IntToText(i))) list.push_back(std::move(*value));
    }
    return list;
}

std::vector<std::pair<std::u16string, std::u16string>> HistoryToStore(const std::vector<std::u16string>& list)
{
    std::vector<std::pair<std::u16string, std::u16string>> values;
    const std::size_t count = std::min<std::size_t>(list.size(), kHistoryMax);
    for (std::size_t i = 0; i < count; ++i) values.emplace_back(IntToText(static_cast<std::int64_t>(i)), list[i]);
    return values;
}
