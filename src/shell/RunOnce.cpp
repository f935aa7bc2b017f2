#include "shell/RunOnce.h"

#include "export/BackupRules.h"
#include "win/Application.h"
#include "win/ErrorReporter.h"
#include "win/Paths.h"
#include "win/WinText.h"

namespace {
// Owns the progress window of a run: never shown.
class TRunOwner : public TWindow {
public:
    void Create() { CreateHandle(L"TessarelRunOwner", 0, WS_POPUP, L"Tessarel", 0, 0, 0, 0, nullptr); }
};
} // namespace

TRunOnce::TRunOnce()
{
    backup_.SetProgressView(&progressView_);
}

TRunOnce::~TRunOnce() = default;

int TRunOnce::Run(const std::wstring& jobName)
{
    int status = kRunOnceFailed;
    // Until the progress window is made (if the run shows it at all) there is no window: the waits
    // for the editor leave the message queue alone.
    TApplication& application = TApplication::Instance();
    const bool windowless = application.Windowless();
    application.SetWindowless(!progress_);
    struct Restore {
        TApplication& application;
        bool windowless;
        ~Restore() { application.SetWindowless(windowless); }
    } restore{application, windowless};
    try {
        const TBackupOutcome outcome = backup_.Run(jobName, true);
        status = RunOnceStatus(outcome);
        // Keys left out (6) weigh more than values held unfaithfully (10), and those more than a
        // next run that could not be computed (7); standard error has the lines of each.
        if (status == kRunOnceDone && !backup_.UnfaithfulValues().empty()) status = kRunOnceUnfaithful;
        if (const std::exception_ptr failure = backup_.ScheduleFailure()) {
            ReportException(failure); // standard error: the backup itself is as the status says
            if (status == kRunOnceDone) status = kRunOnceNotScheduled;
        }
    } catch (...) {
        ReportException(std::current_exception());
    }
    return status;
}

TFormProgress& TRunOnce::MakeProgress()
{
    if (!progress_) {
        TApplication::Instance().SetWindowless(false);
        auto owner = std::make_unique<TRunOwner>();
        owner->Create();
        auto progress = std::make_unique<TFormProgress>();
        progress->Create(owner->Handle());
        owner_ = std::move(owner);
        progress_ = std::move(progress);
    }
    return *progress_;
}

std::wstring TRunOnce::ProgramPath() const { return ProgramFolder(); }

void TRunOnce::ReportMissingKeys(const std::wstring& BackupName, const std::vector<TMissingKey>& missing,
                                 std::size_t) noexcept
{
    try {
        // Whoever started the run reads its standard error: one line a key.
        for (const TMissingKey& key : missing) WriteStandardError(ToWide(MissingKeyLine(ToU16(BackupName), key)));
    } catch (...) {
        // Out of memory: the run's outcome stands all the same.
    }
}

void TRunOnce::ReportUnfaithfulValues(const std::wstring& BackupName, const std::vector<TUnfaithfulValue>& values) noexcept
{
    try {
        for (const TUnfaithfulValue& value : values) WriteStandardError(ToWide(UnfaithfulValueLine(ToU16(BackupName), value)));
    } catch (...) {
        // Out of memory: the run's outcome stands all the same.
    }
}
