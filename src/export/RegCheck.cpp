#include "export/RegCheck.h"

#include "common/Text.h"
#include "export/KeyPath.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

// Where the scan is inside a line. The names after the part of the line that comes next.
enum class TRegExportCheck::TState : std::uint8_t {
    Header,      // line 1, `count_` characters of it matched
    HeaderBlank, // line 2, which must be empty
    LineStart,
    KeyOpen,     // after "[": an optional "-", then the root
    KeyRoot,     // the root name, collected in root_
    KeyClosed,   // after "[ROOT]"
    KeyPath,     // after "[ROOT\"
    KeyBreak,    // a key line cut by a line break in a key's name: a further line of it
    At,          // after "@": "="
    Name,        // inside the quoted value name
    NameEscape,  // after a backslash in the name
    AfterName,   // "="
    DataStart,   // the first character of the data tells its kind
    Literal,     // the rest of "dword:", "hex" or the ":" after "hex(N)"
    HexKind,     // after "hex": ":" or "("
    HexType,     // the type number of "hex(N)"
    Text,        // inside the quoted string data
    TextEscape,
    AfterText,   // the line must end
    Deleted,     // after "=-": the line must end
    Dword,       // `count_` of the 8 digits so far
    HexStart,    // after "hex:" or "hex(N):": a byte, "\" or the end of the line (no bytes)
    HexAfterComma,
    HexLow,      // the second digit of a byte
    HexAfterByte,
    HexBackslash,  // after ",\": the line must end
    HexLineStart,  // a continuation line: blanks (`count_` so far), then a byte
    Failed,
};

enum class TRegExportCheck::TFault : std::uint8_t {
    None,
    Empty,
    Header,
    HeaderBlank,
    BadLine,
    KeyLine,
    ValueBeforeKey,
    ValueLine,
    Escape,
    OpenString,
    Type,
    Dword,
    BadHex,
    IncompleteHex,
    CutCharacter,
    CutLine,
    CutLineEnd,
    NoKey,
    NoFinalBlank,
    KeyLineBreak,
};

namespace {

constexpr std::u16string_view kFaultTexts[] = {
    u"",
    u"Datei ist leer",
    u"falsche Kopfzeile",
    u"Leerzeile nach der Kopfzeile fehlt",
    u"ungültige Zeile",
    u"ungültige Schlüsselzeile",
    u"Wert vor dem ersten Schlüssel",
    u"ungültige Wertzeile",
    u"ungültige Escape-Sequenz",
    u"Zeichenkette nicht abgeschlossen",
    u"unbekannter Datentyp",
    u"ungültiger DWORD-Wert",
    u"ungültige Hex-Daten",
    u"unvollständige Hex-Daten",
    u"Datei endet mitten in einem Zeichen",
    u"Datei endet mitten in der Zeile",
    u"Datei endet mitten im Zeilenende",
    u"Export enthält keinen Schlüssel",
    u"Leerzeile am Ende fehlt",
    u"Zeilenumbruch im Schlüsselnamen",
};

// Units decoded per scan call: small enough for the stack, large enough that the call is rare.
constexpr std::size_t kChunkUnits = 4096;
constexpr std::size_t kSourceBuffer = std::size_t(64) << 10;
// A key line is kept this far for naming its key; a longer path is shown cut, ending in "…".
constexpr std::size_t kKeyTextLimit = 4096;
// A key name holds at most 255 characters: a key line broken more often than that is no key line
// whose name holds line breaks, and is reported as an invalid key line.
constexpr std::size_t kMaxKeyBreaks = 255;

constexpr std::array<bool, 128> AsciiSet(std::string_view members)
{
    std::array<bool, 128> set{};
    for (char c : members) set[static_cast<unsigned char>(c)] = true;
    return set;
}
constexpr auto kHexDigits = AsciiSet("0123456789abcdefABCDEF");
// What ends a run of plain characters inside a quoted string.
constexpr auto kStringStops = AsciiSet("\"\\\r\n");
// What may follow a backslash inside a quoted string: \\ and \" everywhere, \r \n \0 from Wine.
constexpr auto kEscaped = AsciiSet("\\\"rn0");

inline bool In(const std::array<bool, 128>& set, char16_t c) { return c < 128 && set[c]; }
inline bool IsHex(char16_t c) { return In(kHexDigits, c); }

} // namespace

TRegExportCheck::TRegExportCheck() : state_(TState::Header), fault_(TFault::None), afterLiteral_(TState::Header) {}

bool TRegExportCheck::Failed() const noexcept { return state_ == TState::Failed; }

