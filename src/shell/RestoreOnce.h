#pragma once
// Restoring keys from a .reg file from the command line, without a window:
//   hivekeep.exe /restore "<file.reg>" [key ...]
// The keys named (none: every top key of the file) are restored exactly as the file holds them
// (TRestore): the present state goes into an undo file first, whose path is written to standard
// output; the outcome's message goes to standard error, as a run of one job writes its messages.
// The restore takes no single-instance lock: it changes no job, so it may run while the program
// runs in the tray; two restores never run at once (TRestore's own lock, status 2).
#include "export/Restore.h"

#include <optional>
#include <string>
#include <vector>

// The exit statuses of "/restore" (0, 1, 2 and 5 mean what they mean for "/run").
enum TRestoreOnceStatus : int {
    kRestoreOnceDone = 0,         // the keys are as the file holds them
    kRestoreOnceNotChanged = 1,   // nothing was changed: the file does not read, a key is not in it, the undo file could not be written
    kRestoreOnceOtherRestore = 2, // another restore was running: nothing was changed
    kRestoreOnceUsage = 5,        // "/restore" without a file, or with an empty argument
    kRestoreOnceUndone = 9,       // the restore failed and the undo file was imported: the keys are as before
    kRestoreOnceUndoFailed = 11,  // the restore failed and the undo did not bring the state before back in full
};

struct TRestoreOnceRequest {
    bool wanted = false;               // the command line asks for a restore
    std::optional<std::wstring> file;  // empty when the command line is malformed
    std::vector<std::u16string> keys;  // none: every top key of the file
};
TRestoreOnceRequest ParseRestoreOnce(const std::wstring& commandLine);

int RestoreOnceStatus(const TRestoreResult& result);

class TRestoreOnce {
public:
    // Restores as asked and gives the exit status; the undo file's path goes to standard output,
    // the message to standard error.
    int Run(const TRestoreOnceRequest& request) const;

    TKeyExportSeams Seams; // tests only
};
