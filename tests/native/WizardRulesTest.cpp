#include "wizard/WizardRules.h"

#include "common/Text.h"

#include <gtest/gtest.h>

TEST(WizardRules, TimeOfDay)
{
    struct Case {
        std::u16string_view text;
        bool valid;
    };
    const Case cases[] = {
        {u"23:59", true}, {u"08:00", true}, {u"00:00", true}, {u"24:00", false}, {u"12:60", false},
        {u" 8:00", false}, {u"08: 0", false}, {u"0800", false}, {u"08-00", false}, {u"", false}, {u"99:99", false},
    };
    for (const Case& c : cases) EXPECT_EQ(TimeTextValid(c.text), c.valid) << Utf16ToUtf8(c.text);
}

TEST(WizardRules, JobNameKeepsOnlyTheAllowedCharacters)
{
    EXPECT_EQ(FilterJobName(u"Mein Job-1.2_x"), u"Mein Job-1.2_x");
    EXPECT_EQ(FilterJobName(u"..\\Andere\\Äbc\t/:*"), u"..Anderebc") << "a pasted \"\\\" would address another key";
    EXPECT_EQ(FilterJobName(std::u16string(60, u'a')).size(), kMaxJobName);
    EXPECT_EQ(FilterJobName(u"\\\\"), u"");
    EXPECT_FALSE(JobNameCharAllowed(u'\b')) << "backspace is an edit key, never part of a name";
}

TEST(WizardRules, TargetFolder)
{
    EXPECT_EQ(TargetFolder(u"C:\\Backups\\x.reg"), u"C:\\Backups\\");
    EXPECT_EQ(TargetFolder(u"C:x.reg"), u"C:");
    EXPECT_EQ(TargetFolder(u"x.reg"), u"");
    EXPECT_EQ(TargetFolder(u"\\\\server\\share\\x.reg"), u"\\\\server\\share\\");
}

TEST(WizardRules, MonthDaysRoundTrip)
{
    std::array<bool, 31> days{};
    days[0] = days[30] = true;
    const std::u16string text = MonthDaysText(days);
    EXPECT_EQ(text, u"1" + std::u16string(29, u'0') + u"1");
    EXPECT_EQ(MonthDaysFromText(text), days);
    const auto shortText = MonthDaysFromText(u"01x1");
    EXPECT_TRUE(shortText[1] && shortText[3]);
    EXPECT_FALSE(shortText[0] || shortText[2] || shortText[4] || shortText[30]);
}