void TRegExportCheck::Fail(TFault fault, std::size_t line)
{
    state_ = TState::Failed;
    fault_ = fault;
    faultLine_ = line;
}

void TRegExportCheck::KeepKeyText(const char16_t* units, std::size_t count)
{
    const std::size_t room = kKeyTextLimit - keyText_.size();
    if (count > room) keyTextCut_ = true;
    keyText_.append(units, std::min(count, room));
}

// The key line just read does not end the key's name: its further lines follow.
void TRegExportCheck::BeginKeyBreak()
{
    state_ = TState::KeyBreak;
    keyBreaks_ = 1;
    count_ = 0;
    KeepKeyText(&kShownLineBreak, 1);
}

void TRegExportCheck::Feed(const std::uint8_t* data, std::size_t size)
{
    if (Failed() || size == 0) return;
    if (!encodingKnown_) {
        // The byte-order mark: three bytes decide it, fewer only at the end (Finish).
        const std::size_t take = std::min(size, 3 - carryLength_);
        std::memcpy(carry_ + carryLength_, data, take);
        carryLength_ += take;
        data += take;
        size -= take;
        if (carryLength_ < 3) return;
        const TRegBom bom = RegBomOf(carry_, carryLength_);
        encoding_ = bom.encoding;
        encodingKnown_ = true;
        carryLength_ -= bom.bomLength;
        std::memmove(carry_, carry_ + bom.bomLength, carryLength_);
    }
    Decode(data, size, false);
}

// Turns bytes into UTF-16 units for the scan, carrying a unit or UTF-8 sequence that the end of
// the chunk cuts into the next call. UTF-8 is decoded by the program's one decoder; a character
// beyond U+FFFF becomes one unit, as only ASCII matters outside strings and names.
void TRegExportCheck::Decode(const std::uint8_t* data, std::size_t size, bool final)
{
    char16_t units[kChunkUnits];
    if (encoding_ != TRegEncoding::Utf8) {
        const bool little = encoding_ == TRegEncoding::Utf16Le;
        auto unit = [little](std::uint8_t first, std::uint8_t second) {
            return static_cast<char16_t>(little ? first | (second << 8) : (first << 8) | second);
        };
        if (carryLength_ == 1 && size > 0) {
            units[0] = unit(carry_[0], data[0]);
            carryLength_ = 0;
            ++data;
            --size;
            Scan(units, 1);
        }
        while (size >= 2 && !Failed()) {
            const std::size_t n = std::min(size / 2, kChunkUnits);
            if (little && std::endian::native == std::endian::little) {
                std::memcpy(units, data, 2 * n);
            } else {
                for (std::size_t k = 0; k < n; ++k) units[k] = unit(data[2 * k], data[2 * k + 1]);
            }
            Scan(units, n);
            data += 2 * n;
            size -= 2 * n;
        }
        if (size == 1 && !Failed()) carry_[carryLength_++] = data[0]; // checked by Finish if it stays alone
        return;
    }

    auto toUnit = [](char32_t c) { return static_cast<char16_t>(c < 0x10000 ? c : 0xFFFD); };
    // A sequence begun in an earlier chunk: its bytes are moved over one at a time until it is whole.
    while (carryLength_ > 0 && !Failed()) {
        const TUtf8Step step = DecodeUtf8Step(carry_, carryLength_, final && size == 0);
        if (step.length == 0) {
            if (size == 0) return;
            carry_[carryLength_++] = *data++;
            --size;
            continue;
        }
        units[0] = toUnit(step.codePoint);
        carryLength_ -= step.length;
        std::memmove(carry_, carry_ + step.length, carryLength_);
        Scan(units, 1);
    }
    std::size_t i = 0;
    while (i < size && !Failed()) {
        std::size_t n = 0;
        bool cut = false;
        while (n < kChunkUnits && i < size) {
            if (data[i] < 0x80) {
                units[n++] = data[i++];
                continue;
            }
            const TUtf8Step step = DecodeUtf8Step(data + i, size - i, final);
            if (step.length == 0) {
                cut = true;
                break;
            }
            units[n++] = toUnit(step.codePoint);
            i += step.length;
        }
        Scan(units, n);
        if (cut) {
            carryLength_ = size - i;
            std::memcpy(carry_, data + i, carryLength_);
            return;
        }
    }
}

