#include "export/RegParse.h"

#include "common/Text.h"
#include "export/KeyPath.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

// Where the scan is inside a line. The names after the part of the line that comes next.
enum class TRegParser::TState : std::uint8_t {
    Header,      // line 1, `count_` characters of literal_ matched
    HeaderBlank, // line 2 of an export, which must be empty
    LineStart,
    Comment,     // after ";": the rest of the line
    KeyOpen,     // after "[": an optional "-", then the root
    KeyRoot,     // the root name, collected in root_
    KeyClosed,   // after "[ROOT]"
    KeyPath,     // after "[ROOT\"
    KeyBreak,    // a key line cut by a line break in a key's name: a further line of it (exports)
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
    u"Schlüsselpfad zu lang",
    u"Wertname zu lang",
    u"Wert zu groß",
    u"Wert in einem gelöschten Schlüssel",
    u"Zeilenumbruch im Schlüsselnamen",
    u"Nullzeichen (U+0000)",
};
static_assert(std::size(kFaultTexts) == static_cast<std::size_t>(TRegFault::Nul) + 1);

constexpr char16_t kVersion5[] = u"Windows Registry Editor Version 5.00";
constexpr char16_t kRegedit4[] = u"REGEDIT4";
constexpr std::size_t kSourceBuffer = std::size_t(64) << 10;
// A key line is kept this far for naming its key; a longer path is shown cut, ending in "…".
constexpr std::size_t kKeyTextLimit = 4096;
// A key name holds at most 255 characters: a key line broken more often than that is no key line
// whose name holds line breaks, and is an invalid key line.
constexpr std::size_t kMaxKeyBreaks = 255;
constexpr char16_t kCr = u'\r';
constexpr char16_t kLf = u'\n';

// Windows-1252 from 0x80 to 0x9F; the five bytes it leaves undefined keep their value, as the
// system's conversion does. Every other byte is its own code point.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
inline char16_t AnsiUnit(std::uint8_t b) { return b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : b; }

constexpr std::array<bool, 128> AsciiSet(std::string_view members)
{
    std::array<bool, 128> set{};
    for (char c : members) set[static_cast<unsigned char>(c)] = true;
    return set;
}
constexpr auto kHexDigits = AsciiSet("0123456789abcdefABCDEF");
// What ends a run of plain characters inside a quoted string; read for an import, a NUL too.
constexpr auto kStringStops = AsciiSet("\"\\\r\n");
constexpr auto kImportStringStops = AsciiSet(std::string_view("\"\\\r\n\0", 5));
// What may follow a backslash inside a quoted string: \\ and \" everywhere, \r \n from Wine; \0
// passes in an export (the check always let it) but is refused for an import.
constexpr auto kEscaped = AsciiSet("\\\"rn0");

inline bool In(const std::array<bool, 128>& set, char16_t c) { return c < 128 && set[c]; }
inline bool IsHex(char16_t c) { return In(kHexDigits, c); }
inline std::uint32_t HexValue(char16_t c) { return c <= u'9' ? c - u'0' : (c | 0x20) - u'a' + 10; }

char16_t Unescaped(char16_t c)
{
    switch (c) {
    case u'r': return kCr;
    case u'n': return kLf;
    case u'0': return 0;
    default: return c;
    }
}

bool IsTextType(std::uint32_t type) { return type == 1 || type == 2 || type == 7; }

} // namespace

std::u16string TRegParseError::Message() const
{
    if (fault == TRegFault::None) return {};
    return u"Zeile " + IntToText(static_cast<std::int64_t>(line)) + u": " +
           std::u16string(kFaultTexts[static_cast<std::size_t>(fault)]);
}

TRegParser::TRegParser(TRegParseOptions options)
    : options_(options), state_(TState::Header), afterLiteral_(TState::Header)
{
}

bool TRegParser::Failed() const noexcept { return state_ == TState::Failed; }

void TRegParser::Fail(TRegFault fault, std::size_t line)
{
    state_ = TState::Failed;
    fault_ = fault;
    faultLine_ = line;
}

