#pragma once
// The decisions of the registry key accessor that need no Windows: value type numbers, path
// resolution, byte layouts of typed values, display texts and the accessor's German messages.
// TRegistry (RegistryEx.h) applies them to real keys.
#include "common/DateTime.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The accessor's own value types; the ordinals are part of the interface.
enum TRegDataType : std::uint8_t {
    rdUnknown = 0,
    rdString = 1,
    rdExpandString = 2,
    rdMultiString = 3,
    rdInteger = 4,
    rdBinary = 5,
    rdLink = 6,
    rdResourceList = 7,
    rdFullResourceDescriptor = 8,
    rdResourceRequirementsList = 9,
    rdNone = 10,
};

// Money with four decimal places, kept as the value times 10000 in a signed 64-bit number.
struct Currency {
    static constexpr std::int64_t kScale = 10000;
    std::int64_t scaled = 0;

    // Rounds to the nearest 1/10000, halves away from zero; values beyond the range saturate.
    static Currency FromDouble(double value);
    double ToDouble() const { return static_cast<double>(scaled) / kScale; }
    friend bool operator==(Currency, Currency) = default;
};

// Registry value type numbers (REG_NONE ... REG_QWORD) as the registry stores them.
namespace RegType {
inline constexpr std::uint32_t None = 0;
inline constexpr std::uint32_t Sz = 1;
inline constexpr std::uint32_t ExpandSz = 2;
inline constexpr std::uint32_t Binary = 3;
inline constexpr std::uint32_t Dword = 4;
inline constexpr std::uint32_t DwordBigEndian = 5;
inline constexpr std::uint32_t Link = 6;
inline constexpr std::uint32_t MultiSz = 7;
inline constexpr std::uint32_t ResourceList = 8;
inline constexpr std::uint32_t FullResourceDescriptor = 9;
inline constexpr std::uint32_t ResourceRequirementsList = 10;
inline constexpr std::uint32_t Qword = 11;
} // namespace RegType

// Every number the table does not name (big-endian DWORD, QWORD, ...) is rdUnknown.
TRegDataType DataTypeFromRegType(std::uint32_t regType);
// The inverse of the table; rdUnknown has no registry type of its own and becomes REG_NONE.
std::uint32_t RegTypeFromDataType(TRegDataType type);

// Access masks the accessor requests.
namespace RegAccess {
inline constexpr std::uint32_t AllAccess = 0xF003F;    // KEY_ALL_ACCESS
inline constexpr std::uint32_t Wow64_64Key = 0x100;    // KEY_WOW64_64KEY
inline constexpr std::uint32_t Read = 0x20019;         // KEY_READ
inline constexpr std::uint32_t QueryAndEnum = 0x20009; // STANDARD_RIGHTS_READ | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS
inline constexpr std::uint32_t QueryValue = 1;         // KEY_QUERY_VALUE
// Read-only opening tries these in order and keeps the first one granted; view bits are never added.
inline constexpr std::array<std::uint32_t, 3> ReadOnlyMasks = {Read, QueryAndEnum, QueryValue};
// Showing arbitrary keys (the browser, the key picker) only reads them: full access would hide
// every key the user may read but not change. On 64-bit Windows they show the native view.
inline constexpr std::uint32_t Browsing(bool wow64) { return Read | (wow64 ? Wow64_64Key : 0); }
} // namespace RegAccess

// A key argument split into where it is taken from and the path to hand to the registry.
struct KeyPathArg {
    bool relative = true;  // taken below the current key when one is open, else below the root
    std::u16string path;   // without the leading backslash of an absolute argument
};

// An argument is absolute when it begins with a backslash; only that one backslash is removed.
KeyPathArg ResolveKeyPath(std::u16string_view key);

// CurrentPath after a successful open: below the previous path when the argument was relative
// and a key was open, else the resolved path. Never starts or ends with a joining backslash, so
// an empty relative argument (a second handle on the same key) keeps the previous path.
std::u16string CurrentPathAfterOpen(std::u16string_view previousPath, bool keyWasOpen, const KeyPathArg& arg);

// Byte layouts of the typed values (all little-endian, whatever the host).
std::array<std::uint8_t, 4> Int32ToBytes(std::int32_t value);
// Fewer than 4 bytes are zero-extended; more than 4 are not accepted by the caller.
std::int32_t Int32FromBytes(std::span<const std::uint8_t> bytes);
std::array<std::uint8_t, 8> DoubleToBytes(double value);
double DoubleFromBytes(std::span<const std::uint8_t, 8> bytes);
std::array<std::uint8_t, 8> CurrencyToBytes(Currency value);
Currency CurrencyFromBytes(std::span<const std::uint8_t, 8> bytes);
// UTF-16LE characters and one terminating NUL: (length + 1) * 2 bytes.
std::vector<std::uint8_t> TextToBytes(std::u16string_view text);
// The text up to the first NUL (all of it without one); an odd last byte is not a character.
std::u16string TextFromBytes(std::span<const std::uint8_t> bytes);

// Display texts of value data: bytes as upper-case hex pairs separated by "," ("hex:" in front
// with the prefix); a DWORD as "dword:" and 8 upper-case hex digits with the prefix, else signed
// decimal.
std::u16string HexPairsText(std::span<const std::uint8_t> bytes, bool prefixType);
std::u16string DwordText(std::int32_t value, bool prefixType);

// The accessor's failure messages; each fills "%s" with a value name or the key argument.
enum class RegistryFailure { GetData, InvalidType, SetData, CreateKey };
std::u16string RegistryFailureText(RegistryFailure failure, std::u16string_view name);
