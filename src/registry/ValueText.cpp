#include "registry/ValueText.h"

#include "registry/RegistryRules.h"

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
    const std::span<const std::uint8_t> bytes(data, size);
    switch (type) {
    case RegType::Sz: return {u"String", TextFromBytes(bytes)};
    case RegType::ExpandSz: return {u"Expand String", TextFromBytes(bytes)};
    case RegType::MultiSz: return {u"Multi String", MultiStringText(data, size)};
    case RegType::Dword:
        // Data that do not fit the type show as they are instead of ending the listing.
        if (size != 4) return {u"Integer", HexPairsText(bytes, false)};
        return {u"Integer", DwordText(Int32FromBytes(bytes), false)};
    case RegType::Binary: return {u"Binary", HexPairsText(bytes, false)};
    case RegType::Link: return {u"Link", u""};
    case RegType::ResourceList: return {u"Resource List", u""};
    case RegType::None: return {u"None", u""};
    default: return {u"", u""};
    }
}
