/*
 * Checks the conversions between raw registry data and program values, and the rules for key
 * paths, without opening a registry key. Each test walks a table of inputs and expected results.
 * The number formats go through the encoder and then the decoder from the same row, with the
 * stored bytes written out, so two functions that were wrong in the same way would still fail.
 * Path rules build on each other: ResolveKeyPath strips the absolute marker, and
 * CurrentPathAfterOpen works on its result. No state is shared between the tests.
 */
#include "registry/RegistryRules.h"

#include "common/Text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Turns the encoders' fixed-size arrays into the vector type the tables use. The size is deduced,
// so four-byte and eight-byte results both fit, and a result of the wrong length compares unequal.
template <std::size_t N>
Bytes ToVector(const std::array<std::uint8_t, N>& a)
{
    return Bytes(a.begin(), a.end());
}

} // namespace

// Ties each registry type number to an enumerator and that enumerator to a literal ordinal. Type 7
// must give rdMultiString, and rdMultiString must be 3, so reordering the enumeration fails here
// even where the mapping by name still holds.
TEST(RegistryRules, RegistryTypesMapToDataTypesWithFixedOrdinals)
{
    struct Case { std::uint32_t regType; TRegDataType type; int ordinal; };
    const Case cases[] = {
        {0, rdNone, 10},
        {1, rdString, 1},
        {2, rdExpandString, 2},
        {3, rdBinary, 5},
        {4, rdInteger, 4},
        {5, rdUnknown, 0}, // big-endian DWORD
        {6, rdLink, 6},
        {7, rdMultiString, 3},
        {8, rdResourceList, 7},
        {9, rdFullResourceDescriptor, 8},
        {10, rdResourceRequirementsList, 9},
        {11, rdUnknown, 0}, // QWORD
        {12, rdUnknown, 0},
        {0xFFFFFFFF, rdUnknown, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DataTypeFromRegType(c.regType), c.type) << c.regType;
        EXPECT_EQ(static_cast<int>(c.type), c.ordinal) << c.regType;
    }
}

// The way back is tested as a round trip through both functions, which needs no second table.
TEST(RegistryRules, DataTypesMapBackToTheirRegistryTypes)
{
    // The loop relies on the ordinals running without a gap from rdString, 1, to rdNone, 10. It
    // leaves out rdUnknown, 0, because types such as 5, 11 and 12 all fall into it and cannot be
    // told apart again.
    for (int t = rdString; t <= rdNone; ++t) {
        const auto type = static_cast<TRegDataType>(t);
        EXPECT_EQ(DataTypeFromRegType(RegTypeFromDataType(type)), type) << t;
    }
    // The writers' four types, by number.
    EXPECT_EQ(RegTypeFromDataType(rdString), 1u);
    EXPECT_EQ(RegTypeFromDataType(rdExpandString), 2u);
    EXPECT_EQ(RegTypeFromDataType(rdBinary), 3u);
    EXPECT_EQ(RegTypeFromDataType(rdInteger), 4u);
    // This direction loses information: rdUnknown becomes type 0, which reads back as rdNone.
    EXPECT_EQ(RegTypeFromDataType(rdUnknown), 0u);
}

// An empty key and a lone backslash both give an empty path and differ only in the relative flag,
// so callers need the flag as well as the path.
TEST(RegistryRules, KeyArgumentsAreAbsoluteOnlyWithALeadingBackslash)
{
    struct Case { std::u16string key; bool relative; std::u16string path; };
    const Case cases[] = {
        {u"Software", true, u"Software"},
        {u"\\Software", false, u"Software"},
        {u"\\Software\\Kestrava", false, u"Software\\Kestrava"},
        {u"", true, u""},
        {u"\\", false, u""},
        {u"\\\\Software", false, u"\\Software"}, // only one backslash is the marker
        {u"Software\\", true, u"Software\\"},
    };
    for (const auto& c : cases) {
        const KeyPathArg arg = ResolveKeyPath(c.key);
        EXPECT_EQ(arg.relative, c.relative) << Utf16ToUtf8(c.key);
        EXPECT_EQ(arg.path, c.path) << Utf16ToUtf8(c.key);
    }
}

