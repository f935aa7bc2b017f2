#include "export/KeyExport.h"

#include "common/Text.h"
#include "export/BackupRules.h"
#include "export/EditorCommand.h"
#include "export/FileStreams.h"
#include "export/KeyPath.h"
#include "win/Wait.h"
#include "win/WinText.h"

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

TKeyExport::TKeyExport(const TKeyExportSeams& seams, std::wstring programPath, std::function<bool()> stop)
    : seams_(seams), programPath_(std::move(programPath)), stop_(std::move(stop))
{
}

TKeyExportResult TKeyExport::Export(const std::wstring& key, const std::wstring& file) const
{
    // A value name that is no key path the editor exports exactly is never handed to it: an empty
    // one would export the whole registry, an abbreviated root or a stray backslash another key
    // than meant, or nothing.
    if (const auto problem = KeyPathProblem(ToU16(key))) return {TKeyExportEnd::Refused, ToWide(*problem)};
    std::wstring parameter;
    try {
        parameter = ToWide(EditorExportText(ToU16(file), ToU16(key)));
    } catch (const EEditorCommand& e) {
        // The editor would read another command than meant.
        return {TKeyExportEnd::Refused, ToWide(e.Message())};
    }
    DeleteFileQuietly(file); // a leftover must not pass for this export

    const bool launcher = IsWow64(seams_);
    const std::wstring program = launcher ? programPath_ + L"hivekeep64.exe" : L"regedit.exe";
    const WaitPolicy wait = ModalWaitPolicy(stop_);
    const int result = seams_.startEditor ? seams_.startEditor(program, parameter, SW_HIDE, wait)
                                          : ::ShellExecuteAndWait(L"open", program, parameter, L"", SW_HIDE, true, wait);
    if (result == -1) {
        // A stopped wait has ended the editor.
        if (stop_ && stop_()) return {TKeyExportEnd::Stopped, {}};
        return {TKeyExportEnd::NotStarted,
                launcher ? ToWide(FormatText(u"Das Programm „%s“ konnte nicht gestartet werden.", u"%s", ToU16(program)))
                         : L"Der Registrierungs-Editor konnte nicht gestartet werden."};
    }
    // Success shows only in the file: the editor's exit code says nothing.
    if (const auto problem = ExportFileProblem(file)) {
        if (problem->empty()) return {TKeyExportEnd::NotExported, L"Der Schlüssel wurde nicht exportiert (er fehlt oder ist nicht lesbar)."};
        return {TKeyExportEnd::Incomplete, *problem};
    }
    return {TKeyExportEnd::Done, {}};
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
