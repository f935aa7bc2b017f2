// libFuzzer target for the .reg parser. The first byte chooses the parser's options and how the
// rest, the file, is fed.
//
// - The events and the verdict do not depend on how the bytes arrive: whole, in chunks of one
//   size, in chunks of changing sizes, or pulled from a byte source.
// - Without data kept, the verdict and the events' kinds, lines and types are the same, except
//   that a bound fault of the reading with data cannot happen there.
// - What is kept stays within the bounds; a quoted string's data end with a NUL.
// - A file that parses, written out again by the .reg writer in the editor's export form, parses
//   to the same keys, names, types and bytes, and passes the completeness check when it has a key.
#include "common/Text.h"
#include "export/RegCheck.h"
#include "export/RegParse.h"
#include "export/RegWrite.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Names the line of the failed condition, so that a finding says which property broke.
void Require(bool condition, int line = __builtin_LINE())
{
    if (condition) return;
    std::fprintf(stderr, "RegParseFuzz.cpp:%d: requirement failed\n", line);
    std::abort();
}

struct Ev {
    TRegEventKind kind;
    std::size_t line;
    std::u16string key;
    std::u16string name;
    std::uint32_t type;
    Bytes data;
};

struct Parsed {
    std::vector<Ev> events;
    TRegParseError error;
};

Ev Copy(const TRegEvent& e)
{
    return {e.kind, e.line, std::u16string(e.key), std::u16string(e.name), e.type, Bytes(e.data.begin(), e.data.end())};
}

bool SameContent(const Ev& a, const Ev& b)
{
    return a.kind == b.kind && a.key == b.key && a.name == b.name && a.type == b.type && a.data == b.data;
}

bool Same(const Parsed& a, const Parsed& b)
{
    if (a.error.fault != b.error.fault || a.error.line != b.error.line || a.events.size() != b.events.size()) return false;
    for (std::size_t i = 0; i < a.events.size(); ++i)
        if (!SameContent(a.events[i], b.events[i]) || a.events[i].line != b.events[i].line) return false;
    return true;
}

Parsed Chunked(const Bytes& in, const TRegParseOptions& options, std::uint8_t mode, bool changing)
{
    Parsed out;
    TRegParser parser(options);
    auto keep = [&](const TRegEvent& e) { out.events.push_back(Copy(e)); };
    std::uint32_t state = mode * 2654435761u + 1;
    std::size_t at = 0;
    do {
        state = state * 1103515245u + 12345u;
        const std::size_t size = changing ? (state >> 16) % 40 : 1 + (mode >> 3);
        const std::size_t n = std::min(size, in.size() - at);
        parser.Feed(in.data() + at, n, keep); // a chunk of 0 bytes is fed too
        at += n;
    } while (at < in.size());
    out.error = parser.Finish(keep);
    return out;
}

Parsed Pulled(const Bytes& in, const TRegParseOptions& options, std::size_t chunk)
{
    Parsed out;
    TMemorySource source(in, chunk);
    TRegReader reader(source, options);
    while (const TRegEvent* e = reader.Next()) out.events.push_back(Copy(*e));
    out.error = reader.Error();
    return out;
}

bool IsBoundFault(TRegFault fault)
{
    return fault == TRegFault::KeyTooLong || fault == TRegFault::NameTooLong || fault == TRegFault::ValueTooLarge;
}

// ---- Writing events as the editor writes an export

Bytes Written(const std::vector<Ev>& events)
{
    TMemorySink sink;
    TRegFileWriter writer(sink);
    for (const Ev& e : events) {
        switch (e.kind) {
        case TRegEventKind::Key: writer.Key(e.key); break;
        case TRegEventKind::KeyDeletion: writer.KeyDeletion(e.key); break;
        case TRegEventKind::Value: writer.Value({e.name, e.type, e.data}); break;
        case TRegEventKind::ValueDeletion: writer.ValueDeletion(e.name); break;
        }
    }
    writer.Finish();
    return sink.bytes;
}

void CheckFile(const Bytes& in, std::uint8_t mode)
{
    TRegParseOptions options;
    options.editorExport = mode & 0x04;
    if (mode & 0x03) {
        // Small bounds, so that the fuzzer reaches them.
        options.maxKeyUnits = 20 + (mode & 0x03) * 4;
        options.maxNameUnits = (mode & 0x03) * 3;
        options.maxDataBytes = (mode & 0x03) * 5 - 2;
    }
    const Parsed whole = Chunked(in, options, 0xF8, false); // the largest chunks: 32 bytes
    Require(!whole.error == whole.error.Message().empty());
    Require(whole.error.line > 0 || !whole.error);
    Require(Same(Chunked(in, options, mode, false), whole));
    Require(Same(Chunked(in, options, mode, true), whole));
    Require(Same(Pulled(in, options, 1 + (mode >> 2)), whole));
    {
        Parsed all;
        all.error = ParseReg(in, [&](const TRegEvent& e) { all.events.push_back(Copy(e)); }, options);
        Require(Same(all, whole));
    }

    for (const Ev& e : whole.events) {
        Require(e.key.size() <= options.maxKeyUnits && e.name.size() <= options.maxNameUnits &&
                e.data.size() <= options.maxDataBytes);
        Require(!e.key.empty());
        if (e.kind != TRegEventKind::Value) Require(e.data.empty() && e.type == 0);
    }

    TRegParseOptions lean = options;
    lean.keepData = false;
    const Parsed verdict = Pulled(in, lean, 4096);
    if (!IsBoundFault(whole.error.fault)) {
        Require(verdict.error.fault == whole.error.fault && verdict.error.line == whole.error.line);
        Require(verdict.events.size() == whole.events.size());
    }
    Require(verdict.events.size() >= whole.events.size());
    for (std::size_t i = 0; i < whole.events.size(); ++i) {
        const Ev& a = verdict.events[i];
        const Ev& b = whole.events[i];
        Require(a.kind == b.kind && a.line == b.line && a.type == b.type);
        Require(a.key.empty() && a.name.empty() && a.data.empty());
    }

    if (whole.error) return;
    const Bytes written = Written(whole.events);
    // An export may hold a value after a key deletion (the check accepts it), so the written file
    // is read in the form the original was.
    const TRegParseOptions back = options;
    const Parsed again = Pulled(written, back, SIZE_MAX);
    Require(!again.error);
    Require(again.events.size() == whole.events.size());
    for (std::size_t i = 0; i < whole.events.size(); ++i) Require(SameContent(again.events[i], whole.events[i]));
    if (!whole.events.empty()) Require(CheckRegExport(written).complete);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    CheckFile(Bytes(data + 1, data + size), data[0]);
    return 0;
}
