// libFuzzer target for the logon task tool's texts. The input (UTF-8) is the task template as
// read, and also the command line, the user name and the folder.
//
// The file text has only CR LF line ends and otherwise the template's characters (an encoding in
// its declaration becomes "UTF-16"); the switch is the first of "/create" and "/delete" found;
// the task name keeps the user name with its blanks replaced, so that the Task Scheduler tool
// sees it as one parameter; an element path matches only a path of the same length.
#include "common/Text.h"
#include "logontask/LogonTaskRules.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
void Require(bool condition)
{
    if (!condition) std::abort();
}

std::u16string WithoutLineEnds(const std::u16string& text)
{
    std::u16string out;
    for (char16_t c : text)
        if (c != u'\r' && c != u'\n') out += c;
    return out;
}

void CheckFileText(const std::u16string& xml)
{
    const std::u16string text = TaskFileText(xml);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r') Require(i + 1 < text.size() && text[i + 1] == u'\n');
        if (text[i] == u'\n') Require(i > 0 && text[i - 1] == u'\r');
    }
    if (xml.rfind(u"<?xml", 0) != 0 || xml.find(u"encoding") == std::u16string::npos)
        Require(WithoutLineEnds(text) == WithoutLineEnds(xml));
    Require(TaskFileText(text) == text); // written once, the same when written again
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::u16string input = Utf8ToUtf16(std::string(reinterpret_cast<const char*>(data), size));
    CheckFileText(input);

    const auto create = input.find(u"/create"), remove = input.find(u"/delete");
    const TLogonSwitch expected = create != std::u16string::npos   ? TLogonSwitch::Create
                                  : remove != std::u16string::npos ? TLogonSwitch::Delete
                                                                   : TLogonSwitch::None;
    Require(FindLogonSwitch(input) == expected);

    const std::u16string name = LogonTaskName(input);
    Require(name.size() == input.size() + 14 && name.find(u' ') == std::u16string::npos);
    const std::u16string deleting = DeleteTaskParameters(name);
    Require(deleting == u"/delete /tn " + name + u" /f");

    std::vector<std::u16string> names;
    for (std::size_t at = 0; at <= input.size();) {
        std::size_t slash = input.find(u'/', at);
        if (slash == std::u16string::npos) slash = input.size();
        names.push_back(input.substr(at, slash - at));
        at = slash + 1;
    }
    if (ElementPathIs(input, names)) Require(false); // a path never begins with an empty name
    if (!input.empty() && input[0] == u'/') {
        const std::vector<std::u16string> below(names.begin() + 1, names.end());
        Require(ElementPathIs(input, below));
        if (!below.empty()) Require(!ElementPathIs(input, std::vector<std::u16string>(below.begin(), below.end() - 1)));
    }
    return 0;
}
