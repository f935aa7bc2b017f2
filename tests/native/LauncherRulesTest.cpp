#include "launcher64/LauncherRules.h"

#include "common/Text.h"

#include <gtest/gtest.h>

namespace {

const std::u16string kExe = u"C:\\Program Files (x86)\\Tessarel\\hivekeep64.exe";

} // namespace

// The argument text is the raw command line from the blank after the launcher's own name on,
// however the name was spelled; the show command depends on "/e" alone.
TEST(LauncherRules, ArgumentTextAndShowCommand)
{
    struct Case { const char* what; std::u16string commandLine; std::u16string argumentText; int show; };
    const std::u16string exportArgs = u" /e \"C:\\Temp\\a.reg\" \"HKEY_CURRENT_USER\\Software\\Test\"";
    const Case cases[] = {
        {"export, quoted path", u"\"" + kExe + u"\"" + exportArgs, exportArgs, kShowHidden},
        {"export, unquoted path", u"C:\\Programme\\Tessarel\\hivekeep64.exe" + exportArgs, exportArgs, kShowHidden},
        {"import", u"\"" + kExe + u"\" \"C:\\Temp\\a.reg\"", u" \"C:\\Temp\\a.reg\"", kShowNormal},
        {"import, unquoted path", u"C:\\Tessarel\\hivekeep64.exe \"C:\\b.reg\"", u" \"C:\\b.reg\"", kShowNormal},
        // Any spelling of the name: the cut follows the name as written, not the module path.
        {"relative name", u"hivekeep64.exe" + exportArgs, exportArgs, kShowHidden},
        {"relative name, quoted", u"\"hivekeep64\"" + exportArgs, exportArgs, kShowHidden},
        {"relative path", u"..\\Tessarel\\hivekeep64" + exportArgs, exportArgs, kShowHidden},
        {"short name", u"C:\\PROGRA~2\\TESSAREL\\HIVEKE~1.EXE" + exportArgs, exportArgs, kShowHidden},
        {"short name, quoted", u"\"C:\\PROGRA~2\\TESSAREL\\HIVEKE~1.EXE\"" + exportArgs, exportArgs, kShowHidden},
        {"other case", u"\"C:\\PROGRAM FILES (X86)\\TESSAREL\\HIVEKEEP64.EXE\"" + exportArgs, exportArgs, kShowHidden},
        {"tab after the name", u"hivekeep64.exe\t\"C:\\b.reg\"", u"\t\"C:\\b.reg\"", kShowNormal},
        // A quoted name ends at its closing quote, whatever follows it.
        {"quoted name, no blank after it", u"\"" + kExe + u"\"/e \"C:\\a.reg\" \"HKEY_USERS\"",
         u"/e \"C:\\a.reg\" \"HKEY_USERS\"", kShowHidden},
        // "/e" counts anywhere, also inside a quoted name; "/E" does not.
        {"/e in a file name", u"hivekeep64.exe \"C:\\x/ey.reg\"", u" \"C:\\x/ey.reg\"", kShowHidden},
        {"/e in a key name", u"hivekeep64.exe \"C:\\a.reg\" \"HKEY_CURRENT_USER\\k/e\"",
         u" \"C:\\a.reg\" \"HKEY_CURRENT_USER\\k/e\"", kShowHidden},
        {"/E", u"hivekeep64.exe /E \"C:\\a.reg\" \"HKEY_USERS\"", u" /E \"C:\\a.reg\" \"HKEY_USERS\"", kShowNormal},
        // No arguments: the editor starts shown with nothing.
        {"no arguments, quoted", u"\"" + kExe + u"\"", u"", kShowNormal},
        {"no arguments, unquoted", u"hivekeep64.exe", u"", kShowNormal},
        {"only a trailing blank", u"hivekeep64.exe ", u" ", kShowNormal},
        {"empty command line", u"", u"", kShowNormal},
        {"opening quote, no closing one", u"\"" + kExe + u" /e x", u"", kShowNormal},
        {"a blank before the name", u" hivekeep64.exe /e", u" hivekeep64.exe /e", kShowHidden},
        // The blanks and quoting of the rest are passed on as they stand.
        {"two blanks", u"\"" + kExe + u"\"  \"C:\\a.reg\"", u"  \"C:\\a.reg\"", kShowNormal},
    };
    for (const auto& c : cases) {
        const std::u16string text = ArgumentText(c.commandLine);
        EXPECT_EQ(text, c.argumentText) << c.what;
        EXPECT_EQ(EditorShowCommand(text), c.show) << c.what;
    }
}