// A relative path is appended to the previous one with a single backslash, and an absolute path
// replaces it. The separator is left out when either side is empty: "Software" opened with ""
// stays "Software", without a trailing backslash.
TEST(RegistryRules, CurrentPathFollowsRelativeOpensOnlyWhileAKeyIsOpen)
{
    struct Case { std::u16string previous; bool keyOpen; std::u16string key; std::u16string expected; };
    const Case cases[] = {
        {u"Software", true, u"Kestrava", u"Software\\Kestrava"},
        {u"Software", true, u"\\Software", u"Software"},
        {u"Software\\Kestrava", true, u"\\Other\\Key", u"Other\\Key"},
        {u"", false, u"Software", u"Software"},
        {u"", false, u"\\Software", u"Software"},
        {u"", false, u"", u""},                      // the root itself
        {u"Software", true, u"", u"Software"},       // a second handle on the same key
        {u"", true, u"Software", u"Software"},       // below the root opened by an empty path
        {u"Software", true, u"A\\B", u"Software\\A\\B"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CurrentPathAfterOpen(c.previous, c.keyOpen, ResolveKeyPath(c.key)), c.expected)
            << Utf16ToUtf8(c.previous) << " + " << Utf16ToUtf8(c.key);
    }
}

// The lowest byte comes first, so 0x12345678 is stored as 78 56 34 12, and negative numbers keep
// their two's complement bits.
TEST(RegistryRules, IntegersAreFourLittleEndianBytes)
{
    struct Case { std::int32_t value; Bytes bytes; };
    const Case cases[] = {
        {0, {0, 0, 0, 0}},
        {1, {1, 0, 0, 0}},
        {-1, {0xFF, 0xFF, 0xFF, 0xFF}},
        {0x12345678, {0x78, 0x56, 0x34, 0x12}},
        {std::numeric_limits<std::int32_t>::min(), {0, 0, 0, 0x80}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToVector(Int32ToBytes(c.value)), c.bytes) << c.value;
        EXPECT_EQ(Int32FromBytes(c.bytes), c.value) << c.value;
    }
    // Short DWORD data is zero-extended instead of reading past it.
    EXPECT_EQ(Int32FromBytes(Bytes{0x02}), 2);
    // Two bytes FF FF give 65535 and not -1, because the missing upper bytes count as zero and the
    // sign is not extended.
    EXPECT_EQ(Int32FromBytes(Bytes{0xFF, 0xFF}), 0xFFFF);
    EXPECT_EQ(Int32FromBytes(Bytes{}), 0);
}

// The values are exact in binary, so they can be compared without a tolerance. For dates the whole
// part counts days from 1899-12-30 and the fraction is the time of day: 36526.5 is noon on day
// 36526.
TEST(RegistryRules, FloatsAndDatesAreEightByteDoubles)
{
    struct Case { double value; Bytes bytes; };
    const Case cases[] = {
        {0.0, {0, 0, 0, 0, 0, 0, 0, 0}},
        {1.0, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
        {-2.0, {0, 0, 0, 0, 0, 0, 0, 0xC0}},
        {36526.5, {0, 0, 0, 0, 0xD0, 0xD5, 0xE1, 0x40}}, // 2000-01-01 12:00
        {0.25, {0, 0, 0, 0, 0, 0, 0xD0, 0x3F}},         // 06:00 on 1899-12-30
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToVector(DoubleToBytes(c.value)), c.bytes) << c.value;
        // The decoder takes an array of eight bytes, so the row is copied over; a row may not hold
        // more than eight.
        std::array<std::uint8_t, 8> raw{};
        std::copy(c.bytes.begin(), c.bytes.end(), raw.begin());
        EXPECT_EQ(DoubleFromBytes(raw), c.value) << c.value;
    }
}

