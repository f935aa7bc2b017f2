// Entry point of the main program: the single-instance rule, the start-up, the message loop, and
// what is saved at the end. The start reads the program catalogue and makes the main window with
// its tray icon; every other window is made when it is first needed. "/run <job name>" runs one
// job once instead, with the main window hidden and no catalogue, and ends with a status telling
// how the run went.
#include "shell/SingleInstance.h"
#include "shell/UnitMain.h"
#include "store/JobSave.h"
#include "win/Application.h"
#include "win/ErrorReporter.h"
#include "win/Paths.h"

#include <commctrl.h>
#include <objbase.h>

#include <optional>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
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

    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES | ICC_BAR_CLASSES | ICC_COOL_CLASSES | ICC_PROGRESS_CLASS |
                                              ICC_TAB_CLASSES | ICC_UPDOWN_CLASS | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&icc);

    TApplication application;
    TFormMain main(alreadyRunning);
    try {
        // The catalogue first: the main window's menu is made from it.
        if (!runOnce.wanted && !alreadyRunning) main.ReadCatalogue(ProgramFolder());
        main.Create(!runOnce.wanted);
    } catch (...) {
        ReportException(std::current_exception());
        return 1;
    }

    if (runOnce.wanted) {
        int status = kRunOnceFailed;
        try {
            const TBackupOutcome outcome = main.Backup.Run(*runOnce.jobName, true);
            status = RunOnceStatus(outcome);
            if (const std::exception_ptr failure = main.Backup.ScheduleFailure()) {
                ReportException(failure); // standard error: the backup itself is as the status says
                if (outcome == TBackupOutcome::Done) status = kRunOnceNotScheduled;
            }
        } catch (...) {
            ReportException(std::current_exception());
        }
        // Nothing of the hidden window is saved: its position is not the user's.
        ::CoUninitialize();
        return status;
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
