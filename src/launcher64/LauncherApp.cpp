/*
 * Starts the registry editor once with the arguments of its own command line, or writes help or an
 * error to standard output. Run repeats DoRun until terminated_ is set, so each path through DoRun
 * and each handler in Run has to call Terminate. The command line, program path, editor start and
 * output are reached only through the function members of LauncherSystem, which Real fills with
 * the Windows versions.
 */
#include "launcher64/LauncherApp.h"

#include "common/Exception.h"
#include "common/Text.h"
#include "launcher64/LauncherRules.h"
#include "win/Handle.h"
#include "win/Process.h"
#include "win/WinText.h"

#include <shellapi.h>

#include <algorithm>
#include <vector>

namespace {

std::wstring ModuleFileName()
{
    // Long paths do not fit MAX_PATH; grow until the name fits (the result is then shorter than
    // the buffer) or the largest possible path length is passed.
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size = static_cast<DWORD>(buffer.size());
        const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), size);
        if (length == 0) throw Exception(u"Der Pfad des Programms konnte nicht ermittelt werden.");
        // A name that does not fit is cut and the buffer size returned, so length == size means
        // "too small". The sizes tried are 260, 520, 1040 and so on up to 66560, the first one
        // past the limit below.
        if (length < size) {
            buffer.resize(length);
            return buffer;
        }
        if (buffer.size() >= 0x10000) throw Exception(u"Der Pfad des Programms ist zu lang.");
        buffer.resize(buffer.size() * 2);
    }
}

void WriteStandardOutput(std::wstring_view text)
{
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (out == nullptr || out == INVALID_HANDLE_VALUE) return;
    DWORD mode = 0;
    // GetConsoleMode succeeds only for a console handle, which makes it the test for redirected
    // output; WriteConsoleW would fail on a pipe or file.
    if (::GetConsoleMode(out, &mode)) {
        while (!text.empty()) {
            DWORD written = 0;
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size(), 8192));
            // A call may write less than asked, so the loop moves on by what was written: 20000
            // characters take at least three calls. Stopping at zero written keeps it from looping
            // forever.
            if (!::WriteConsoleW(out, text.data(), chunk, &written, nullptr) || written == 0) return;
            text.remove_prefix(written);
        }
        return;
    }
    // Redirected: a pipe or file gets UTF-8, which keeps every character of a path.
    const std::string bytes = Utf16ToUtf8(ToU16(text));
    std::string_view rest = bytes;
    while (!rest.empty()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 65536));
        if (!::WriteFile(out, rest.data(), chunk, &written, nullptr) || written == 0) return;
        rest.remove_prefix(written);
    }
}

// The arguments after the program name, split by the system's own rules.
std::vector<std::u16string> SplitArguments(const std::wstring& commandLine)
{
    int count = 0;
    // The pointer array and its strings are one block that `memory` owns, so the arguments are
    // copied out before it goes.
    UniqueLocal memory(reinterpret_cast<HLOCAL>(::CommandLineToArgvW(commandLine.c_str(), &count)));
    if (!memory) throw Exception(u"Die Befehlszeile konnte nicht zerlegt werden.");
    const auto argv = reinterpret_cast<LPWSTR*>(memory.get());
    std::vector<std::u16string> arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(ToU16(argv[i]));
    return arguments;
}

} // namespace

LauncherSystem LauncherSystem::Real()
{
    LauncherSystem system;
    system.commandLine = [] { return std::wstring(::GetCommandLineW()); };
    system.exeName = ModuleFileName;
    system.start = [](const EditorStart& s) {
        return ShellExecuteAndWait(s.operation, s.fileName, s.parameter, s.directory, s.show, s.wait,
                                   WaitPolicy{100, [] { ::Sleep(50); }});
    };
    system.writeOutput = WriteStandardOutput;
    return system;
}

TLauncherApp::TLauncherApp(LauncherSystem system) : system_(std::move(system)) {}

// Being noexcept, an exception leaving a handler here would end the process abruptly;
// ShowException therefore swallows its own failures.
void TLauncherApp::Run() noexcept
{
    while (!terminated_) {
        try {
            DoRun();
        } catch (const Exception& e) {
            ShowException(e.Message());
            Terminate();
        } catch (const std::exception& e) {
            ShowException(Utf8ToUtf16(e.what()));
            Terminate();
        } catch (...) {
            ShowException(u"Unbekannter Fehler");
            Terminate();
        }
    }
}

void TLauncherApp::DoRun()
{
    // Used in two forms: split into arguments for the option check, and whole for ArgumentText, so
    // the editor's parameter is not pieced together again from split arguments.
    const std::wstring commandLine = system_.commandLine();
    const OptionCheck options = CheckOptions(SplitArguments(commandLine));
    if (!options.error.empty()) {
        ShowException(options.error);
        Terminate();
        return;
    }
    if (options.help) {
        WriteHelp();
        Terminate();
        return;
    }

    const std::u16string argumentText = ArgumentText(ToU16(commandLine));
    EditorStart start;
    start.operation = L"open";
    start.fileName = kEditorPath;
    start.parameter = ToWide(argumentText);
    // Derived from the same text that is passed as the parameter, so the window state matches what
    // the editor is asked to do.
    start.show = static_cast<WORD>(EditorShowCommand(argumentText));
    start.wait = true;
    system_.start(start); // success shows only in the export file, which the caller checks
    Terminate();
}

void TLauncherApp::WriteHelp()
{
    system_.writeOutput(ToWide(UsageText(ToU16(system_.exeName()))));
}

void TLauncherApp::ShowException(std::u16string_view errorText) noexcept
{
    try {
        system_.writeOutput(ToWide(ExceptionReport(errorText)));
    } catch (...) {
        // Nowhere left to report to; the launcher still ends normally.
    }
}
