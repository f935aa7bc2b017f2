#include "export/RegMerge.h"

#include "RegBytes.h"
#include "common/Text.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

Bytes Raw(std::string_view text) { return Bytes(text.begin(), text.end()); }

// The merged file's bytes for these exports, read in chunks of `chunk` bytes through buffers of
// `bufferSize` bytes.
Bytes Merge(const std::vector<Bytes>& exports, std::size_t chunk = SIZE_MAX,
            std::size_t bufferSize = TRegMergeWriter::kDefaultBufferSize)
{
    TMemorySink sink;
    {
        TRegMergeWriter writer(sink, bufferSize);
        for (const Bytes& e : exports) {
            TMemorySource source(e, chunk);
            EXPECT_TRUE(writer.AppendExport(source));
        }
        writer.Flush();
    }
    return sink.bytes;
}

const std::u16string kHead = u"Windows Registry Editor Version 5.00\r\n\r\n";

// The merged file's text after the header, as UTF-8 for readable failures.
std::string Body(const Bytes& merged)
{
    const Bytes head = Utf16Le(kHead);
    if (merged.size() < head.size() || !std::equal(head.begin(), head.end(), merged.begin())) return "(no header)";
    if ((merged.size() - head.size()) % 2) return "(odd length)";
    std::u16string text;
    for (std::size_t i = head.size(); i < merged.size(); i += 2)
        text += static_cast<char16_t>(merged[i] | (merged[i + 1] << 8));
    return Utf16ToUtf8(text);
}

} // namespace

TEST(RegMerge, TwoExportsGiveOneHeaderAndEachExportFromItsThirdLine)
{
    const Bytes first = Utf16Le(u"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\A]\r\n\"x\"=\"1\"\r\n\r\n");
    const Bytes second = Utf16Le(u"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\B]\r\n@=dword:00000002\r\n\r\n");
    const Bytes expected =
        Utf16Le(kHead + u"[HKEY_CURRENT_USER\\A]\r\n\"x\"=\"1\"\r\n\r\n[HKEY_CURRENT_USER\\B]\r\n@=dword:00000002\r\n\r\n");
    EXPECT_EQ(Merge({first, second}), expected);
    // No exports at all: the header line and an empty line.
    EXPECT_EQ(Merge({}), Utf16Le(kHead));
}

