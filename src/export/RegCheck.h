#pragma once
// Whether a registry-editor export is complete. The editor ends with exit code 0 even when it
// could not write the whole file (a full disk), so a backup is judged by its file before it
// replaces the previous one. The check streams: bytes come in chunks of any size and memory use
// stays the same whatever the size of the export.
//
// Complete means: the encoding from the byte-order mark as the merge reads it (RegBomOf), the
// header "Windows Registry Editor Version 5.00", an empty line, then only well-formed lines —
// empty lines, key lines "[ROOT]" or "[ROOT\path]" (also "[-...]") with a full root name, and
// value lines "@=" or "\"name\"=" followed by a string, "dword:" with 8 hex digits, "hex:" or
// "hex(N):" with comma-separated hex bytes (continued over lines ending ",\"), or "-". At least
// one key, and the file ends as the editor ends every key block: with an empty line, so a file
// cut at a line end is caught too unless the cut falls exactly between two key blocks. Lines end
// with CR LF, LF or CR; a file with CR LF line ends must not end with a lone CR. A string may run
// over several lines: the editor on Windows writes the line breaks of a REG_SZ as they are (under
// Wine as \r\n escapes).
//
// A key line that the editor broke over several lines because the key's name holds a line break
// (any program may create such a key) is told apart from other faults: the check reads on until
// the line that ends the key line and names the key.
#include "export/RegMerge.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

struct TRegCheckResult {
    bool complete = false;
    std::size_t line = 0;  // 1-based line of the first fault; 0 when complete
    std::u16string reason; // German, for messages: u"Zeile 7: unvollständige Hex-Daten"; empty when complete
    // The key whose name holds a line break, when that is the fault: its path as the key line
    // gives it, each line break shown as "⏎". Empty for any other verdict.
    std::u16string brokenKey;
};

// How a key's name shows a line break in messages.
inline constexpr char16_t kShownLineBreak = u'⏎';

// Why an export that is not complete does not count, for messages (German): the key whose name
// holds a line break and what to do about it, or "Die Exportdatei ist unvollständig (Zeile 7: …)."
std::u16string ExportFaultText(const TRegCheckResult& result);

class TRegExportCheck {
public:
    TRegExportCheck();
    // The next bytes of the export. Once a fault is found the rest is skipped.
    void Feed(const std::uint8_t* data, std::size_t size);
    void Feed(std::span<const std::uint8_t> bytes) { Feed(bytes.data(), bytes.size()); }
    // True once the verdict is settled: a fault is known, and no further bytes can change it or its
    // reason. (After a key line cut by a line break the export is no longer complete, but the
    // check goes on reading to learn the key's name.)
    bool Failed() const noexcept;
    // The verdict after the last byte. Call once; feeding ends with it.
    [[nodiscard]] TRegCheckResult Finish();

private:
    enum class TState : std::uint8_t;
    enum class TFault : std::uint8_t;

    void Decode(const std::uint8_t* data, std::size_t size, bool final);
    void Scan(const char16_t* units, std::size_t count);
    void EndLine();
    void Fail(TFault fault, std::size_t line);
    void KeepKeyText(const char16_t* units, std::size_t count);
    void BeginKeyBreak();

    bool encodingKnown_ = false;
    TRegEncoding encoding_ = TRegEncoding::Utf8;
    std::uint8_t carry_[8] = {}; // the byte-order mark while undecided, then a cut unit or UTF-8 sequence
    std::size_t carryLength_ = 0;
    bool anyUnit_ = false;

    TState state_;
    TFault fault_;
    std::size_t line_ = 1;
    std::size_t faultLine_ = 0;
    std::size_t stringLine_ = 0;  // where the open string began
    std::size_t count_ = 0;       // header characters matched, digits or leading blanks so far
    const char16_t* literal_ = nullptr; // the rest of "dword:" or "hex" still to come
    TState afterLiteral_;
    char16_t root_[20] = {};      // the root name of a key line; the longest has 19 characters
    std::size_t rootLength_ = 0;
    char16_t keyLast_ = 0, keyBeforeLast_ = 0;
    bool afterCr_ = false;        // a CR ended the last chunk: an LF first in the next one belongs to it
    bool sawCrLf_ = false;
    bool lastLineEmpty_ = false;
    bool sawKey_ = false;
    // The text of the last key line after its "[", up to kKeyTextLimit units, for naming a key
    // whose name holds a line break; its line breaks as kShownLineBreak.
    std::u16string keyText_;
    bool keyTextCut_ = false;
    std::size_t keyLine_ = 0;       // where that key line began
    bool afterKeyLine_ = false;     // the line before this one was a complete key line
    std::size_t keyBreaks_ = 0;     // line breaks read into the key line so far
};

TRegCheckResult CheckRegExport(std::span<const std::uint8_t> bytes);
// Reads the source to its end (or to the first fault) through a fixed buffer.
TRegCheckResult CheckRegExport(TByteSource& source);
