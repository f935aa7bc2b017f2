#include "export/RegCheck.h"

#include "RegBytes.h"
#include "common/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

Bytes Utf8(std::u16string_view text, bool bom = false)
{
    const std::string utf8 = Utf16ToUtf8(text);
    Bytes out(utf8.begin(), utf8.end());
    if (bom) out.insert(out.begin(), {0xEF, 0xBB, 0xBF});
    return out;
}

std::u16string Replaced(std::u16string text, std::u16string_view from, std::u16string_view to)
{
    for (std::size_t at = 0; (at = text.find(from, at)) != std::u16string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

// An export as the editor writes it (the shape taken from a real export under Wine): every value
// type, the default value, long hex wrapped at 80 columns with two-blank continuation lines, a
// long name whose hex starts on the next line after one byte, escaped quotes and backslashes,
// Wine's \r\n escapes, umlauts, CJK and an emoji (a surrogate pair in UTF-16), a key without
// values, and an empty line after each key block.
const std::u16string kExport =
    u"Windows Registry Editor Version 5.00\r\n"
    u"\r\n"
    u"[HKEY_CURRENT_USER\\Software\\Tessarel Prüfung]\r\n"
    u"@=\"Standard\"\r\n"
    u"\"bin\"=hex:01,02,ff\r\n"
    u"\"crlf\"=\"Zeile 1\\r\\nZeile 2\"\r\n"
    u"\"dw\"=dword:0000002a\r\n"
    u"\"empty\"=\"\"\r\n"
    u"\"emptybin\"=hex:\r\n"
    u"\"exp\"=hex(2):25,00,53,00,79,00,73,00,74,00,65,00,6d,00,52,00,6f,00,6f,00,74,00,\\\r\n"
    u"  25,00,5c,00,78,00,00,00\r\n"
    u"\"longbin\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,\\\r\n"
    u"  15,16,17,18,19,1a,1b,1c,1d,1e,1f,20,21,22,23,24,25,26,27,28,29,2a,2b,2c,2d,\\\r\n"
    u"  2e,2f,30,31,32,33,34,35,36,37,38,39,3a,3b,3c,3d,3e,3f,40,41,42,43,44,45,46,\\\r\n"
    u"  47,48,49,4a,4b,4c,4d,4e,4f,50,51,52,53,54,55,56,57,58,59,5a,5b,5c,5d,5e,5f,\\\r\n"
    u"  60,61,62,63\r\n"
    u"\"multi\"=hex(7):61,00,00,00,62,00,00,00,00,00\r\n"
    u"\"nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\"=hex:00,\\\r\n"
    u"  01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,17,18,19,\\\r\n"
    u"  1a,1b,1c,1d,1e,1f\r\n"
    u"\"none\"=hex(0):\r\n"
    u"\"qw\"=hex(b):05,00,00,00,00,00,00,00\r\n"
    u"\"s\"=\"Wert mit \\\"Quote\\\" und \\\\Backslash\"\r\n"
    u"\"Größe 中文 😀\"=\"Äußerst 𝄞 😀\"\r\n"
    u"\"na\\\"me\\\\x\"=\"v\"\r\n"
    u"\r\n"
    u"[HKEY_CURRENT_USER\\Software\\Tessarel Prüfung\\Sub \"Q\" ä中😀]\r\n"
    u"\"type\"=hex(100000):00\r\n"
    u"\r\n"
    u"[HKEY_CURRENT_USER\\Software\\Tessarel Prüfung\\Leer]\r\n"
    u"\r\n";

// The 1-based line in which `prefix`, a beginning of kExport, ends.
std::size_t LineAt(std::u16string_view prefix)
{
    std::size_t line = 1;
    for (std::size_t at = 0; (at = prefix.find(u"\r\n", at)) != std::u16string_view::npos; at += 2) ++line;
    return line;
}

// kExport up to and including the first occurrence of `end`.
std::u16string CutAfter(std::u16string_view end)
{
    const std::size_t at = kExport.find(end);
    EXPECT_NE(at, std::u16string::npos) << Utf16ToUtf8(end);
    return kExport.substr(0, at + end.size());
}

std::u16string Reason(std::size_t line, std::u16string_view text) { return u"Zeile " + IntToText(line) + u": " + std::u16string(text); }

struct Case {
    const char* what;
    Bytes bytes;
    std::u16string reason; // empty: complete
};

std::vector<Case> Cases()
{
    const std::u16string header = u"Windows Registry Editor Version 5.00\r\n\r\n";
    const std::u16string key = u"[HKEY_CURRENT_USER\\x]\r\n";
    // One value line after a key, as a whole export.
    auto oneValue = [&](std::u16string_view value) { return Utf16Le(header + key + std::u16string(value) + u"\r\n\r\n"); };
    const std::u16string cutHex = CutAfter(u"  15,16,17,1");
    const std::u16string cutBackslash = CutAfter(u"2a,2b,2c,2d,\\");
    const std::u16string cutString = CutAfter(u"\"s\"=\"Wert mit \\\"Quo");
    const std::u16string cutKey = CutAfter(u"[HKEY_CURRENT_USER\\Software\\Tessarel Prüfung\\Su");
    const std::u16string lastValue = CutAfter(u"\"type\"=hex(100000):00");
    const std::size_t last = LineAt(kExport) - 1; // the final empty line
    Bytes oddLength = Utf16Le(kExport);
    oddLength.pop_back();
    Bytes trailingByte = Utf16Le(kExport);
    trailingByte.push_back(0x0A);
    Bytes zeroFilled = Utf16Le(kExport);
    zeroFilled.resize(zeroFilled.size() + 64, 0);
    Bytes withoutBom = Utf16Le(kExport);
    withoutBom.erase(withoutBom.begin(), withoutBom.begin() + 2);

    return {
        // Complete exports, in every encoding and line end the merge reads.
        {"as the editor writes it", Utf16Le(kExport), u""},
        {"UTF-8 without BOM, LF", Utf8(Replaced(kExport, u"\r\n", u"\n")), u""},
        {"UTF-8 with BOM, CR LF", Utf8(kExport, true), u""},
        {"UTF-16BE", Utf16Be(kExport), u""},
        {"lone CR line ends", Utf16Le(Replaced(kExport, u"\r\n", u"\r")), u""},
        {"deletions", Utf16Le(header + u"[-HKEY_LOCAL_MACHINE\\Software\\Alt]\r\n\r\n" + key + u"\"a\"=-\r\n@=-\r\n\r\n"), u""},
        {"a bare root, a key named as given in any case",
         Utf16Le(header + u"[HKEY_USERS]\r\n\r\n[hkey_current_user\\Software\\a]b]\r\n\r\n"), u""},
        // The editor on Windows writes the line breaks of a REG_SZ as they are.
        {"a string over several lines", oneValue(u"\"Query\"=\"SELECT *\r\n\r\nFROM \\\"t\\\"\""), u""},
        {"a first hex line with no byte", oneValue(u"\"x\"=hex:\\\r\n  00,01"), u""},
        {"upper-case hex digits", oneValue(u"\"x\"=hex(A):0A,FF\r\n\"y\"=dword:ABCDEF01"), u""},

        // Cut off by a full disk.
        {"cut inside a hex continuation line", Utf16Le(cutHex), Reason(LineAt(cutHex), u"unvollständige Hex-Daten")},
        {"cut after ,\\", Utf16Le(cutBackslash), Reason(LineAt(cutBackslash), u"unvollständige Hex-Daten")},
        {"cut after ,\\ and its line break", Utf16Le(cutBackslash + u"\r\n"),
         Reason(LineAt(cutBackslash), u"unvollständige Hex-Daten")},
        {"cut after a byte", Utf16Le(CutAfter(u"  60,61")), Reason(LineAt(CutAfter(u"  60,61")), u"unvollständige Hex-Daten")},
        {"cut inside a quoted string", Utf16Le(cutString), Reason(LineAt(cutString), u"Zeichenkette nicht abgeschlossen")},
        {"cut inside a string that runs over lines", Utf16Le(header + key + u"\"Query\"=\"SELECT *\r\nFROM"),
         Reason(4, u"Zeichenkette nicht abgeschlossen")},
        {"cut inside a key line", Utf16Le(cutKey), Reason(LineAt(cutKey), u"Datei endet mitten in der Zeile")},
        {"missing final line break", Utf16Le(kExport.substr(0, kExport.size() - 2)),
         Reason(last - 1, u"Leerzeile am Ende fehlt")},
        {"missing line break after the last key line", Utf16Le(kExport.substr(0, kExport.size() - 4)),
         Reason(last - 1, u"Datei endet mitten in der Zeile")},
        {"hex line without its line break", Utf16Le(lastValue), Reason(LineAt(lastValue), u"unvollständige Hex-Daten")},
        {"dword line without its line break", Utf16Le(CutAfter(u"dword:0000002a")),
         Reason(LineAt(CutAfter(u"dword:")), u"Datei endet mitten in der Zeile")},
        {"cut at the end of a value line", Utf16Le(lastValue + u"\r\n"), Reason(LineAt(lastValue), u"Leerzeile am Ende fehlt")},
        {"cut between CR and LF", Utf16Le(kExport.substr(0, kExport.size() - 1)), Reason(last, u"Datei endet mitten im Zeilenende")},
        {"cut between CR and LF of a value line", Utf16Le(lastValue + u"\r"),
         Reason(LineAt(lastValue), u"Datei endet mitten im Zeilenende")},
        {"odd UTF-16 length", oddLength, Reason(last + 1, u"Datei endet mitten in einem Zeichen")},
        {"a byte after the end", trailingByte, Reason(last + 1, u"Datei endet mitten in einem Zeichen")},
        {"zero bytes after the end", zeroFilled, Reason(last + 1, u"ungültige Zeile")},
        {"nothing after the header", Utf16Le(header), Reason(2, u"Export enthält keinen Schlüssel")},
        {"only the header line", Utf16Le(u"Windows Registry Editor Version 5.00\r\n"),
         Reason(2, u"Leerzeile nach der Kopfzeile fehlt")},
        {"cut inside the header", Utf16Le(u"Windows Registry Edi"), Reason(1, u"falsche Kopfzeile")},
        {"empty file", Bytes{}, Reason(1, u"Datei ist leer")},
        {"only a byte-order mark", Bytes{0xFF, 0xFE}, Reason(1, u"Datei ist leer")},

        // Not an export of the editor, or damaged.
        {"missing header", Utf16Le(kExport.substr(header.size())), Reason(1, u"falsche Kopfzeile")},
        {"wrong header", Utf16Le(Replaced(kExport, u"Version 5.00", u"Version 4.00")), Reason(1, u"falsche Kopfzeile")},
        // The old format holds ANSI text: its hex(2) and hex(7) data mean something else.
        {"REGEDIT4", Utf8(Replaced(kExport, u"Windows Registry Editor Version 5.00", u"REGEDIT4")),
         Reason(1, u"falsche Kopfzeile")},
        {"UTF-16 without a byte-order mark", withoutBom, Reason(1, u"falsche Kopfzeile")},
        {"no empty line after the header", Utf16Le(u"Windows Registry Editor Version 5.00\r\n" + key + u"\r\n"),
         Reason(2, u"Leerzeile nach der Kopfzeile fehlt")},
        {"garbage line", Utf16Le(Replaced(kExport, u"\"empty\"=\"\"\r\n", u"\"empty\"=\"\"\r\nMüll\r\n")),
         Reason(LineAt(CutAfter(u"\"empty\"=\"\"\r\n")), u"ungültige Zeile")},
        {"blank-only line", oneValue(u"\"a\"=\"b\"\r\n "), Reason(5, u"ungültige Zeile")},
        {"dword with 7 digits", Utf16Le(Replaced(kExport, u"dword:0000002a", u"dword:000002a")),
         Reason(LineAt(CutAfter(u"dword:")), u"ungültiger DWORD-Wert")},
        {"dword with 9 digits", oneValue(u"\"a\"=dword:000000000"), Reason(4, u"ungültiger DWORD-Wert")},
        {"dword with a letter beyond f", oneValue(u"\"a\"=dword:0000000g"), Reason(4, u"ungültiger DWORD-Wert")},
        {"value before the first key", Utf16Le(header + u"\"a\"=\"b\"\r\n" + key + u"\r\n"),
         Reason(3, u"Wert vor dem ersten Schlüssel")},
        {"abbreviated root", Utf16Le(header + u"[HKCU\\Software]\r\n\r\n"), Reason(3, u"ungültige Schlüsselzeile")},
        {"unknown root", Utf16Le(header + u"[HKEY_DYN_DATA]\r\n\r\n"), Reason(3, u"ungültige Schlüsselzeile")},
        {"empty key name", Utf16Le(header + u"[HKEY_CURRENT_USER\\a\\\\b]\r\n\r\n"), Reason(3, u"ungültige Schlüsselzeile")},
        {"empty first key name", Utf16Le(header + u"[HKEY_CURRENT_USER\\\\a]\r\n\r\n"), Reason(3, u"ungültige Schlüsselzeile")},
        {"empty last key name", Utf16Le(header + u"[HKEY_CURRENT_USER\\a\\]\r\n\r\n"), Reason(3, u"ungültige Schlüsselzeile")},
        {"key line without ]", Utf16Le(header + u"[HKEY_CURRENT_USER\\a\r\n\r\n"), Reason(3, u"ungültige Schlüsselzeile")},
        {"text after the root's ]", Utf16Le(header + u"[HKEY_USERS]x\r\n\r\n"), Reason(3, u"ungültige Schlüsselzeile")},
        {"unknown type", oneValue(u"\"a\"=qword:1"), Reason(4, u"unbekannter Datentyp")},
        {"hex type that is no number", oneValue(u"\"a\"=hex(x):00"), Reason(4, u"unbekannter Datentyp")},
        {"hex type without digits", oneValue(u"\"a\"=hex():00"), Reason(4, u"unbekannter Datentyp")},
        {"one-digit byte", oneValue(u"\"a\"=hex:1,02"), Reason(4, u"ungültige Hex-Daten")},
        {"three-digit byte", oneValue(u"\"a\"=hex:001"), Reason(4, u"ungültige Hex-Daten")},
        {"hex line ending with a comma", oneValue(u"\"a\"=hex:00,"), Reason(4, u"unvollständige Hex-Daten")},
        {"empty continuation line", oneValue(u"\"a\"=hex:00,\\\r\n\r\n"), Reason(4, u"unvollständige Hex-Daten")},
        {"key line where the bytes go on", oneValue(u"\"a\"=hex:00,\\\r\n" + key), Reason(5, u"ungültige Hex-Daten")},
        {"text after ,\\", oneValue(u"\"a\"=hex:00,\\ "), Reason(4, u"ungültige Hex-Daten")},
        {"unknown escape", oneValue(u"\"a\"=\"x\\q\""), Reason(4, u"ungültige Escape-Sequenz")},
        {"text after the string", oneValue(u"\"a\"=\"b\" "), Reason(4, u"ungültige Wertzeile")},
        {"name without =", oneValue(u"\"a\" =\"b\""), Reason(4, u"ungültige Wertzeile")},
        {"text after a deletion", oneValue(u"\"a\"=-1"), Reason(4, u"ungültige Wertzeile")},
        {"quote left open in a name", oneValue(u"\"a=\"b\""), Reason(4, u"ungültige Wertzeile")},
    };
}

std::string Label(const Case& c) { return std::string(c.what) + ": " + Utf16ToUtf8(c.reason); }

void ExpectVerdict(const TRegCheckResult& result, const Case& c, const std::string& how)
{
    EXPECT_EQ(result.complete, c.reason.empty()) << Label(c) << how;
    EXPECT_EQ(result.reason, c.reason) << c.what << how;
    EXPECT_EQ(result.reason.empty(), result.line == 0) << c.what << how;
}

} // namespace

TEST(RegCheck, AcceptsOnlyCompleteExports)
{
    for (const Case& c : Cases()) ExpectVerdict(CheckRegExport(c.bytes), c, "");
}

// The verdict does not depend on how the bytes arrive: one at a time, or through a source that
// hands out a few bytes per read.
TEST(RegCheck, ChunksGiveTheSameVerdict)
{
    for (const Case& c : Cases()) {
        TRegExportCheck check;
        for (std::uint8_t b : c.bytes) check.Feed(&b, 1);
        ExpectVerdict(check.Finish(), c, " (byte by byte)");
        TMemorySource source(c.bytes, 7);
        ExpectVerdict(CheckRegExport(source), c, " (source)");
    }
}

// Every split point of small documents, complete and cut, in each encoding: a byte-order mark, a
// UTF-16 unit, a UTF-8 sequence or a CR LF cut by the chunk's end.
TEST(RegCheck, EverySplitPointGivesTheSameVerdict)
{
    const std::u16string small = u"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_USERS\\Ä中😀]\r\n"
                                 u"\"n\\\"😀\"=\"x\\\\y\"\r\n@=hex(7):00,\\\r\n  01\r\n\"d\"=dword:00000001\r\n\r\n";
    const Bytes documents[] = {
        Utf16Le(small), Utf16Be(small), Utf8(small), Utf8(small, true), Utf8(Replaced(small, u"\r\n", u"\n")),
        Utf16Le(Replaced(small, u"\r\n", u"\r")), Utf16Le(small.substr(0, small.find(u"  01"))),
        Utf8(small.substr(0, small.find(u"😀\"=") + 1)),
    };
    for (const Bytes& doc : documents) {
        const TRegCheckResult whole = CheckRegExport(doc);
        for (std::size_t split = 0; split <= doc.size(); ++split) {
            TRegExportCheck check;
            check.Feed(doc.data(), split);
            check.Feed(doc.data() + split, doc.size() - split);
            const TRegCheckResult parts = check.Finish();
            EXPECT_EQ(parts.complete, whole.complete) << "split at " << split;
            EXPECT_EQ(parts.reason, whole.reason) << "split at " << split;
        }
    }
    EXPECT_TRUE(CheckRegExport(documents[0]).complete);
}

// A fault found early ends the reading: the rest of a large file is not looked at.
TEST(RegCheck, StopsAtTheFirstFault)
{
    TRegExportCheck check;
    const Bytes head = Utf16Le(u"REGEDIT4\r\n");
    check.Feed(head);
    EXPECT_TRUE(check.Failed());
    check.Feed(Utf16Le(u"[HKEY_USERS]\r\n\r\n"));
    EXPECT_EQ(check.Finish().reason, u"Zeile 1: falsche Kopfzeile");
}

// A key whose name holds a line break: the editor writes its key line over several lines. The
// check names the key, its line breaks shown as "⏎", however the bytes arrive; a key line that
// was only cut is no such key.
TEST(RegCheck, NamesAKeyWhoseNameHoldsALineBreak)
{
    const std::u16string header = u"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\P]\r\n\"v\"=\"1\"\r\n\r\n";
    const std::u16string after = u"\r\n\"w\"=dword:00000001\r\n\r\n[HKEY_CURRENT_USER\\P\\Z]\r\n\r\n";
    // The key line of the key with that name, as the editor writes it.
    auto keyLine = [](std::u16string_view name) { return u"[HKEY_CURRENT_USER\\P\\" + std::u16string(name) + u"]"; };
    std::u16string deep; // 20 names of 255 characters: longer than a message shows
    for (int i = 0; i < 20; ++i) deep += std::u16string(255, u'x') + u"\\";
    std::u16string manyBreaks = u"a";
    for (int i = 0; i < 256; ++i) manyBreaks += u"\r\n";
    struct NameCase {
        const char* what;
        std::u16string text;      // the export after the first key block
        std::u16string reason;    // empty: complete
        std::u16string brokenKey; // empty: no key named
    };
    const NameCase cases[] = {
        {"a line break inside the name", keyLine(u"Zeile 1\r\nZeile 2") + after, Reason(6, u"Zeilenumbruch im Schlüsselnamen"),
         u"HKEY_CURRENT_USER\\P\\Zeile 1⏎Zeile 2"},
        {"LF alone", keyLine(u"a\nb") + after, Reason(6, u"Zeilenumbruch im Schlüsselnamen"), u"HKEY_CURRENT_USER\\P\\a⏎b"},
        {"first in the name", keyLine(u"\r\nb") + after, Reason(6, u"Zeilenumbruch im Schlüsselnamen"),
         u"HKEY_CURRENT_USER\\P\\⏎b"},
        {"last in the name", keyLine(u"a\r\n") + after, Reason(6, u"Zeilenumbruch im Schlüsselnamen"), u"HKEY_CURRENT_USER\\P\\a⏎"},
        {"two in a row", keyLine(u"a\r\n\r\nb") + after, Reason(6, u"Zeilenumbruch im Schlüsselnamen"),
         u"HKEY_CURRENT_USER\\P\\a⏎⏎b"},
        {"after a ] of the name", keyLine(u"a]\r\nb") + after, Reason(6, u"Zeilenumbruch im Schlüsselnamen"),
         u"HKEY_CURRENT_USER\\P\\a]⏎b"},
        {"a subkey of it follows", keyLine(u"a\r\nb") + u"\r\n\r\n" + keyLine(u"a\r\nb\\c") + after,
         Reason(6, u"Zeilenumbruch im Schlüsselnamen"), u"HKEY_CURRENT_USER\\P\\a⏎b"},
        {"a long path is shown cut", keyLine(deep + u"a\r\nb") + after, Reason(6, u"Zeilenumbruch im Schlüsselnamen"),
         (u"HKEY_CURRENT_USER\\P\\" + deep + u"a⏎b]").substr(0, 4096) + u"…"},
        // Key lines that were cut, not broken by a name.
        {"a key line follows", u"[HKEY_CURRENT_USER\\P\\a\r\n" + keyLine(u"b") + after, Reason(6, u"ungültige Schlüsselzeile"), u""},
        {"a value line ending with ] follows", u"[HKEY_CURRENT_USER\\P\\a\r\n\"v\"=\"[x]\"" + after,
         Reason(6, u"ungültige Schlüsselzeile"), u""},
        {"the file ends", u"[HKEY_CURRENT_USER\\P\\a\r\nb\r\n\r\n", Reason(6, u"ungültige Schlüsselzeile"), u""},
        {"more line breaks than a name holds", keyLine(manyBreaks) + after, Reason(6, u"ungültige Schlüsselzeile"), u""},
        {"names without line breaks", keyLine(u"a]b") + after, u"", u""},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes bytes = Utf16Le(header + c.text);
        const TRegCheckResult whole = CheckRegExport(bytes);
        EXPECT_EQ(whole.complete, c.reason.empty());
        EXPECT_EQ(Utf16ToUtf8(whole.reason), Utf16ToUtf8(c.reason));
        EXPECT_EQ(Utf16ToUtf8(whole.brokenKey), Utf16ToUtf8(c.brokenKey));
        TRegExportCheck check;
        for (std::uint8_t b : bytes) check.Feed(&b, 1);
        const TRegCheckResult bytewise = check.Finish();
        EXPECT_EQ(bytewise.reason, whole.reason);
        EXPECT_EQ(bytewise.brokenKey, whole.brokenKey);
    }
}

// The message of an export that does not count: the key with the line break and what to do, or
// the line of the fault.
TEST(RegCheck, FaultTextNamesTheKeyOrTheLine)
{
    TRegCheckResult broken;
    broken.line = 6;
    broken.reason = u"Zeile 6: Zeilenumbruch im Schlüsselnamen";
    broken.brokenKey = u"HKEY_CURRENT_USER\\P\\a⏎b";
    const std::u16string named = ExportFaultText(broken);
    EXPECT_EQ(named.rfind(u"Der Schlüssel „HKEY_CURRENT_USER\\P\\a⏎b“ enthält einen Zeilenumbruch (⏎) im Namen.", 0), 0u)
        << Utf16ToUtf8(named);
    EXPECT_NE(named.find(u"übrige Unterschlüssel"), std::u16string::npos);

    TRegCheckResult cut;
    cut.line = 7;
    cut.reason = u"Zeile 7: unvollständige Hex-Daten";
    EXPECT_EQ(ExportFaultText(cut), u"Die Exportdatei ist unvollständig (Zeile 7: unvollständige Hex-Daten).");
}
