#pragma once
// One export of one registry key into a .reg file, made safely: a key path the editor would read
// otherwise never reaches it; the registry editor (for a 32-bit program on 64-bit Windows the
// 64-bit launcher hivekeep64.exe from the program folder, so that the native registry is
// exported) runs hidden and is waited for with the caller's stop rule; and the file counts only
// once the completeness check has passed. The safe form writes beside its target and puts the
// export in place only when it is complete. Backup runs and the browser's export both go this way.
#include "win/Process.h"

#include <windows.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Where tests stand in for the system; empty members mean the real thing.
struct TKeyExportSeams {
    std::function<bool()> isWow64; // the answer of IsWow64Process
    // Starts the editor or the launcher, hidden, and waits as `wait` says; the result as
    // ShellExecuteAndWait gives it.
    std::function<int(const std::wstring& FileName, const std::wstring& Parameter, WORD Show, const WaitPolicy& wait)> startEditor;
    // Starts the editor or the launcher, hidden, without waiting: its process, none when it could
    // not be started. Several exports at once (ExportAll) start this way unless `startEditor` is
    // set, which makes them one after another.
    std::function<UniqueKernelHandle(const std::wstring& FileName, const std::wstring& Parameter, WORD Show)> launchEditor;
};

// How an export ended. Every end but Done and Stopped comes with a German reason.
enum class TKeyExportEnd {
    Done,        // the file (in the safe form: the target) holds the complete export
    Stopped,     // the stop rule ended the wait, and the editor with it
    Refused,     // a key path (or file path) the editor would read otherwise: nothing was started
    NotStarted,  // the editor or the launcher could not be started
    NotExported, // the editor wrote no file: the key does not exist or cannot be read
    Incomplete,  // the file is no complete export (cut off, or a key's name holds a line break)
    NotReplaced, // complete, but the previous target could not be replaced (the safe form only)
};

struct TKeyExportResult {
    TKeyExportEnd end = TKeyExportEnd::Done;
    std::wstring reason;
};

// True for a 32-bit program on 64-bit Windows, where the real answer is asked (seam empty).
bool IsWow64(const TKeyExportSeams& seams);

// The editor that exports and imports: for a 32-bit program on 64-bit Windows the 64-bit launcher
// hivekeep64.exe from `programPath` (with a trailing backslash), so that the native registry is
// used; otherwise the registry editor itself.
std::wstring EditorProgram(const TKeyExportSeams& seams, const std::wstring& programPath);
// Runs that editor hidden with `parameter` (through the seam where one is set) and waits as
// `wait` says; the result as ShellExecuteAndWait gives it.
int RunEditor(const TKeyExportSeams& seams, const std::wstring& programPath, const std::wstring& parameter,
              const WaitPolicy& wait);

class TKeyExport {
public:
    // `programPath`: the folder of hivekeep64.exe with a trailing backslash. `stop` is asked while
    // the editor runs; true ends it (and what it started).
    TKeyExport(const TKeyExportSeams& seams, std::wstring programPath, std::function<bool()> stop);

    // Exports `key` into `file` (a file of that name is deleted first) and checks it. A file the
    // editor wrote stays, whatever the result: the caller decides about it.
    TKeyExportResult Export(const std::wstring& key, const std::wstring& file) const;
    // Exports `key` beside `target` and puts it in place of the target only once it is complete;
    // otherwise the target stays as it was and nothing of the export is left. Failures of the
    // file system other than these pass on as Exception.
    TKeyExportResult ExportReplacing(const std::wstring& key, const std::wstring& target) const;
    // Exports keys[i] into files[i] for every i, as Export does, with up to kEditorsAtOnce editors
    // running at once. `awaiting(i)` is called before the export of keys[i] is waited for. A stop
    // ends every editor still running; the exports not done by then end as Stopped.
    std::vector<TKeyExportResult> ExportAll(const std::vector<std::wstring>& keys, const std::vector<std::wstring>& files,
                                            const std::function<void(std::size_t)>& awaiting) const;
    // The editors mostly wait for the registry, not for the processor: three at once took about
    // 60 % of the time of the same three one after another (three keys of 2.6 MB under Wine).
    static constexpr std::size_t kEditorsAtOnce = 3;

private:
    // The editor's parameter for the export, the file of that name deleted; or why nothing may be
    // started for it.
    struct TPrepared {
        std::optional<TKeyExportResult> refused;
        std::wstring parameter;
    };
    TPrepared Prepare(const std::wstring& key, const std::wstring& file) const;
    // The result of an export from the editor's end (`started`: as ShellExecuteAndWait gives it)
    // and its file.
    TKeyExportResult Judge(const std::wstring& file, int started) const;

    TKeyExportSeams seams_;
    std::wstring programPath_;
    std::function<bool()> stop_;
};
