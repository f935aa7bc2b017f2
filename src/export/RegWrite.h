#pragma once
// Writing a .reg file in the form the registry editor exports, from keys and typed values: UTF-16LE
// with the byte-order mark FF FE, the header "Windows Registry Editor Version 5.00" and an empty
// line, then one block a key ("[KEY]" or "[-KEY]", its value lines, an empty line), every line
// ending CR LF. The .reg parser reads every value back with its type and bytes, whatever they are:
//
//   "name"=... / @=...   the value name between quotes with \\ and \" escaped (a CR or LF in a
//                        name as Wine's \r and \n); the default value as @
//   "text"               a REG_SZ whose bytes are a text ended by exactly one NUL, with no NUL,
//                        CR or LF inside: the editor's quoted form, \\ and \" escaped
//   dword:0000002a       a REG_DWORD of exactly 4 bytes
//   hex:01,ff            a REG_BINARY
//   hex(N):..            any other type, and a REG_SZ or REG_DWORD the forms above cannot carry
//                        (so a text with a line break, an odd size or a NUL inside comes back
//                        byte for byte from both editors, which read line breaks differently)
//
// Hex data wrap as the editor wraps them: ",\" at the end of a line once it reaches 77
// characters, the next line indented by two blanks.
#include "export/RegCompare.h"
#include "export/RegMerge.h"

#include <string>
#include <string_view>

// The value's line (without its line end): "name"=data, continued lines joined by ",\\\r\n  ".
std::u16string RegValueText(const TRegValue& value);

class TRegFileWriter {
public:
    // Writes the byte-order mark, the header and the empty line after it.
    explicit TRegFileWriter(TByteSink& sink);
    TRegFileWriter(const TRegFileWriter&) = delete;
    TRegFileWriter& operator=(const TRegFileWriter&) = delete;

    // "[path]": the values written next belong to this key.
    void Key(std::u16string_view path);
    // "[-path]": the import deletes the key with everything below it.
    void KeyDeletion(std::u16string_view path);
    // A value line of the last key.
    void Value(const TRegValue& value);
    // "name"=- : the import deletes the value of the last key.
    void ValueDeletion(std::u16string_view name);
    // Ends the last block with its empty line and writes out what is buffered. Call once, last.
    void Finish();

private:
    void Line(std::u16string_view text);
    void EndBlock();
    void Flush();

    TByteSink& sink_;
    std::vector<std::uint8_t> buffer_;
    bool inBlock_ = false;
};
