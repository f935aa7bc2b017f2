#include "shell/ShellRules.h"
#include "common/Version.h"

#include <gtest/gtest.h>

#include <map>

TEST(ShellRules, VersionTexts)
{
    struct Case { FileVersion v; std::u16string status, about; };
    const Case cases[] = {
        {{2, 0, 0, 6}, u"Tessarel v2.006", u"v2.006"},
        {{}, u"Tessarel v0.000", u"v0.000"},        // no version resource: the numbers stay 0
        {{1, 0, 0, 0}, u"Tessarel v1.000", u"v1.000"},
        {{9, 8, 7, 6}, u"Tessarel v9.876", u"v9.876"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StatusVersionText(c.v), c.status);
        EXPECT_EQ(AboutVersionText(c.v), c.about);
    }
}

TEST(ShellRules, ClockTextPadsDayHourAndMinute)
{
    EXPECT_EQ(ClockText({2026, 3, 5, 7, 4}, u"Donnerstag", u"März"), u"Donnerstag, 05. März 2026 - 07:04 Uhr");
    EXPECT_EQ(ClockText({2026, 12, 31, 23, 59}, u"Donnerstag", u"Dezember"), u"Donnerstag, 31. Dezember 2026 - 23:59 Uhr");
    EXPECT_EQ(ClockText({2027, 1, 1, 0, 0}, u"Freitag", u"Januar"), u"Freitag, 01. Januar 2027 - 00:00 Uhr");
}

TEST(ShellRules, RestorePlan)
{
    struct Case {
        const char* what;
        StoredWindowSettings s;
        bool maximize, applyBounds, show;
    };
    const StoredWindowSettings all{true, false, std::nullopt, 10, 20, 900, 700};
    StoredWindowSettings noMax = all;
    noMax.Maximized.reset();
    StoredWindowSettings off = all;
    off.SavePosition = false;
    StoredWindowSettings maxed = all;
    maxed.Maximized = true;
    StoredWindowSettings tray = all;
    tray.MinimizeToTray = true;
    StoredWindowSettings trayOff = all;
    trayOff.MinimizeToTray = false;
    const Case cases[] = {
        {"fresh user", {}, false, false, true},
        {"all bounds", all, false, true, true},
        {"Maximized absent applies nothing", noMax, false, false, true},
        {"SavePosition off", off, false, false, true},
        {"maximized", maxed, true, false, true},
        {"tray only", tray, false, true, false},
        {"tray switched off", trayOff, false, true, true},
    };
    for (const auto& c : cases) {
        const RestorePlan p = PlanRestore(c.s);
        EXPECT_EQ(p.Maximize, c.maximize) << c.what;
        EXPECT_EQ(p.ApplyBounds, c.applyBounds) << c.what;
        EXPECT_EQ(p.Show, c.show) << c.what;
    }
    StoredWindowSettings partial = all;
    partial.Width.reset();
    const RestorePlan p = PlanRestore(partial);
    EXPECT_EQ(p.Left, 10);
    EXPECT_FALSE(p.Width.has_value()); // only the values present are applied
    EXPECT_EQ(p.Height, 700);
}

TEST(ShellRules, HistoryLoadSkipsGapsAndSaveRenumbers)
{
    const std::map<std::u16string, std::u16string> stored{
        {u"0", u"HKEY_CURRENT_USER"}, {u"1", u"HKEY_USERS"}, {u"5", u"HKEY_LOCAL_MACHINE\\SOFTWARE"}, {u"20", u"ignored"}};
    const auto list = LoadHistory([&](const std::u16string& name) -> std::optional<std::u16string> {
        auto it = stored.find(name);
        if (it == stored.end()) return std::nullopt;
        return it->second;
    });
    ASSERT_EQ(list, (std::vector<std::u16string>{u"HKEY_CURRENT_USER", u"HKEY_USERS", u"HKEY_LOCAL_MACHINE\\SOFTWARE"}));
    const auto values = HistoryToStore(list);
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[2], (std::pair<std::u16string, std::u16string>{u"2", u"HKEY_LOCAL_MACHINE\\SOFTWARE"}));

    std::vector<std::u16string> many;
    for (int i = 0; i < 25; ++i) many.push_back(u"k" + std::u16string(1, static_cast<char16_t>(u'a' + i)));
    const auto kept = HistoryToStore(many);
    ASSERT_EQ(kept.size(), 20u);
    EXPECT_EQ(kept.front().first, u"0");
    EXPECT_EQ(kept.back(), (std::pair<std::u16string, std::u16string>{u"19", many[19]}));
    EXPECT_TRUE(HistoryToStore({}).empty());
}