void TRegParser::Feed(std::span<const std::uint8_t> bytes, const TRegEventHandler& handler)
{
    stopAtEvents_ = static_cast<bool>(handler);
    const std::uint8_t* data = bytes.data();
    std::size_t size = bytes.size();
    for (;;) {
        const std::size_t used = Consume(data, size, false);
        data += used;
        size -= used;
        const TRegEvent* event = TakeEvent();
        if (!event) break;
        handler(*event);
    }
}

TRegParseError TRegParser::Finish(const TRegEventHandler& handler)
{
    stopAtEvents_ = static_cast<bool>(handler);
    for (;;) {
        Consume(nullptr, 0, true);
        const TRegEvent* event = TakeEvent();
        if (!event) break;
        handler(*event);
    }
    return Error();
}

TRegParseError TRegParser::Error() const
{
    TRegParseError error{fault_, faultLine_, {}};
    if (fault_ == TRegFault::KeyLineBreak) {
        // Without its closing "]", or cut where it grew too long.
        error.brokenKey = keyTextCut_ ? keyText_ + u"…" : keyText_.substr(0, keyText_.size() - 1);
    }
    return error;
}

void TRegParser::KeepKeyText(const char16_t* p, std::size_t n)
{
    const std::size_t room = kKeyTextLimit - keyText_.size();
    if (n > room) keyTextCut_ = true;
    keyText_.append(p, std::min(n, room));
}

// The key line just read does not end the key's name: its further lines follow.
void TRegParser::BeginKeyBreak()
{
    state_ = TState::KeyBreak;
    keyBreaks_ = 1;
    count_ = 0;
    KeepKeyText(&kShownLineBreak, 1);
}

std::size_t TRegParser::Consume(const std::uint8_t* data, std::size_t size, bool last)
{
    std::size_t used = 0;
    for (;;) {
        if (Failed()) return size;
        if (pending_) return used;
        if (unitPos_ < unitCount_) {
            unitPos_ += Scan(units_ + unitPos_, unitCount_ - unitPos_);
        } else if (used < size) {
            used += Decode(data + used, size - used, false);
        } else if (!last || ended_) {
            return used;
        } else {
            // The end: a sequence or unit still carried is decoded as far as it goes, then the
            // last line is judged.
            Decode(nullptr, 0, true);
            if (unitCount_ > 0) {
                // Whatever the carry gave holds no line end (only an incomplete UTF-8 sequence
                // stays there), so no event comes from it.
                Scan(units_, unitCount_);
                unitPos_ = unitCount_;
                if (Failed()) return size;
            }
            ended_ = true;
            EndFile();
            return used;
        }
    }
}

const TRegEvent* TRegParser::TakeEvent()
{
    if (!pending_) return nullptr;
    pending_ = false;
    return &event_;
}

void TRegParser::ChooseInput()
{
    const TRegBom bom = RegBomOf(carry_, carryLength_);
    switch (bom.encoding) {
    case TRegEncoding::Utf16Le: input_ = TInput::Utf16Le; break;
    case TRegEncoding::Utf16Be: input_ = TInput::Utf16Be; break;
    case TRegEncoding::Utf8:
        input_ = bom.bomLength == 0 && carryLength_ > 0 && carry_[0] == 'R' ? TInput::Ansi : TInput::Utf8;
        break;
    }
    inputKnown_ = true;
    carryLength_ -= bom.bomLength;
    std::memmove(carry_, carry_ + bom.bomLength, carryLength_);
}

