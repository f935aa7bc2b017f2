#include "export/EditorCommand.h"

#include "common/Text.h"

#include <gtest/gtest.h>

using namespace std::string_literals;

TEST(EditorCommand, ExportAndImportTextsQuoteThePathsUnchanged)
{
    struct Case { std::u16string file, key, exportText, importText; };
    const Case cases[] = {
        {u"C:\\x.reg", u"HKEY_CURRENT_USER\\Software",
         u"/e \"C:\\x.reg\" \"HKEY_CURRENT_USER\\Software\"", u"\"C:\\x.reg\""},
        // Blanks, non-ASCII letters, a bare root and a key name holding "/e" pass unchanged.
        {u"C:\\Eigene Dateien\\Größe €.reg", u"HKEY_LOCAL_MACHINE",
         u"/e \"C:\\Eigene Dateien\\Größe €.reg\" \"HKEY_LOCAL_MACHINE\"", u"\"C:\\Eigene Dateien\\Größe €.reg\""},
        {u"\\\\server\\share\\a.reg", u"HKEY_USERS\\.DEFAULT\\x/e y",
         u"/e \"\\\\server\\share\\a.reg\" \"HKEY_USERS\\.DEFAULT\\x/e y\"", u"\"\\\\server\\share\\a.reg\""},
        // A tab is no line break; it travels inside the quotes.
        {u"C:\\t.reg", u"HKEY_CURRENT_USER\\a\tb", u"/e \"C:\\t.reg\" \"HKEY_CURRENT_USER\\a\tb\"", u"\"C:\\t.reg\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EditorExportText(c.file, c.key), c.exportText) << Utf16ToUtf8(c.file);
        EXPECT_EQ(EditorImportText(c.file), c.importText) << Utf16ToUtf8(c.file);
    }
}

// Every path the editor's command line cannot carry intact is refused with a German message that
// names it, whether it is the file or the key, and no command text is produced.
TEST(EditorCommand, RefusesPathsTheCommandLineCannotCarry)
{
    struct Case { std::u16string path; std::u16string message; };
    const Case cases[] = {
        {u"HKEY_CURRENT_USER\\Software\\a\"b",
         u"Der Pfad „HKEY_CURRENT_USER\\Software\\a\"b“ enthält ein Anführungszeichen und kann dem "
         u"Registrierungs-Editor nicht übergeben werden."},
        {u"\"", u"Der Pfad „\"“ enthält ein Anführungszeichen und kann dem Registrierungs-Editor nicht übergeben werden."},
        {u"C:\\a\0b.reg"s,
         u"Der Pfad „C:\\a\u2400b.reg“ enthält einen Zeilenumbruch oder ein Nullzeichen und kann dem "
         u"Registrierungs-Editor nicht übergeben werden."},
        {u"HKEY_CURRENT_USER\\a\r\nb",
         u"Der Pfad „HKEY_CURRENT_USER\\a\u240D\u240Ab“ enthält einen Zeilenumbruch oder ein Nullzeichen und kann "
         u"dem Registrierungs-Editor nicht übergeben werden."},
        {u"HKEY_CURRENT_USER\\a\nb", u"Der Pfad „HKEY_CURRENT_USER\\a\u240Ab“ enthält einen Zeilenumbruch oder ein "
                                    u"Nullzeichen und kann dem Registrierungs-Editor nicht übergeben werden."},
        // The backslash would escape the closing quote: the editor would see one argument
        // running on into the next.
        {u"HKEY_CURRENT_USER\\Software\\",
         u"Der Pfad „HKEY_CURRENT_USER\\Software\\“ endet mit einem umgekehrten Schrägstrich und kann dem "
         u"Registrierungs-Editor nicht übergeben werden."},
    };
    const std::u16string good = u"C:\\ok.reg";
    for (const auto& c : cases) {
        const std::string label = Utf16ToUtf8(c.path);
        const auto expectRefused = [&](auto build) {
            try {
                const std::u16string text = build();
                ADD_FAILURE() << "built " << Utf16ToUtf8(text) << " from " << label;
            } catch (const Exception& e) { // what callers catch: the program's own exceptions
                EXPECT_NE(dynamic_cast<const EEditorCommand*>(&e), nullptr) << label;
                EXPECT_EQ(e.Message(), c.message) << label;
            }
        };
        expectRefused([&] { return EditorExportText(c.path, u"HKEY_CURRENT_USER\\Software"); });
        expectRefused([&] { return EditorExportText(good, c.path); });
        expectRefused([&] { return EditorImportText(c.path); });
    }
}
