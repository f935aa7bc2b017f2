#pragma once
// The compare of a backup with the registry now as lines of text, for "hivekeep.exe /compare" and
// the scripts that read its standard output. No Windows here.
//
// One line per key and per value that differs, its fields separated by a tab:
//   key:   MARK <tab> key path
//   value: MARK <tab> key path <tab> value name <tab> backup <tab> now
// MARK is "+K", "-K", "~K" for a key added (there now, not in the backup), removed (in the backup,
// not there now) or changed (in both, values differ), and "+V", "-V", "~V" for a value. The value
// lines of a key follow its key line. An empty name is the default value. "backup" and "now" are
// the type and the data in short form ("REG_SZ \"Text\"", "REG_DWORD 42 (0x0000002A)"), empty on
// the side that lacks the value. Every field is one line: a character below U+0020, U+007F and
// the caret itself are written "^" and two hexadecimal digits ("^0A" a line feed, "^09" a tab,
// "^5E" a caret); nothing else is changed, backslashes included.
#include "export/RegCompare.h"

#include <cstddef>
#include <string>
#include <string_view>

// The field as one line without tabs (the escapes above).
std::u16string CompareField(std::u16string_view text);

// The type and data of a value in short form: texts quoted, at most kShownUnits of them (then
// "…" and the length); multi-strings quoted and joined by ", "; REG_DWORD and REG_QWORD of their
// proper size in decimal and hexadecimal; anything else as hexadecimal bytes, at most kShownBytes
// of them (then "…" and the size). A type without a name is "TYPE(0x...)". Not yet escaped.
inline constexpr std::size_t kShownUnits = 80;
inline constexpr std::size_t kShownBytes = 32;
std::u16string ShortValueText(const TRegValue& value);

// The lines of the outcome (each without its line break), in the outcome's order, handed to
// `line` one by one; the summary line (CompareSummary) is not among them.
template <class Line> void ForEachCompareLine(const TCompareOutcome& outcome, Line&& line);

std::u16string CompareKeyLine(const TKeyDifference& key);
std::u16string CompareValueLine(const TKeyDifference& key, const TValueDifference& value);

template <class Line> void ForEachCompareLine(const TCompareOutcome& outcome, Line&& line)
{
    for (const TKeyDifference& key : outcome.keys) {
        line(CompareKeyLine(key));
        for (const TValueDifference& value : key.values) line(CompareValueLine(key, value));
    }
}
