#include "browser/BrowsePath.h"

#include "common/Text.h"

#include <gtest/gtest.h>

using Parts = std::vector<std::u16string>;

TEST(BrowsePath, PlanOfANavigation)
{
    struct Case {
        std::u16string_view path;
        std::optional<int> root;
        Parts parts;
    };
    const Case cases[] = {
        {u"HKEY_CURRENT_USER\\Software\\Kestrava", 1, {u"Software", u"Kestrava"}},
        {u"arbeitsplatz\\hkey_local_machine\\software", 2, {u"software"}},
        {u"ARBEITSPLATZ\\HKEY_USERS", 3, {}},
        {u"HKEY_USERS\\", 3, {u""}},        // a trailing backslash: an empty part, which no key matches
        {u"HKEY_CLASSES_ROOT\\\\x", 0, {u"", u"x"}},
        {u"hKeY_cUrReNt_CoNfIg", 4, {}},
        {u"HKLM\\Software", std::nullopt, {}}, // short forms match no root
        {u"Arbeitsplatz", std::nullopt, {}},
        {u"", std::nullopt, {}},
        {u"\\HKEY_USERS", std::nullopt, {}}, // a leading backslash: the first part is empty
        {u"Arbeitsplatz\\Arbeitsplatz\\HKEY_USERS", std::nullopt, {}},
        {u"HKEY_USERSX", std::nullopt, {}},
        {u"hkey_current_usér", std::nullopt, {}}, // only a to z are compared without case
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.path));
        const TBrowsePlan plan = PlanBrowse(c.path);
        EXPECT_EQ(plan.root, c.root);
        EXPECT_EQ(plan.parts, c.parts);
    }
    EXPECT_TRUE(SameAZ(u"Software", u"SOFTWARE"));
    EXPECT_FALSE(SameAZ(u"Grüße", u"GRÜSSE"));
    EXPECT_FALSE(SameAZ(u"ü", u"Ü")) << "umlauts must match exactly";
}

TEST(BrowsePath, HistoryAfterGoTo)
{
    struct Case {
        const char* what;
        Parts before;
        std::u16string_view text;
        Parts after;
    };
    const Case cases[] = {
        {"new text on top", {u"A", u"B"}, u"C", {u"C", u"A", u"B"}},
        {"known text moves up, keeping its letter case", {u"A", u"HKEY_USERS\\x", u"B"}, u"hkey_users\\X", {u"HKEY_USERS\\x", u"A", u"B"}},
        {"already on top", {u"A", u"B"}, u"a", {u"A", u"B"}},
        {"empty text as an empty entry", {u"A"}, u"", {u"", u"A"}},
        {"empty history", {}, u"X", {u"X"}},
        // A list read from the registry may hold one path twice: both move up, the later one on top.
        {"stored twice", {u"x", u"A", u"X"}, u"X", {u"X", u"x", u"A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(HistoryAfterGoTo(c.before, c.text), c.after);
    }
}

TEST(BrowsePath, WhatTheExistenceTestOpens)
{
    struct Case {
        std::u16string_view key;
        std::optional<TKeyExistsQuery> query;
    };
    const Case cases[] = {
        {u"hkey_local_machine\\SOFTWARE", TKeyExistsQuery{2, u"\\SOFTWARE"}},
        {u"HKEY_CURRENT_USER", TKeyExistsQuery{1, u"HKEY_CURRENT_USER"}}, // a subkey of that very name
        {u"HKEY_CURRENT_USER\\", TKeyExistsQuery{1, u"\\"}},
        {u"HKEY_USERSX\\y", TKeyExistsQuery{3, u"\\y"}}, // the root name only has to begin the text
        {u"HKLM\\SOFTWARE", std::nullopt},
        {u"", std::nullopt},
        {u"\\HKEY_USERS", std::nullopt},
        // A NUL would end the path early for the registry, which then tests another key.
        {std::u16string_view(u"HKEY_CURRENT_USER\\Software\0x", 28), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.key));
        EXPECT_EQ(KeyExistsQuery(c.key), c.query);
    }
}
