// Entry point of the main program: the single-instance rule, the start-up, the message loop, and
// what is saved at the end. The start reads the program catalogue and makes the main window with
// its tray icon; every other window is made when it is first needed. "/run <job name>" runs one
// job once instead, without the main window and the catalogue (TRunOnce), and ends with a status
// telling how the run went. "/compare <file or job>" compares a backup with the registry now
// (TCompareOnce): it only reads, so it takes no lock and works beside a running copy.
// "/restore <file> [key ...]" restores keys from a .reg file without a window (TRestoreOnce); it
// takes no single-instance lock either, as it changes no job.
#include "shell/CompareOnce.h"
#include "shell/RestoreOnce.h"
#include "shell/RunOnce.h"
#include "shell/SingleInstance.h"
#include "shell/UnitMain.h"
#include "store/JobSave.h"
#include "win/Application.h"
#include "win/ErrorReporter.h"
#include "win/Paths.h"

#include <objbase.h>

#include <optional>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    if (const TCompareOnceRequest compare = ParseCompareOnce(::GetCommandLineW()); compare.wanted) {
        if (!compare.argument) return kCompareUsage;
        SendMessageBoxesToStandardError();
        return TCompareOnce().Run(*compare.argument);
    }
    if (const TRestoreOnceRequest restore = ParseRestoreOnce(::GetCommandLineW()); restore.wanted) {
        if (!restore.file) return kRestoreOnceUsage;
        SendMessageBoxesToStandardError();
        // No COM, as for a run: the editor is started as a program.
        TApplication application;
        return TRestoreOnce().Run(restore);
    }

    // One copy per logon: the lock is held until the process ends.
    const TRunOnceRequest runOnce = ParseRunOnce(::GetCommandLineW());
    std::optional<TInstanceLock> lock;
    if (runOnce.wanted) {
        if (!runOnce.jobName) return kRunOnceUsage;
        lock = TInstanceLock::ForRunOnce();
        if (!lock) return kRunOnceOtherCopy; // the running copy does the jobs
        SendMessageBoxesToStandardError();
    } else {
        lock = TInstanceLock::ForNormalStart();
    }
    const bool alreadyRunning = lock->AlreadyRunning();
    if (!alreadyRunning) {
        // A job save cut short (the program killed while the wizard wrote) is ended before any
        // job is read; the lock keeps every other copy from saving meanwhile.
        try {
            TJobSave().FinishInterrupted();
        } catch (...) {
            ReportException(std::current_exception());
        }
    }

    TApplication application;
    if (runOnce.wanted) {
        // No COM here: a run needs none (the editor is started as a program, no file dialog is
        // shown), and under Wine the apartment alone would start the desktop's window machinery.
        return TRunOnce().Run(*runOnce.jobName);
    }

    // The common controls are registered with the first control made (InitCommonControlsOnce).
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    TFormMain main(alreadyRunning);
    try {
        // The catalogue first: the main window's menu is made from it.
        if (!alreadyRunning) main.ReadCatalogue(ProgramFolder());
        main.Create();
    } catch (...) {
        ReportException(std::current_exception());
        return 1;
    }

    application.Run();

    try {
        if (main.Handle()) main.FormDestroy();
    } catch (...) {
        ReportException(std::current_exception());
    }
    ::CoUninitialize();
    return 0;
}
