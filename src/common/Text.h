#pragma once
// Text helpers shared by portable and Windows code. Portable text is UTF-16 (std::u16string):
// wchar_t is 32-bit on Linux, so it never appears here.
#include <cstdint>
#include <string>
#include <string_view>

std::string Utf16ToUtf8(std::u16string_view text);
// Invalid UTF-8 sequences become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);

// Replaces the first occurrence of `placeholder` in `pattern` with `value` (the %s / %d of the
// program's fixed message texts).
std::u16string FormatText(std::u16string_view pattern, std::u16string_view placeholder, std::u16string_view value);

std::u16string IntToText(std::int64_t value);
