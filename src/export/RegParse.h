#pragma once
// Reading a .reg file into keys and typed values, streaming: bytes come in chunks of any size,
// events come out as soon as their line has ended, and memory stays bounded whatever the file
// holds — a key path, a value name or a value's data beyond its bound is a fault of the file, never
// an allocation of that size. A .reg file is outside input: nothing in it is taken as a size.
//
// What is read:
// - The encoding from the byte-order mark (FF FE UTF-16LE, FE FF UTF-16BE, EF BB BF UTF-8). Without
//   one, a file whose first byte is "R" (the old "REGEDIT4" form) is 8-bit text of the system's
//   ANSI code page, read as Windows-1252 (the code page of German and Western Windows); any other
//   file without a mark is UTF-8, as the merge reads it.
// - The header "Windows Registry Editor Version 5.00" or "REGEDIT4", then lines ending CR LF, LF or
//   CR: empty lines, comments (";" first), key lines "[ROOT\path]" and deletions "[-ROOT\path]" with
//   the root spelled out, and value lines "name"=data or @=data (the default value) after a key:
//     "text"              REG_SZ; escapes \\ \" and Wine's \r \n; a line break inside the quotes
//                         (the editor on Windows writes those of a text as they are) belongs to it,
//                         though Wine's import leaves such a value out
//     dword:0000002a      REG_DWORD, exactly 8 hex digits
//     hex:01,ff           REG_BINARY
//     hex(N):..           type N (1 to 8 hex digits): hex(0) REG_NONE, hex(2) REG_EXPAND_SZ,
//                         hex(7) REG_MULTI_SZ, hex(b) REG_QWORD, any other number as it is
//     -                   the value is deleted
//   Hex bytes are pairs of hex digits separated by commas; a line ending ",\" goes on in the next
//   line after blanks. Nothing else is read: an indented line, blanks around "=" or after the
//   data, or a comment after a value is a fault, so a file is either read as written or refused.
//   So is a value line after a key deletion, which the import leaves out.
// - A NUL, written as it is or as the escape \0, is a fault: the editor's import stops reading the
//   file there (measured under Wine), so nothing after it would be imported. The form of exports
//   lets both pass, as the completeness check always has.
// - The file's last line must end with a line break unless what it holds cannot go on (a closed
//   string, a dword of 8 digits, a deletion, a comment): a key line or hex data without one may be
//   cut off and is a fault, as is a file cut inside a string, a character or a CR LF.
//
// Each value's data are the bytes the registry holds after an import: a REG_SZ as UTF-16LE with
// its terminating NUL, a dword as 4 bytes little-endian, hex data byte for byte. In a REGEDIT4 file
// the hex data of REG_SZ, REG_EXPAND_SZ and REG_MULTI_SZ are ANSI text, which the import stores as
// UTF-16LE: they are converted byte by byte from Windows-1252 (a NUL stays a NUL), as Wine's
// import was measured to store them.
//
// Faults carry the 1-based line where they are and a German text for messages
// (u"Zeile 12: ungültige Hex-Daten"); after the first fault nothing more is read.
#include "export/RegMerge.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class TRegFormat : std::uint8_t { Unknown, Version5, Regedit4 };

enum class TRegEventKind : std::uint8_t {
    Key,           // "[ROOT\path]": the values after it belong to this key
    KeyDeletion,   // "[-ROOT\path]"
    Value,         // "name"=data, @=data
    ValueDeletion, // "name"=-, @=-
};

// One event. The views stay valid until the parser reads on (the next Feed, Finish or Next).
struct TRegEvent {
    TRegEventKind kind = TRegEventKind::Key;
    std::size_t line = 0;          // 1-based line where it begins
    std::u16string_view key;       // the path as written, without brackets and "-"; of a value: its key's
    std::u16string_view name;      // the value name unescaped; empty for the default value
    std::uint32_t type = 0;        // of a value: REG_SZ 1, REG_DWORD 4, or the number of hex(N)
    std::span<const std::uint8_t> data; // of a value: its bytes as the registry holds them
};

