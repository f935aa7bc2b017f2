// libFuzzer target for the export reader of the .reg merge. The first byte chooses how the input
// is cut into exports and how it is fed (chunk and buffer sizes); the merged result must equal
// what a plain whole-file reading gives, must consist of CR LF-ended lines only, and must not
// depend on the chunking.
#include "common/Text.h"
#include "export/RegMerge.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The whole export decoded at once, its lines split, the first two dropped, the rest CR LF-ended.
std::u16string Reference(const Bytes& in)
{
    std::u16string text;
    auto utf16 = [&](std::size_t from, bool little) {
        std::size_t i = from;
        for (; i + 1 < in.size(); i += 2)
            text += static_cast<char16_t>(little ? in[i] | (in[i + 1] << 8) : (in[i] << 8) | in[i + 1]);
        if (i < in.size()) text += u'\uFFFD';
    };
    if (in.size() >= 2 && in[0] == 0xFF && in[1] == 0xFE) {
        utf16(2, true);
    } else if (in.size() >= 2 && in[0] == 0xFE && in[1] == 0xFF) {
        utf16(2, false);
    } else {
        const std::size_t skip = in.size() >= 3 && in[0] == 0xEF && in[1] == 0xBB && in[2] == 0xBF ? 3 : 0;
        text = Utf8ToUtf16(std::string(in.begin() + static_cast<std::ptrdiff_t>(skip), in.end()));
    }
    std::vector<std::u16string> lines;
    std::u16string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            lines.push_back(line);
            line.clear();
        } else {
            line += text[i];
        }
    }
    if (!line.empty()) lines.push_back(line);
    std::u16string out;
    for (std::size_t i = 2; i < lines.size(); ++i) out += lines[i] + u"\r\n";
    return out;
}

Bytes Le(std::u16string_view text)
{
    Bytes out;
    for (char16_t c : text) {
        out.push_back(static_cast<std::uint8_t>(c & 0xFF));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return out;
}

Bytes Merge(const std::vector<Bytes>& exports, std::size_t chunk, std::size_t buffer)
{
    TMemorySink sink;
    TRegMergeWriter writer(sink, buffer);
    for (const Bytes& e : exports) {
        TMemorySource source(e, chunk);
        if (!writer.AppendExport(source)) std::abort();
    }
    writer.Flush();
    return sink.bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const std::uint8_t mode = data[0];
    const Bytes all(data + 1, data + size);
    // Up to two exports, cut where the mode says.
    std::vector<Bytes> exports;
    if (mode & 0x80) {
        const std::size_t cut = all.empty() ? 0 : (mode & 0x3F) % (all.size() + 1);
        exports.emplace_back(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(cut));
        exports.emplace_back(all.begin() + static_cast<std::ptrdiff_t>(cut), all.end());
    } else {
        exports.push_back(all);
    }
    std::u16string expected = u"\uFEFFWindows Registry Editor Version 5.00\r\n\r\n";
    for (const Bytes& e : exports) expected += Reference(e);
    const Bytes want = Le(expected);

    const std::size_t chunk = 1 + (mode & 0x07);
    const std::size_t buffer = 8 + ((mode >> 3) & 0x0F);
    if (Merge(exports, chunk, buffer) != want) std::abort();
    if (Merge(exports, SIZE_MAX, 4096) != want) std::abort();

    // Every CR and LF of the result belongs to a CR LF pair.
    for (std::size_t i = 2; i + 1 < want.size(); i += 2) {
        const char16_t u = static_cast<char16_t>(want[i] | (want[i + 1] << 8));
        const char16_t next = i + 3 < want.size() ? static_cast<char16_t>(want[i + 2] | (want[i + 3] << 8)) : 0;
        const char16_t prev = static_cast<char16_t>(want[i - 2] | (want[i - 1] << 8));
        if ((u == u'\r' && next != u'\n') || (u == u'\n' && prev != u'\r')) std::abort();
    }
    return 0;
}
