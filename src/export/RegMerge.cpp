#include "export/RegMerge.h"

#include "common/Text.h"

#include <algorithm>
#include <bit>
#include <cstring>

// The 32-bit build may lack SSE2; TESSAREL_MERGE_SCAN_PORTABLE makes the fuzzer try that path.
#if defined(__SSE2__) && !defined(TESSAREL_MERGE_SCAN_PORTABLE)
#define TESSAREL_MERGE_SCAN_SSE2 1
#include <emmintrin.h>
#endif

namespace {

constexpr std::uint8_t kCrLf[4] = {0x0D, 0x00, 0x0A, 0x00};
constexpr std::uint8_t kReplacement[2] = {0xFD, 0xFF}; // U+FFFD
constexpr char16_t kCr = 0x0D;
constexpr char16_t kLf = 0x0A;
constexpr std::size_t kMinBufferSize = 8; // room for a carried byte-order mark or UTF-8 tail

inline char16_t UnitAt(const std::uint8_t* p, std::size_t i)
{
    return static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
}

inline void PutUnit(std::uint8_t*& out, std::uint32_t unit)
{
    *out++ = static_cast<std::uint8_t>(unit & 0xFF);
    *out++ = static_cast<std::uint8_t>(unit >> 8);
}

// Index of the first unit from `i` on that is CR or LF, or `units`. Looks at eight units at a
// time with SSE2, else at four where the host's byte order lets a 64-bit word hold them in order.
inline std::size_t FindLineEnd(const std::uint8_t* p, std::size_t i, std::size_t units)
{
#if defined(TESSAREL_MERGE_SCAN_SSE2)
    const __m128i lf = _mm_set1_epi16(kLf);
    const __m128i cr = _mm_set1_epi16(kCr);
    for (; i + 8 <= units; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * i));
        if (_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(v, lf), _mm_cmpeq_epi16(v, cr)))) break;
    }
#else
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t kOnes = 0x0001000100010001ull;
        constexpr std::uint64_t kHigh = 0x8000800080008000ull;
        for (; i + 4 <= units; i += 4) {
            std::uint64_t word;
            std::memcpy(&word, p + 2 * i, sizeof word);
            const std::uint64_t lf = word ^ (kOnes * kLf);
            const std::uint64_t cr = word ^ (kOnes * kCr);
            // A lane becomes zero where the unit matched; the test flags every zero lane (and may
            // flag lanes above one, which the exact look below sorts out).
            if (((lf - kOnes) & ~lf & kHigh) | ((cr - kOnes) & ~cr & kHigh)) break;
        }
    }
#endif
    for (; i < units; ++i) {
        const char16_t u = UnitAt(p, i);
        if (u == kCr || u == kLf) return i;
    }
    return units;
}

// Decodes UTF-8 into UTF-16LE bytes with the program's decoder. Unless `final`, a sequence cut
// off by the end of the buffer is left for the next call. Returns the bytes consumed.
std::size_t DecodeUtf8(const std::uint8_t* in, std::size_t size, bool final, std::uint8_t*& out)
{
    std::size_t i = 0;
    while (i < size) {
        if (in[i] < 0x80) {
            PutUnit(out, in[i]);
            ++i;
            continue;
        }
        const TUtf8Step step = DecodeUtf8Step(in + i, size - i, final);
        if (step.length == 0) break; // the rest of the sequence is still to come
        if (step.codePoint >= 0x10000) {
            const std::uint32_t c = step.codePoint - 0x10000;
            PutUnit(out, 0xD800 + (c >> 10));
            PutUnit(out, 0xDC00 + (c & 0x3FF));
        } else {
            PutUnit(out, step.codePoint);
        }
        i += step.length;
    }
    return i;
}

// Drops the first two lines of an export and copies the rest, line ends made CR LF. Runs of the
// input that need no change go to the writer as they are, so an export that already has CR LF
// line ends is passed on in whole buffers.
class TLineCopier {
public:
    explicit TLineCopier(const std::function<void(const std::uint8_t*, std::size_t)>& put) : put_(put) {}

    // `units` UTF-16LE code units at `p`.
    void Process(const std::uint8_t* p, std::size_t units)
    {
        if (units == 0) return;
        std::size_t i = 0;
        if (swallowLf_) {
            swallowLf_ = false;
            if (UnitAt(p, 0) == kLf) i = 1; // the second half of a CR LF cut by the buffer's end
        }
        std::size_t runStart = i;
        while ((i = FindLineEnd(p, i, units)) < units) {
            const char16_t u = UnitAt(p, i);
            const bool crLf = u == kCr && i + 1 < units && UnitAt(p, i + 1) == kLf;
            if (skip_ > 0) {
                --skip_;
                i += crLf ? 2 : 1;
                if (u == kCr && !crLf && i == units) swallowLf_ = true;
                runStart = i;
                continue;
            }
            if (crLf) {
                i += 2; // already as it must be: stays in the run
                continue;
            }
            // A lone CR or LF (or a CR whose LF is in the next buffer): written as CR LF.
            Emit(p, runStart, i);
            put_(kCrLf, sizeof kCrLf);
            if (u == kCr && i + 1 == units) swallowLf_ = true;
            ++i;
            runStart = i;
        }
        if (skip_ == 0) Emit(p, runStart, units);
        const char16_t last = UnitAt(p, units - 1);
        lineOpen_ = last != kCr && last != kLf;
    }