enum class TRegFault : std::uint8_t {
    None,
    Empty,
    Header,
    HeaderBlank,
    BadLine,
    KeyLine,
    ValueBeforeKey,
    ValueLine,
    Escape,
    OpenString,
    Type,
    Dword,
    BadHex,
    IncompleteHex,
    CutCharacter,
    CutLine,
    CutLineEnd,
    NoKey,
    NoFinalBlank,
    KeyTooLong,
    NameTooLong,
    ValueTooLarge,
    ValueOfDeletedKey,
    KeyLineBreak,
    Nul,
};

// How a key's name shows a line break in messages.
inline constexpr char16_t kShownLineBreak = u'⏎';

struct TRegParseError {
    TRegFault fault = TRegFault::None;
    std::size_t line = 0; // 1-based; 0 without a fault
    // In the form of exports, the key whose name holds a line break when that is the fault: its
    // path as the key line gives it, each line break shown as kShownLineBreak, at most 4,096 units
    // of it (then ending "…"). Empty for any other verdict.
    std::u16string brokenKey;
    explicit operator bool() const noexcept { return fault != TRegFault::None; }
    // German: u"Zeile 7: unvollständige Hex-Daten"; empty without a fault.
    std::u16string Message() const;
};

struct TRegParseOptions {
    // Only the form the editor writes in an export (the completeness check): the version 5.00
    // header and an empty line after it, no comments, at least one key, and the file ends as the
    // editor ends every key block, with an empty line. A value after a key deletion and a NUL are
    // then accepted as the check always has; otherwise they are faults. A key line that the editor
    // broke over several lines because the key's name holds a line break (any program may create
    // such a key) is read on to the line that ends it and gives the fault KeyLineBreak and the
    // key's path; a key line that was only cut (the next line starts a key or value, the file ends,
    // more breaks than a name of 255 characters can hold) is an invalid key line.
    bool editorExport = false;
    // False: only the verdict and the events' kinds, lines and types; no key, name or data is
    // kept, so no bound below applies and memory stays the same for any file.
    bool keepData = true;
    // The bounds, in UTF-16 units and bytes. A key path's: the registry names an object with at
    // most 32,767 units; a value name's: the registry's limit; a value's data: far above what the
    // registry is meant to hold, yet a fixed amount of memory.
    std::size_t maxKeyUnits = 32767;
    std::size_t maxNameUnits = 16383;
    std::size_t maxDataBytes = std::size_t(16) << 20;
};

using TRegEventHandler = std::function<void(const TRegEvent&)>;

// The push side: bytes are fed as they come, and every event goes to the handler before Feed
// returns. TRegReader pulls through the same parser.
class TRegParser {
public:
    explicit TRegParser(TRegParseOptions options = {});

    // The next bytes of the file. `handler` may be empty when only the verdict matters.
    void Feed(std::span<const std::uint8_t> bytes, const TRegEventHandler& handler = {});
    void Feed(const std::uint8_t* data, std::size_t size, const TRegEventHandler& handler = {})
    {
        Feed(std::span<const std::uint8_t>(data, size), handler);
    }
    // The end of the file: the last event if the last line needs no line break, and the verdict.
    TRegParseError Finish(const TRegEventHandler& handler = {});
    // True once a fault is known: nothing more is read.
    bool Failed() const noexcept;
    // Known once the header line has ended.
    TRegFormat Format() const noexcept { return format_; }
    // The verdict so far: no fault until one is found.
    TRegParseError Error() const;

private:
    friend class TRegReader;
    enum class TState : std::uint8_t;
    enum class TInput : std::uint8_t { Utf16Le, Utf16Be, Utf8, Ansi };
    static constexpr std::size_t kUnits = 4096;

    // Takes bytes until an event is ready (TakeEvent) or all are used; returns the bytes taken.
    // `last`: no bytes follow these, so the end of the file is judged once all are read.
    std::size_t Consume(const std::uint8_t* data, std::size_t size, bool last);
    const TRegEvent* TakeEvent();
    bool Done() const noexcept { return Failed() || ended_; }

