#include "export/KeyPath.h"

#include "common/Text.h"

#include <gtest/gtest.h>

using namespace std::string_literals;

TEST(KeyPath, AcceptsFullRootNamesAndSingleBackslashes)
{
    const std::u16string accepted[] = {
        u"HKEY_CLASSES_ROOT", u"HKEY_CURRENT_USER", u"HKEY_LOCAL_MACHINE", u"HKEY_USERS", u"HKEY_CURRENT_CONFIG",
        // The root in any case of a to z, as the editor matches it.
        u"hkey_current_user\\Software", u"Hkey_Local_Machine\\SOFTWARE\\Classes",
        // A key name holds anything but a backslash: blanks, "/", "]", umlauts, CJK, an emoji.
        u"HKEY_CURRENT_USER\\Software\\a/b\\ x ", u"HKEY_USERS\\.DEFAULT\\[x]", u"HKEY_CURRENT_USER\\Größe\\中文\\😀",
        u"HKEY_CURRENT_USER\\" + std::u16string(255, u'k'), u"HKEY_CURRENT_USER\\" + std::u16string(255, u'k') + u"\\x",
    };
    for (const auto& path : accepted) EXPECT_EQ(KeyPathProblem(path), std::nullopt) << Utf16ToUtf8(path);
}

TEST(KeyPath, RefusesWhatTheEditorCannotExportExactly)
{
    const std::u16string root = u"Der Schlüsselpfad „%s“ beginnt nicht mit dem vollen Namen eines Stammschlüssels "
                                u"(HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS oder "
                                u"HKEY_CURRENT_CONFIG).";
    const std::u16string doubled = u"Der Schlüsselpfad „%s“ enthält zwei umgekehrte Schrägstriche hintereinander.";
    const std::u16string control = u"Der Schlüsselpfad „%s“ enthält ein Steuerzeichen.";
    const std::u16string longName = u"Der Schlüsselpfad „%s“ enthält einen Schlüsselnamen mit mehr als 255 Zeichen.";
    const std::u16string tooLong = u"HKEY_CURRENT_USER\\" + std::u16string(256, u'k');
    struct Case {
        std::u16string path, pattern;
    };
    const Case cases[] = {
        // Empty: the editor would export the whole registry.
        {u"", u"Der Schlüsselpfad ist leer."},
        // Abbreviations, unknown roots, a root not spelled out, a root written with "/".
        {u"HKCU", root}, {u"HKLM\\Software", root}, {u"HKEY_DYN_DATA", root}, {u"HKEY_CURRENT_USERS\\x", root},
        {u"HKEY_CURRENT", root}, {u"HKEY_CURRENT_USER/Software", root}, {u"HKCU/Software", root},
        {u"Software\\Kestrava", root}, {u" HKEY_CURRENT_USER", root}, {u"\\HKEY_CURRENT_USER", root},
        // Only a to z count as letters of another case: a dotless ı is no i.
        {u"HKEY_USERS\\x"s.replace(4, 1, u"\u0131"), root},
        // Empty key names; the trailing backslash is refused by the editor's rule with its message.
        {u"HKEY_CURRENT_USER\\\\Software", doubled}, {u"HKEY_CURRENT_USER\\a\\\\\\b", doubled},
        {u"HKEY_CURRENT_USER\\Software\\",
         u"Der Pfad „HKEY_CURRENT_USER\\Software\\“ endet mit einem umgekehrten Schrägstrich und kann dem "
         u"Registrierungs-Editor nicht übergeben werden."},
        // What the editor's command line cannot carry keeps that rule's message.
        {u"HKEY_CURRENT_USER\\a\"b", u"Der Pfad „HKEY_CURRENT_USER\\a\"b“ enthält ein Anführungszeichen und kann dem "
                                     u"Registrierungs-Editor nicht übergeben werden."},
        {u"HKEY_CURRENT_USER\\a\nb", u"Der Pfad „HKEY_CURRENT_USER\\a\u240Ab“ enthält einen Zeilenumbruch oder ein "
                                     u"Nullzeichen und kann dem Registrierungs-Editor nicht übergeben werden."},
        // Other control characters: carried by the command line, but no key name a job means.
        {u"HKEY_CURRENT_USER\\a\tb", control}, {u"HKEY_CURRENT_USER\\a\x1f", control},
        {u"HKEY_CURRENT_USER\\a\x7f", control}, {u"HKEY_CURRENT_USER\\a\u0085", control},
        {tooLong, longName}, {tooLong + u"\\x", longName},
    };
    for (const auto& c : cases) {
        const std::u16string expected = FormatText(c.pattern, u"%s", c.path);
        EXPECT_EQ(KeyPathProblem(c.path).value_or(u"(accepted)"), expected) << Utf16ToUtf8(c.path);
    }
}
