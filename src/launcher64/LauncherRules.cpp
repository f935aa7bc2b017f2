/*
 * Turns the launcher's command line into decisions and texts, without keeping state or calling the
 * system. CheckOptions works on arguments that are already split, while ArgumentText and
 * EditorShowCommand work on raw text, so quotes and spacing after the program name survive
 * unchanged. UsageText and ExceptionReport only build strings, with their CR LF line ends
 * included.
 */
#include "launcher64/LauncherRules.h"

#include "common/Text.h"

#include <algorithm>

namespace {

constexpr std::u16string_view kInvalidOption = u"Invalid option at position %d: \"%s\"";
constexpr std::u16string_view kNoArgumentAllowed = u"Option at position %d does not allow an argument: %s";

std::u16string OptionError(std::u16string_view pattern, std::size_t position, std::u16string_view name)
{
    // %d first: the name is user text and may itself hold "%d".
    return FormatText(FormatText(pattern, u"%d", IntToText(static_cast<std::int64_t>(position))), u"%s", name);
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

} // namespace

OptionCheck CheckOptions(const std::vector<std::u16string>& arguments)
{
    OptionCheck result;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::u16string_view arg = arguments[i];
        const std::size_t position = i + 1;
        // A lone "-" and anything not starting with "-", such as "/e" or a file name, passes
        // without an error.
        if (arg.size() < 2 || arg[0] != u'-') continue;
        if (arg[1] == u'-') {
            const std::u16string_view body = arg.substr(2);
            const auto equals = body.find(u'=');
            // Without "=" the npos length takes the whole body. "--help=1" gives the name "help"
            // and is then refused for its argument; a bare "--" gives an empty name and is an
            // invalid option.
            const std::u16string_view name = body.substr(0, equals);
            if (name != u"help") return {OptionError(kInvalidOption, position, name), false};
            if (equals != std::u16string_view::npos) return {OptionError(kNoArgumentAllowed, position, name), false};
        } else {
            // A group such as "-hx" is a row of short options, checked letter by letter; a
            // letter outside the basic plane is one letter, not two halves.
            for (std::size_t k = 1; k < arg.size(); ++k) {
                std::size_t len = 1;
                if (IsHighSurrogate(arg[k]) && k + 1 < arg.size() && IsLowSurrogate(arg[k + 1])) len = 2;
                const std::u16string_view letter = arg.substr(k, len);
                if (letter != u"h") return {OptionError(kInvalidOption, position, letter), false};
                // The loop adds the other one, so a surrogate pair moves k by two.
                k += len - 1;
            }
        }
        result.help = true;
    }
    return result;
}

std::u16string UsageText(std::u16string_view exeName)
{
    return u"Usage: " + std::u16string(exeName) + u" -h\r\n";
}

std::u16string ExceptionReport(std::u16string_view errorText, std::size_t pointerBytes)
{
    std::u16string text(errorText);
    if (text.empty() || text.back() != u'.') text += u'.';
    // Two hex digits per byte: 8 bytes give 16 zeros.
    return u"exception at " + std::u16string(pointerBytes * 2, u'0') + u":\r\n" + text + u"\r\n";
}

std::u16string ArgumentText(std::u16string_view commandLine)
{
    std::size_t end = 0;
    if (!commandLine.empty() && commandLine[0] == u'"') {
        const std::size_t closing = commandLine.find(u'"', 1);
        // An unclosed quote makes the whole line the name and the result empty. Otherwise the
        // closing quote is cut too.
        end = closing == std::u16string_view::npos ? commandLine.size() : closing + 1;
    } else {
        end = std::min(commandLine.find_first_of(u" \t"), commandLine.size());
    }
    return std::u16string(commandLine.substr(end));
}

int EditorShowCommand(std::u16string_view argumentText)
{
    return argumentText.find(u"/e") != std::u16string_view::npos ? kShowHidden : kShowNormal;
}
