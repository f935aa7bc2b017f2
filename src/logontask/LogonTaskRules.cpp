/*
 * Supplies the logon task tool with its decisions and texts as functions of their arguments alone.
 * The switch selects the action, the user name gives the task name, and account and folder give
 * the fields to put into the template. ElementPathIs and SameElementName match template elements
 * to those fields, and TaskFileText prepares the serialized result for a UTF-16 file.
 */
#include "logontask/LogonTaskRules.h"

#include <utility>

namespace {
constexpr std::u16string_view kTaskPrefix = u"Tessarel_Task-";

// Other letters, accented ones included, must match exactly, so the result does not depend on the
// locale.
char16_t FoldAsciiCase(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool IsXmlBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// Where the value of the encoding in a leading XML declaration begins and how long it is; npos
// when the text has no declaration or the declaration names no encoding.
std::pair<std::size_t, std::size_t> DeclaredEncoding(std::u16string_view xml)
{
    constexpr auto none = std::pair{std::u16string_view::npos, std::size_t{0}};
    // The blank after "<?xml" keeps other instructions such as "<?xml-stylesheet" from passing as
    // a declaration; the size test comes first because it guards xml[5].
    if (xml.substr(0, 5) != u"<?xml" || xml.size() < 6 || !IsXmlBlank(xml[5])) return none;
    const std::size_t end = xml.find(u"?>");
    if (end == std::u16string_view::npos) return none;
    // The search stays inside the declaration, so the word "encoding" later in the document is not
    // found.
    const std::u16string_view declaration = xml.substr(0, end);
    std::size_t at = declaration.find(u"encoding");
    if (at == std::u16string_view::npos) return none;
    at += 8;
    while (at < declaration.size() && IsXmlBlank(declaration[at])) ++at;
    if (at >= declaration.size() || declaration[at] != u'=') return none;
    ++at;
    while (at < declaration.size() && IsXmlBlank(declaration[at])) ++at;
    if (at >= declaration.size() || (declaration[at] != u'"' && declaration[at] != u'\'')) return none;
    // The value must close with the same kind of quote that opened it.
    const std::size_t close = declaration.find(declaration[at], at + 1);
    if (close == std::u16string_view::npos) return none;
    // For <?xml version="1.0" encoding="UTF-8"?> the opening quote is at 29 and the closing one at
    // 35, which gives {30, 5}.
    return {at + 1, close - at - 1};
}
} // namespace

TLogonSwitch FindLogonSwitch(std::u16string_view commandLine)
{
    if (commandLine.find(u"/create") != std::u16string_view::npos) return TLogonSwitch::Create;
    if (commandLine.find(u"/delete") != std::u16string_view::npos) return TLogonSwitch::Delete;
    return TLogonSwitch::None;
}

std::u16string LogonTaskName(std::u16string_view user)
{
    std::u16string name(kTaskPrefix);
    // The task name goes unquoted into the tool's parameters, where a blank would split it: "test
    // user" ends in "test_user".
    for (char16_t c : user) name += c == u' ' ? u'_' : c;
    return name;
}

std::u16string LogonAccount(std::u16string_view domain, std::u16string_view user)
{
    return std::u16string(domain) + u'\\' + std::u16string(user);
}

std::u16string CreateTaskParameters(std::u16string_view folder, std::u16string_view taskName)
{
    return u"/create /xml \"" + std::u16string(folder) + std::u16string(kTaskTemplateName) + u"\" /tn " +
           std::u16string(taskName);
}

std::u16string RunTaskParameters(std::u16string_view taskName) { return u"/run /tn " + std::u16string(taskName); }

std::u16string DeleteTaskParameters(std::u16string_view taskName)
{
    // With /f the tool deletes without asking for confirmation, a question nobody could answer in
    // a hidden window.
    return u"/delete /tn " + std::u16string(taskName) + u" /f";
}

std::vector<TTaskField> TaskFields(std::u16string_view account, std::u16string_view folder)
{
    const std::u16string who(account);
    // The quotes around the command are part of the element's text, so a folder name with blanks
    // stays one program path. The folder must end in a backslash, as the file name is appended
    // directly.
    return {
        {u"/Task/RegistrationInfo", u"Author", who},
        {u"/Task/Triggers/LogonTrigger", u"UserId", who},
        {u"/Task/Principals/Principal", u"UserId", who},
        {u"/Task/Actions/Exec", u"Command", u"\"" + std::u16string(folder) + u"hivekeep.exe\""},
    };
}

bool SameElementName(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldAsciiCase(a[i]) != FoldAsciiCase(b[i])) return false;
    return true;
}

bool ElementPathIs(std::u16string_view wanted, const std::vector<std::u16string>& names)
{
    if (wanted.empty() || wanted[0] != u'/') return false;
    std::size_t at = 1;
    for (const std::u16string& name : names) {
        // The names go deeper than the wanted path: its last part has already moved at beyond the
        // end.
        if (at > wanted.size()) return false;
        const std::size_t slash = wanted.find(u'/', at);
        const std::size_t end = slash == std::u16string_view::npos ? wanted.size() : slash;
        if (!SameElementName(wanted.substr(at, end - at), name)) return false;
        at = end + 1;
    }
    // For "/Task/Actions" (13 characters) at goes 1, 6, 14, and 14 is a match. With "Task" as the
    // only name it stops at 6, so an ancestor does not match.
    return at == wanted.size() + 1; // every part of `wanted` was used
}

std::u16string TaskFileText(std::u16string_view xml)
{
    std::u16string declared(xml);
    const auto [encodingAt, encodingLength] = DeclaredEncoding(xml);
    // The offsets were found in xml but still hold here, because the copy has not been changed
    // yet.
    if (encodingAt != std::u16string_view::npos) declared.replace(encodingAt, encodingLength, u"UTF-16");
    std::u16string text;
    text.reserve(declared.size() + declared.size() / 16);
    for (std::size_t i = 0; i < declared.size(); ++i) {
        const char16_t c = declared[i];
        if (c == u'\r' || c == u'\n') {
            text += u"\r\n";
            // An existing CR LF counts as one line end, so it is not doubled; a lone CR or LF
            // grows into the pair.
            if (c == u'\r' && i + 1 < declared.size() && declared[i + 1] == u'\n') ++i;
        } else {
            text += c;
        }
    }
    return text;
}
