// libFuzzer target for the 64-bit editor launcher's command line. The input (UTF-8) is the raw
// command line after its first byte (which only keeps the corpus of earlier runs usable); the text
// split at blanks gives the arguments of the option check.
//
// The editor's argument text is always the end of the line, after the program's name as the
// system splits it off; the editor is hidden exactly when "/e" occurs in it; the option check
// never both fails and asks for help, and arguments made only of known options and of words
// without "-" pass it.
#include "common/Text.h"
#include "launcher64/LauncherRules.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
void Require(bool condition)
{
    if (!condition) std::abort();
}

bool KnownOrWord(const std::u16string& arg)
{
    if (arg.size() < 2 || arg[0] != u'-') return true;
    if (arg == u"--help") return true;
    if (arg[1] == u'-') return false;
    for (std::size_t i = 1; i < arg.size(); ++i)
        if (arg[i] != u'h') return false;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const std::u16string line = Utf8ToUtf16(std::string(reinterpret_cast<const char*>(data + 1), size - 1));

    const std::u16string arguments = ArgumentText(line);
    Require(arguments.size() <= line.size());
    Require(line.compare(line.size() - arguments.size(), arguments.size(), arguments) == 0);
    // The name cut off is the system's argv[0]: a quoted one up to and with its closing quote (or
    // the whole line without one), else a run without blanks and tabs that the rest begins after.
    const std::u16string name = line.substr(0, line.size() - arguments.size());
    if (!line.empty() && line[0] == u'"') {
        const std::size_t closing = line.find(u'"', 1);
        Require(closing == std::u16string::npos ? arguments.empty() : name.size() == closing + 1);
    } else {
        Require(name.find_first_of(u" \t") == std::u16string::npos);
        Require(arguments.empty() || arguments[0] == u' ' || arguments[0] == u'\t');
    }

    const int show = EditorShowCommand(arguments);
    Require(show == (arguments.find(u"/e") != std::u16string::npos ? kShowHidden : kShowNormal));

    std::vector<std::u16string> split;
    bool onlyKnown = true, anyOption = false;
    for (std::size_t at = 0; at <= line.size();) {
        std::size_t blank = line.find(u' ', at);
        if (blank == std::u16string::npos) blank = line.size();
        split.push_back(line.substr(at, blank - at));
        onlyKnown = onlyKnown && KnownOrWord(split.back());
        anyOption = anyOption || (split.back().size() >= 2 && split.back()[0] == u'-');
        at = blank + 1;
    }
    const OptionCheck check = CheckOptions(split);
    Require(check.error.empty() || !check.help);
    if (onlyKnown) Require(check.error.empty() && check.help == anyOption);
    if (!onlyKnown) Require(!check.error.empty());

    const std::u16string usage = UsageText(line);
    Require(usage.rfind(u"Usage: " + line + u" -h", 0) == 0);
    const std::u16string report = ExceptionReport(line, 8);
    Require(report.find(line) != std::u16string::npos && report.size() >= line.size() + 20);
    return 0;
}