// Every reading rule, each case read whole and in every small chunking through tiny buffers, so
// that each line end, mark and multi-byte sequence is also met cut in two.
TEST(RegMerge, ReaderRulesHoldWhateverTheChunking)
{
    struct Case {
        const char* what;
        Bytes input;
        std::string body; // UTF-8 of what follows the merged header
    };
    const Case cases[] = {
        {"UTF-16LE with CR LF", Utf16Le(u"h\r\n\r\n[K]\r\n\"ä\"=\"€\"\r\n"), "[K]\r\n\"ä\"=\"€\"\r\n"},
        {"UTF-16BE", Utf16Be(u"h\r\n\r\n[K]\r\nv\r\n"), "[K]\r\nv\r\n"},
        {"UTF-8 with mark", Raw("\xEF\xBB\xBFh\r\n\r\n[K]\r\n\"\xC3\xA4\"=\"\xF0\x9F\x98\x80\"\r\n"),
         "[K]\r\n\"ä\"=\"\xF0\x9F\x98\x80\"\r\n"},
        {"no mark reads as UTF-8", Raw("h\n\n[K]\n\xC3\xB6\n"), "[K]\r\nö\r\n"},
        {"LF, CR and CR LF all end lines", Utf16Le(u"h\n\r[a]\rb\nc\r\n\nd\r\r\n"), "[a]\r\nb\r\nc\r\n\r\nd\r\n\r\n"},
        {"the last line without a line end gets one", Utf16Le(u"h\r\n\r\n[K]\r\nlast"), "[K]\r\nlast\r\n"},
        {"a trailing CR ends the last line once", Utf16Le(u"h\r\n\r\nx\r"), "x\r\n"},
        {"an odd byte count ends with U+FFFD", [] { Bytes b = Utf16Le(u"h\r\n\r\nx"); b.push_back(0x41); return b; }(),
         "x\xEF\xBF\xBD\r\n"},
        {"a lone odd byte after the header lines", [] { Bytes b = Utf16Le(u"h\r\n\r\n"); b.push_back(0x41); return b; }(),
         "\xEF\xBF\xBD\r\n"},
        {"fewer than three lines copy nothing", Utf16Le(u"h\r\nsecond"), ""},
        {"two lines ending in a line break copy nothing", Utf16Le(u"h\r\n\r\n"), ""},
        {"an empty file", Bytes{}, ""},
        {"a byte-order mark alone", Bytes{0xFF, 0xFE}, ""},
        {"a single byte", Bytes{0xFF}, ""},
        {"empty lines in between stay", Utf16Le(u"h\r\n\r\n\r\n\r\n[K]\r\n"), "\r\n\r\n[K]\r\n"},
        {"NUL and units that only look like line ends stay",
         Utf16Le(u"h\r\n\r\n"s + u"a\0b\u0D0A\u0A0D"s + u"\r\n"s), "a\0b\xE0\xB4\x8A\xE0\xA8\x8D\r\n"s},
        {"invalid UTF-8 becomes U+FFFD", Raw("h\n\n\xE2\x82" "A\xFF\xC0\xAF\n"),
         "\xEF\xBF\xBD\xEF\xBF\xBD" "A\xEF\xBF\xBD\xEF\xBF\xBD\r\n"},
        {"a UTF-8 sequence cut off by the end", Raw("h\n\nx\xE2\x82"), "x\xEF\xBF\xBD\xEF\xBF\xBD\r\n"},
        {"UTF-16BE with LF line ends", Bytes{0xFE, 0xFF, 0x00, 0x0A, 0x00, 0x0A, 0x00, 0x41}, "A\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Body(Merge({c.input})), c.body);
        for (std::size_t chunk : {1, 2, 3, 5}) {
            for (std::size_t buffer : {8, 9, 10, 64}) {
                SCOPED_TRACE("chunk " + std::to_string(chunk) + ", buffer " + std::to_string(buffer));
                EXPECT_EQ(Body(Merge({c.input}, chunk, buffer)), c.body);
            }
        }
    }
}

// Each export is read from its own start: a line left open or a CR at the end of one export does
// not run into the next.
TEST(RegMerge, ExportsDoNotRunIntoEachOther)
{
    const Bytes open = Utf16Le(u"h\r\n\r\nA");
    const Bytes cr = Raw("h\n\nB\r");
    const Bytes lf = Utf16Le(u"\n\n\nC\r\n");
    EXPECT_EQ(Body(Merge({open, cr, lf})), "A\r\nB\r\n\r\nC\r\n");
}

// An export with CR LF line ends is passed to the sink in large pieces, not line by line.
TEST(RegMerge, LargeExportsGoToTheSinkInWholeBuffers)
{
    std::u16string text = u"Windows Registry Editor Version 5.00\r\n\r\n";
    std::u16string body;
    for (int i = 0; i < 20000; ++i) body += u"\"Wert" + IntToText(i) + u"\"=hex:00,01,02,03,04,05,06,07,08,09\r\n";
    struct CountingSink : TMemorySink {
        void Write(const std::uint8_t* data, std::size_t size) override
        {
            ++writes;
            TMemorySink::Write(data, size);
        }
        int writes = 0;
    } sink;
    const Bytes input = Utf16Le(text + body);
    {
        TRegMergeWriter writer(sink, 64 * 1024);
        TMemorySource source(input);
        ASSERT_TRUE(writer.AppendExport(source));
    }
    EXPECT_EQ(sink.bytes, Utf16Le(kHead + body));
    EXPECT_LE(sink.writes, static_cast<int>(input.size() / (64 * 1024)) + 3);
}

// Messages are handled on a time budget, not per line; a pump that answers false stops the merge
// at once, with what was merged so far written out.
TEST(RegMerge, PumpRunsOnItsTimeBudgetAndCanStopTheMerge)
{
    std::u16string text = u"h\r\n\r\n";
    for (int i = 0; i < 1000; ++i) text += u"line\r\n";
    const Bytes input = Utf16Le(text);

    // Each look at the clock moves it on by 10 ms: with a 25 ms budget every third buffer pumps.
    TMergePump::Clock::time_point fake{};
    int pumps = 0;
    int reads = 0;
    TMergePump pump;
    pump.budget = std::chrono::milliseconds(25);
    pump.now = [&] { return fake += std::chrono::milliseconds(10); };
    pump.pump = [&] {
        ++pumps;
        return true;
    };
    struct CountingSource : TMemorySource {
        using TMemorySource::TMemorySource;
        std::size_t Read(std::uint8_t* buffer, std::size_t size) override
        {
            ++*reads;
            return TMemorySource::Read(buffer, size);
        }
        int* reads = nullptr;
    };
    TMemorySink sink;
    {
        TRegMergeWriter writer(sink, 100);
        CountingSource source(input);
        source.reads = &reads;
        ASSERT_TRUE(writer.AppendExport(source, pump));
    }
    EXPECT_EQ(Body(sink.bytes).size(), 1000u * 6);
    EXPECT_GT(pumps, reads / 3 - 3);
    EXPECT_LT(pumps, reads / 3 + 3);

    // Stop at the second pump.
    pumps = 0;
    pump.pump = [&] { return ++pumps < 2; };
    TMemorySink stopped;
    {
        TRegMergeWriter writer(stopped, 100);
        TMemorySource source(input);
        EXPECT_FALSE(writer.AppendExport(source, pump));
    }
    EXPECT_EQ(pumps, 2);
    EXPECT_GT(stopped.bytes.size(), Utf16Le(kHead).size());
    EXPECT_LT(stopped.bytes.size(), sink.bytes.size() / 2);
}

TEST(RegMerge, FailuresOfSourceAndSinkPassThrough)
{
    struct FailingSource : TByteSource {
        std::size_t Read(std::uint8_t*, std::size_t) override { throw std::runtime_error("read"); }
    } failingSource;
    TMemorySink sink;
    TRegMergeWriter writer(sink);
    EXPECT_THROW(writer.AppendExport(failingSource), std::runtime_error);

    struct FailingSink : TByteSink {
        void Write(const std::uint8_t*, std::size_t) override { throw std::runtime_error("write"); }
    } failingSink;
    // Small pieces wait in the buffer: the failure shows when it is written out.
    {
        TRegMergeWriter buffered(failingSink);
        const Bytes small = Utf16Le(u"h\r\n\r\n[K]\r\n");
        TMemorySource source(small);
        EXPECT_TRUE(buffered.AppendExport(source));
        EXPECT_THROW(buffered.Flush(), std::runtime_error);
    }
    // A large piece goes out at once.
    TRegMergeWriter direct(failingSink, 1024);
    const Bytes large = Utf16Le(u"h\r\n\r\n" + std::u16string(4096, u'x'));
    TMemorySource source(large);
    EXPECT_THROW(direct.AppendExport(source), std::runtime_error);
}