TEST(LauncherRules, OptionCheck)
{
    struct Case { const char* what; std::vector<std::u16string> args; std::u16string error; bool help; };
    const Case cases[] = {
        {"no arguments", {}, u"", false},
        {"export arguments are no options", {u"/e", u"C:\\a.reg", u"HKEY_CURRENT_USER\\-x"}, u"", false},
        {"a lone dash is no option", {u"-"}, u"", false},
        {"-h", {u"-h"}, u"", true},
        {"--help", {u"--help"}, u"", true},
        {"-h after other arguments", {u"\"C:\\a.reg\"", u"-h"}, u"", true},
        {"-hh", {u"-hh"}, u"", true},
        {"-x", {u"-x"}, u"Invalid option at position 1: \"x\"", false},
        {"-H (case-sensitive)", {u"-H"}, u"Invalid option at position 1: \"H\"", false},
        {"--help=1", {u"--help=1"}, u"Option at position 1 does not allow an argument: help", false},
        {"--help= (empty value)", {u"--help="}, u"Option at position 1 does not allow an argument: help", false},
        {"--Help", {u"--Help"}, u"Invalid option at position 1: \"Help\"", false},
        {"--helpx=1 (unknown name wins)", {u"--helpx=1"}, u"Invalid option at position 1: \"helpx\"", false},
        {"--h", {u"--h"}, u"Invalid option at position 1: \"h\"", false},
        {"-help (a group of letters)", {u"-help"}, u"Invalid option at position 1: \"e\"", false},
        {"--", {u"--"}, u"Invalid option at position 1: \"\"", false},
        {"group checked letter by letter", {u"-hx"}, u"Invalid option at position 1: \"x\"", false},
        {"position counts every argument", {u"/e", u"C:\\a.reg", u"-q"}, u"Invalid option at position 3: \"q\"", false},
        {"first failure wins", {u"-h", u"--x", u"-y"}, u"Invalid option at position 2: \"x\"", false},
        {"letter outside the basic plane", {u"-\U0001F600"}, u"Invalid option at position 1: \"\U0001F600\"", false},
        {"placeholders in the name stay text", {u"--%d%s"}, u"Invalid option at position 1: \"%d%s\"", false},
    };
    for (const auto& c : cases) {
        const OptionCheck check = CheckOptions(c.args);
        EXPECT_EQ(check.error, c.error) << c.what << ": " << Utf16ToUtf8(check.error);
        if (c.error.empty()) {
            EXPECT_EQ(check.help, c.help) << c.what;
        }
    }
}

TEST(LauncherRules, PrintedTexts)
{
    EXPECT_EQ(UsageText(kExe), u"Usage: " + kExe + u" -h\r\n");
    EXPECT_EQ(ExceptionReport(u"Invalid option at position 1: \"x\"", 8),
              u"exception at 0000000000000000:\r\nInvalid option at position 1: \"x\".\r\n");
    EXPECT_EQ(ExceptionReport(u"Option at position 1 does not allow an argument: help", 4),
              u"exception at 00000000:\r\nOption at position 1 does not allow an argument: help.\r\n");
    // A text that already ends with a full stop gets no second one.
    EXPECT_EQ(ExceptionReport(u"Zugriff verweigert.", 8), u"exception at 0000000000000000:\r\nZugriff verweigert.\r\n");
}