    void ChooseInput();
    std::size_t Decode(const std::uint8_t* data, std::size_t size, bool final);
    std::size_t Scan(const char16_t* p, std::size_t n);
    void EndLine();
    void EndFile();
    void KeepKeyText(const char16_t* p, std::size_t n);
    void BeginKeyBreak();
    void Emit(TRegEventKind kind, std::size_t line);
    void Fail(TRegFault fault, std::size_t line);
    bool PutNameUnits(const char16_t* p, std::size_t n);
    bool PutTextUnits(const char16_t* p, std::size_t n);
    bool PutByte(std::uint8_t b);
    bool PutKeyUnits(const char16_t* p, std::size_t n);

    TRegParseOptions options_;
    bool stopAtEvents_ = true;

    // Decoding
    bool inputKnown_ = false;
    TInput input_ = TInput::Utf8;
    std::uint8_t carry_[8] = {}; // the byte-order mark while undecided, then a cut unit or UTF-8 sequence
    std::size_t carryLength_ = 0;
    char16_t units_[kUnits];
    std::size_t unitPos_ = 0, unitCount_ = 0;
    bool anyUnit_ = false;
    bool ended_ = false;

    // Scanning
    TState state_;
    TState afterLiteral_;
    TRegFault fault_ = TRegFault::None;
    TRegFormat format_ = TRegFormat::Unknown;
    std::size_t line_ = 1;
    std::size_t faultLine_ = 0;
    std::size_t stringLine_ = 0;   // where the open string began
    std::size_t valueLine_ = 0;    // where the value being read began
    std::size_t count_ = 0;        // header characters matched, digits or leading blanks so far
    const char16_t* literal_ = nullptr; // the rest of the header, "dword:" or "hex" still to come
    std::uint32_t number_ = 0;     // the dword or hex type so far; the high digit of a byte
    char16_t root_[20] = {};       // the root name of a key line; the longest has 19 characters
    std::size_t rootLength_ = 0;
    char16_t keyLast_ = 0, keyBeforeLast_ = 0;
    bool afterCr_ = false;         // a CR ended the last chunk: an LF first in the next one belongs to it
    bool sawCrLf_ = false;
    bool lastLineEmpty_ = false;
    bool sawKey_ = false;
    bool keyDeleted_ = false;      // the last key line was a deletion
    bool lineDeletesKey_ = false;  // the key line being read is one
    bool ansiText_ = false;        // hex data of a text type in a REGEDIT4 file
    // The form of exports: the text of the last key line after its "[", up to 4,096 units, for
    // naming a key whose name holds a line break; its line breaks as kShownLineBreak.
    std::u16string keyText_;
    bool keyTextCut_ = false;
    std::size_t keyLine_ = 0;      // where that key line began
    bool afterKeyLine_ = false;    // the line before this one was a complete key line
    std::size_t keyBreaks_ = 0;    // line breaks read into the key line so far

    // What the events show
    std::u16string key_;
    std::u16string name_;
    std::uint32_t type_ = 0;
    std::vector<std::uint8_t> data_;
    TRegEvent event_;
    bool pending_ = false;
};

// The pull side: events one at a time from a byte source, read through a fixed buffer.
class TRegReader {
public:
    explicit TRegReader(TByteSource& source, TRegParseOptions options = {});
    // The next event; nullptr at the end of the file or at the first fault (see Error).
    const TRegEvent* Next();
    // The verdict once Next has returned nullptr.
    const TRegParseError& Error() const noexcept { return error_; }
    TRegFormat Format() const noexcept { return parser_.Format(); }

private:
    TByteSource& source_;
    TRegParser parser_;
    std::vector<std::uint8_t> buffer_;
    std::size_t at_ = 0, size_ = 0;
    bool eof_ = false;
    TRegParseError error_;
};

// The whole file at once; every event goes to `handler`.
TRegParseError ParseReg(std::span<const std::uint8_t> bytes, const TRegEventHandler& handler,
                        TRegParseOptions options = {});
