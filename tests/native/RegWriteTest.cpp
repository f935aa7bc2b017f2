// The .reg writer: every value written reads back through the parser with its type and bytes, in
// the editor's forms where they carry the value, and the file is one the completeness check and
// an import read.
#include "export/RegWrite.h"

#include "RegBytes.h"
#include "common/Text.h"
#include "export/RegBackup.h"
#include "export/RegCheck.h"
#include "export/RegParse.h"

#include <gtest/gtest.h>

namespace {

Bytes Text(std::u16string_view text, bool terminated = true)
{
    Bytes out;
    for (char16_t c : text) {
        out.push_back(static_cast<std::uint8_t>(c & 0xFF));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    if (terminated) out.insert(out.end(), {0, 0});
    return out;
}

Bytes Pattern(std::size_t size)
{
    Bytes out(size);
    for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(i * 37 + 11);
    return out;
}

struct Case {
    const char* what;
    TRegValue value;
    std::u16string form; // the start of the value's line after "="
};

std::vector<Case> Cases()
{
    return {
        {"text", {u"Name", 1, Text(u"Wert")}, u"\"Wert\""},
        {"empty text", {u"", 1, Text(u"")}, u"\"\""},
        {"quotes and backslashes", {u"a\"b\\c", 1, Text(u"C:\\Ordner\\ \"x\"")}, u"\"C:\\\\Ordner\\\\ \\\"x\\\"\""},
        {"umlauts, CJK, emoji", {u"ä中😀", 1, Text(u"Grüße 中文 😀🎉")}, u"\"Grüße 中文 😀🎉\""},
        {"text with a line break", {u"Zeilen", 1, Text(u"eins\r\nzwei\rdrei\nvier")}, u"hex(1):"},
        {"text without its NUL", {u"ohne", 1, Text(u"ohne Ende", false)}, u"hex(1):"},
        {"text with a NUL inside", {u"innen", 1, Text(std::u16string(u"vor\0nach", 8))}, u"hex(1):"},
        {"text of no bytes", {u"leer", 1, {}}, u"hex(1):"},
        {"text of odd size", {u"ungerade", 1, Bytes{'a', 0, 'b'}}, u"hex(1):"},
        {"dword", {u"Zahl", 4, Bytes{0x2a, 0, 0, 0x80}}, u"dword:8000002a"},
        {"dword of 3 bytes", {u"kurz", 4, Bytes{1, 2, 3}}, u"hex(4):01,02,03"},
        {"dword of no bytes", {u"nichts", 4, {}}, u"hex(4):"},
        {"binary", {u"Bytes", 3, Pattern(5)}, u"hex:0b,30,55,7a,9f"},
        {"binary of no bytes", {u"keine", 3, {}}, u"hex:"},
        {"long binary, wrapped", {u"lang", 3, Pattern(4096)}, u"hex:"},
        {"expand text", {u"Pfad", 2, Text(u"%SystemRoot%\\x")}, u"hex(2):"},
        {"multi text", {u"Liste", 7, Text(std::u16string(u"a\0b\0", 4))}, u"hex(7):"},
        {"qword", {u"Groß", 11, Pattern(8)}, u"hex(b):"},
        {"none", {u"Nichts", 0, {}}, u"hex(0):"},
        {"big-endian dword", {u"BE", 5, Pattern(4)}, u"hex(5):"},
        {"a type of nobody's", {u"Typ", 0x12345678, Pattern(3)}, u"hex(12345678):"},
        {"names that look like syntax", {u"\"=]\\[@", 1, Text(u"x")}, u"\"x\""},
        {"a name with a line break", {u"Zeile\r\numbruch", 3, Pattern(1)}, u"hex:"},
        {"a name of 255 units", {std::u16string(255, u'N'), 3, Pattern(300)}, u"hex:"},
    };
}

} // namespace

TEST(RegWrite, EveryValueReadsBackWithItsTypeAndBytes)
{
    TMemorySink sink;
    TRegFileWriter writer(sink);
    writer.KeyDeletion(u"HKEY_CURRENT_USER\\Software\\Weg");
    writer.Key(u"HKEY_CURRENT_USER\\Software\\Test ]= 中");
    for (const Case& c : Cases()) writer.Value(c.value);
    writer.Key(u"HKEY_CURRENT_USER\\Software\\Test ]= 中\\Leer");
    writer.Finish();

    const std::u16string text = [&] {
        std::u16string t;
        for (std::size_t i = 2; i + 1 < sink.bytes.size(); i += 2) t += static_cast<char16_t>(sink.bytes[i] | (sink.bytes[i + 1] << 8));
        return t;
    }();
    ASSERT_EQ(Bytes(sink.bytes.begin(), sink.bytes.begin() + 2), (Bytes{0xFF, 0xFE}));
    EXPECT_EQ(text.rfind(u"Windows Registry Editor Version 5.00\r\n\r\n[-HKEY_CURRENT_USER\\Software\\Weg]\r\n\r\n", 0), 0u);
    for (const Case& c : Cases()) {
        const std::u16string named = RegValueText({c.value.name, 3, {}}); // "name"=hex:
        EXPECT_NE(text.find(u"\r\n" + named.substr(0, named.size() - 4) + c.form), std::u16string::npos) << c.what;
    }
    // Hex data go on in lines of two blanks and at most 80 characters, as the editor writes them.
    std::size_t continued = 0;
    for (std::size_t at = 0, end; (end = text.find(u"\r\n", at)) != std::u16string::npos; at = end + 2) {
        if (text.compare(at, 2, u"  ") != 0) continue;
        ++continued;
        EXPECT_LE(end - at, 80u);
    }
    EXPECT_GT(continued, 4096u / 25);

    // Read back as an import reads it, and in the editor's export form by the completeness check.
    TMemorySource source(sink.bytes);
    const TRegFileContents contents = ReadRegFile(source);
    ASSERT_FALSE(contents.error) << Utf16ToUtf8(contents.error.Message());
    ASSERT_EQ(contents.deletedKeys, std::vector<std::u16string>{u"HKEY_CURRENT_USER\\Software\\Weg"});
    ASSERT_EQ(contents.keys.size(), 2u);
    EXPECT_TRUE(contents.keys[1].values.empty());
    const auto& values = contents.keys[0].values;
    ASSERT_EQ(values.size(), Cases().size());
    for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ(values[i], Cases()[i].value) << Cases()[i].what;
    EXPECT_TRUE(CheckRegExport(sink.bytes).complete);
}

// A file of key deletions alone is complete too (an undo file of keys that did not exist).
TEST(RegWrite, AFileOfDeletionsAloneIsComplete)
{
    TMemorySink sink;
    TRegFileWriter writer(sink);
    writer.KeyDeletion(u"HKEY_CURRENT_USER\\A");
    writer.Finish();
    EXPECT_EQ(sink.bytes, Utf16Le(u"Windows Registry Editor Version 5.00\r\n\r\n[-HKEY_CURRENT_USER\\A]\r\n\r\n"));
    EXPECT_TRUE(CheckRegExport(sink.bytes).complete);
}
