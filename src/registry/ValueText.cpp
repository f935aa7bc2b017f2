#include "registry/ValueText.h"

namespace {
// UTF-16LE code units of the data, up to (not including) the first NUL.
std::u16string TextUpToNul(const std::uint8_t* data, std::size_t size)
{
    std::u16string text;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const char16_t c = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (c == 0) break;
        text += c;
    }
    return text;
}
} // namespace

std::u16string HexPairs(const std::uint8_t* data, std::size_t size)
{
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    std::u16string text;
    if (size == 0) return text;
    text.reserve(size * 3 - 1);
    for (std::size_t i = 0; i < size; ++i) {
        if (i > 0) text += u',';
        text += kDigits[data[i] >> 4];
        text += kDigits[data[i] & 0x0F];
    }
    return text;
}

std::u16string MultiStringText(const std::uint8_t* data, std::size_t size)
{
    std::u16string text;
    std::u16string current;
    bool first = true;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const char16_t c = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (c != 0) {
            current += c;
            continue;
        }
        if (current.empty()) return text; // the empty string that ends the list
        if (!first) text += kMultiStringSeparator;
        text += current;
        current.clear();
        first = false;
    }
    if (!current.empty()) {
        if (!first) text += kMultiStringSeparator;
        text += current;
    }
    return text;
}

TValueColumns ValueColumns(std::uint32_t type, const std::uint8_t* data, std::size_t size)
{
    if (size == 0) data = nullptr;
    switch (type) {
    case regtype::kSz: return {u"String", TextUpToNul(data, size)};
    case regtype::kExpandSz: return {u"Expand String", TextUpToNul(data, size)};
    case regtype::kMultiSz: return {u"Multi String", MultiStringText(data, size)};
    case regtype::kDword: {
        if (size != 4) return {u"Integer", HexPairs(data, size)};
        const std::uint32_t bits = static_cast<std::uint32_t>(data[0]) | (static_cast<std::uint32_t>(data[1]) << 8) |
                                   (static_cast<std::uint32_t>(data[2]) << 16) | (static_cast<std::uint32_t>(data[3]) << 24);
        const std::int64_t value = bits >= 0x80000000u ? static_cast<std::int64_t>(bits) - 0x100000000LL : bits;
        std::u16string text;
        const std::string digits = std::to_string(value);
        text.assign(digits.begin(), digits.end());
        return {u"Integer", text};
    }
    case regtype::kBinary: return {u"Binary", HexPairs(data, size)};
    case regtype::kLink: return {u"Link", u""};
    case regtype::kResourceList: return {u"Resource List", u""};
    case regtype::kNone: return {u"None", u""};
    default: return {u"", u""};
    }
}