// Turns bytes into UTF-16 units in units_ (which the scan has used up), carrying a unit or UTF-8
// sequence that the end of the bytes cuts into the next call. Returns the bytes taken; at least
// one when there are any.
std::size_t TRegParser::Decode(const std::uint8_t* data, std::size_t size, bool final)
{
    unitPos_ = unitCount_ = 0;
    std::size_t used = 0;
    if (!inputKnown_) {
        // The byte-order mark: three bytes decide it, fewer only at the end.
        const std::size_t take = std::min(size, 3 - carryLength_);
        if (take) std::memcpy(carry_ + carryLength_, data, take);
        carryLength_ += take;
        used = take;
        if (carryLength_ < 3 && !final) return used;
        ChooseInput();
    }

    char16_t* out = units_;
    std::size_t n = 0;
    auto dropCarry = [this](std::size_t k) {
        carryLength_ -= k;
        std::memmove(carry_, carry_ + k, carryLength_);
    };
    auto putCodePoint = [&](char32_t c) {
        if (c >= 0x10000) {
            out[n++] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out[n++] = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out[n++] = static_cast<char16_t>(c);
        }
    };
    const bool utf16 = input_ == TInput::Utf16Le || input_ == TInput::Utf16Be;
    const bool little = input_ == TInput::Utf16Le;
    auto unit16 = [little](std::uint8_t first, std::uint8_t second) {
        return static_cast<char16_t>(little ? first | (second << 8) : (first << 8) | second);
    };

    // What an earlier call carried: its bytes are completed one at a time from these.
    while (carryLength_ > 0) {
        if (input_ == TInput::Ansi) {
            out[n++] = AnsiUnit(carry_[0]);
            dropCarry(1);
        } else if (utf16) {
            if (carryLength_ < 2) {
                if (used == size) break; // a lone byte, judged at the end
                carry_[carryLength_++] = data[used++];
                continue;
            }
            out[n++] = unit16(carry_[0], carry_[1]);
            dropCarry(2);
        } else {
            const TUtf8Step step = DecodeUtf8Step(carry_, carryLength_, final && used == size);
            if (step.length == 0) {
                if (used == size) break;
                carry_[carryLength_++] = data[used++];
                continue;
            }
            putCodePoint(step.codePoint);
            dropCarry(step.length);
        }
    }

    if (utf16) {
        const std::size_t k = std::min((size - used) / 2, kUnits - n);
        if (little && std::endian::native == std::endian::little) {
            if (k) std::memcpy(out + n, data + used, 2 * k);
        } else {
            for (std::size_t j = 0; j < k; ++j) out[n + j] = unit16(data[used + 2 * j], data[used + 2 * j + 1]);
        }
        n += k;
        used += 2 * k;
        if (size - used == 1 && n < kUnits) carry_[carryLength_++] = data[used++];
    } else if (input_ == TInput::Ansi) {
        const std::size_t k = std::min(size - used, kUnits - n);
        for (std::size_t j = 0; j < k; ++j) out[n + j] = AnsiUnit(data[used + j]);
        n += k;
        used += k;
    } else {
        while (used < size && n + 2 <= kUnits) {
            if (data[used] < 0x80) {
                out[n++] = data[used++];
                continue;
            }
            const TUtf8Step step = DecodeUtf8Step(data + used, size - used, final);
            if (step.length == 0) {
                // Cut by the end of these bytes: the rest of the sequence comes with the next ones.
                std::memcpy(carry_, data + used, size - used);
                carryLength_ = size - used;
                used = size;
                break;
            }
            putCodePoint(step.codePoint);
            used += step.length;
        }
    }
    unitCount_ = n;
    return used;
}

bool TRegParser::PutKeyUnits(const char16_t* p, std::size_t n)
{
    if (!options_.keepData) return true;
    // The key line's closing "]" is collected too and dropped at its end.
    if (key_.size() + n > options_.maxKeyUnits + 1) {
        Fail(TRegFault::KeyTooLong, line_);
        return false;
    }
    key_.append(p, n);
    return true;
}

bool TRegParser::PutNameUnits(const char16_t* p, std::size_t n)
{
    if (!options_.keepData) return true;
    if (name_.size() + n > options_.maxNameUnits) {
        Fail(TRegFault::NameTooLong, valueLine_);
        return false;
    }
    name_.append(p, n);
    return true;
}

