#pragma once
// The bytes of .reg files as the tests of the export readers write them.
#include <cstdint>
#include <string_view>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// UTF-16LE with the byte-order mark FF FE, as the registry editor writes an export.
inline Bytes Utf16Le(std::u16string_view text)
{
    Bytes out = {0xFF, 0xFE};
    for (char16_t c : text) {
        out.push_back(static_cast<std::uint8_t>(c & 0xFF));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return out;
}

// UTF-16BE with the byte-order mark FE FF.
inline Bytes Utf16Be(std::u16string_view text)
{
    Bytes out = {0xFE, 0xFF};
    for (char16_t c : text) {
        out.push_back(static_cast<std::uint8_t>(c >> 8));
        out.push_back(static_cast<std::uint8_t>(c & 0xFF));
    }
    return out;
}

// UTF-16LE without a byte-order mark: the bytes of a text value as the registry holds them (a
// NUL only where the text has one).
inline Bytes Units(std::u16string_view text)
{
    Bytes out;
    for (char16_t c : text) {
        out.push_back(static_cast<std::uint8_t>(c & 0xFF));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return out;
}
