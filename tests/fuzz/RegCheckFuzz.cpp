// libFuzzer target for the completeness check of exports and for the key paths of jobs. The first
// byte chooses what the rest is and how it is fed.
//
// Export (mode bit 7 clear): the verdict must not depend on how the bytes arrive (whole, in
// chunks of one size, in chunks of changing sizes, through a byte source), must be consistent in
// itself, and must agree with a plain reading of the whole decoded text, line by line.
// Key path (mode bit 7 set): the rest is a UTF-8 key path. A path that KeyPathProblem accepts must
// give an export command and, as the key line of an export, a complete export.
#include "common/Text.h"
#include "export/EditorCommand.h"
#include "export/KeyPath.h"
#include "export/RegCheck.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

void Require(bool condition)
{
    if (!condition) std::abort();
}

// ---- The plain reading: the whole text decoded at once, split into lines, each line parsed.

bool IsHex(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

struct TLines {
    std::vector<std::u16string> lines;
    std::size_t line = 0; // where the parse stands
    std::size_t at = 0;
    const std::u16string& Current() const { return lines[line]; }
    bool AtEnd() const { return at == Current().size(); }
    char16_t Peek() const { return AtEnd() ? 0 : Current()[at]; }
};

// A quoted string from the opening quote on; it may run over line ends.
bool QuotedString(TLines& t)
{
    ++t.at;
    for (;;) {
        if (t.AtEnd()) {
            if (t.line + 1 == t.lines.size()) return false;
            ++t.line;
            t.at = 0;
            continue;
        }
        const char16_t c = t.Current()[t.at++];
        if (c == u'"') return true;
        if (c == u'\\') {
            if (t.AtEnd()) return false;
            const char16_t e = t.Current()[t.at++];
            if (std::u16string_view(u"\\\"rn0").find(e) == std::u16string_view::npos) return false;
        }
    }
}

// "hh,hh,...", optionally ending ",\" (then the bytes go on in the next line after blanks).
// `first`: the line of "hex:", where no byte at all, or "\" alone, is allowed too.
bool HexBytes(TLines& t, bool first)
{
    for (;;) {
        std::u16string_view rest = std::u16string_view(t.Current()).substr(t.at);
        if (first && rest.empty()) return true;
        if (!(first && rest == u"\\")) {
            for (;;) {
                if (rest.size() < 2 || !IsHex(rest[0]) || !IsHex(rest[1])) return false;
                rest.remove_prefix(2);
                if (rest.empty()) return true;
                if (rest[0] != u',') return false;
                rest.remove_prefix(1);
                if (rest == u"\\") break;
            }
        }
        if (t.line + 1 == t.lines.size()) return false;
        ++t.line;
        t.at = 0;
        while (t.Peek() == u' ' || t.Peek() == u'\t') ++t.at;
        first = false;
    }
}

bool ValueLine(TLines& t)
{
    if (t.Peek() == u'@') {
        ++t.at;
    } else if (!QuotedString(t)) {
        return false;
    }
    if (t.Peek() != u'=') return false;
    ++t.at;
    std::u16string_view rest = std::u16string_view(t.Current()).substr(t.at);
    if (rest.starts_with(u"\"")) {
        if (!QuotedString(t)) return false;
        return t.AtEnd();
    }
    if (rest == u"-") return true;
    if (rest.starts_with(u"dword:")) {
        rest.remove_prefix(6);
        if (rest.size() != 8) return false;
        for (char16_t c : rest)
            if (!IsHex(c)) return false;
        return true;
    }
    if (rest.starts_with(u"hex:")) {
        t.at += 4;
        return HexBytes(t, true);
    }
    if (rest.starts_with(u"hex(")) {
        const std::size_t close = rest.find(u"):");
        if (close == std::u16string_view::npos || close < 5 || close > 12) return false;
        for (std::size_t k = 4; k < close; ++k)
            if (!IsHex(rest[k])) return false;
        t.at += close + 2;
        return HexBytes(t, true);
    }
    return false;
}

bool KeyLine(std::u16string_view line)
{
    if (line.size() < 2 || line.front() != u'[' || line.back() != u']') return false;
    std::u16string_view inner = line.substr(1, line.size() - 2);
    if (inner.starts_with(u"-")) inner.remove_prefix(1);
    const std::size_t slash = inner.find(u'\\');
    if (!IsRootKeyName(inner.substr(0, slash))) return false;
    if (slash == std::u16string_view::npos) return true;
    const std::u16string_view path = inner.substr(slash + 1);
    return !path.empty() && path.front() != u'\\' && path.back() != u'\\' &&
           path.find(u"\\\\") == std::u16string_view::npos;
}

bool PlainComplete(const Bytes& in)
{
    std::u16string text;
    const TRegBom bom = RegBomOf(in.data(), in.size());
    if (bom.encoding == TRegEncoding::Utf8) {
        text = Utf8ToUtf16(std::string(in.begin() + static_cast<std::ptrdiff_t>(bom.bomLength), in.end()));
    } else {
        if (in.size() % 2) return false;
        const bool little = bom.encoding == TRegEncoding::Utf16Le;
        for (std::size_t i = 2; i < in.size(); i += 2)
            text += static_cast<char16_t>(little ? in[i] | (in[i + 1] << 8) : (in[i] << 8) | in[i + 1]);
    }
    if (text.empty() || (text.back() != u'\r' && text.back() != u'\n')) return false;
    if (text.back() == u'\r' && text.find(u"\r\n") != std::u16string::npos) return false;

    TLines t;
    std::u16string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            t.lines.push_back(line);
            line.clear();
        } else {
            line += text[i];
        }
    }
    if (t.lines.size() < 2 || t.lines[0] != kRegHeader || !t.lines[1].empty() || !t.lines.back().empty()) return false;
    bool sawKey = false;
    for (t.line = 2; t.line < t.lines.size(); ++t.line) {
        t.at = 0;
        const std::u16string& l = t.Current();
        if (l.empty()) continue;
        if (l[0] == u'[') {
            if (!KeyLine(l)) return false;
            sawKey = true;
        } else if ((l[0] == u'@' || l[0] == u'"') && sawKey) {
            if (!ValueLine(t)) return false;
        } else {
            return false;
        }
    }
    return sawKey;
}

