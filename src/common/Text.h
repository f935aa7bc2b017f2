#pragma once
// Text helpers shared by portable and Windows code. Portable text is UTF-16 (std::u16string):
// wchar_t is 32-bit on Linux, so it never appears here.
#include <cstdint>
#include <string>
#include <string_view>

std::string Utf16ToUtf8(std::u16string_view text);
// Invalid UTF-8 sequences become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);

// One step of the program's one UTF-8 decoder: the code point of the sequence at `in` (U+FFFD
// for an invalid one, which then takes one byte) and the bytes it takes. Unless `final`, a
// sequence that the end of the `size` bytes cuts off gives length 0: the rest is still to come.
struct TUtf8Step {
    std::size_t length;
    char32_t codePoint;
};
inline TUtf8Step DecodeUtf8Step(const unsigned char* in, std::size_t size, bool final)
{
    const unsigned char b0 = in[0];
    if (b0 < 0x80) return {1, b0};
    const std::size_t need = (b0 & 0xE0) == 0xC0 ? 2 : (b0 & 0xF0) == 0xE0 ? 3 : (b0 & 0xF8) == 0xF0 ? 4 : 1;
    auto cont = [&](std::size_t k) { return k < size && (in[k] & 0xC0) == 0x80; };
    if (!final && need > size) {
        bool allCont = true;
        for (std::size_t k = 1; k < size; ++k) allCont = allCont && cont(k);
        if (allCont) return {0, 0};
    }
    auto bits = [&](std::size_t k) { return static_cast<char32_t>(in[k] & 0x3F); };
    if (need == 2 && cont(1)) {
        const char32_t c = ((b0 & 0x1Fu) << 6) | bits(1);
        return {2, c < 0x80 ? U'\uFFFD' : c};
    }
    if (need == 3 && cont(1) && cont(2)) {
        const char32_t c = ((b0 & 0x0Fu) << 12) | (bits(1) << 6) | bits(2);
        return {3, c < 0x800 || (c >= 0xD800 && c <= 0xDFFF) ? U'\uFFFD' : c};
    }
    if (need == 4 && cont(1) && cont(2) && cont(3)) {
        const char32_t c = ((b0 & 0x07u) << 18) | (bits(1) << 12) | (bits(2) << 6) | bits(3);
        return {4, c < 0x10000 || c > 0x10FFFF ? U'\uFFFD' : c};
    }
    return {1, U'\uFFFD'};
}

// Replaces the first occurrence of `placeholder` in `pattern` with `value` (the %s / %d of the
// program's fixed message texts).
std::u16string FormatText(std::u16string_view pattern, std::u16string_view placeholder, std::u16string_view value);

std::u16string IntToText(std::int64_t value);
