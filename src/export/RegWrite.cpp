/*
 * Turns registry keys and typed values into the text of a version 5.00 .reg file and writes it as
 * UTF-16LE to a byte sink. RegValueText picks the notation of one value; the writer frames keys,
 * deletions and values as lines in a shared buffer that goes out in large pieces. A key or key
 * deletion comes before its values, and Finish comes last, since it writes the closing empty line
 * and whatever is still buffered.
 */
#include "export/RegWrite.h"

namespace {
constexpr std::uint32_t kRegSz = 1;
constexpr std::uint32_t kRegBinary = 3;
constexpr std::uint32_t kRegDword = 4;
// The editor ends a line of hex data once it has reached this many characters.
constexpr std::size_t kHexLineEnd = 77;
constexpr std::size_t kFlushAt = std::size_t(64) << 10;

void AppendHex(std::u16string& out, std::uint32_t value, int digits)
{
    static constexpr char16_t kDigits[] = u"0123456789abcdef";
    for (int k = digits - 1; k >= 0; --k) out += kDigits[(value >> (4 * k)) & 15];
}

std::u16string Quoted(std::u16string_view text)
{
    std::u16string out = u"\"";
    for (char16_t c : text) {
        switch (c) {
        case u'\\': out += u"\\\\"; break;
        case u'"': out += u"\\\""; break;
        // Only value names get here with a CR or LF, as QuotableText turns away data that hold
        // one.
        case u'\r': out += u"\\r"; break;
        case u'\n': out += u"\\n"; break;
        default: out += c;
        }
    }
    return out + u"\"";
}

// The text of a REG_SZ the quoted form carries exactly; nothing when it cannot.
bool QuotableText(const std::vector<std::uint8_t>& data, std::u16string& text)
{
    const std::size_t size = data.size();
    // The bytes must be whole UTF-16 units ending in a NUL, because the quoted form implies that
    // terminator. 41 00 00 00 gives "A", 00 00 gives an empty string, and empty data fail.
    if (size < 2 || size % 2 != 0 || data[size - 2] != 0 || data[size - 1] != 0) return false;
    text.clear();
    for (std::size_t i = 0; i + 2 < size; i += 2) {
        const auto c = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (c == 0 || c == u'\r' || c == u'\n') return false;
        text += c;
    }
    return true;
}
} // namespace

std::u16string RegValueText(const TRegValue& value)
{
    std::u16string out = value.name.empty() ? std::u16string(u"@") : Quoted(value.name);
    out += u'=';
    std::u16string text;
    // A REG_SZ that fails here goes on to hex(1), and a REG_DWORD not of 4 bytes to hex(4), so
    // their bytes survive unchanged.
    if (value.type == kRegSz && QuotableText(value.data, text)) return out + Quoted(text);
    if (value.type == kRegDword && value.data.size() == 4) {
        out += u"dword:";
        AppendHex(out, static_cast<std::uint32_t>(value.data[0] | (value.data[1] << 8) | (value.data[2] << 16)) |
                           (static_cast<std::uint32_t>(value.data[3]) << 24),
                  8);
        return out;
    }
    if (value.type == kRegBinary) {
        out += u"hex:";
    } else {
        out += u"hex(";
        // Type 0 still gets one digit, and 0x10 gets two. The limit of 8 also keeps the shift
        // below 32 bits.
        int digits = 1;
        while (digits < 8 && (value.type >> (4 * digits)) != 0) ++digits;
        AppendHex(out, value.type, digits);
        out += u"):";
    }
    // The length of the line so far counts towards its end, as the editor counts it.
    std::size_t lineLength = out.size();
    const std::size_t size = value.data.size();
    for (std::size_t i = 0; i < size; ++i) {
        AppendHex(out, value.data[i], 2);
        // Leaving before the comma means the last byte never ends in a separator or a
        // continuation.
        if (i + 1 == size) break;
        out += u',';
        lineLength += 3;
        // After "@=hex:" (6 characters) the line breaks at 6 + 24 * 3 = 78; a continued line,
        // starting at 2 for its indent, takes 25 bytes.
        if (lineLength >= kHexLineEnd) {
            out += u"\\\r\n  ";
            lineLength = 2;
        }
    }
    return out;
}

TRegFileWriter::TRegFileWriter(TByteSink& sink) : sink_(sink)
{
    buffer_ = {0xFF, 0xFE};
    Line(kRegHeader);
    Line(u"");
}

void TRegFileWriter::Line(std::u16string_view text)
{
    for (char16_t c : text) {
        buffer_.push_back(static_cast<std::uint8_t>(c & 0xFF));
        buffer_.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    buffer_.insert(buffer_.end(), {0x0D, 0, 0x0A, 0});
    if (buffer_.size() >= kFlushAt) Flush();
}

void TRegFileWriter::EndBlock()
{
    // Before the first key this adds nothing, as the constructor has already written the empty
    // line after the header.
    if (inBlock_) Line(u"");
    inBlock_ = false;
}

void TRegFileWriter::Key(std::u16string_view path)
{
    EndBlock();
    Line(u"[" + std::u16string(path) + u"]");
    inBlock_ = true;
}

void TRegFileWriter::KeyDeletion(std::u16string_view path)
{
    EndBlock();
    Line(u"[-" + std::u16string(path) + u"]");
    inBlock_ = true;
}

void TRegFileWriter::Value(const TRegValue& value) { Line(RegValueText(value)); }

void TRegFileWriter::ValueDeletion(std::u16string_view name)
{
    Line((name.empty() ? std::u16string(u"@") : Quoted(name)) + u"=-");
}

void TRegFileWriter::Finish()
{
    EndBlock();
    Flush();
}

void TRegFileWriter::Flush()
{
    if (!buffer_.empty()) sink_.Write(buffer_.data(), buffer_.size());
    buffer_.clear();
}
