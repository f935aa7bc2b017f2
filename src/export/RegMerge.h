#pragma once
// Merging several registry-editor exports into one .reg file: one header, then each export from
// its third line on. The exports are streamed through a fixed buffer, so memory use stays the
// same whatever their size, and a UTF-16LE export with CR LF line ends is copied without being
// touched byte by byte more than once.
//
// Reading an export: the byte-order mark gives the encoding (FF FE UTF-16LE, FE FF UTF-16BE,
// EF BB BF UTF-8; none: UTF-8). Lines end with CR LF, CR or LF; each copied line is written with
// CR LF, also the last one when the export does not end with a line break. A UTF-16 export with
// an odd number of bytes ends with U+FFFD for the lone byte; invalid UTF-8 becomes U+FFFD as
// Utf8ToUtf16 decodes it.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

// Where the bytes of an export come from. Read returns 0 only at the end; failures throw.
class TByteSource {
public:
    virtual ~TByteSource() = default;
    virtual std::size_t Read(std::uint8_t* buffer, std::size_t size) = 0;
};

// Where the merged file goes. Failures throw.
class TByteSink {
public:
    virtual ~TByteSink() = default;
    virtual void Write(const std::uint8_t* data, std::size_t size) = 0;
};

// Keeps the caller's window alive during a long merge: `pump` is called whenever `budget` has
// passed since the export began or since the last call (checked after every buffer). It returns
// false to stop the merge.
struct TMergePump {
    using Clock = std::chrono::steady_clock;
    std::function<bool()> pump;
    std::chrono::milliseconds budget{25};
    std::function<Clock::time_point()> now; // empty: the steady clock
};

inline constexpr std::u16string_view kRegHeader = u"Windows Registry Editor Version 5.00";

// How an export's bytes are read, from its byte-order mark: FF FE UTF-16LE, FE FF UTF-16BE,
// EF BB BF UTF-8; none: UTF-8. `first` holds the export's first `size` bytes (three are enough;
// fewer only when the export is that short). `bomLength` is the mark's length in bytes.
enum class TRegEncoding { Utf16Le, Utf16Be, Utf8 };
struct TRegBom {
    TRegEncoding encoding;
    std::size_t bomLength;
};
TRegBom RegBomOf(const std::uint8_t* first, std::size_t size);

class TRegMergeWriter {
public:
    static constexpr std::size_t kDefaultBufferSize = std::size_t(128) << 10;

    // Writes the byte-order mark FF FE, the header line and an empty line. `bufferSize` is the size
    // of each of the read and write buffers (tests use tiny ones to cross every boundary).
    explicit TRegMergeWriter(TByteSink& sink, std::size_t bufferSize = kDefaultBufferSize);
    ~TRegMergeWriter();
    TRegMergeWriter(const TRegMergeWriter&) = delete;
    TRegMergeWriter& operator=(const TRegMergeWriter&) = delete;

    // Appends the export from its third line on. False when the pump asked to stop; what was
    // appended so far is then written out but the export is incomplete.
    bool AppendExport(TByteSource& source, const TMergePump& pump = {});
    // Writes out what is still buffered. Called by the destructor too, where failures are lost.
    void Flush();

private:
    void Put(const std::uint8_t* data, std::size_t size);

    TByteSink& sink_;
    std::size_t bufferSize_;
    std::vector<std::uint8_t> out_;
    std::vector<std::uint8_t> in_;
    std::vector<std::uint8_t> units_; // UTF-8 and UTF-16BE exports decoded to UTF-16LE
    std::size_t outSize_ = 0;
};

// Byte sources and sinks in memory, for tests and callers that hold small texts.
class TMemorySource : public TByteSource {
public:
    explicit TMemorySource(std::span<const std::uint8_t> data, std::size_t maxChunk = SIZE_MAX)
        : data_(data), maxChunk_(maxChunk)
    {
    }
    std::size_t Read(std::uint8_t* buffer, std::size_t size) override;

private:
    std::span<const std::uint8_t> data_;
    std::size_t maxChunk_;
};

class TMemorySink : public TByteSink {
public:
    void Write(const std::uint8_t* data, std::size_t size) override { bytes.insert(bytes.end(), data, data + size); }
    std::vector<std::uint8_t> bytes;
};
