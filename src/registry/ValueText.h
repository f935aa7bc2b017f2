#pragma once
// How the registry browser shows a value: its type name and its data as text. No Windows here:
// the data are the bytes the registry returned, untrusted in size and content, so every type is
// read within the bytes there are.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The columns "Typ" and "Wert" of one value.
struct TValueColumns {
    std::u16string type;
    std::u16string value;
    friend bool operator==(const TValueColumns&, const TValueColumns&) = default;
};

// The caption of the unnamed default value.
inline constexpr std::u16string_view kDefaultValueCaption = u"(Standard)";
// Between two strings of a multi-string value in the "Wert" column.
inline constexpr std::u16string_view kMultiStringSeparator = u" | ";

// Texts (REG_SZ, REG_EXPAND_SZ) as stored, up to the first NUL, variables not expanded; integers
// (REG_DWORD) in signed decimal; binary data as upper-case hexadecimal pairs separated by commas;
// multi-strings joined by kMultiStringSeparator; REG_LINK, resource lists and REG_NONE by type
// name only; 64-bit integers and other types by nothing at all. An integer of other than four
// bytes shows as hexadecimal pairs under "Integer", so that one odd value never hides a key's
// other values; a stray last byte of a text is left out.
TValueColumns ValueColumns(std::uint32_t type, const std::uint8_t* data, std::size_t size);

// The strings of REG_MULTI_SZ data in stored order, up to the first empty one, joined by
// kMultiStringSeparator. A last string without its terminating NUL counts all the same.
std::u16string MultiStringText(const std::uint8_t* data, std::size_t size);

