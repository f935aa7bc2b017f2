#include "registry/RegistryRules.h"

#include "common/Text.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

Currency Currency::FromDouble(double value)
{
    const double scaled = std::round(value * kScale); // std::round rounds halves away from zero
    // 2^63 is exactly representable; anything at or beyond it (and NaN) cannot be converted.
    constexpr double kLimit = 9223372036854775808.0;
    if (std::isnan(scaled)) return Currency{};
    if (scaled >= kLimit) return Currency{std::numeric_limits<std::int64_t>::max()};
    if (scaled < -kLimit) return Currency{std::numeric_limits<std::int64_t>::min()};
    return Currency{static_cast<std::int64_t>(scaled)};
}

TRegDataType DataTypeFromRegType(std::uint32_t regType)
{
    switch (regType) {
    case RegType::None: return rdNone;
    case RegType::Sz: return rdString;
    case RegType::ExpandSz: return rdExpandString;
    case RegType::Binary: return rdBinary;
    case RegType::Dword: return rdInteger;
    case RegType::Link: return rdLink;
    case RegType::MultiSz: return rdMultiString;
    case RegType::ResourceList: return rdResourceList;
    case RegType::FullResourceDescriptor: return rdFullResourceDescriptor;
    case RegType::ResourceRequirementsList: return rdResourceRequirementsList;
    default: return rdUnknown;
    }
}

std::uint32_t RegTypeFromDataType(TRegDataType type)
{
    switch (type) {
    case rdString: return RegType::Sz;
    case rdExpandString: return RegType::ExpandSz;
    case rdMultiString: return RegType::MultiSz;
    case rdInteger: return RegType::Dword;
    case rdBinary: return RegType::Binary;
    case rdLink: return RegType::Link;
    case rdResourceList: return RegType::ResourceList;
    case rdFullResourceDescriptor: return RegType::FullResourceDescriptor;
    case rdResourceRequirementsList: return RegType::ResourceRequirementsList;
    case rdNone:
    case rdUnknown:
    default: return RegType::None;
    }
}

KeyPathArg ResolveKeyPath(std::u16string_view key)
{
    if (!key.empty() && key.front() == u'\\') return KeyPathArg{false, std::u16string(key.substr(1))};
    return KeyPathArg{true, std::u16string(key)};
}

std::u16string CurrentPathAfterOpen(std::u16string_view previousPath, bool keyWasOpen, const KeyPathArg& arg)
{
    if (!arg.relative || !keyWasOpen) return arg.path;
    if (arg.path.empty()) return std::u16string(previousPath);
    if (previousPath.empty()) return arg.path;
    std::u16string joined(previousPath);
    joined += u'\\';
    joined += arg.path;
    return joined;
}

namespace {

template <std::size_t N>
std::array<std::uint8_t, N> LittleEndian(std::uint64_t bits)
{
    std::array<std::uint8_t, N> out{};
    for (std::size_t i = 0; i < N; ++i) out[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    return out;
}

std::uint64_t FromLittleEndian(std::span<const std::uint8_t> bytes)
{
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < bytes.size() && i < 8; ++i) bits |= std::uint64_t{bytes[i]} << (8 * i);
    return bits;
}

} // namespace

std::array<std::uint8_t, 4> Int32ToBytes(std::int32_t value)
{
    return LittleEndian<4>(static_cast<std::uint32_t>(value));
}

std::int32_t Int32FromBytes(std::span<const std::uint8_t> bytes)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(FromLittleEndian(bytes.first(std::min<std::size_t>(bytes.size(), 4)))));
}

std::array<std::uint8_t, 8> DoubleToBytes(double value)
{
    return LittleEndian<8>(std::bit_cast<std::uint64_t>(value));
}

double DoubleFromBytes(std::span<const std::uint8_t, 8> bytes)
{
    return std::bit_cast<double>(FromLittleEndian(bytes));
}

std::array<std::uint8_t, 8> CurrencyToBytes(Currency value)
{
    return LittleEndian<8>(static_cast<std::uint64_t>(value.scaled));
}

Currency CurrencyFromBytes(std::span<const std::uint8_t, 8> bytes)
{
    return Currency{static_cast<std::int64_t>(FromLittleEndian(bytes))};
}

std::vector<std::uint8_t> TextToBytes(std::u16string_view text)
{
    std::vector<std::uint8_t> out;
    out.reserve((text.size() + 1) * 2);
    for (const char16_t c : text) {
        out.push_back(static_cast<std::uint8_t>(c & 0xFF));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    out.push_back(0);
    out.push_back(0);
    return out;
}

std::u16string TextFromBytes(std::span<const std::uint8_t> bytes)
{
    std::u16string out;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto c = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
        if (c == 0) break;
        out += c;
    }
    return out;
}

namespace {

constexpr char16_t kHexDigits[] = u"0123456789ABCDEF";

void AppendHex(std::u16string& out, std::uint64_t value, int digits)
{
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHexDigits[(value >> shift) & 0xF];
}

} // namespace

std::u16string HexPairsText(std::span<const std::uint8_t> bytes, bool prefixType)
{
    std::u16string out = prefixType ? u"hex:" : u"";
    out.reserve(out.size() + bytes.size() * 3);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) out += u',';
        AppendHex(out, bytes[i], 2);
    }
    return out;
}

std::u16string DwordText(std::int32_t value, bool prefixType)
{
    if (!prefixType) return IntToText(value);
    std::u16string out = u"dword:";
    AppendHex(out, static_cast<std::uint32_t>(value), 8);
    return out;
}

std::u16string RegistryFailureText(RegistryFailure failure, std::u16string_view name)
{
    std::u16string_view pattern;
    switch (failure) {
    case RegistryFailure::GetData: pattern = u"Fehler beim Holen der Daten für '%s'"; break;
    case RegistryFailure::InvalidType: pattern = u"Ungültiger Datentyp für '%s'"; break;
    case RegistryFailure::SetData: pattern = u"Fehler beim Setzen der Daten für '%s'"; break;
    case RegistryFailure::CreateKey: pattern = u"Erzeugung von Schlüssel %s misslungen"; break;
    }
    return FormatText(pattern, u"%s", name);
}