// The scaled integer is what gets stored: 1.2345 becomes 12345, which is 0x3039 and so the bytes
// 39 30, while -1.0 becomes -10000 with its upper bytes filled with FF.
TEST(RegistryRules, CurrencyIsTheValueTimesTenThousandInEightBytes)
{
    struct Case { double value; std::int64_t scaled; Bytes bytes; };
    const Case cases[] = {
        {1.2345, 12345, {0x39, 0x30, 0, 0, 0, 0, 0, 0}},
        {-1.0, -10000, {0xF0, 0xD8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {0.00005, 1, {1, 0, 0, 0, 0, 0, 0, 0}},     // halves round away from zero
        {-0.00005, -1, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {0.00004, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const Currency money = Currency::FromDouble(c.value);
        EXPECT_EQ(money.scaled, c.scaled) << c.value;
        EXPECT_EQ(ToVector(CurrencyToBytes(money)), c.bytes) << c.value;
        std::array<std::uint8_t, 8> raw{};
        std::copy(c.bytes.begin(), c.bytes.end(), raw.begin());
        EXPECT_EQ(CurrencyFromBytes(raw), money) << c.value;
    }
    // 1.2345 has no exact binary form, so this comparison allows a few units in the last place.
    EXPECT_DOUBLE_EQ(Currency{12345}.ToDouble(), 1.2345);
    // Out of range and NaN do not reach an undefined conversion.
    EXPECT_EQ(Currency::FromDouble(1e300).scaled, std::numeric_limits<std::int64_t>::max());
    // Values too large for 64 bits stop at the nearer limit, and NaN becomes 0.
    EXPECT_EQ(Currency::FromDouble(-1e300).scaled, std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(Currency::FromDouble(std::nan("")).scaled, 0);
}

// The encoder adds the NUL even to an empty text, which therefore takes two bytes. Units are
// stored low byte first, so the euro sign U+20AC becomes AC 20.
TEST(RegistryRules, TextsAreStoredWithOneTerminatingNul)
{
    EXPECT_EQ(TextToBytes(u"abc"), (Bytes{'a', 0, 'b', 0, 'c', 0, 0, 0}));
    EXPECT_EQ(TextToBytes(u""), (Bytes{0, 0}));
    EXPECT_EQ(TextToBytes(u"\u00E4\u20AC"), (Bytes{0xE4, 0, 0xAC, 0x20, 0, 0}));

    // Reading is more lenient than writing: stored data may lack the terminator, go on after it or
    // end in half a character.
    struct Case { Bytes bytes; std::u16string text; };
    const Case cases[] = {
        {{'a', 0, 'b', 0, 0, 0}, u"ab"},
        {{'a', 0, 'b', 0}, u"ab"},                 // no terminator stored
        {{'a', 0, 0, 0, 'x', 0, 0, 0}, u"a"},      // only up to the first NUL
        {{'a', 0, 'b'}, u"a"},                     // an odd last byte is no character
        {{}, u""},
        {{0xAC, 0x20}, u"\u20AC"},
    };
    for (const auto& c : cases) EXPECT_EQ(TextFromBytes(c.bytes), c.text) << Utf16ToUtf8(c.text);
}

// Bytes are shown as two upper-case hex digits each, separated by commas, so 10 appears as 0A.
TEST(RegistryRules, DisplayTextsOfBinaryAndDwordData)
{
    struct HexCase { Bytes bytes; bool prefix; std::u16string text; };
    const HexCase hexCases[] = {
        {{10, 255, 0}, false, u"0A,FF,00"},
        {{10, 255, 0}, true, u"hex:0A,FF,00"},
        {{0xAB}, false, u"AB"},
        {{1, 2, 3, 4, 5, 6, 7, 8}, true, u"hex:01,02,03,04,05,06,07,08"},
        {{}, false, u""},
    };
    for (const auto& c : hexCases) EXPECT_EQ(HexPairsText(c.bytes, c.prefix), c.text) << Utf16ToUtf8(c.text);

    // The prefix also changes how the number is read: with it the 32 bits appear as eight hex
    // digits, without it as a signed decimal. The same -1 is "dword:FFFFFFFF" or "-1".
    struct DwordCase { std::int32_t value; bool prefix; std::u16string text; };
    const DwordCase dwordCases[] = {
        {-1, true, u"dword:FFFFFFFF"},
        {-1, false, u"-1"},
        {10, true, u"dword:0000000A"},
        {0, true, u"dword:00000000"},
        {std::numeric_limits<std::int32_t>::max(), false, u"2147483647"},
        {std::numeric_limits<std::int32_t>::min(), false, u"-2147483648"},
        {std::numeric_limits<std::int32_t>::min(), true, u"dword:80000000"},
    };
    for (const auto& c : dwordCases) EXPECT_EQ(DwordText(c.value, c.prefix), c.text) << c.value;
}
