#include "common/Text.h"

#include <gtest/gtest.h>

TEST(Text, Utf8RoundTripKeepsEveryPlane)
{
    const std::u16string samples[] = {u"", u"abc", u"Größe", u"€", u"\U0001F600 x", u"Schlüssel\\Ä"};
    for (const auto& s : samples) EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(s)), s);
}

TEST(Text, BrokenUtf8BecomesReplacementCharacters)
{
    struct Case { std::string in; std::u16string out; };
    const Case cases[] = {
        {"\xC3", u"\uFFFD"},             // cut sequence
        {"\xC0\xAF", u"\uFFFD"},         // overlong form of "/"
        {"a\xFF" "b", u"a\uFFFDb"},
        {"\xED\xA0\x80", u"\uFFFD"},     // encoded surrogate
    };
    for (const auto& c : cases) EXPECT_EQ(Utf8ToUtf16(c.in), c.out) << c.in;
}

TEST(Text, FormatTextFillsFirstPlaceholderOnly)
{
    EXPECT_EQ(FormatText(u"Fehler für '%s' (%s)", u"%s", u"X"), u"Fehler für 'X' (%s)");
    EXPECT_EQ(FormatText(u"kein Platzhalter", u"%s", u"X"), u"kein Platzhalter");
    EXPECT_EQ(IntToText(-2147483648LL), u"-2147483648");
}