bool TRegParser::PutTextUnits(const char16_t* p, std::size_t n)
{
    if (!options_.keepData) return true;
    const std::size_t at = data_.size();
    if (n > (options_.maxDataBytes - at) / 2) {
        Fail(TRegFault::ValueTooLarge, valueLine_);
        return false;
    }
    data_.resize(at + 2 * n);
    std::uint8_t* out = data_.data() + at;
    for (std::size_t k = 0; k < n; ++k) {
        *out++ = static_cast<std::uint8_t>(p[k] & 0xFF);
        *out++ = static_cast<std::uint8_t>(p[k] >> 8);
    }
    return true;
}

bool TRegParser::PutByte(std::uint8_t b)
{
    if (!options_.keepData) return true;
    if (ansiText_) {
        const char16_t unit = AnsiUnit(b);
        return PutTextUnits(&unit, 1);
    }
    if (data_.size() >= options_.maxDataBytes) {
        Fail(TRegFault::ValueTooLarge, valueLine_);
        return false;
    }
    data_.push_back(b);
    return true;
}

void TRegParser::Emit(TRegEventKind kind, std::size_t line)
{
    if (!stopAtEvents_) return;
    const bool value = kind == TRegEventKind::Value || kind == TRegEventKind::ValueDeletion;
    event_.kind = kind;
    event_.line = line;
    event_.key = key_;
    event_.name = value ? std::u16string_view(name_) : std::u16string_view();
    event_.type = kind == TRegEventKind::Value ? type_ : 0;
    event_.data = kind == TRegEventKind::Value ? std::span<const std::uint8_t>(data_) : std::span<const std::uint8_t>();
    pending_ = true;
}

