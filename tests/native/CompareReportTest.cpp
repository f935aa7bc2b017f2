// The compare's lines for standard output: each value in short form, every field one line without
// tabs, the marks and the columns of key and value lines.
#include "export/CompareReport.h"

#include "RegBytes.h"

#include "common/Text.h"

#include <gtest/gtest.h>

namespace {
// Parentheses pick the constructor that takes a count; braces would be read as a list of two
// characters.
std::u16string Repeat(char16_t c, std::size_t n) { return std::u16string(n, c); }
} // namespace

TEST(CompareReport, ValuesInShortForm)
{
    struct Case {
        std::uint32_t type;
        std::vector<std::uint8_t> data;
        std::u16string shown;
    };
    // Strings holding a NUL get an explicit length, since a plain literal would end at the first
    // one. Number bytes run from the lowest up: 2A 00 00 00 is 42, and a last byte of 80 makes the
    // QWORD 2 to the 63rd, shown unsigned. A number of the wrong size falls back to its bytes, and
    // text over 80 characters is cut with its full length behind it.
    const Case cases[] = {
        {1, Units(std::u16string(u"Text\0", 5)), u"REG_SZ \"Text\""},
        {1, {}, u"REG_SZ \"\""},
        // As a .reg file carries it: up to the first NUL, a last odd byte left out.
        {1, Units(std::u16string(u"vor\0nach\0", 9)), u"REG_SZ \"vor\""},
        {1, [] { auto d = Units(u"ab"); d.push_back(0x41); return d; }(), u"REG_SZ \"ab\""},
        {2, Units(std::u16string(u"%WINDIR%\\x\0", 11)), u"REG_EXPAND_SZ \"%WINDIR%\\x\""},
        {1, Units(Repeat(u'x', 81)), u"REG_SZ \"" + Repeat(u'x', 80) + u"\"… (81 Zeichen)"},
        {7, Units(std::u16string(u"a\0b c\0\0", 7)), u"REG_MULTI_SZ \"a\", \"b c\""},
        {7, Units(std::u16string(u"ohne Ende", 9)), u"REG_MULTI_SZ \"ohne Ende\""},
        {7, Units(std::u16string(u"\0", 1)), u"REG_MULTI_SZ (leer)"},
        {7, {}, u"REG_MULTI_SZ (leer)"},
        {4, {0x2A, 0, 0, 0}, u"REG_DWORD 42 (0x0000002A)"},
        {4, {0xFF, 0xFF, 0xFF, 0xFF}, u"REG_DWORD 4294967295 (0xFFFFFFFF)"},
        {4, {1, 2, 3}, u"REG_DWORD 01 02 03 (3 Bytes)"},
        {4, {}, u"REG_DWORD  (0 Bytes)"},
        {11, {0, 0, 0, 0, 0, 0, 0, 0x80}, u"REG_QWORD 9223372036854775808 (0x8000000000000000)"},
        {11, {1}, u"REG_QWORD 01 (1 Byte)"},
        {3, {0xDE, 0xAD}, u"REG_BINARY DE AD (2 Bytes)"},
        {3, std::vector<std::uint8_t>(33, 0xAB), u"REG_BINARY " + [] {
             // 32 of the 33 bytes are shown, and the true size follows the ellipsis.
             std::u16string t;
             for (int i = 0; i < 32; ++i) t += i ? u" AB" : u"AB";
             return t;
         }() + u" … (33 Bytes)"},
        {0, {}, u"REG_NONE  (0 Bytes)"},
        {0x12345678, {7}, u"TYPE(0x12345678) 07 (1 Byte)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShortValueText({u"n", c.type, c.data}), c.shown) << Utf16ToUtf8(c.shown);
}

TEST(CompareReport, EveryFieldStaysOneLineWithoutTabs)
{
    EXPECT_EQ(CompareField(u"HKEY_CURRENT_USER\\Software\\A b"), u"HKEY_CURRENT_USER\\Software\\A b");
    EXPECT_EQ(CompareField(u"Zeile1\r\nZeile2\tx"), u"Zeile1^0D^0AZeile2^09x");
    // The caret is escaped too, as ^5E. A name that literally holds ^5E thus becomes ^5E5E and
    // cannot be mistaken for an escaped character.
    EXPECT_EQ(CompareField(std::u16string(u"a\0b\x7F^5E", 7)), u"a^00b^7F^5E5E");
    EXPECT_EQ(CompareField(u"Schlüssel 中🔑"), u"Schlüssel 中🔑");
}

TEST(CompareReport, LinesOfKeysAndValues)
{
    TCompareOutcome outcome;
    const std::u16string key = u"HKEY_CURRENT_USER\\Software\\Test";
    const TRegValue old{u"Zahl", 4, {1, 0, 0, 0}}, now{u"Zahl", 4, {2, 0, 0, 0}};
    const TRegValue text{u"", 1, Units(std::u16string(u"a\tb\0", 4))};
    outcome.keys.push_back({key, TChange::Changed,
                            {{u"Zahl", TChange::Changed, old, now},
                             {u"", TChange::Removed, text, std::nullopt},
                             {u"Neu\nZeile", TChange::Added, std::nullopt, TRegValue{u"Neu\nZeile", 3, {}}}}});
    // The name column comes from the difference, x, not from the value, whose own name is Zahl.
    outcome.keys.push_back({key + u"\\Sub\nKey", TChange::Added, {{u"x", TChange::Added, std::nullopt, old}}});
    outcome.keys.push_back({key + u"\\Alt", TChange::Removed, {}});
    std::vector<std::u16string> lines;
    ForEachCompareLine(outcome, [&lines](std::u16string line) { lines.push_back(std::move(line)); });
    // A value line is mark, key, name, before, now. A side without a value leaves its column empty
    // but keeps the tab, so the removed default value has two tabs after the key and ends in one.
    const std::vector<std::u16string> expected = {
        u"~K\t" + key,
        u"~V\t" + key + u"\tZahl\tREG_DWORD 1 (0x00000001)\tREG_DWORD 2 (0x00000002)",
        u"-V\t" + key + u"\t\tREG_SZ \"a^09b\"\t",
        u"+V\t" + key + u"\tNeu^0AZeile\t\tREG_BINARY  (0 Bytes)",
        u"+K\t" + key + u"\\Sub^0AKey",
        u"+V\t" + key + u"\\Sub^0AKey\tx\t\tREG_DWORD 1 (0x00000001)",
        u"-K\t" + key + u"\\Alt",
    };
    EXPECT_EQ(lines, expected);
    for (const std::u16string& line : lines) {
        EXPECT_EQ(line.find_first_of(u"\r\n"), std::u16string::npos);
        // The number of tabs is fixed so that a line can be split by column: four separate the
        // five fields of a value line, one the two of a key line. line[1] is the K or V behind the
        // mark.
        const auto tabs = std::count(line.begin(), line.end(), u'\t');
        EXPECT_EQ(tabs, line[1] == u'K' ? 1 : 4) << Utf16ToUtf8(line);
    }
}
