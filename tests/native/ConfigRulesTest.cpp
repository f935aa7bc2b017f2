/*
 * Checks two decisions of the settings: whether a platform and major version count as Vista or
 * later, and which autostart action follows when the checkbox differs from the stored state.
 */
#include "settings/ConfigRules.h"

#include <gtest/gtest.h>

TEST(ConfigRules, VistaTestNeedsTheNtFamilyAndMajorSix)
{
    struct Case { const char* what; unsigned long platform; unsigned long major; bool expected; };
    const Case cases[] = {
        {"XP", kPlatformNt, 5, false},    {"Vista", kPlatformNt, 6, true}, {"10", kPlatformNt, 10, true},
        {"98 (Windows family)", 1, 4, false}, {"a Windows family of major 6", 1, 6, false}, {"unknown", 0, 0, false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsVistaOrLater(c.platform, c.major), c.expected) << c.what;
}

TEST(ConfigRules, AutostartSwitchesOnlyWhenTheStoredStateChanges)
{
    using S = TAutostartSwitch;
    // vista and before are the results expected for a third argument of true and false: a
    // scheduled task in one case, a Run value in the other.
    struct Case { bool stored; bool checked; S vista; S before; };
    const Case cases[] = {
        {true, true, S::None, S::None},
        {false, false, S::None, S::None},
        {true, false, S::DeleteTask, S::DeleteRunValue},
        {false, true, S::CreateTask, S::WriteRunValue},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AutostartSwitch(c.stored, c.checked, true), c.vista) << c.stored << c.checked;
        EXPECT_EQ(AutostartSwitch(c.stored, c.checked, false), c.before) << c.stored << c.checked;
    }
}