// Scans decoded units up to their end, the first fault, or the line end after which an event is
// ready. Returns the units taken.
std::size_t TRegParser::Scan(const char16_t* p, std::size_t n)
{
    if (n == 0 || Failed()) return n;
    anyUnit_ = true;
    std::size_t i = 0;
    auto fail = [this, n](TRegFault fault) {
        Fail(fault, line_);
        return n;
    };
    auto putString = [this](TState s, const char16_t* units, std::size_t count) {
        return s == TState::Name ? PutNameUnits(units, count) : PutTextUnits(units, count);
    };
    if (afterCr_) {
        afterCr_ = false;
        if (p[0] == kLf) {
            i = 1;
            sawCrLf_ = true;
            if ((state_ == TState::Name || state_ == TState::Text) && !putString(state_, p, 1)) return n;
        }
    }
    TState s = state_;
    while (i < n) {
        char16_t c = p[i];
        if (c == kCr || c == kLf) {
            if (s == TState::Name || s == TState::Text) {
                // A line break inside a quoted string is part of it, as written.
                const std::size_t k = c == kCr && i + 1 < n && p[i + 1] == kLf ? 2 : 1;
                if (!putString(s, p + i, k)) return n;
                i += k;
                if (k == 2) sawCrLf_ = true;
                else if (c == kCr && i == n) afterCr_ = true;
                ++line_;
                lastLineEmpty_ = false;
                afterKeyLine_ = false;
                continue;
            }
            if (s == TState::HexBackslash) {
                // The bytes go on in the next line: the most common line end of a large export.
                s = TState::HexLineStart;
                count_ = 0;
                ++line_;
                lastLineEmpty_ = false;
                afterKeyLine_ = false;
            } else {
                state_ = s;
                EndLine();
                if (Failed()) return n;
                s = state_;
            }
            ++i;
            if (c == kCr) {
                if (i == n) {
                    afterCr_ = true;
                } else if (p[i] == kLf) {
                    ++i;
                    sawCrLf_ = true;
                }
            }
            if (pending_) return i;
            continue;
        }
        switch (s) {
        case TState::Header:
            if (count_ == 0) literal_ = c == u'R' && !options_.editorExport ? kRegedit4 : kVersion5;
            if (literal_[count_] != 0 && c == literal_[count_]) {
                ++count_;
                ++i;
                break;
            }
            return fail(TRegFault::Header);
        case TState::HeaderBlank: return fail(TRegFault::HeaderBlank);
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
                lineDeletesKey_ = false;
                key_.clear();
                if (options_.editorExport) {
                    keyText_.clear();
                    keyTextCut_ = false;
                    keyLine_ = line_;
                }
                break;
            }
            if (c == u';' && !options_.editorExport) {
                s = TState::Comment;
                break;
            }
            if (c != u'@' && c != u'"') return fail(TRegFault::BadLine);
            if (!sawKey_) return fail(TRegFault::ValueBeforeKey);
            if (keyDeleted_ && !options_.editorExport) return fail(TRegFault::ValueOfDeletedKey);
            s = c == u'@' ? TState::At : TState::Name;
            stringLine_ = valueLine_ = line_;
            name_.clear();
            break;
        case TState::Comment:
            for (; i < n && p[i] != kCr && p[i] != kLf; ++i)
                if (p[i] == 0) return fail(TRegFault::Nul);
            break;
        case TState::KeyOpen:
            if (c == u'-') {
                ++i; // a key deletion
                lineDeletesKey_ = true;
            }
            s = TState::KeyRoot;
            break;
        case TState::KeyRoot:
            ++i;
            if (c == u'\\' || c == u']') {
                if (!IsRootKeyName(std::u16string_view(root_, rootLength_))) return fail(TRegFault::KeyLine);
                s = c == u']' ? TState::KeyClosed : TState::KeyPath;
                keyLast_ = c;
                keyBeforeLast_ = 0;
                if (!PutKeyUnits(root_, rootLength_) || (c == u'\\' && !PutKeyUnits(&c, 1))) return n;
                if (options_.editorExport) {
                    KeepKeyText(root_, rootLength_);
                    KeepKeyText(&c, 1);
                }
                break;
            }
            if (rootLength_ == std::size(root_)) return fail(TRegFault::KeyLine);
            root_[rootLength_++] = c;
            break;
        case TState::KeyClosed: return fail(TRegFault::KeyLine);
        case TState::KeyPath: {
            // Anything but an empty key name; whether the line ends with "]" is seen at its end.
            // Each unit is judged in turn, so the first fault is the same however the line is cut
            // into chunks.
            const std::size_t from = i;
            const std::size_t room = options_.keepData ? options_.maxKeyUnits + 1 - key_.size() : SIZE_MAX;
            for (; i < n && p[i] != kCr && p[i] != kLf; ++i) {
                if (p[i] == u'\\' && keyLast_ == u'\\') return fail(TRegFault::KeyLine);
                if (p[i] == 0 && !options_.editorExport) return fail(TRegFault::Nul);
                if (i - from == room) return fail(TRegFault::KeyTooLong);
                keyBeforeLast_ = keyLast_;
                keyLast_ = p[i];
            }
            if (!PutKeyUnits(p + from, i - from)) return n;
            if (options_.editorExport) KeepKeyText(p + from, i - from);
            break;
        }
        case TState::KeyBreak: {
            // A line that begins as a key or value line of its own: the key line before was cut,
            // not broken by its key's name.
            if (count_ == 0 && (c == u'[' || c == u'@' || c == u'"')) {
                Fail(TRegFault::KeyLine, keyLine_);
                return n;
            }
            const std::size_t from = i;
            for (; i < n && p[i] != kCr && p[i] != kLf; ++i) keyLast_ = p[i];
            count_ += i - from;
            KeepKeyText(p + from, i - from);
            break;
        }
        case TState::At:
        case TState::AfterName:
            if (c != u'=') return fail(TRegFault::ValueLine);
            ++i;
            s = TState::DataStart;
            break;
        case TState::Name:
        case TState::Text: {
            const std::size_t from = i;
            const auto& stops = options_.editorExport ? kStringStops : kImportStringStops;
            while (i < n && !In(stops, p[i])) ++i;
            if (i > from && !putString(s, p + from, i - from)) return n;
            if (i == n) break;
            c = p[i];
            if (c == 0) return fail(TRegFault::Nul); // the editor's import stops reading there
            if (c == u'"') {
                ++i;
                if (s == TState::Name) {
                    s = TState::AfterName;
                } else {
                    constexpr char16_t nul = 0; // the terminating NUL the registry holds
                    if (!PutTextUnits(&nul, 1)) return n;
                    s = TState::AfterText;
                }
            } else if (c == u'\\') {
                ++i;
                s = s == TState::Name ? TState::NameEscape : TState::TextEscape;
            }
            break; // a line end stays inside the string: handled at the top
        }
        case TState::NameEscape:
        case TState::TextEscape: {
            if (!In(kEscaped, c) || (c == u'0' && !options_.editorExport)) return fail(TRegFault::Escape);
            ++i;
            s = s == TState::NameEscape ? TState::Name : TState::Text;
            const char16_t unit = Unescaped(c);
            if (!putString(s, &unit, 1)) return n;
            break;
        }
        case TState::DataStart:
            ++i;
            data_.clear();
            if (c == u'"') {
                s = TState::Text;
                stringLine_ = line_;
                type_ = 1;
            } else if (c == u'-') {
                s = TState::Deleted;
            } else if (c == u'd') {
                literal_ = u"word:";
                afterLiteral_ = TState::Dword;
                count_ = 0;
                number_ = 0;
                type_ = 4;
                s = TState::Literal;
            } else if (c == u'h') {
                literal_ = u"ex";
                afterLiteral_ = TState::HexKind;
                s = TState::Literal;
            } else {
                return fail(TRegFault::Type);
            }
            break;
        case TState::Literal:
            if (c != *literal_) return fail(TRegFault::Type);
            ++i;
            if (*++literal_ == 0) s = afterLiteral_;
            break;
        case TState::HexKind:
            ++i;
            if (c == u':') {
                type_ = 3;
                ansiText_ = false;
                s = TState::HexStart;
            } else if (c == u'(') {
                s = TState::HexType;
                count_ = 0;
                number_ = 0;
            } else {
                return fail(TRegFault::Type);
            }
            break;
        case TState::HexType:
            ++i;
            if (IsHex(c) && count_ < 8) {
                number_ = number_ << 4 | HexValue(c);
                ++count_;
            } else if (c == u')' && count_ > 0) {
                type_ = number_;
                ansiText_ = format_ == TRegFormat::Regedit4 && IsTextType(type_);
                literal_ = u":";
                afterLiteral_ = TState::HexStart;
                s = TState::Literal;
            } else {
                return fail(TRegFault::Type);
            }
            break;
        case TState::Dword:
            if (!IsHex(c) || count_ == 8) return fail(TRegFault::Dword);
            number_ = number_ << 4 | HexValue(c);
            ++count_;
            ++i;
            break;
        case TState::AfterText:
        case TState::Deleted: return fail(TRegFault::ValueLine);
        case TState::HexStart:
            ++i;
            if (IsHex(c)) {
                number_ = HexValue(c);
                s = TState::HexLow;
            } else if (c == u'\\') {
                s = TState::HexBackslash; // no byte before the first line break
            } else {
                return fail(TRegFault::BadHex);
            }
            break;
        case TState::HexAfterComma:
            // Whole "hh," groups at a time: the bulk of most exports.
            if (options_.keepData) {
                while (n - i >= 3 && IsHex(p[i]) && IsHex(p[i + 1]) && p[i + 2] == u',') {
                    if (!PutByte(static_cast<std::uint8_t>(HexValue(p[i]) << 4 | HexValue(p[i + 1])))) return n;
                    i += 3;
                }
            } else {
                while (n - i >= 3 && IsHex(p[i]) && IsHex(p[i + 1]) && p[i + 2] == u',') i += 3;
            }
            if (i == n) break;
            c = p[i];
            if (c == kCr || c == kLf) break;
            ++i;
            if (IsHex(c)) {
                number_ = HexValue(c);
                s = TState::HexLow;
            } else if (c == u'\\') {
                s = TState::HexBackslash;
            } else {
                return fail(TRegFault::BadHex);
            }
            break;
        case TState::HexLineStart:
            ++i;
            if (c == u' ' || c == u'\t') {
                ++count_;
            } else if (IsHex(c)) {
                number_ = HexValue(c);
                s = TState::HexLow;
            } else {
                return fail(TRegFault::BadHex);
            }
            break;
        case TState::HexLow:
            if (!IsHex(c)) return fail(TRegFault::BadHex);
            ++i;
            if (options_.keepData && !PutByte(static_cast<std::uint8_t>(number_ << 4 | HexValue(c)))) return n;
            s = TState::HexAfterByte;
            break;
        case TState::HexAfterByte:
            if (c != u',') return fail(TRegFault::BadHex);
            ++i;
            s = TState::HexAfterComma;
            break;
        case TState::HexBackslash: return fail(TRegFault::BadHex);
        case TState::Failed: return n;
        }
    }
    state_ = s;
    return i;
}

