#include "export/KeyExport.h"

#include "common/Text.h"
#include "export/BackupRules.h"
#include "export/EditorCommand.h"
#include "export/FileStreams.h"
#include "export/KeyPath.h"
#include "win/Wait.h"
#include "win/WinText.h"

#include <algorithm>
#include <utility>

bool IsWow64(const TKeyExportSeams& seams)
{
    if (seams.isWow64) return seams.isWow64();
    using IsWow64Process = BOOL(WINAPI*)(HANDLE, PBOOL);
    HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    auto query = kernel ? reinterpret_cast<IsWow64Process>(reinterpret_cast<void*>(::GetProcAddress(kernel, "IsWow64Process")))
                        : nullptr;
    BOOL wow64 = FALSE;
    return query && query(::GetCurrentProcess(), &wow64) && wow64;
}

std::wstring EditorProgram(const TKeyExportSeams& seams, const std::wstring& programPath)
{
    return IsWow64(seams) ? programPath + L"hivekeep64.exe" : L"regedit.exe";
}

int RunEditor(const TKeyExportSeams& seams, const std::wstring& programPath, const std::wstring& parameter,
              const WaitPolicy& wait)
{
    const std::wstring program = EditorProgram(seams, programPath);
    return seams.startEditor ? seams.startEditor(program, parameter, SW_HIDE, wait)
                             : ::ShellExecuteAndWait(L"open", program, parameter, L"", SW_HIDE, true, wait);
}

TKeyExport::TKeyExport(const TKeyExportSeams& seams, std::wstring programPath, std::function<bool()> stop)
    : seams_(seams), programPath_(std::move(programPath)), stop_(std::move(stop))
{
}

TKeyExport::TPrepared TKeyExport::Prepare(const std::wstring& key, const std::wstring& file) const
{
    // A value name that is no key path the editor exports exactly is never handed to it: an empty
    // one would export the whole registry, an abbreviated root or a stray backslash another key
    // than meant, or nothing.
    if (const auto problem = KeyPathProblem(ToU16(key))) return {TKeyExportResult{TKeyExportEnd::Refused, ToWide(*problem)}, {}};
    TPrepared prepared;
    try {
        prepared.parameter = ToWide(EditorExportText(ToU16(file), ToU16(key)));
    } catch (const EEditorCommand& e) {
        // The editor would read another command than meant.
        return {TKeyExportResult{TKeyExportEnd::Refused, ToWide(e.Message())}, {}};
    }
    DeleteFileQuietly(file); // a leftover must not pass for this export
    return prepared;
}


TKeyExportResult TKeyExport::Judge(const std::wstring& file, int started) const
{
    if (started == -1) {
        // A stopped wait has ended the editor.
        if (stop_ && stop_()) return {TKeyExportEnd::Stopped, {}};
        return {TKeyExportEnd::NotStarted,
                IsWow64(seams_) ? ToWide(FormatText(u"Das Programm „%s“ konnte nicht gestartet werden.", u"%s",
                                                   ToU16(EditorProgram(seams_, programPath_))))
                                : L"Der Registrierungs-Editor konnte nicht gestartet werden."};
    }
    // Success shows only in the file: the editor's exit code says nothing.
    if (const auto problem = ExportFileProblem(file)) {
        if (problem->empty()) return {TKeyExportEnd::NotExported, L"Der Schlüssel wurde nicht exportiert (er fehlt oder ist nicht lesbar)."};
        return {TKeyExportEnd::Incomplete, *problem};
    }
    return {TKeyExportEnd::Done, {}};
}

TKeyExportResult TKeyExport::Export(const std::wstring& key, const std::wstring& file) const
{
    const TPrepared prepared = Prepare(key, file);
    if (prepared.refused) return *prepared.refused;
    return Judge(file, RunEditor(seams_, programPath_, prepared.parameter, ModalWaitPolicy(stop_)));
}

std::vector<TKeyExportResult> TKeyExport::ExportAll(const std::vector<std::wstring>& keys, const std::vector<std::wstring>& files,
                                                    const std::function<void(std::size_t)>& awaiting) const
{
    const std::size_t count = std::min(keys.size(), files.size());
    std::vector<TKeyExportResult> results(count);
    const auto stopped = [this] { return stop_ && stop_(); };
    const auto stopFrom = [&](std::size_t first) {
        for (std::size_t j = first; j < count; ++j) results[j] = {TKeyExportEnd::Stopped, {}};
        return results;
    };
    if (seams_.startEditor) {
        // One after another, each through the caller's start.
        for (std::size_t i = 0; i < count; ++i) {
            if (stopped()) return stopFrom(i);
            if (awaiting) awaiting(i);
            if (stopped()) return stopFrom(i);
            results[i] = Export(keys[i], files[i]);
            if (results[i].end == TKeyExportEnd::Stopped) return stopFrom(i);
        }
        return results;
    }

    const std::wstring program = EditorProgram(seams_, programPath_);
    const WaitPolicy wait = ModalWaitPolicy(stop_);
    std::vector<TPrepared> prepared(count);
    std::vector<UniqueKernelHandle> running(count);
    std::size_t started = 0; // the exports up to here are prepared and, unless refused, started
    // An editor still running when this ends (a stop, or a failure passing on as an exception)
    // is ended with what it started: none is left writing its file behind the run's back.
    struct TEndLeftovers {
        std::vector<UniqueKernelHandle>& running;
        ~TEndLeftovers()
        {
            try {
                for (UniqueKernelHandle& process : running)
                    if (process) TerminateProcessTree(process.get(), 1);
            } catch (...) {
                // Out of memory while listing processes: what was ended stays ended.
            }
        }
    } leftovers{running};
    for (std::size_t i = 0; i < count; ++i) {
        while (started < count && started < i + kEditorsAtOnce) {
            if (stopped()) return stopFrom(i);
            prepared[started] = Prepare(keys[started], files[started]);
            if (!prepared[started].refused)
                running[started] = seams_.launchEditor
                                       ? seams_.launchEditor(program, prepared[started].parameter, SW_HIDE)
                                       : ShellExecuteProcess(L"open", program, prepared[started].parameter, L"", SW_HIDE);
            ++started;
        }
        if (awaiting) awaiting(i);
        if (prepared[i].refused) {
            results[i] = *prepared[i].refused;
            continue;
        }
        const int end = running[i] ? WaitForProcess(running[i].get(), wait) : -1;
        running[i].reset();
        results[i] = Judge(files[i], end);
        if (results[i].end == TKeyExportEnd::Stopped) return stopFrom(i);
    }
    return results;
}

TKeyExportResult TKeyExport::ExportReplacing(const std::wstring& key, const std::wstring& target) const
{
    const std::wstring newFile = ToWide(NewExportPath(ToU16(target)));
    TUnkeptFile unkept(newFile);
    DeleteFileQuietly(newFile); // a leftover of an export that was cut short
    TKeyExportResult result = Export(key, newFile);
    if (result.end != TKeyExportEnd::Done) return result;
    // Success is judged by the new export alone, whatever the old target holds.
    if (!ReplaceTarget(newFile, target))
        return {TKeyExportEnd::NotReplaced, ToWide(FormatText(u"Die bisherige Datei „%s“ konnte nicht ersetzt werden.", u"%s", ToU16(target)))};
    unkept.Keep();
    return result;
}
