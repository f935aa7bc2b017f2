#include "registry/ValueText.h"

#include "registry/RegistryRules.h"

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
        {"text as stored", RegType::Sz, Utf16(std::u16string(u"Grüße 中\0", 8)), {u"String", u"Grüße 中"}},
        {"text up to its first NUL", RegType::Sz, Utf16(std::u16string(u"a\0b\0", 4)), {u"String", u"a"}},
        {"text without its NUL, a stray byte", RegType::Sz, Bytes{'h', 0, 'i', 0, 'x'}, {u"String", u"hi"}},
        {"empty text", RegType::Sz, {}, {u"String", u""}},
        {"variables not expanded", RegType::ExpandSz, Utf16(std::u16string(u"%TEMP%\\x\0", 9)), {u"Expand String", u"%TEMP%\\x"}},
        {"integer -1", RegType::Dword, {0xFF, 0xFF, 0xFF, 0xFF}, {u"Integer", u"-1"}},
        {"integer 42", RegType::Dword, {42, 0, 0, 0}, {u"Integer", u"42"}},
        {"smallest integer", RegType::Dword, {0, 0, 0, 0x80}, {u"Integer", u"-2147483648"}},
        {"integer of eight bytes", RegType::Dword, {1, 2, 3, 4, 5, 6, 7, 8}, {u"Integer", u"01,02,03,04,05,06,07,08"}},
        {"integer of two bytes", RegType::Dword, {0xAB, 0xCD}, {u"Integer", u"AB,CD"}},
        {"integer without data", RegType::Dword, {}, {u"Integer", u""}},
        {"binary", RegType::Binary, {1, 2, 0xAB}, {u"Binary", u"01,02,AB"}},
        {"binary without data", RegType::Binary, {}, {u"Binary", u""}},
        {"multi-string", RegType::MultiSz, Utf16(std::u16string(u"eins\0zwei\0drei\0\0", 16)), {u"Multi String", u"eins | zwei | drei"}},
        {"multi-string up to the first empty string", RegType::MultiSz, Utf16(std::u16string(u"a\0\0b\0\0", 6)), {u"Multi String", u"a"}},
        {"multi-string without terminators", RegType::MultiSz, Utf16(std::u16string(u"a\0b", 3)), {u"Multi String", u"a | b"}},
        {"empty multi-string", RegType::MultiSz, Utf16(std::u16string(u"\0", 1)), {u"Multi String", u""}},
        {"link", RegType::Link, Utf16(u"\\Registry\\x"), {u"Link", u""}},
        {"resource list", RegType::ResourceList, {1, 2}, {u"Resource List", u""}},
        {"none", RegType::None, {1}, {u"None", u""}},
        {"64-bit integer", RegType::Qword, {1, 0, 0, 0, 0, 0, 0, 0}, {u"", u""}},
        {"big-endian integer", RegType::DwordBigEndian, {0, 0, 0, 1}, {u"", u""}},
        {"resource descriptor", RegType::FullResourceDescriptor, {1}, {u"", u""}},
        {"requirements list", RegType::ResourceRequirementsList, {1}, {u"", u""}},
        {"unknown type", 0x12345, {1, 2}, {u"", u""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ValueColumns(c.type, c.data.data(), c.data.size()), c.expected) << Utf16ToUtf8(ValueColumns(c.type, c.data.data(), c.data.size()).value);
    }
}