void TRegParser::EndLine()
{
    const TState s = state_;
    lastLineEmpty_ = s == TState::LineStart || s == TState::HeaderBlank;
    afterKeyLine_ = false;
    switch (s) {
    case TState::Header:
        if (count_ == 0 || literal_[count_] != 0) return Fail(TRegFault::Header, line_);
        format_ = literal_ == kRegedit4 ? TRegFormat::Regedit4 : TRegFormat::Version5;
        state_ = options_.editorExport ? TState::HeaderBlank : TState::LineStart;
        break;
    case TState::HeaderBlank:
    case TState::LineStart:
    case TState::Comment: state_ = TState::LineStart; break;
    case TState::AfterText:
    case TState::HexStart:
    case TState::HexAfterByte:
        Emit(TRegEventKind::Value, valueLine_);
        state_ = TState::LineStart;
        break;
    case TState::Deleted:
        Emit(TRegEventKind::ValueDeletion, valueLine_);
        state_ = TState::LineStart;
        break;
    case TState::KeyPath:
        if (keyLast_ != u']') {
            // A line break before the closing "]": in an export, one in a key's name or a cut key
            // line; otherwise an invalid key line.
            if (!options_.editorExport) return Fail(TRegFault::KeyLine, line_);
            BeginKeyBreak();
            break;
        }
        // "[ROOT\path]": the last name must not be empty.
        if (keyBeforeLast_ == u'\\') return Fail(TRegFault::KeyLine, line_);
        if (options_.keepData) key_.pop_back();
        [[fallthrough]];
    case TState::KeyClosed:
        afterKeyLine_ = options_.editorExport;
        sawKey_ = true;
        keyDeleted_ = lineDeletesKey_;
        Emit(keyDeleted_ ? TRegEventKind::KeyDeletion : TRegEventKind::Key, line_);
        state_ = TState::LineStart;
        break;
    case TState::KeyBreak:
        // The line that ends with "]" ends the key line: its key's name holds the line breaks.
        if (count_ > 0 && keyLast_ == u']') return Fail(TRegFault::KeyLineBreak, keyLine_);
        if (++keyBreaks_ > kMaxKeyBreaks) return Fail(TRegFault::KeyLine, keyLine_);
        KeepKeyText(&kShownLineBreak, 1);
        count_ = 0;
        break;
    case TState::KeyOpen:
    case TState::KeyRoot: return Fail(TRegFault::KeyLine, line_);
    case TState::At:
    case TState::AfterName: return Fail(TRegFault::ValueLine, line_);
    case TState::DataStart:
    case TState::Literal:
    case TState::HexKind:
    case TState::HexType: return Fail(TRegFault::Type, line_);
    case TState::Name:
    case TState::Text: break; // handled by the scan
    case TState::NameEscape:
    case TState::TextEscape: return Fail(TRegFault::Escape, line_);
    case TState::Dword:
        if (count_ != 8) return Fail(TRegFault::Dword, line_);
        if (options_.keepData) {
            if (options_.maxDataBytes < 4) return Fail(TRegFault::ValueTooLarge, valueLine_);
            data_.clear();
            for (int k = 0; k < 4; ++k) data_.push_back(static_cast<std::uint8_t>(number_ >> (8 * k)));
        }
        Emit(TRegEventKind::Value, valueLine_);
        state_ = TState::LineStart;
        break;
    case TState::HexAfterComma:
    case TState::HexLow: return Fail(TRegFault::IncompleteHex, line_);
    case TState::HexLineStart:
        // An empty line where the bytes go on: the fault is the ",\" before it.
        return Fail(TRegFault::IncompleteHex, count_ == 0 ? line_ - 1 : line_);
    case TState::HexBackslash:
        state_ = TState::HexLineStart;
        count_ = 0;
        break;
    case TState::Failed: return;
    }
    ++line_;
}

