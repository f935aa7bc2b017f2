// The check of a written backup against the registry: which values the .reg format cannot carry
// faithfully, and that only those whose bytes in the file differ are reported (a value the editor
// wrote in hexadecimal form, or one changed since to an ordinary one, is not); the report's texts.
#include "export/BackupRules.h"
#include "export/ExportFidelity.h"

#include "RegBytes.h"

#include "common/Text.h"

#include <gtest/gtest.h>

#include <map>

namespace {
// One key's values by path; lookups ignore letter case as the registry does.
class OneKeyRegistry : public TLiveRegistry {
public:
    std::map<std::u16string, std::vector<TRegValue>> keys;
    std::size_t reads = 0;
    std::optional<std::vector<TRegValue>> Values(std::u16string_view path) override
    {
        ++reads;
        for (const auto& [p, values] : keys)
            if (SameRegName(p, path)) return values;
        return std::nullopt;
    }
    std::vector<std::u16string> SubkeyNames(std::u16string_view) override { return {}; }
};

std::vector<TUnfaithfulValue> Check(std::u16string_view file, TLiveRegistry& live)
{
    const Bytes bytes = Utf16Le(file);
    TMemorySource source(bytes);
    return UnfaithfulValues(source, live);
}
} // namespace

TEST(ExportFidelity, KindsOfValuesTheFormatCannotCarry)
{
    using K = TUnfaithfulKind;
    struct Case {
        std::uint32_t type;
        Bytes data;
        std::optional<K> kind;
    };
    const Case cases[] = {
        {1, Units(std::u16string(u"Text\0", 5)), std::nullopt},
        {1, Units(std::u16string(u"\0", 1)), std::nullopt},
        {2, Units(std::u16string(u"%X%\0", 4)), std::nullopt},
        {1, Units(std::u16string(u"vor\0nach\0", 9)), K::NulInside},
        {1, Units(std::u16string(u"vor\0nach", 8)), K::NulInside},
        {2, Units(std::u16string(u"\0x\0", 3)), K::NulInside},
        {1, Units(std::u16string(u"a\0\0b\0\0", 6)), K::NulInside},
        {1, {}, K::NotOneNul},
        {1, Units(u"ohne Ende"), K::NotOneNul},
        {1, Units(std::u16string(u"zwei\0\0", 6)), K::NotOneNul},
        {1, Units(std::u16string(u"\0\0", 2)), K::NotOneNul},
        {1, {0x41, 0, 0}, K::NotOneNul},
        {1, {0}, K::NotOneNul},
        {4, {1, 0, 0, 0}, std::nullopt},
        {4, {1, 0, 0}, K::DwordSize},
        {4, {1, 0, 0, 0, 0}, K::DwordSize},
        {4, {}, K::DwordSize},
        // Written in hexadecimal form, whatever they hold.
        {7, Units(std::u16string(u"a\0b", 3)), std::nullopt},
        {3, {}, std::nullopt},
        {11, {1, 2, 3}, std::nullopt},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(UnfaithfulKind(cases[i].type, cases[i].data), cases[i].kind) << "case " << i;
}

TEST(ExportFidelity, ReportsOnlyValuesWhoseBytesTheFileDoesNotHold)
{
    const std::u16string key = u"HKEY_CURRENT_USER\\Software\\Test";
    OneKeyRegistry live;
    live.keys[key] = {
        {u"Nul", 1, Units(std::u16string(u"vor\0nach\0", 9))},  // written as "vor": lost
        {u"Drei", 4, {1, 2, 3}},                                  // written as dword: lost
        {u"Leer", 4, {}},                                          // written as hex(4): kept
        {u"Erweitert", 2, Units(std::u16string(u"a\0b\0", 4))},  // written as hex(2): kept
        {u"Normal", 1, Units(std::u16string(u"ok\0", 3))},
        {u"", 1, {}},                                              // written as "": lost
        {u"Neu", 1, Units(u"x")},                                  // not in the file: no loss of it
    };
    live.keys[key + u"\\Sub"] = {{u"Zwei", 1, Units(std::u16string(u"z\0\0", 3))}};
    const std::u16string file = u"Windows Registry Editor Version 5.00\r\n\r\n[" + key + u"]\r\n"
                                u"@=\"\"\r\n"
                                u"\"drei\"=dword:00030201\r\n"
                                u"\"Erweitert\"=hex(2):61,00,00,00,62,00,00,00\r\n"
                                u"\"Leer\"=hex(4):\r\n"
                                u"\"Normal\"=\"ok\"\r\n"
                                u"\"Nul\"=\"vor\"\r\n\r\n"
                                u"[" + key + u"\\Sub]\r\n"
                                u"\"Zwei\"=\"z\"\r\n\r\n"
                                u"[" + key + u"\\Weg]\r\n"
                                u"\"x\"=dword:00000001\r\n\r\n";
    const std::vector<TUnfaithfulValue> expected = {{key, u"", TUnfaithfulKind::NotOneNul},
                                                    {key, u"Drei", TUnfaithfulKind::DwordSize},
                                                    {key, u"Nul", TUnfaithfulKind::NulInside},
                                                    {key + u"\\Sub", u"Zwei", TUnfaithfulKind::NotOneNul}};
    EXPECT_EQ(Check(file, live), expected);
    EXPECT_EQ(live.reads, 3u); // one read a key of the file

    // Changed between the export and the check to ordinary values: changes, not losses.
    live.keys[key] = {{u"Nul", 1, Units(std::u16string(u"neu\0", 4))}, {u"Drei", 4, {9, 9, 9, 9}}};
    live.keys[key + u"\\Sub"] = {{u"Zwei", 7, Units(std::u16string(u"z\0\0", 3))}};
    EXPECT_TRUE(Check(file, live).empty());
}

TEST(ExportFidelity, ReportTexts)
{
    const std::u16string key = u"HKEY_CURRENT_USER\\Software\\Test";
    EXPECT_EQ(UnfaithfulValueLine(u"J", {key, u"Nul", TUnfaithfulKind::NulInside}),
              u"Auftrag „J“: Wert nicht getreu gesichert: " + key + u"\\Nul – Text mit NUL-Zeichen im Inneren");
    EXPECT_EQ(UnfaithfulValueLine(u"J", {key, u"", TUnfaithfulKind::NotOneNul}),
              u"Auftrag „J“: Wert nicht getreu gesichert: " + key + u"\\(Standard) – Text nicht mit genau einem NUL-Zeichen beendet");
    EXPECT_EQ(UnfaithfulValueLine(u"J", {key, u"a\r\nb", TUnfaithfulKind::DwordSize}),
              u"Auftrag „J“: Wert nicht getreu gesichert: " + key + u"\\a\uFFFD\uFFFDb – DWORD-Wert nicht 4 Bytes lang");

    EXPECT_EQ(UnfaithfulValuesBalloonText(u"Täglich", {{key, u"Nul", TUnfaithfulKind::NulInside}}),
              u"Auftrag „Täglich“: 1 Wert nicht getreu gesichert: Test\\Nul");
    EXPECT_EQ(UnfaithfulValuesBalloonText(u"T", {{key, u"Nul", TUnfaithfulKind::NulInside}, {key, u"", TUnfaithfulKind::NotOneNul}}),
              u"Auftrag „T“: 2 Werte nicht getreu gesichert: Test\\Nul, Test\\(Standard)");
    // As many names as a balloon holds, then "…".
    std::vector<TUnfaithfulValue> many(40, {key, u"Wert mit langem Namen", TUnfaithfulKind::DwordSize});
    const std::u16string text = UnfaithfulValuesBalloonText(u"T", many);
    EXPECT_LE(text.size(), 250u);
    EXPECT_EQ(text.substr(text.size() - 3), u", …");
    EXPECT_EQ(text.rfind(u"Auftrag „T“: 40 Werte nicht getreu gesichert: Test\\Wert mit langem Namen, ", 0), 0u);
}