void TRegExportCheck::Scan(const char16_t* p, std::size_t n)
{
    if (n == 0 || Failed()) return;
    anyUnit_ = true;
    std::size_t i = 0;
    if (afterCr_) {
        afterCr_ = false;
        if (p[0] == u'\n') {
            i = 1;
            sawCrLf_ = true;
        }
    }
    TState s = state_;
    while (i < n) {
        char16_t c = p[i];
        if (c == u'\r' || c == u'\n') {
            state_ = s;
            EndLine();
            if (Failed()) return;
            s = state_;
            ++i;
            if (c == u'\r') {
                if (i == n) {
                    afterCr_ = true;
                } else if (p[i] == u'\n') {
                    ++i;
                    sawCrLf_ = true;
                }
            }
            continue;
        }
        switch (s) {
        case TState::Header:
            if (count_ < kRegHeader.size() && c == kRegHeader[count_]) {
                ++count_;
                ++i;
                break;
            }
            return Fail(TFault::Header, line_);
        case TState::HeaderBlank: return Fail(TFault::HeaderBlank, line_);
        case TState::LineStart:
            if (afterKeyLine_ && c != u'[' && c != u'@' && c != u'"') {
                // No line of its own: the key line before ended with "]" and a line break that are
                // both part of its key's name.
                BeginKeyBreak();
                s = state_;
                break;
            }
            ++i;
            if (c == u'[') {
                s = TState::KeyOpen;
                rootLength_ = 0;
                keyText_.clear();
                keyTextCut_ = false;
                keyLine_ = line_;
                break;
            }
            if (c != u'@' && c != u'"') return Fail(TFault::BadLine, line_);
            if (!sawKey_) return Fail(TFault::ValueBeforeKey, line_);
            s = c == u'@' ? TState::At : TState::Name;
            stringLine_ = line_;
            break;
        case TState::KeyOpen:
            if (c == u'-') ++i; // a key deletion
            s = TState::KeyRoot;
            break;
        case TState::KeyRoot:
            ++i;
            if (c == u'\\' || c == u']') {
                if (!IsRootKeyName(std::u16string_view(root_, rootLength_))) return Fail(TFault::KeyLine, line_);
                KeepKeyText(root_, rootLength_);
                KeepKeyText(&c, 1);
                s = c == u']' ? TState::KeyClosed : TState::KeyPath;
                keyLast_ = c;
                keyBeforeLast_ = 0;
                break;
            }
            if (rootLength_ == std::size(root_)) return Fail(TFault::KeyLine, line_);
            root_[rootLength_++] = c;
            break;
        case TState::KeyClosed: return Fail(TFault::KeyLine, line_);
        case TState::KeyPath: {
            // Anything but an empty key name; whether the line ends with "]" is seen at its end.
            const std::size_t start = i;
            for (; i < n && p[i] != u'\r' && p[i] != u'\n'; ++i) {
                if (p[i] == u'\\' && keyLast_ == u'\\') return Fail(TFault::KeyLine, line_);
                keyBeforeLast_ = keyLast_;
                keyLast_ = p[i];
            }
            KeepKeyText(p + start, i - start);
            break;
        }
        case TState::KeyBreak: {
            // A line that begins as a key or value line of its own: the key line before was cut,
            // not broken by its key's name.
            if (count_ == 0 && (c == u'[' || c == u'@' || c == u'"')) return Fail(TFault::KeyLine, keyLine_);
            const std::size_t start = i;
            for (; i < n && p[i] != u'\r' && p[i] != u'\n'; ++i) keyLast_ = p[i];
            count_ += i - start;
            KeepKeyText(p + start, i - start);
            break;
        }
        case TState::At:
        case TState::AfterName:
            if (c != u'=') return Fail(TFault::ValueLine, line_);
            ++i;
            s = TState::DataStart;
            break;
        case TState::Name:
        case TState::Text:
            while (i < n && !In(kStringStops, p[i])) ++i;
            if (i == n) break;
            c = p[i];
            if (c == u'"') {
                ++i;
                s = s == TState::Name ? TState::AfterName : TState::AfterText;
            } else if (c == u'\\') {
                ++i;
                s = s == TState::Name ? TState::NameEscape : TState::TextEscape;
            }
            break; // a line end stays inside the string: handled at the top
        case TState::NameEscape:
        case TState::TextEscape:
            if (!In(kEscaped, c)) return Fail(TFault::Escape, line_);
            ++i;
            s = s == TState::NameEscape ? TState::Name : TState::Text;
            break;
        case TState::DataStart:
            ++i;
            if (c == u'"') {
                s = TState::Text;
                stringLine_ = line_;
            } else if (c == u'-') {
                s = TState::Deleted;
            } else if (c == u'd') {
                literal_ = u"word:";
                afterLiteral_ = TState::Dword;
                count_ = 0;
                s = TState::Literal;
            } else if (c == u'h') {
                literal_ = u"ex";
                afterLiteral_ = TState::HexKind;
                s = TState::Literal;
            } else {
                return Fail(TFault::Type, line_);
            }
            break;
        case TState::Literal:
            if (c != *literal_) return Fail(TFault::Type, line_);
            ++i;
            if (*++literal_ == 0) s = afterLiteral_;
            break;
        case TState::HexKind:
            ++i;
            if (c == u':') {
                s = TState::HexStart;
            } else if (c == u'(') {
                s = TState::HexType;
                count_ = 0;
            } else {
                return Fail(TFault::Type, line_);
            }
            break;
        case TState::HexType:
            ++i;
            if (IsHex(c) && count_ < 8) {
                ++count_;
            } else if (c == u')' && count_ > 0) {
                literal_ = u":";
                afterLiteral_ = TState::HexStart;
                s = TState::Literal;
            } else {
                return Fail(TFault::Type, line_);
            }
            break;
        case TState::Dword:
            if (!IsHex(c) || count_ == 8) return Fail(TFault::Dword, line_);
            ++count_;
            ++i;
            break;
        case TState::AfterText:
        case TState::Deleted: return Fail(TFault::ValueLine, line_);
        case TState::HexStart:
            ++i;
            if (IsHex(c)) s = TState::HexLow;
            else if (c == u'\\') s = TState::HexBackslash; // no byte before the first line break
            else return Fail(TFault::BadHex, line_);
            break;
        case TState::HexAfterComma:
            // Whole "hh," groups at a time: the bulk of most exports.
            while (n - i >= 3 && IsHex(p[i]) && IsHex(p[i + 1]) && p[i + 2] == u',') i += 3;
            if (i == n) break;
            c = p[i];
            if (c == u'\r' || c == u'\n') break;
            ++i;
            if (IsHex(c)) s = TState::HexLow;
            else if (c == u'\\') s = TState::HexBackslash;
            else return Fail(TFault::BadHex, line_);
            break;
        case TState::HexLineStart:
            ++i;
            if (c == u' ' || c == u'\t') ++count_;
            else if (IsHex(c)) s = TState::HexLow;
            else return Fail(TFault::BadHex, line_);
            break;
        case TState::HexLow:
            if (!IsHex(c)) return Fail(TFault::BadHex, line_);
            ++i;
            s = TState::HexAfterByte;
            break;
        case TState::HexAfterByte:
            if (c != u',') return Fail(TFault::BadHex, line_);
            ++i;
            s = TState::HexAfterComma;
            break;
        case TState::HexBackslash: return Fail(TFault::BadHex, line_);
        case TState::Failed: return;
        }
    }
    state_ = s;
}