// The verdict on the end of the file once every unit is scanned.
void TRegParser::EndFile()
{
    const bool editor = options_.editorExport;
    // No line ended the broken key line: it was cut, as was seen when its line ended.
    if (state_ == TState::KeyBreak) return Fail(TRegFault::KeyLine, keyLine_);
    if (carryLength_ > 0) return Fail(TRegFault::CutCharacter, line_); // the lone last byte of a UTF-16 file
    if (!anyUnit_) return Fail(TRegFault::Empty, 1);
    // A CR last in a file of CR LF line ends: cut between the two.
    if (afterCr_ && sawCrLf_) return Fail(TRegFault::CutLineEnd, line_ - 1);
    switch (state_) {
    case TState::LineStart:
        if (editor && !lastLineEmpty_) Fail(TRegFault::NoFinalBlank, line_ - 1);
        else if (editor && !sawKey_) Fail(TRegFault::NoKey, line_ - 1);
        break;
    // A last line that cannot go on needs no line break, except in the editor's exports.
    case TState::Comment:
    case TState::AfterText:
    case TState::Deleted:
        if (editor) Fail(TRegFault::CutLine, line_);
        else EndLine();
        break;
    case TState::Dword:
        if (editor || count_ != 8) Fail(TRegFault::CutLine, line_);
        else EndLine();
        break;
    case TState::Header:
        Fail(count_ > 0 && literal_[count_] == 0 ? TRegFault::CutLine : TRegFault::Header, line_);
        break;
    case TState::HeaderBlank: Fail(TRegFault::HeaderBlank, line_); break;
    case TState::Name:
    case TState::NameEscape:
    case TState::Text:
    case TState::TextEscape: Fail(TRegFault::OpenString, stringLine_); break;
    case TState::HexStart:
    case TState::HexAfterComma:
    case TState::HexLow:
    case TState::HexAfterByte:
    case TState::HexBackslash: Fail(TRegFault::IncompleteHex, line_); break;
    case TState::HexLineStart: Fail(TRegFault::IncompleteHex, count_ == 0 ? line_ - 1 : line_); break;
    case TState::Failed: break;
    default: Fail(TRegFault::CutLine, line_); break;
    }
}

TRegReader::TRegReader(TByteSource& source, TRegParseOptions options)
    : source_(source), parser_(options), buffer_(kSourceBuffer)
{
}

const TRegEvent* TRegReader::Next()
{
    for (;;) {
        if (parser_.Done()) {
            error_ = parser_.Error();
            return nullptr;
        }
        if (at_ == size_ && !eof_) {
            size_ = source_.Read(buffer_.data(), buffer_.size());
            at_ = 0;
            eof_ = size_ == 0;
        }
        at_ += parser_.Consume(buffer_.data() + at_, size_ - at_, eof_);
        if (const TRegEvent* event = parser_.TakeEvent()) return event;
    }
}

TRegParseError ParseReg(std::span<const std::uint8_t> bytes, const TRegEventHandler& handler, TRegParseOptions options)
{
    TRegParser parser(options);
    parser.Feed(bytes, handler);
    return parser.Finish(handler);
}
