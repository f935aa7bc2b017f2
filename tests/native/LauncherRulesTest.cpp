#include "launcher64/LauncherRules.h"

#include "common/Text.h"

#include <gtest/gtest.h>

namespace {

const std::u16string kExe = u"C:\\Program Files (x86)\\Tessarel\\hivekeep64.exe";

} // namespace

// The argument text is the raw command line from the blank after the launcher's path on, cut
// only by the length of that path; the show command depends on "/e" alone.
TEST(LauncherRules, ArgumentTextAndShowCommand)
{
    struct Case { const char* what; std::u16string commandLine; std::u16string argumentText; int show; };
    const std::u16string exportArgs = u" /e \"C:\\Temp\\a.reg\" \"HKEY_CURRENT_USER\\Software\\Test\"";
    const Case cases[] = {
        {"export, quoted path", u"\"" + kExe + u"\"" + exportArgs, exportArgs, kShowHidden},
        {"export, unquoted path", kExe + exportArgs, exportArgs, kShowHidden},
        {"import", u"\"" + kExe + u"\" \"C:\\Temp\\a.reg\"", u" \"C:\\Temp\\a.reg\"", kShowNormal},
        {"import, unquoted path", kExe + u" \"C:\\b.reg\"", u" \"C:\\b.reg\"", kShowNormal},
        // "/e" counts anywhere, also inside a quoted name; "/E" does not.
        {"/e in a file name", kExe + u" \"C:\\x/ey.reg\"", u" \"C:\\x/ey.reg\"", kShowHidden},
        {"/e in a key name", kExe + u" \"C:\\a.reg\" \"HKEY_CURRENT_USER\\k/e\"",
         u" \"C:\\a.reg\" \"HKEY_CURRENT_USER\\k/e\"", kShowHidden},
        {"/E", kExe + u" /E \"C:\\a.reg\" \"HKEY_USERS\"", u" /E \"C:\\a.reg\" \"HKEY_USERS\"", kShowNormal},
        // No arguments: the editor starts shown with nothing.
        {"no arguments, quoted", u"\"" + kExe + u"\"", u"", kShowNormal},
        {"no arguments, unquoted", kExe, u"", kShowNormal},
        {"only a trailing blank", kExe + u" ", u" ", kShowNormal},
        {"empty command line", u"", u"", kShowNormal},
        {"opening quote, no closing one", u"\"" + kExe, u"", kShowNormal},
        // The blanks and quoting of the rest are passed on as they stand.
        {"two blanks", u"\"" + kExe + u"\"  \"C:\\a.reg\"", u"  \"C:\\a.reg\"", kShowNormal},
        // Started by a relative path the cut lands in the wrong place: the callers must use the
        // full path. Here the cut falls inside the key path and the export loses its "/e".
        {"relative path", u"hivekeep64.exe /e \"C:\\Temp\\a.reg\" \"HKEY_CURRENT_USER\\Software\\Test\"",
         u"T_USER\\Software\\Test\"", kShowNormal},
    };
    for (const auto& c : cases) {
        const std::u16string text = ArgumentText(c.commandLine, kExe.size());
        EXPECT_EQ(text, c.argumentText) << c.what;
        EXPECT_EQ(EditorShowCommand(text), c.show) << c.what;
    }

    // A path one character shorter than the real one shifts the cut by exactly one character.
    const std::u16string shifted = ArgumentText(kExe + u" \"C:\\a.reg\"", kExe.size() - 1);
    EXPECT_EQ(shifted, u"e \"C:\\a.reg\"");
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