// ---- Feeding

void RequireSame(const TRegCheckResult& a, const TRegCheckResult& b)
{
    Require(a.complete == b.complete && a.line == b.line && a.reason == b.reason && a.brokenKey == b.brokenKey);
}

TRegCheckResult Chunked(const Bytes& in, std::uint8_t mode, bool changing)
{
    TRegExportCheck check;
    std::uint32_t state = mode * 2654435761u + 1;
    std::size_t at = 0;
    while (at < in.size()) {
        state = state * 1103515245u + 12345u;
        const std::size_t size = changing ? (state >> 16) % 40 : 1 + (mode & 0x1F);
        const std::size_t n = std::min(size, in.size() - at);
        check.Feed(in.data() + at, n); // a chunk of 0 bytes is fed too
        at += n;
    }
    return check.Finish();
}

void CheckExport(const Bytes& in, std::uint8_t mode)
{
    const TRegCheckResult whole = CheckRegExport(in);
    Require(whole.complete == whole.reason.empty() && whole.complete == (whole.line == 0));
    Require(whole.brokenKey.empty() || !whole.complete);
    if (!whole.complete) {
        const std::u16string prefix = u"Zeile " + IntToText(static_cast<std::int64_t>(whole.line)) + u": ";
        Require(whole.reason.starts_with(prefix) && whole.reason.size() > prefix.size());
    }
    RequireSame(Chunked(in, mode, false), whole);
    RequireSame(Chunked(in, mode, true), whole);
    TMemorySource source(in, 1 + (mode >> 2));
    RequireSame(CheckRegExport(source), whole);
    Require(PlainComplete(in) == whole.complete);
}

void CheckKeyPath(const Bytes& in)
{
    const std::u16string path = Utf8ToUtf16(std::string(in.begin(), in.end()));
    if (KeyPathProblem(path)) return;
    Require(!path.empty());
    Require(EditorPathProblem(path) == std::nullopt);
    const std::u16string text = std::u16string(kRegHeader) + u"\r\n\r\n[" + path + u"]\r\n\r\n";
    Bytes doc = {0xFF, 0xFE};
    for (char16_t c : text) {
        doc.push_back(static_cast<std::uint8_t>(c & 0xFF));
        doc.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    Require(CheckRegExport(doc).complete);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const std::uint8_t mode = data[0];
    const Bytes rest(data + 1, data + size);
    if (mode & 0x80) CheckKeyPath(rest);
    else CheckExport(rest, mode);
    return 0;
}
