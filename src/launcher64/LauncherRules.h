#pragma once
// The parts of the 64-bit editor launcher that need no Windows: the option check, the texts it
// prints, where the editor's argument text begins in the raw command line, and whether the
// editor is shown.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct OptionCheck {
    std::u16string error; // empty when every option is known
    bool help = false;    // "-h" or "--help" was given (only meaningful when error is empty)
};

// `arguments` are the command-line arguments after the program name, as the run time splits them.
// The only options are the short option "h" and the long option "help", which takes no value.
OptionCheck CheckOptions(const std::vector<std::u16string>& arguments);

// "Usage: <full path> -h" and a line break.
std::u16string UsageText(std::u16string_view exeName);

// The report of an error or an unexpected exception: there is no failure address, so it prints
// as zeros, as wide as a pointer of the running program.
std::u16string ExceptionReport(std::u16string_view errorText, std::size_t pointerBytes = sizeof(void*));

// The editor's argument text: the raw command line after the launcher's own name, which ends where
// the system ends a program's name when it splits a command line: at the next quote when the line
// begins with one, else at the first blank or tab. So any spelling of the name (relative, short,
// in other case) is cut off whole. The blank after the name is kept.
std::u16string ArgumentText(std::u16string_view commandLine);

// Show commands of the editor's window: an export ("/e", case-sensitive, anywhere in the text)
// runs hidden, anything else (an import, no arguments) shown.
constexpr int kShowHidden = 0; // SW_HIDE
constexpr int kShowNormal = 5; // SW_SHOW
int EditorShowCommand(std::u16string_view argumentText);
