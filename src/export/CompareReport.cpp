/*
 * Writes registry differences as tab-separated lines. ShortValueText first shortens a value to
 * readable text, and CompareField then escapes each field as it is added to the line. This order
 * matters: limits and lengths refer to the unescaped text, and no escape is cut in half. The
 * functions share only constants, so lines can be built in any order.
 */
#include "export/CompareReport.h"

#include <cstdint>

namespace {
constexpr char16_t kHex[] = u"0123456789ABCDEF";

void AppendHexByte(std::u16string& text, std::uint8_t byte)
{
    text += kHex[byte >> 4];
    text += kHex[byte & 0xF];
}

std::u16string Hex(std::uint64_t value, int digits)
{
    std::u16string text(static_cast<std::size_t>(digits), u'0');
    // Fills from the right, so leading zeros remain: Hex(42, 8) gives "0000002A". Digits beyond
    // the width are dropped.
    for (int i = digits - 1; i >= 0; --i, value >>= 4) text[static_cast<std::size_t>(i)] = kHex[value & 0xF];
    return text;
}

std::u16string Decimal(std::uint64_t value)
{
    std::u16string text;
    // The body runs once even for 0, which gives "0" rather than an empty text.
    do {
        text.insert(text.begin(), static_cast<char16_t>(u'0' + value % 10));
        value /= 10;
    } while (value != 0);
    return text;
}

std::u16string_view TypeName(std::uint32_t type)
{
    switch (type) {
    case 0: return u"REG_NONE";
    case 1: return u"REG_SZ";
    case 2: return u"REG_EXPAND_SZ";
    case 3: return u"REG_BINARY";
    case 4: return u"REG_DWORD";
    case 5: return u"REG_DWORD_BIG_ENDIAN";
    case 6: return u"REG_LINK";
    case 7: return u"REG_MULTI_SZ";
    case 8: return u"REG_RESOURCE_LIST";
    case 9: return u"REG_FULL_RESOURCE_DESCRIPTOR";
    case 10: return u"REG_RESOURCE_REQUIREMENTS_LIST";
    case 11: return u"REG_QWORD";
    // An empty name tells ShortValueText to write the number of the type instead.
    default: return {};
    }
}

char16_t UnitAt(const std::vector<std::uint8_t>& data, std::size_t i)
{
    // Low byte first. The caller must ensure that i + 1 is within the data.
    return static_cast<char16_t>(data[i] | (data[i + 1] << 8));
}

// A text quoted and cut at kShownUnits.
void AppendQuoted(std::u16string& out, std::u16string_view text)
{
    out += u'"';
    out += text.substr(0, kShownUnits);
    out += u'"';
    // The full length is given, not the number cut off: 100 units show the first 80 and then "…
    // (100 Zeichen)".
    if (text.size() > kShownUnits) out += u"… (" + Decimal(text.size()) + u" Zeichen)";
}

std::u16string HexBytes(const std::vector<std::uint8_t>& data)
{
    std::u16string text;
    for (std::size_t i = 0; i < data.size() && i < kShownBytes; ++i) {
        if (i) text += u' ';
        AppendHexByte(text, data[i]);
    }
    // 33 bytes show the first 32, then " … (33 Bytes)".
    if (data.size() > kShownBytes) text += u" …";
    text += u" (" + Decimal(data.size()) + (data.size() == 1 ? u" Byte)" : u" Bytes)");
    return text;
}

std::u16string_view MarkOf(TChange change, bool key)
{
    switch (change) {
    case TChange::Added: return key ? u"+K" : u"+V";
    case TChange::Removed: return key ? u"-K" : u"-V";
    case TChange::Changed: break;
    }
    return key ? u"~K" : u"~V";
}
} // namespace

std::u16string CompareField(std::u16string_view text)
{
    std::u16string field;
    field.reserve(text.size());
    for (char16_t c : text) {
        // The caret is escaped too, so that one in the data cannot be taken for the start of an
        // escape. All characters caught here are below 0x80, so the cast to a byte loses nothing.
        if (c < 0x20 || c == 0x7F || c == u'^') {
            field += u'^';
            AppendHexByte(field, static_cast<std::uint8_t>(c));
        } else {
            field += c;
        }
    }
    return field;
}

std::u16string ShortValueText(const TRegValue& value)
{
    const std::vector<std::uint8_t>& data = value.data;
    const std::u16string_view name = TypeName(value.type);
    std::u16string text = name.empty() ? u"TYPE(0x" + Hex(value.type, 8) + u")" : std::u16string(name);
    text += u' ';
    switch (value.type) {
    case 1:
    case 2: {
        // As a .reg file carries it, and as the compare judges it: up to the first NUL.
        std::u16string units;
        // The bound i + 1 leaves out an odd last byte, which makes no full character.
        for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
            const char16_t c = UnitAt(data, i);
            if (c == 0) break;
            units += c;
        }
        AppendQuoted(text, units);
        return text;
    }
    case 7: {
        std::u16string strings, current;
        std::size_t count = 0;
        for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
            const char16_t c = UnitAt(data, i);
            if (c != 0) {
                current += c;
                continue;
            }
            // The units a, NUL, b, NUL, NUL give "a", "b" and stop here at the last NUL. A lone
            // NUL stops at once and is shown as "(leer)".
            if (current.empty()) break; // the empty string ends the list
            if (count++) strings += u", ";
            AppendQuoted(strings, current);
            current.clear();
            // Bounds the work on a very long list once the text passes 320 characters; the same
            // limit adds the "…" below.
            if (strings.size() > 4 * kShownUnits) break;
        }
        // A last string without its closing NUL is still shown.
        if (!current.empty()) {
            if (count++) strings += u", ";
            AppendQuoted(strings, current);
        }
        text += strings.size() > 4 * kShownUnits ? strings + u", …" : strings;
        if (count == 0) text += u"(leer)";
        return text;
    }
    case 4:
        // Data of any other size falls through to the hexadecimal bytes at the end, so a malformed
        // number is shown as it is stored.
        if (data.size() == 4) {
            // The top byte is widened to unsigned before the shift, as it could otherwise reach
            // the sign bit of an int.
            const std::uint32_t n = data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<std::uint32_t>(data[3]) << 24);
            return text + Decimal(n) + u" (0x" + Hex(n, 8) + u")";
        }
        break;
    case 11:
        if (data.size() == 8) {
            std::uint64_t n = 0;
            // Starts at the highest byte, since the data is stored low byte first.
            for (int i = 7; i >= 0; --i) n = (n << 8) | data[static_cast<std::size_t>(i)];
            return text + Decimal(n) + u" (0x" + Hex(n, 16) + u")";
        }
        break;
    default: break;
    }
    return text + HexBytes(data);
}

std::u16string CompareKeyLine(const TKeyDifference& key)
{
    std::u16string line(MarkOf(key.change, true));
    line += u'\t';
    line += CompareField(key.path);
    return line;
}

std::u16string CompareValueLine(const TKeyDifference& key, const TValueDifference& value)
{
    std::u16string line(MarkOf(value.change, false));
    line += u'\t';
    line += CompareField(key.path);
    line += u'\t';
    line += CompareField(value.name);
    line += u'\t';
    // The tabs are written even when a side is missing, so each value line has five fields. A
    // value that is only in the registry has an empty fourth field.
    if (value.backup) line += CompareField(ShortValueText(*value.backup));
    line += u'\t';
    if (value.now) line += CompareField(ShortValueText(*value.now));
    return line;
}
