#pragma once
// The parts of the logon task tool that need no Windows: which switch its command line holds, the
// task's name and account, the parameters of the Task Scheduler tool, which elements of the task
// template get which text, and the text of the file as it is written.
#include <string>
#include <string_view>
#include <vector>

// Files the tool uses: the template beside it, the Task Scheduler tool in the system folder.
inline constexpr std::u16string_view kTaskTemplateName = u"regtask.xml";
inline constexpr std::u16string_view kTaskToolName = u"schtasks.exe";

enum class TLogonSwitch { None, Create, Delete };
// "/create" or "/delete" anywhere in the raw command line, in exactly these letters. "/create" is
// looked for first, so a line that holds both creates.
TLogonSwitch FindLogonSwitch(std::u16string_view commandLine);

// "Tessarel_Task-" and the user name with every blank as "_"; the domain is not part of it.
std::u16string LogonTaskName(std::u16string_view user);
// Domain, a backslash and the user: the account the task is made for.
std::u16string LogonAccount(std::u16string_view domain, std::u16string_view user);

// Parameters of the Task Scheduler tool. `folder` is the tool's own folder with a trailing
// backslash; the template's path is quoted, the task name is not.
std::u16string CreateTaskParameters(std::u16string_view folder, std::u16string_view taskName);
std::u16string RunTaskParameters(std::u16string_view taskName);
std::u16string DeleteTaskParameters(std::u16string_view taskName);

// An element of the template whose text is replaced: below the first element (depth-first) whose
// path from the root is `parentPath`, its first direct child named `child`.
struct TTaskField {
    std::u16string parentPath;
    std::u16string child;
    std::u16string text;
};
// The four fields in the order they are set: the author and both user ids get the account, the
// command the quoted path of the main program in `folder` (no arguments).
std::vector<TTaskField> TaskFields(std::u16string_view account, std::u16string_view folder);

// Element names compare without regard to the case of the letters a to z.
bool SameElementName(std::u16string_view a, std::u16string_view b);
// Whether an element with these names from the root down (root first) is the one `wanted`
// ("/Task/Actions/Exec") names.
bool ElementPathIs(std::u16string_view wanted, const std::vector<std::u16string>& names);

// The serialized document as it goes into the file, which is UTF-16: every line end CR LF, and
// an encoding named in the XML declaration (the template's own, say "UTF-8") made "UTF-16". A
// declaration without an encoding stays as it is; a byte-order mark is not part of the text.
std::u16string TaskFileText(std::u16string_view xml);
