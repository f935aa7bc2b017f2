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
// Wine as \r\n escapes). The .reg parser reads it in the editor's export form, keeping no data.
//
// A key line that the editor broke over several lines because the key's name holds a line break
// (any program may create such a key) is told apart from other faults: the check reads on until
// the line that ends the key line and names the key.
#include "export/RegParse.h"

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
    TRegParser parser_;
};

TRegCheckResult CheckRegExport(std::span<const std::uint8_t> bytes);
// Reads the source to its end (or to the first fault) through a fixed buffer.
TRegCheckResult CheckRegExport(TByteSource& source);