void TRegExportCheck::EndLine()
{
    const TState s = state_;
    lastLineEmpty_ = s == TState::LineStart || s == TState::HeaderBlank;
    afterKeyLine_ = false;
    switch (s) {
    case TState::Header:
        if (count_ != kRegHeader.size()) return Fail(TFault::Header, line_);
        state_ = TState::HeaderBlank;
        break;
    case TState::HeaderBlank:
    case TState::LineStart:
    case TState::AfterText:
    case TState::Deleted:
    case TState::HexStart:
    case TState::HexAfterByte: state_ = TState::LineStart; break;
    case TState::KeyPath:
        // A line break before the closing "]": one in a key's name, or a cut key line.
        if (keyLast_ != u']') {
            BeginKeyBreak();
            break;
        }
        // "[ROOT\path]": the last name must not be empty.
        if (keyBeforeLast_ == u'\\') return Fail(TFault::KeyLine, line_);
        [[fallthrough]];
    case TState::KeyClosed:
        sawKey_ = true;
        afterKeyLine_ = true;
        state_ = TState::LineStart;
        break;
    case TState::KeyBreak:
        // The line that ends with "]" ends the key line: its key's name holds the line breaks.
        if (count_ > 0 && keyLast_ == u']') return Fail(TFault::KeyLineBreak, keyLine_);
        if (++keyBreaks_ > kMaxKeyBreaks) return Fail(TFault::KeyLine, keyLine_);
        KeepKeyText(&kShownLineBreak, 1);
        count_ = 0;
        break;
    case TState::KeyOpen:
    case TState::KeyRoot: return Fail(TFault::KeyLine, line_);
    case TState::At:
    case TState::AfterName: return Fail(TFault::ValueLine, line_);
    case TState::DataStart:
    case TState::Literal:
    case TState::HexKind:
    case TState::HexType: return Fail(TFault::Type, line_);
    case TState::Name:
    case TState::Text: break; // a line break inside a string
    case TState::NameEscape:
    case TState::TextEscape: return Fail(TFault::Escape, line_);
    case TState::Dword:
        if (count_ != 8) return Fail(TFault::Dword, line_);
        state_ = TState::LineStart;
        break;
    case TState::HexAfterComma:
    case TState::HexLow: return Fail(TFault::IncompleteHex, line_);
    case TState::HexLineStart:
        // An empty line where the bytes go on: the fault is the ",\" before it.
        return Fail(TFault::IncompleteHex, count_ == 0 ? line_ - 1 : line_);
    case TState::HexBackslash:
        state_ = TState::HexLineStart;
        count_ = 0;
        break;
    case TState::Failed: return;
    }
    ++line_;
}

