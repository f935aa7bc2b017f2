#include "export/RegParse.h"

#include "RegBytes.h"
#include "common/Text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// An event with its views copied, so that a whole file's events can be compared.
struct Ev {
    TRegEventKind kind;
    std::size_t line;
    std::u16string key;
    std::u16string name;
    std::uint32_t type;
    Bytes data;
    // Compares all members, the line included, so two inputs count as equal only if their events
    // also begin on the same lines.
    bool operator==(const Ev&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Ev.
// Without it a failed comparison would not show the fields in readable form.
void PrintTo(const Ev& e, std::ostream* os)
{
    // Indexed by the numeric value of the kind, so the names must stand in the order of
    // TRegEventKind, and a new kind needs its entry here.
    static const char* const kinds[] = {"Key", "KeyDeletion", "Value", "ValueDeletion"};
    *os << kinds[static_cast<int>(e.kind)] << " line " << e.line << " [" << Utf16ToUtf8(e.key) << "] \""
        << Utf16ToUtf8(e.name) << "\" type " << e.type << " data";
    // The cast makes the stream print a number instead of a character. The base goes back to
    // decimal after each byte, since it would otherwise stick and turn the line number of the next
    // event into hex.
    for (std::uint8_t b : e.data) *os << ' ' << std::hex << int(b) << std::dec;
}

// Turns the views of an event into owned strings and bytes, so that the result no longer depends
// on the storage behind them once parsing goes on.
Ev Copy(const TRegEvent& e)
{
    return {e.kind, e.line, std::u16string(e.key), std::u16string(e.name), e.type, Bytes(e.data.begin(), e.data.end())};
}

struct Parsed {
    std::vector<Ev> events;
    TRegParseError error;
    // Overwritten after the run by both Parse and Pull.
    TRegFormat format = TRegFormat::Unknown;
};

// Push side in a single piece: one Feed with all bytes, then Finish. Default options apply unless
// the test passes its own.
Parsed Parse(const Bytes& bytes, TRegParseOptions options = {})
{
    Parsed out;
    TRegParser parser(options);
    // The same callback goes to Feed and to Finish, because a last line without its line break can
    // still complete a value at the end. Passing it to Feed alone would lose that event.
    auto keep = [&](const TRegEvent& e) { out.events.push_back(Copy(e)); };
    parser.Feed(bytes, keep);
    out.error = parser.Finish(keep);
    out.format = parser.Format();
    return out;
}

// The same through the pull side, the source handing out `chunk` bytes per read.
Parsed Pull(const Bytes& bytes, std::size_t chunk, TRegParseOptions options = {})
{
    Parsed out;
    TMemorySource source(bytes, chunk);
    // The reader draws from the source while Next runs, so the source is declared first and
    // outlives it.
    TRegReader reader(source, options);
    while (const TRegEvent* e = reader.Next()) out.events.push_back(Copy(*e));
    // Next returns null at the end of the input as well as at a fault. Only the error tells the
    // two apart, so it is read after the loop.
    out.error = reader.Error();
    out.format = reader.Format();
    return out;
}

// Text as UTF-16LE bytes of a REG_SZ, with the terminating NUL.
Bytes Sz(std::u16string_view text)
{
    Bytes out = Utf16Le(text);
    // Drops the two-byte mark that Utf16Le puts in front, as registry data has none. Sz of "x" is
    // thus 78 00 00 00, and Sz of an empty text is just the two zero bytes.
    out.erase(out.begin(), out.begin() + 2);
    out.insert(out.end(), {0, 0});
    return out;
}

Bytes Utf8(std::u16string_view text, bool bom = false)
{
    const std::string utf8 = Utf16ToUtf8(text);
    Bytes out(utf8.begin(), utf8.end());
    // The mark goes in as raw bytes after the conversion, so the text itself is the same with and
    // without it.
    if (bom) out.insert(out.begin(), {0xEF, 0xBB, 0xBF});
    return out;
}

// 8-bit text: each unit below 0x100 one byte (what the tests write in REGEDIT4 files).
Bytes Latin(std::u16string_view text)
{
    Bytes out;
    // The cast keeps only the low eight bits. A euro sign, U+20AC, would become AC, so callers put
    // U+0080 in its place first to get the Windows-1252 byte 80.
    for (char16_t c : text) out.push_back(static_cast<std::uint8_t>(c));
    return out;
}

const std::u16string kHeader = u"Windows Registry Editor Version 5.00\r\n\r\n";
const std::u16string kKeyLine = u"[HKEY_CURRENT_USER\\Software\\Test]\r\n";
// The path between the brackets of kKeyLine. The two must be changed together, and the bounds test
// also relies on its length: 17 units for the root, 9 for \Software and 5 for \Test, 31 in all.
const std::u16string kKey = u"HKEY_CURRENT_USER\\Software\\Test";

// Builds the full message for a fault, for example "Zeile 4: " and the text. The faults test reads
// the number back out of it, so the six characters before the number matter.
std::u16string Reason(std::size_t line, std::u16string_view text) { return u"Zeile " + IntToText(line) + u": " + std::u16string(text); }

} // namespace

// Each value line (or lines) as the editor writes it, and what the registry holds after the
// import: the name, the type and every byte.
TEST(RegParse, EveryValueTypeAndEscapeGivesTheRegistrysBytes)
{
    struct Case {
        const char* what;
        std::u16string lines;
        std::u16string name;
        std::uint32_t type;
        Bytes data;
    };
    // Longer than any other name here, and still expected to be read under the default options.
    const std::u16string longName(300, u'n');
    // The lines carry no final line break, as the loop adds it. The digits of a dword are written
    // highest first but stored lowest byte first, so 0000002a gives 2a 00 00 00. The number in
    // hex(...) is itself hexadecimal, so hex(b) is type 11. Hex data are taken as they stand, with
    // no check against the type: hex(4) with nothing after it is a type 4 value of zero bytes, and
    // hex(1):61,00 gains no terminator.
    const Case cases[] = {
        {"default value", u"@=\"Standard\"", u"", 1, Sz(u"Standard")},
        {"empty name is the default too", u"\"\"=\"x\"", u"", 1, Sz(u"x")},
        {"empty string", u"\"s\"=\"\"", u"s", 1, Bytes{0, 0}},
        {"quote and backslash escaped", u"\"s\"=\"Wert mit \\\"Quote\\\" und \\\\Backslash\\\\\"", u"s", 1,
         Sz(u"Wert mit \"Quote\" und \\Backslash\\")},
        {"Wine's escapes", u"\"s\"=\"Zeile 1\\r\\nZeile 2\\r\"", u"s", 1, Sz(u"Zeile 1\r\nZeile 2\r")},
        {"line breaks inside the quotes as written", u"\"q\"=\"SELECT *\r\n\r\nFROM t\nWHERE\rx\"", u"q", 1,
         Sz(u"SELECT *\r\n\r\nFROM t\nWHERE\rx")},
        {"umlauts, CJK, a surrogate pair", u"\"Größe 中文 😀\"=\"Äußerst 𝄞\"", u"Größe 中文 😀", 1, Sz(u"Äußerst 𝄞")},
        {"characters that look like syntax", u"\"=]\\\\[@;\"=\"a=b ]x[ @ ; hex:00\"", u"=]\\[@;", 1, Sz(u"a=b ]x[ @ ; hex:00")},
        {"name escapes", u"\"na\\\"me\\\\x\\r\\n\"=\"v\"", u"na\"me\\x\r\n", 1, Sz(u"v")},
        {"name over two lines", u"\"zwei\r\nZeilen\"=\"v\"", u"zwei\r\nZeilen", 1, Sz(u"v")},
        {"a long name", u"\"" + longName + u"\"=dword:00000001", longName, 4, {1, 0, 0, 0}},
        {"dword", u"\"dw\"=dword:0000002a", u"dw", 4, {0x2a, 0, 0, 0}},
        {"dword in capitals", u"\"dw\"=dword:ABCDEF01", u"dw", 4, {0x01, 0xef, 0xcd, 0xab}},
        {"dword of all ones", u"@=dword:ffffffff", u"", 4, {0xff, 0xff, 0xff, 0xff}},
        {"binary", u"\"bin\"=hex:01,02,ff,Ab", u"bin", 3, {0x01, 0x02, 0xff, 0xab}},
        {"empty binary", u"\"bin\"=hex:", u"bin", 3, {}},
        {"binary over lines", u"\"bin\"=hex:00,01,\\\r\n  02,03,\\\r\n\t04", u"bin", 3, {0, 1, 2, 3, 4}},
        {"no byte before the first line break", u"\"x\"=hex:\\\r\n  00,01", u"x", 3, {0, 1}},
        {"continuation without indentation", u"\"x\"=hex:00,\\\r\n01", u"x", 3, {0, 1}},
        {"REG_NONE empty", u"\"none\"=hex(0):", u"none", 0, {}},
        {"REG_NONE with data", u"\"none\"=hex(0):00,ff", u"none", 0, {0, 0xff}},
        {"REG_SZ as hex, kept as it is", u"\"sz\"=hex(1):61,00", u"sz", 1, {0x61, 0}},
        {"REG_EXPAND_SZ", u"\"exp\"=hex(2):25,00,41,00,25,00,00,00", u"exp", 2, {0x25, 0, 0x41, 0, 0x25, 0, 0, 0}},
        {"REG_DWORD of no bytes", u"\"d0\"=hex(4):", u"d0", 4, {}},
        {"REG_DWORD_BIG_ENDIAN", u"\"be\"=hex(5):01,02,03,04", u"be", 5, {1, 2, 3, 4}},
        {"REG_LINK", u"\"ln\"=hex(6):5c,00", u"ln", 6, {0x5c, 0}},
        {"REG_MULTI_SZ", u"\"multi\"=hex(7):61,00,00,00,62,00,00,00,00,00", u"multi", 7, {0x61, 0, 0, 0, 0x62, 0, 0, 0, 0, 0}},
        {"REG_RESOURCE_LIST", u"\"rl\"=hex(8):09", u"rl", 8, {9}},
        {"REG_QWORD", u"\"qw\"=hex(b):05,00,00,00,00,00,00,80", u"qw", 11, {5, 0, 0, 0, 0, 0, 0, 0x80}},
        {"REG_QWORD in capitals", u"\"qw\"=hex(B):01", u"qw", 11, {1}},
        {"a type number of nobody's", u"\"t\"=hex(100000):00", u"t", 0x100000, {0}},
        {"the largest type number", u"\"t\"=hex(FFFFFFFF):00", u"t", 0xFFFFFFFF, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Parsed p = Parse(Utf16Le(kHeader + kKeyLine + c.lines + u"\r\n\r\n"));
        EXPECT_FALSE(p.error) << Utf16ToUtf8(p.error.Message());
        // Stops this test on a wrong count, since the next lines index both events.
        ASSERT_EQ(p.events.size(), 2u);
        // A key event has no name and no data and reports type 0, so the comparison also catches
        // leftovers in those fields.
        EXPECT_EQ(p.events[0], (Ev{TRegEventKind::Key, 3, kKey, u"", 0, {}}));
        EXPECT_EQ(p.events[1], (Ev{TRegEventKind::Value, 4, kKey, c.name, c.type, c.data}));
    }
}

// A file of keys, deletions, comments and blank lines: the events in order, each with the line it
// begins on and the key its values belong to.
TEST(RegParse, KeysDeletionsAndCommentsInOrder)
{
    const std::u16string text = u"Windows Registry Editor Version 5.00\r\n"
                                u"; eine Sicherung\r\n"
                                u"[-HKEY_LOCAL_MACHINE\\Software\\Alt]\r\n"
                                u"\r\n"
                                u"[HKEY_USERS]\r\n"
                                u"[hkey_current_user\\Software\\a]b\\Klammer ] \"Q\"]\r\n"
                                u"\"a\"=-\r\n"
                                u";\"b\"=\"kein Wert\"\r\n"
                                u"@=-\r\n"
                                u"\"lang\"=hex:01,\\\r\n"
                                u"  02\r\n"
                                u"\"c\"=dword:00000003\r\n"
                                u"\r\n";
    // The path reaches to the last bracket of its line, so brackets, blanks and quotes inside
    // belong to it. The root is accepted in lower case and reported as written.
    const std::u16string second = u"hkey_current_user\\Software\\a]b\\Klammer ] \"Q\"";
    const std::vector<Ev> expected = {
        {TRegEventKind::KeyDeletion, 3, u"HKEY_LOCAL_MACHINE\\Software\\Alt", u"", 0, {}},
        {TRegEventKind::Key, 5, u"HKEY_USERS", u"", 0, {}},
        {TRegEventKind::Key, 6, second, u"", 0, {}},
        {TRegEventKind::ValueDeletion, 7, second, u"a", 0, {}},
        {TRegEventKind::ValueDeletion, 9, second, u"", 0, {}},
        {TRegEventKind::Value, 10, second, u"lang", 3, {1, 2}},
        {TRegEventKind::Value, 12, second, u"c", 4, {3, 0, 0, 0}},
    };
    const Parsed p = Parse(Utf16Le(text));
    EXPECT_FALSE(p.error) << Utf16ToUtf8(p.error.Message());
    EXPECT_EQ(p.format, TRegFormat::Version5);
    EXPECT_EQ(p.events, expected);
}

// The encodings the parser reads give the same events; a REGEDIT4 file is 8-bit Windows-1252
// text whose strings and text-typed hex data the import stores as UTF-16LE.
TEST(RegParse, EncodingsGiveTheSameEvents)
{
    // None of the strings runs over a line break. Breaks inside quotes are kept as data, so
    // changing the line ends below would otherwise change the values as well.
    const std::u16string body = u"[HKEY_CURRENT_USER\\Software\\Prüfung €]\r\n"
                                u"@=\"Grüße\"\r\n"
                                u"\"bin\"=hex:e4,80\r\n"
                                u"\"d\"=dword:00000010\r\n"
                                u"\r\n";
    // Replaces every occurrence and goes on behind the inserted text, so the replacement is not
    // searched again. The searched text must not be empty, as an empty one matches at every
    // position and the loop would not end.
    auto replaced = [](std::u16string text, std::u16string_view from, std::u16string_view to) {
        for (std::size_t at = 0; (at = text.find(from, at)) != std::u16string::npos; at += to.size())
            text.replace(at, from.size(), to);
        return text;
    };
    const std::u16string v5 = kHeader + body;
    // All other encodings are measured against this result, so it has to be sound before the
    // comparison means anything.
    const Parsed reference = Parse(Utf16Le(v5));
    ASSERT_FALSE(reference.error);
    ASSERT_EQ(reference.events.size(), 4u);
    // Pins one string to its exact bytes. Without this, a decoding mistake common to all encodings
    // would pass the comparisons.
    EXPECT_EQ(reference.events[1].data, Sz(u"Grüße"));

    // The REGEDIT4 rows swap the euro sign for U+0080 before Latin narrows the text. The last row
    // also swaps the line breaks of the body, while its header is already written with LF.
    const struct {
        const char* what;
        Bytes bytes;
        TRegFormat format;
    } inputs[] = {
        {"UTF-16BE", Utf16Be(v5), TRegFormat::Version5},
        {"UTF-8 with a mark", Utf8(v5, true), TRegFormat::Version5},
        {"UTF-8 without a mark, LF", Utf8(replaced(v5, u"\r\n", u"\n")), TRegFormat::Version5},
        {"lone CR line ends", Utf16Le(replaced(v5, u"\r\n", u"\r")), TRegFormat::Version5},
        {"REGEDIT4 in Windows-1252", Latin(replaced(u"REGEDIT4\r\n\r\n" + body, u"€", u"\x80")), TRegFormat::Regedit4},
        {"REGEDIT4 with LF", Latin(replaced(replaced(u"REGEDIT4\n\n" + body, u"\r\n", u"\n"), u"€", u"\x80")),
         TRegFormat::Regedit4},
    };
    for (const auto& in : inputs) {
        SCOPED_TRACE(in.what);
        const Parsed p = Parse(in.bytes);
        EXPECT_FALSE(p.error) << Utf16ToUtf8(p.error.Message());
        EXPECT_EQ(p.format, in.format);
        // Lines are part of the comparison, so LF alone and CR alone must each count as one line
        // break, just as CR LF does.
        EXPECT_EQ(p.events, reference.events);
    }

    // REGEDIT4: 0x80 is the euro sign, an undefined byte keeps its value; hex data of a text type
    // become UTF-16LE byte by byte, other hex data stay as they are.
    const Bytes ansi = Latin(u"REGEDIT4\r\n\r\n[HKEY_USERS\\x]\r\n\"s\"=\"\x80\x81\xe4\"\r\n"
                             u"\"sz\"=hex(1):80,00\r\n\"exp\"=hex(2):25,e4,25,00\r\n\"multi\"=hex(7):61,00,00\r\n"
                             u"\"bin\"=hex:80,e4\r\n\"none\"=hex(0):80\r\n");
    const Parsed p = Parse(ansi);
    ASSERT_FALSE(p.error) << Utf16ToUtf8(p.error.Message());
    ASSERT_EQ(p.events.size(), 7u);
    // The bytes 80 81 e4 become U+20AC, U+0081 and U+00E4, with the terminator added because this
    // is a quoted string.
    EXPECT_EQ(p.events[1].data, Sz(u"€\x81ä"));
    // From hex(1):80,00 the byte 80 becomes AC 20 and the zero becomes two zeros. That zero is the
    // one in the file; none is added to hex data.
    EXPECT_EQ(p.events[2].data, (Bytes{0xAC, 0x20, 0, 0}));
    EXPECT_EQ(p.events[3].data, (Bytes{0x25, 0, 0xE4, 0, 0x25, 0, 0, 0}));
    // Three bytes in the file, 61 00 00, become six, because zeros are widened like any other
    // byte.
    EXPECT_EQ(p.events[4].data, (Bytes{0x61, 0, 0, 0, 0, 0}));
    // Type 3 is not a text type, and neither is type 0 below, so the byte 80 stays as it is
    // instead of turning into a euro sign.
    EXPECT_EQ(p.events[5].data, (Bytes{0x80, 0xE4}));
    EXPECT_EQ(p.events[6].data, (Bytes{0x80}));
}

// Faults, with the line they are in. A file cut off anywhere is a fault, never a shorter value.
TEST(RegParse, FaultsNameTheirLine)
{
    struct Case {
        const char* what;
        Bytes bytes;
        std::u16string reason;
        std::size_t events; // read before the fault
    };
    const std::u16string head = kHeader + kKeyLine; // the key is line 3
    // Takes a view and joins it by its length, so a NUL inside the text survives. The rows with a
    // NUL give their length explicitly, because a string built from the bare literal would end at
    // the NUL.
    auto doc = [&](std::u16string_view rest) { return Utf16Le(head + std::u16string(rest)); };
    Bytes oddLength = doc(u"\"a\"=\"b\"\r\n");
    oddLength.push_back(0x0A);
    Bytes withoutBom = doc(u"");
    withoutBom.erase(withoutBom.begin(), withoutBom.begin() + 2);
    const Case cases[] = {
        // Cut off.
        {"cut inside hex data", doc(u"\"a\"=hex:00,01,0"), Reason(4, u"unvollständige Hex-Daten"), 1},
        {"cut after a byte", doc(u"\"a\"=hex:00,01"), Reason(4, u"unvollständige Hex-Daten"), 1},
        {"cut after a comma", doc(u"\"a\"=hex:00,"), Reason(4, u"unvollständige Hex-Daten"), 1},
        {"cut after hex:", doc(u"\"a\"=hex:"), Reason(4, u"unvollständige Hex-Daten"), 1},
        {"continuation without its next line", doc(u"\"a\"=hex:00,\\\r\n"), Reason(4, u"unvollständige Hex-Daten"), 1},
        {"continuation cut after its blanks", doc(u"\"a\"=hex:00,\\\r\n  "), Reason(5, u"unvollständige Hex-Daten"), 1},
        {"continuation followed by an empty line", doc(u"\"a\"=hex:00,\\\r\n\r\n"), Reason(4, u"unvollständige Hex-Daten"), 1},
        {"cut inside a string", doc(u"\"a\"=\"Wert mit \\\"Quo"), Reason(4, u"Zeichenkette nicht abgeschlossen"), 1},
        {"cut inside a string that runs over lines", doc(u"\"a\"=\"SELECT *\r\nFROM"),
         Reason(4, u"Zeichenkette nicht abgeschlossen"), 1},
        {"cut inside a name", doc(u"\"na"), Reason(4, u"Zeichenkette nicht abgeschlossen"), 1},
        {"cut after the name", doc(u"\"a\"="), Reason(4, u"Datei endet mitten in der Zeile"), 1},
        {"cut inside dword", doc(u"\"a\"=dword:0000"), Reason(4, u"Datei endet mitten in der Zeile"), 1},
        {"cut inside a key line", Utf16Le(kHeader + u"[HKEY_CURRENT_USER\\Softw"), Reason(3, u"Datei endet mitten in der Zeile"), 0},
        {"key line without its line break", Utf16Le(kHeader + u"[HKEY_CURRENT_USER\\a]"),
         Reason(3, u"Datei endet mitten in der Zeile"), 0},
        {"cut between CR and LF", doc(u"\"a\"=hex:00\r"), Reason(4, u"Datei endet mitten im Zeilenende"), 2},
        {"odd UTF-16 length", oddLength, Reason(5, u"Datei endet mitten in einem Zeichen"), 2},
        {"cut inside the header", Utf16Le(u"Windows Registry Edi"), Reason(1, u"falsche Kopfzeile"), 0},
        {"header without its line break", Utf16Le(u"REGEDIT4"), Reason(1, u"Datei endet mitten in der Zeile"), 0},
        {"empty file", Bytes{}, Reason(1, u"Datei ist leer"), 0},
        {"only a byte-order mark", Bytes{0xFF, 0xFE}, Reason(1, u"Datei ist leer"), 0},

        // Damaged or not .reg at all.
        {"wrong header", Utf16Le(u"Windows Registry Editor Version 4.00\r\n\r\n"), Reason(1, u"falsche Kopfzeile"), 0},
        {"UTF-16 without a byte-order mark", withoutBom, Reason(1, u"falsche Kopfzeile"), 0},
        {"bad hex digit", doc(u"\"a\"=hex:00,0g\r\n"), Reason(4, u"ungültige Hex-Daten"), 1},
        {"one-digit byte", doc(u"\"a\"=hex:1,02\r\n"), Reason(4, u"ungültige Hex-Daten"), 1},
        {"blank inside hex", doc(u"\"a\"=hex:00, 01\r\n"), Reason(4, u"ungültige Hex-Daten"), 1},
        {"bad hex on a continuation line", doc(u"\"a\"=hex:00,\\\r\n  01,\\\r\n  0x\r\n"), Reason(6, u"ungültige Hex-Daten"), 1},
        {"key line where the bytes go on", doc(u"\"a\"=hex:00,\\\r\n" + kKeyLine), Reason(5, u"ungültige Hex-Daten"), 1},
        {"unterminated string before the next line", doc(u"\"a\"=\"b\r\n\"c\"=\"d\"\r\n"), Reason(5, u"ungültige Wertzeile"), 1},
        {"unknown escape", doc(u"\"a\"=\"x\\t\"\r\n"), Reason(4, u"ungültige Escape-Sequenz"), 1},
        // The editor's import stops reading at a NUL, as it is or escaped.
        {"escaped NUL", doc(u"\"a\"=\"x\\0y\"\r\n"), Reason(4, u"ungültige Escape-Sequenz"), 1},
        {"NUL in a string", doc(std::u16string(u"\"a\"=\"x\0y\"\r\n", 11)), Reason(4, u"Nullzeichen (U+0000)"), 1},
        {"NUL in a name", doc(std::u16string(u"\"a\0\"=-\r\n", 8)), Reason(4, u"Nullzeichen (U+0000)"), 1},
        {"NUL in a key path", Utf16Le(kHeader + std::u16string(u"[HKEY_USERS\\a\0b]\r\n", 18)), Reason(3, u"Nullzeichen (U+0000)"), 0},
        {"NUL in a comment", doc(std::u16string(u";\0\r\n", 4)), Reason(4, u"Nullzeichen (U+0000)"), 1},
        {"text after the string", doc(u"\"a\"=\"b\" \r\n"), Reason(4, u"ungültige Wertzeile"), 1},
        {"dword of 7 digits", doc(u"\"a\"=dword:0000001\r\n"), Reason(4, u"ungültiger DWORD-Wert"), 1},
        {"dword of 9 digits", doc(u"\"a\"=dword:000000001\r\n"), Reason(4, u"ungültiger DWORD-Wert"), 1},
        {"unknown type", doc(u"\"a\"=qword:1\r\n"), Reason(4, u"unbekannter Datentyp"), 1},
        {"hex type of 9 digits", doc(u"\"a\"=hex(000000001):00\r\n"), Reason(4, u"unbekannter Datentyp"), 1},
        {"value before any key", Utf16Le(kHeader + u"\"a\"=\"b\"\r\n" + kKeyLine), Reason(3, u"Wert vor dem ersten Schlüssel"), 0},
        {"value of a deleted key", Utf16Le(kHeader + u"[-HKEY_USERS\\x]\r\n\"a\"=\"b\"\r\n"),
         Reason(4, u"Wert in einem gelöschten Schlüssel"), 1},
        {"abbreviated root", Utf16Le(kHeader + u"[HKCU\\Software]\r\n"), Reason(3, u"ungültige Schlüsselzeile"), 0},
        {"empty key name", Utf16Le(kHeader + u"[HKEY_USERS\\a\\\\b]\r\n"), Reason(3, u"ungültige Schlüsselzeile"), 0},
        {"key line without ]", Utf16Le(kHeader + u"[HKEY_USERS\\a\r\n"), Reason(3, u"ungültige Schlüsselzeile"), 0},
        {"indented line", doc(u" \"a\"=\"b\"\r\n"), Reason(4, u"ungültige Zeile"), 1},
        {"zero units after the end", doc(std::u16string(u"\"a\"=\"b\"\r\n\0\0", 11)), Reason(5, u"ungültige Zeile"), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Parsed p = Parse(c.bytes);
        EXPECT_EQ(p.error.Message(), c.reason);
        EXPECT_EQ(p.error.line, c.reason.empty() ? 0 : std::stoul(Utf16ToUtf8(c.reason.substr(6))));
        // The events before the fault must have come through, and the faulty line must not have
        // added one.
        EXPECT_EQ(p.events.size(), c.events);
    }
}

// A last line that cannot go on is complete without its line break; one that may have been cut
// (hex data, a key line) is not.
TEST(RegParse, LastLineWithoutLineBreak)
{
    // Hex data could go on with a comma and more bytes. A key line could go on too, since a
    // closing bracket may be part of the path: [HKEY_USERS\b] might be the start of a longer one.
    // A closed string, eight dword digits or a deletion leave no room for more.
    const struct {
        const char* what;
        std::u16string last;
        bool complete;
    } cases[] = {
        {"closed string", u"\"a\"=\"b\"", true},         {"dword of 8 digits", u"\"a\"=dword:00000001", true},
        {"deletion", u"\"a\"=-", true},                  {"comment", u"; Ende", true},
        {"hex data", u"\"a\"=hex:00,01", false},         {"key line", u"[HKEY_USERS\\b]", false},
        {"empty hex", u"\"a\"=hex(0):", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Parsed p = Parse(Utf16Le(kHeader + kKeyLine + c.last));
        EXPECT_EQ(!p.error, c.complete) << Utf16ToUtf8(p.error.Message());
        if (c.complete) {
            // A comment gives no event, so only the key remains; the other complete lines add one
            // to it.
            EXPECT_EQ(p.events.size(), c.last.starts_with(u";") ? 1u : 2u);
        }
    }
}

// Key paths, names and data beyond their bounds are faults at the line where they begin; at the
// bound they are read. The check without data keeps nothing, so no bound applies there.
TEST(RegParse, BoundsAreFaultsNotAllocations)
{
    TRegParseOptions small;
    small.maxKeyUnits = 31; // the test key's path
    // Counted after the escapes are resolved: abc followed by an escaped backslash and an escaped
    // quote makes 5 units, one too many, though the file spends 7 characters on it.
    small.maxNameUnits = 4;
    // The terminating NUL of a string counts. "abc" takes 6 + 2 = 8 bytes and fits, while "abcd"
    // takes 10.
    small.maxDataBytes = 8;
    const struct {
        const char* what;
        std::u16string lines;
        std::u16string reason; // empty: read
        // Left out by most rows, which means the text is accepted. The row with both an overlong
        // path and an empty key name fails either way, but for its syntax once no length is
        // checked.
        std::u16string lean = u""; // the verdict without data kept
    } cases[] = {
        {"key path at the bound", u"[HKEY_CURRENT_USER\\abcdefghijklm]\r\n", u""},
        {"key path above it", u"[HKEY_CURRENT_USER\\abcdefghijklmn]\r\n", Reason(3, u"Schlüsselpfad zu lang")},
        {"key path above it before an empty name", u"[HKEY_CURRENT_USER\\abcdefghijklmn\\\\x]\r\n",
         Reason(3, u"Schlüsselpfad zu lang"), Reason(3, u"ungültige Schlüsselzeile")},
        {"name at the bound", kKeyLine + u"\"abcd\"=-\r\n", u""},
        {"name above it", kKeyLine + u"\"abcde\"=-\r\n", Reason(4, u"Wertname zu lang")},
        {"escaped name above it", kKeyLine + u"\"abc\\\\\\\"\"=-\r\n", Reason(4, u"Wertname zu lang")},
        {"string at the bound with its NUL", kKeyLine + u"\"s\"=\"abc\"\r\n", u""},
        {"string above it by its NUL", kKeyLine + u"\"s\"=\"abcd\"\r\n", Reason(4, u"Wert zu groß")},
        {"string over lines above it", kKeyLine + u"\"s\"=\"ab\r\n\r\nc\"\r\n", Reason(4, u"Wert zu groß")},
        {"hex at the bound", kKeyLine + u"\"h\"=hex:01,02,03,04,\\\r\n  05,06,07,08\r\n", u""},
        {"hex above it on a continuation line", kKeyLine + u"\"h\"=hex:01,02,03,04,\\\r\n  05,06,07,08,09\r\n",
         Reason(4, u"Wert zu groß")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes bytes = Utf16Le(kHeader + c.lines);
        EXPECT_EQ(Parse(bytes, small).error.Message(), c.reason);
        // One byte per read must give the same verdict, so a bound cannot depend on how much
        // arrives at once.
        EXPECT_EQ(Pull(bytes, 1, small).error.Message(), c.reason) << "byte by byte";
        TRegParseOptions check = small;
        check.keepData = false;
        const Parsed p = Parse(bytes, check);
        EXPECT_EQ(p.error.Message(), c.lean);
        // Events still arrive without kept data, but their key, name and data are empty. Where the
        // fault comes before any event, there is nothing to check here.
        for (const Ev& e : p.events) EXPECT_TRUE(e.key.empty() && e.name.empty() && e.data.empty());
    }
    // A REGEDIT4 text-typed hex byte takes two bytes in the registry.
    small.maxDataBytes = 3;
    EXPECT_EQ(Parse(Latin(u"REGEDIT4\r\n\r\n[HKEY_USERS\\x]\r\n\"t\"=hex(2):41,42\r\n"), small).error.Message(),
              Reason(4, u"Wert zu groß"));
    EXPECT_FALSE(Parse(Latin(u"REGEDIT4\r\n\r\n[HKEY_USERS\\x]\r\n\"t\"=hex(3):41,42,43\r\n"), small).error);
}

// How the bytes arrive changes nothing: every split point of a small file, byte by byte, and the
// pull side through a source of any chunk size give the same events and verdict.
TEST(RegParse, EveryWayOfFeedingGivesTheSameEvents)
{
    // Puts in one small file what a split can tear apart: characters of several bytes, a surrogate
    // pair, escapes, CR LF, a string over two lines and a continued hex value.
    const std::u16string text = kHeader + u"[HKEY_USERS\\Ä中😀]\r\n\"n\\\"😀\"=\"x\\\\y\r\nz\"\r\n@=hex(7):00,\\\r\n  01\r\n"
                                          u"; c\r\n\"d\"=dword:00000001\r\n[-HKEY_USERS\\weg]\r\n";
    // Includes inputs that end in a fault, since the verdict must not depend on the feeding
    // either. In the last row the search text matches the name and not the key, as only there a
    // quote follows the character, and the added 1 keeps just the first of its two units.
    const Bytes documents[] = {
        Utf16Le(text), Utf16Be(text), Utf8(text), Utf8(text, true),
        Latin(u"REGEDIT4\r\n\r\n[HKEY_USERS\\\xc4]\r\n\"a\"=\"b\r\n\"\r\n\"t\"=hex(2):e4,\\\r\n  00\r"),
        Utf16Le(text.substr(0, text.find(u"  01"))), // cut
        Utf8(text.substr(0, text.find(u"😀\"=") + 1)),  // cut inside a character's units
    };
    for (const Bytes& doc : documents) {
        const Parsed whole = Parse(doc);
        // Includes 0 and the full size, so one of the two calls gets an empty span. That must
        // neither give an event nor count as the end of the input.
        for (std::size_t split = 0; split <= doc.size(); ++split) {
            Parsed parts;
            // A new parser for each split, because it carries its position and any half-read line
            // from one Feed to the next.
            TRegParser parser;
            auto keep = [&](const TRegEvent& e) { parts.events.push_back(Copy(e)); };
            parser.Feed(std::span(doc).first(split), keep);
            parser.Feed(std::span(doc).subspan(split), keep);
            parts.error = parser.Finish(keep);
            EXPECT_EQ(parts.events, whole.events) << "split at " << split;
            EXPECT_EQ(parts.error.Message(), whole.error.Message()) << "split at " << split;
        }
        Parsed bytewise;
        TRegParser parser;
        auto keep = [&](const TRegEvent& e) { bytewise.events.push_back(Copy(e)); };
        // Puts a boundary between all bytes at once, which a single split cannot do: an escape or
        // a character of four bytes is then spread over several calls.
        for (std::uint8_t b : doc) parser.Feed(&b, 1, keep);
        bytewise.error = parser.Finish(keep);
        EXPECT_EQ(bytewise.events, whole.events);
        // A chunk of 3 falls out of step with the two-byte units of UTF-16, and SIZE_MAX puts no
        // limit on a read from the source's side.
        for (std::size_t chunk : {std::size_t(1), std::size_t(3), std::size_t(4096), SIZE_MAX}) {
            const Parsed pulled = Pull(doc, chunk);
            EXPECT_EQ(pulled.events, whole.events) << "chunk " << chunk;
            EXPECT_EQ(pulled.error.Message(), whole.error.Message()) << "chunk " << chunk;
            EXPECT_EQ(pulled.format, whole.format);
        }
    }
    // The comparisons above would also hold if every way failed alike. This makes sure that the
    // full text is read: one key, three values and one key deletion.
    EXPECT_EQ(Parse(documents[0]).events.size(), 5u);
    EXPECT_FALSE(Parse(documents[0]).error);
}

// A large file: events come out while it is read, in constant memory, and the reader stops
// reading at the first fault.
TEST(RegParse, ReaderStreamsAndStopsAtTheFirstFault)
{
    // Hands out at most 1000 bytes per read and counts the calls, which makes visible how far the
    // reader has gone in the input.
    class TCountingSource : public TByteSource {
    public:
        explicit TCountingSource(const Bytes& bytes) : source_(bytes, 1000) {}
        std::size_t Read(std::uint8_t* buffer, std::size_t size) override
        {
            ++reads;
            return source_.Read(buffer, size);
        }
        int reads = 0;

    private:
        TMemorySource source_;
    };
    std::u16string text = kHeader + kKeyLine;
    // Every seventh value, starting with i = 0, has one byte and the others have two, so the byte
    // total below also shows whether data of one value leak into the next.
    for (int i = 0; i < 2000; ++i) text += u"\"v" + IntToText(i) + u"\"=hex:" + std::u16string(i % 7 ? u"01,02" : u"03") + u"\r\n";
    const Bytes good = Utf16Le(text + u"\r\n");
    TCountingSource source(good);
    TRegReader reader(source);
    std::size_t values = 0, bytes = 0;
    const TRegEvent* first = reader.Next();
    ASSERT_NE(first, nullptr);
    // The mark, header and key line take 2 + 80 + 70 = 152 bytes, well within the first 1000. A
    // reader that gathered the whole input before giving an event would show more reads.
    EXPECT_EQ(source.reads, 1); // the first event after the first read
    while (const TRegEvent* e = reader.Next()) {
        ++values;
        bytes += e->data.size();
        // The counter has already been raised, so the first value gives 1 + 3 = 4, the line after
        // the key. The key event was taken before the loop and is not counted.
        EXPECT_EQ(e->line, values + 3);
    }
    EXPECT_FALSE(reader.Error());
    EXPECT_EQ(values, 2000u);
    // The multiples of 7 below 2000 number 285 + 1, the 1 being i = 0. Each saves one byte, so the
    // total is 4000 - 286 = 3714.
    EXPECT_EQ(bytes, 2000u * 2 - 2000u / 7 - 1);

    const Bytes bad = Utf16Le(kHeader + u"[HKCU\\x]\r\n" + text);
    TCountingSource badSource(bad);
    TRegReader badReader(badSource);
    EXPECT_EQ(badReader.Next(), nullptr);
    EXPECT_EQ(badReader.Error().Message(), Reason(3, u"ungültige Schlüsselzeile"));
    // Still one read after Next has returned null, so the rest of the input was left alone.
    EXPECT_EQ(badSource.reads, 1);
}
