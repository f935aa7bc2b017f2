#pragma once
// Restoring keys from a .reg file exactly (a backup, or an undo file): the keys come back as the
// file holds them, with nothing added since, and a restore that does not get there is taken back.
//
// 1. The file is read whole through the .reg parser; the keys to restore are chosen ones it holds
//    or deletes, or all its top keys (RestoreRules.h). A file that does not read, or a key it does
//    not hold, changes nothing.
// 2. The undo file: the present state of those keys, each exported by the one safe export
//    (TKeyExport) and merged as a run merges, a key that is not there now as its deletion
//    "[-KEY]", into one file "<undo folder>\yyyy-mm-dd hh-nn-ss <first key>.reg". It is written
//    beside its name, checked complete, read back through the parser, written through to the disk
//    and put in place before anything is changed: when it cannot be, nothing is changed.
// 3. One .reg file in the temporary folder deletes each key ("[-KEY]") and writes it back from the
//    file with all keys and values below it, by the .reg writer from the parsed values; the
//    registry editor (the 64-bit launcher on 64-bit Windows) imports it with "/s".
// 4. The keys are compared with the file again (TRegCompare, the keys the file only deletes must
//    be gone). No difference: done. A difference, or an editor that could not be started: the
//    undo file is restored the same way at once (steps 3 and 4), and the outcome says whether
//    the state before is back.
// One restore at a time (the named mutex "Tessarel.Restore"), whoever starts it.
#include "common/DateTime.h"
#include "export/KeyExport.h"
#include "export/RegCompare.h"
#include "export/RestoreRules.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

enum class TRestoreEnd {
    Restored,   // the keys are as the file holds them
    NotChanged, // nothing was changed (the message says why)
    Undone,     // the restore failed; the undo file was imported and the keys are as before
    UndoFailed, // the restore failed, and after the undo the keys still differ from the state before
};

struct TRestoreResult {
    TRestoreEnd end = TRestoreEnd::NotChanged;
    bool otherRestore = false;           // NotChanged because another restore was running
    std::vector<std::u16string> keys;    // the keys restored (or meant to be)
    std::wstring undoFile;               // the undo file; empty when none was written
    std::wstring message;                // German, for the user
    TCompareOutcome differences;         // what the failed restore left different from the file
};

class TRestore {
public:
    // `seams` stand in for the editor (exports and imports) and the 64-bit test; `programPath` is
    // the folder of hivekeep64.exe with a trailing backslash; `undoFolder` where undo files go,
    // with a trailing backslash (created when missing).
    TRestore(TKeyExportSeams seams, std::wstring programPath, std::wstring undoFolder);

    // Restores `keys` of `file` (none: all its top keys). `step` hears what is being done (German).
    TRestoreResult Run(const std::wstring& file, const std::vector<std::u16string>& keys,
                       const std::function<void(const std::wstring& step)>& step = {}) const;

private:
    // Writes the undo file of the plan's keys; false with the reason when it cannot (nothing is
    // then left of it). `undoPlan` restores it.
    bool WriteUndo(const TKeyRestorePlan& plan, bool wow64, std::wstring& undoFile, TKeyRestorePlan& undoPlan,
                   std::wstring& problem) const;
    // Imports the plan's restore file and compares: whether the editor started, and the differences.
    std::pair<bool, TCompareOutcome> Apply(const TKeyRestorePlan& plan, bool wow64) const;

    TKeyExportSeams seams_;
    std::wstring programPath_;
    std::wstring undoFolder_;
};

// The program's folder of undo files: AppDataDir + "Restore\".
std::wstring UndoFolder();

// One undo file of the folder: its file name, full path, the time in its name and its top keys.
struct TUndoFile {
    std::wstring name;
    std::wstring path;
    TLocalTime time;
    std::vector<std::u16string> keys; // empty when the file does not read
};
// The undo files of `undoFolder` (files named as UndoFileName names them), newest first.
std::vector<TUndoFile> ListUndoFiles(const std::wstring& undoFolder);
