#include "registry/ValueText.h"

#include "common/Text.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
using Bytes = std::vector<std::uint8_t>;

Bytes Utf16(std::u16string_view text)
{
    Bytes out;
    for (char16_t c : text) {
        out.push_back(static_cast<std::uint8_t>(c & 0xFF));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return out;
}
} // namespace

TEST(ValueText, EveryTypeOfTheValueList)
{
    struct Case {
        const char* what;
        std::uint32_t type;
        Bytes data;
        TValueColumns expected;
    };
    const Case cases[] = {
        {"text as stored", regtype::kSz, Utf16(std::u16string(u"Grüße 中\0", 8)), {u"String", u"Grüße 中"}},
        {"text up to its first NUL", regtype::kSz, Utf16(std::u16string(u"a\0b\0", 4)), {u"String", u"a"}},
        {"text without its NUL, a stray byte", regtype::kSz, Bytes{'h', 0, 'i', 0, 'x'}, {u"String", u"hi"}},
        {"empty text", regtype::kSz, {}, {u"String", u""}},
        {"variables not expanded", regtype::kExpandSz, Utf16(std::u16string(u"%TEMP%\\x\0", 9)), {u"Expand String", u"%TEMP%\\x"}},
        {"integer -1", regtype::kDword, {0xFF, 0xFF, 0xFF, 0xFF}, {u"Integer", u"-1"}},
        {"integer 42", regtype::kDword, {42, 0, 0, 0}, {u"Integer", u"42"}},
        {"smallest integer", regtype::kDword, {0, 0, 0, 0x80}, {u"Integer", u"-2147483648"}},
        {"integer of eight bytes", regtype::kDword, {1, 2, 3, 4, 5, 6, 7, 8}, {u"Integer", u"01,02,03,04,05,06,07,08"}},
        {"integer of two bytes", regtype::kDword, {0xAB, 0xCD}, {u"Integer", u"AB,CD"}},
        {"integer without data", regtype::kDword, {}, {u"Integer", u""}},
        {"binary", regtype::kBinary, {1, 2, 0xAB}, {u"Binary", u"01,02,AB"}},
        {"binary without data", regtype::kBinary, {}, {u"Binary", u""}},
        {"multi-string", regtype::kMultiSz, Utf16(std::u16string(u"eins\0zwei\0drei\0\0", 16)), {u"Multi String", u"eins | zwei | drei"}},
        {"multi-string up to the first empty string", regtype::kMultiSz, Utf16(std::u16string(u"a\0\0b\0\0", 6)), {u"Multi String", u"a"}},
        {"multi-string without terminators", regtype::kMultiSz, Utf16(std::u16string(u"a\0b", 3)), {u"Multi String", u"a | b"}},
        {"empty multi-string", regtype::kMultiSz, Utf16(std::u16string(u"\0", 1)), {u"Multi String", u""}},
        {"link", regtype::kLink, Utf16(u"\\Registry\\x"), {u"Link", u""}},
        {"resource list", regtype::kResourceList, {1, 2}, {u"Resource List", u""}},
        {"none", regtype::kNone, {1}, {u"None", u""}},
        {"64-bit integer", regtype::kQword, {1, 0, 0, 0, 0, 0, 0, 0}, {u"", u""}},
        {"big-endian integer", regtype::kDwordBigEndian, {0, 0, 0, 1}, {u"", u""}},
        {"resource descriptor", regtype::kFullResourceDescriptor, {1}, {u"", u""}},
        {"requirements list", regtype::kResourceRequirementsList, {1}, {u"", u""}},
        {"unknown type", 0x12345, {1, 2}, {u"", u""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ValueColumns(c.type, c.data.data(), c.data.size()), c.expected) << Utf16ToUtf8(ValueColumns(c.type, c.data.data(), c.data.size()).value);
    }
}
