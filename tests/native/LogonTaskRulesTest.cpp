#include "logontask/LogonTaskRules.h"

#include "common/Text.h"

#include <gtest/gtest.h>

TEST(LogonTaskRules, SwitchIsFoundAnywhereInExactlyTheseLettersCreateFirst)
{
    struct Case { std::u16string commandLine; TLogonSwitch expected; };
    const std::u16string exe = u"\"C:\\Program Files\\Tessarel\\logontask.exe\"";
    const Case cases[] = {
        {exe + u" /create", TLogonSwitch::Create},
        {exe + u" /delete", TLogonSwitch::Delete},
        {exe + u" /delete /create", TLogonSwitch::Create},
        {exe + u" /create /delete", TLogonSwitch::Create},
        {exe + u"/create", TLogonSwitch::Create}, // no blank needed
        {exe + u" /Create", TLogonSwitch::None},
        {exe + u" /DELETE", TLogonSwitch::None},
        {exe + u" /CREATE /delete", TLogonSwitch::Delete},
        {exe + u" create", TLogonSwitch::None},
        {exe, TLogonSwitch::None},
        {u"", TLogonSwitch::None},
        // The raw line is searched, the program's own path included.
        {u"\"C:\\x/delete\\logontask.exe\"", TLogonSwitch::Delete},
    };
    for (const auto& c : cases) EXPECT_EQ(FindLogonSwitch(c.commandLine), c.expected) << Utf16ToUtf8(c.commandLine);
}

// A user of two words in the domain OFFICE, and a folder holding "&": the account keeps its
// blank, the task name joins the words with "_" in all three commands, and only the template's
// path is quoted.
TEST(LogonTaskRules, AccountTaskNameAndTheThreeCommands)
{
    const std::u16string folder = u"C:\\Programme\\Tessarel & Co\\";
    const std::u16string task = LogonTaskName(u"Erika Muster");
    EXPECT_EQ(LogonAccount(u"OFFICE", u"Erika Muster"), u"OFFICE\\Erika Muster");
    EXPECT_EQ(task, u"Tessarel_Task-Erika_Muster");
    EXPECT_EQ(CreateTaskParameters(folder, task),
              u"/create /xml \"C:\\Programme\\Tessarel & Co\\regtask.xml\" /tn Tessarel_Task-Erika_Muster");
    EXPECT_EQ(RunTaskParameters(task), u"/run /tn Tessarel_Task-Erika_Muster");
    EXPECT_EQ(DeleteTaskParameters(task), u"/delete /tn Tessarel_Task-Erika_Muster /f");
    EXPECT_EQ(LogonTaskName(u" a  b "), u"Tessarel_Task-_a__b_");
    EXPECT_EQ(LogonTaskName(u"Max"), u"Tessarel_Task-Max");
}

TEST(LogonTaskRules, TheFourTemplateFields)
{
    const auto fields = TaskFields(u"OFFICE\\Erika Muster", u"C:\\Programme\\Tessarel & Co\\");
    ASSERT_EQ(fields.size(), 4u);
    const std::u16string account = u"OFFICE\\Erika Muster";
    const std::u16string command = u"\"C:\\Programme\\Tessarel & Co\\hivekeep.exe\"";
    const TTaskField expected[] = {
        {u"/Task/RegistrationInfo", u"Author", account},
        {u"/Task/Triggers/LogonTrigger", u"UserId", account},
        {u"/Task/Principals/Principal", u"UserId", account},
        {u"/Task/Actions/Exec", u"Command", command},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(fields[i].parentPath, expected[i].parentPath) << i;
        EXPECT_EQ(fields[i].child, expected[i].child) << i;
        EXPECT_EQ(fields[i].text, expected[i].text) << i;
    }
}

TEST(LogonTaskRules, ElementPathsCompareWholeAndWithoutCaseOfAToZ)
{
    struct Case { const char* what; std::u16string wanted; std::vector<std::u16string> names; bool expected; };
    const Case cases[] = {
        {"same", u"/Task/Actions/Exec", {u"Task", u"Actions", u"Exec"}, true},
        {"other case", u"/Task/Actions/Exec", {u"TASK", u"actions", u"eXEC"}, true},
        {"root only", u"/Task", {u"Task"}, true},
        {"an ancestor", u"/Task/Actions/Exec", {u"Task", u"Actions"}, false},
        {"a descendant", u"/Task/Actions/Exec", {u"Task", u"Actions", u"Exec", u"Command"}, false},
        {"other root", u"/Task/Actions/Exec", {u"Job", u"Actions", u"Exec"}, false},
        {"a longer name", u"/Task/Actions/Exec", {u"Task", u"Actions", u"Executable"}, false},
        {"no leading slash", u"Task/Actions", {u"Task", u"Actions"}, false},
        {"empty", u"", {}, false},
        // Only a to z fold: other letters must match exactly.
        {"umlaut", u"/Task/Ä", {u"Task", u"ä"}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(ElementPathIs(c.wanted, c.names), c.expected) << c.what;
    EXPECT_TRUE(SameElementName(u"UserId", u"USERID"));
    EXPECT_FALSE(SameElementName(u"UserId", u"UserI"));
    EXPECT_FALSE(SameElementName(u"[", u"{")); // no fold beyond the letters
}

TEST(LogonTaskRules, FileTextHasCrLfAndDeclaresUtf16WhereItNamesAnEncoding)
{
    struct Case { const char* what; std::u16string xml; std::u16string expected; };
    const Case cases[] = {
        {"LF", u"<?xml version=\"1.0\"?>\n<Task>\n</Task>\n", u"<?xml version=\"1.0\"?>\r\n<Task>\r\n</Task>\r\n"},
        {"CR LF kept", u"<Task>\r\n</Task>\r\n", u"<Task>\r\n</Task>\r\n"},
        {"lone CR", u"<Task>\r</Task>", u"<Task>\r\n</Task>"},
        {"CR CR LF", u"<a/>\r\r\n", u"<a/>\r\n\r\n"},
        {"UTF-8 declared", u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a/>",
         u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<a/>"},
        {"single quotes, blanks", u"<?xml version='1.0' encoding = 'windows-1252' standalone='yes'?><a/>",
         u"<?xml version='1.0' encoding = 'UTF-16' standalone='yes'?><a/>"},
        {"UTF-16 declared", u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><a/>", u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><a/>"},
        // Only the declaration's encoding: the same word in the document stays.
        {"encoding in the text", u"<?xml version=\"1.0\"?><a b=\"encoding='x'\">encoding=\"y\"</a>",
         u"<?xml version=\"1.0\"?><a b=\"encoding='x'\">encoding=\"y\"</a>"},
        {"no declaration", u"<a encoding=\"x\"/>", u"<a encoding=\"x\"/>"},
        {"processing instruction", u"<?xml-stylesheet encoding=\"x\"?><a/>", u"<?xml-stylesheet encoding=\"x\"?><a/>"},
        {"empty", u"", u""},
    };
    for (const auto& c : cases) EXPECT_EQ(TaskFileText(c.xml), c.expected) << c.what;
}