TRegCheckResult TRegExportCheck::Finish()
{
    static_assert(std::size(kFaultTexts) == static_cast<std::size_t>(TFault::KeyLineBreak) + 1);
    if (!Failed() && !encodingKnown_) {
        const TRegBom bom = RegBomOf(carry_, carryLength_);
        encoding_ = bom.encoding;
        encodingKnown_ = true;
        carryLength_ -= bom.bomLength;
        std::memmove(carry_, carry_ + bom.bomLength, carryLength_);
    }
    if (!Failed()) Decode(nullptr, 0, true);
    // No line ended the broken key line: it was cut, as the check saw when its line ended.
    if (state_ == TState::KeyBreak) Fail(TFault::KeyLine, keyLine_);
    if (!Failed()) {
        if (carryLength_ > 0) {
            Fail(TFault::CutCharacter, line_); // the lone last byte of a UTF-16 export
        } else if (!anyUnit_) {
            Fail(TFault::Empty, 1);
        } else if (afterCr_ && sawCrLf_) {
            // A CR last in a file of CR LF line ends: cut between the two.
            Fail(TFault::CutLineEnd, line_ - 1);
        } else {
            switch (state_) {
            case TState::LineStart:
                if (!lastLineEmpty_) Fail(TFault::NoFinalBlank, line_ - 1);
                else if (!sawKey_) Fail(TFault::NoKey, line_ - 1);
                break;
            case TState::Header: Fail(count_ == kRegHeader.size() ? TFault::CutLine : TFault::Header, line_); break;
            case TState::HeaderBlank: Fail(TFault::HeaderBlank, line_); break;
            case TState::Name:
            case TState::NameEscape:
            case TState::Text:
            case TState::TextEscape: Fail(TFault::OpenString, stringLine_); break;
            case TState::HexStart:
            case TState::HexAfterComma:
            case TState::HexLow:
            case TState::HexAfterByte:
            case TState::HexBackslash: Fail(TFault::IncompleteHex, line_); break;
            case TState::HexLineStart: Fail(TFault::IncompleteHex, count_ == 0 ? line_ - 1 : line_); break;
            default: Fail(TFault::CutLine, line_); break;
            }
        }
    }
    TRegCheckResult result;
    if (fault_ == TFault::None) {
        result.complete = true;
        return result;
    }
    result.line = faultLine_;
    result.reason = u"Zeile " + IntToText(static_cast<std::int64_t>(faultLine_)) + u": " +
                    std::u16string(kFaultTexts[static_cast<std::size_t>(fault_)]);
    if (fault_ == TFault::KeyLineBreak) {
        // Without its closing "]", or cut where it grew too long.
        result.brokenKey = keyTextCut_ ? keyText_ + u"…" : keyText_.substr(0, keyText_.size() - 1);
    }
    return result;
}

std::u16string ExportFaultText(const TRegCheckResult& result)
{
    if (!result.brokenKey.empty())
        return FormatText(u"Der Schlüssel „%s“ enthält einen Zeilenumbruch (⏎) im Namen. Der Registrierungs-Editor schreibt "
                          u"ihn so, dass die Exportdatei nicht wieder importiert werden kann. Sichern Sie statt des "
                          u"übergeordneten Schlüssels dessen übrige Unterschlüssel einzeln.",
                          u"%s", result.brokenKey);
    return FormatText(u"Die Exportdatei ist unvollständig (%s).", u"%s", result.reason);
}

TRegCheckResult CheckRegExport(std::span<const std::uint8_t> bytes)
{
    TRegExportCheck check;
    check.Feed(bytes);
    return check.Finish();
}

TRegCheckResult CheckRegExport(TByteSource& source)
{
    TRegExportCheck check;
    std::vector<std::uint8_t> buffer(kSourceBuffer);
    while (!check.Failed()) {
        const std::size_t got = source.Read(buffer.data(), buffer.size());
        if (got == 0) break;
        check.Feed(buffer.data(), got);
    }
    return check.Finish();
}