    // The end of the export: an unfinished last line gets its line end.
    void Finish()
    {
        if (skip_ == 0 && lineOpen_) put_(kCrLf, sizeof kCrLf);
    }

private:
    void Emit(const std::uint8_t* p, std::size_t from, std::size_t to)
    {
        if (to > from) put_(p + 2 * from, 2 * (to - from));
    }

    const std::function<void(const std::uint8_t*, std::size_t)>& put_;
    int skip_ = 2;
    bool swallowLf_ = false;
    bool lineOpen_ = false;
};

} // namespace

std::size_t TMemorySource::Read(std::uint8_t* buffer, std::size_t size)
{
    const std::size_t n = std::min({size, maxChunk_, data_.size()});
    if (n) std::memcpy(buffer, data_.data(), n);
    data_ = data_.subspan(n);
    return n;
}

TRegBom RegBomOf(const std::uint8_t* first, std::size_t size)
{
    if (size >= 2 && first[0] == 0xFF && first[1] == 0xFE) return {TRegEncoding::Utf16Le, 2};
    if (size >= 2 && first[0] == 0xFE && first[1] == 0xFF) return {TRegEncoding::Utf16Be, 2};
    if (size >= 3 && first[0] == 0xEF && first[1] == 0xBB && first[2] == 0xBF) return {TRegEncoding::Utf8, 3};
    return {TRegEncoding::Utf8, 0};
}

TRegMergeWriter::TRegMergeWriter(TByteSink& sink, std::size_t bufferSize)
    : sink_(sink), bufferSize_(std::max(bufferSize, kMinBufferSize))
{
    out_.resize(bufferSize_);
    const std::uint8_t bom[2] = {0xFF, 0xFE};
    Put(bom, sizeof bom);
    for (char16_t c : kRegHeader) {
        const std::uint8_t unit[2] = {static_cast<std::uint8_t>(c & 0xFF), static_cast<std::uint8_t>(c >> 8)};
        Put(unit, sizeof unit);
    }
    Put(kCrLf, sizeof kCrLf);
    Put(kCrLf, sizeof kCrLf);
}

TRegMergeWriter::~TRegMergeWriter()
{
    try {
        Flush();
    } catch (...) {
        // Flush() is the place to see write failures; a destructor has nobody to tell.
    }
}

void TRegMergeWriter::Flush()
{
    if (outSize_ == 0) return;
    const std::size_t n = outSize_;
    outSize_ = 0;
    sink_.Write(out_.data(), n);
}

void TRegMergeWriter::Put(const std::uint8_t* data, std::size_t size)
{
    if (size >= bufferSize_ / 2) {
        // Large runs go to the sink straight from the read buffer.
        Flush();
        sink_.Write(data, size);
        return;
    }
    if (outSize_ + size > bufferSize_) Flush();
    std::memcpy(out_.data() + outSize_, data, size);
    outSize_ += size;
}

bool TRegMergeWriter::AppendExport(TByteSource& source, const TMergePump& pump)
{
    using Clock = TMergePump::Clock;
    auto now = [&] { return pump.now ? pump.now() : Clock::now(); };
    Clock::time_point lastPump = pump.pump ? now() : Clock::time_point{};

    if (in_.size() != bufferSize_) in_.resize(bufferSize_);
    std::uint8_t* const in = in_.data();
    const std::function<void(const std::uint8_t*, std::size_t)> put = [this](const std::uint8_t* d, std::size_t n) {
        Put(d, n);
    };
    TLineCopier lines(put);

    // The byte-order mark: read until three bytes are there or the export ends.
    std::size_t have = 0;
    bool eof = false;
    while (have < 3 && !eof) {
        const std::size_t got = source.Read(in + have, bufferSize_ - have);
        if (got == 0) eof = true;
        have += got;
    }
    const auto [encoding, bom] = RegBomOf(in, have);
    std::memmove(in, in + bom, have - bom);
    have -= bom;
    if (encoding != TRegEncoding::Utf16Le && units_.size() != 2 * bufferSize_) units_.resize(2 * bufferSize_);

    for (bool first = true;; first = false) {
        if (!first && !eof) {
            const std::size_t got = source.Read(in + have, bufferSize_ - have);
            if (got == 0) eof = true;
            have += got;
        }
        std::size_t used = 0;
        switch (encoding) {
        case TRegEncoding::Utf16Le:
            used = have & ~std::size_t(1);
            lines.Process(in, used / 2);
            break;
        case TRegEncoding::Utf16Be: {
            used = have & ~std::size_t(1);
            std::uint8_t* u = units_.data();
            for (std::size_t k = 0; k < used; k += 2) {
                u[k] = in[k + 1];
                u[k + 1] = in[k];
            }
            lines.Process(u, used / 2);
            break;
        }
        case TRegEncoding::Utf8: {
            std::uint8_t* end = units_.data();
            used = DecodeUtf8(in, have, eof, end);
            lines.Process(units_.data(), static_cast<std::size_t>(end - units_.data()) / 2);
            break;
        }
        }
        std::memmove(in, in + used, have - used);
        have -= used;
        if (eof) break;
        if (pump.pump && now() - lastPump >= pump.budget) {
            if (!pump.pump()) {
                Flush();
                return false;
            }
            lastPump = now();
        }
    }
    if (have > 0) lines.Process(kReplacement, 1); // the lone last byte of a UTF-16 export
    lines.Finish();
    return true;
}
