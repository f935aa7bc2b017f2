// Running a backup job: confirmation, export of each key through the registry editor (or the
// 64-bit launcher), the merge of several exports, and the steps that always end a run.
//
// A run never loses the previous backup: the new export is written beside the target and takes
// its place in one step only when it is complete; a failed, cancelled or killed run leaves the
// old target as it was.
#include "common/Exception.h"
#include "common/Text.h"
#include "export/BackupRun.h"
#include "export/BackupRules.h"
#include "export/BackupTarget.h"
#include "export/FileStreams.h"
#include "export/LiveRegistry.h"
#include "export/ProgressView.h"
#include "store/JobStore.h"
#include "store/SettingsStore.h"
#include "win/Application.h"
#include "win/ErrorReporter.h"
#include "win/Paths.h"
#include "win/Clock.h"
#include "win/Wait.h"
#include "win/WinText.h"

#include <shellapi.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

constexpr wchar_t kExportFailed[] = L"Der Registry-Export konnte nicht erstellt werden!";
constexpr wchar_t kExportCaption[] = L"Registry-Export";
constexpr wchar_t kMerging[] = L"Exporte werden zusammengefügt...";
constexpr wchar_t kNoKeys[] = L"Der Auftrag enthält keine Schlüssel. Die bisherige Sicherung bleibt erhalten.";

void ShowExportFailure(const std::wstring& reason = {})
{
    // No owner: the main window is disabled during the run and must stay so.
    ShowMessageBox(nullptr, reason.empty() ? kExportFailed : std::wstring(kExportFailed) + L"\r\n\r\n" + reason,
                   kExportCaption, MB_OK | MB_ICONERROR | MB_SYSTEMMODAL);
}

// "key: reason" a line, for the message when no key of a job could be exported.
std::wstring MissingKeysText(const std::vector<TMissingKey>& missing)
{
    constexpr std::size_t kShown = 10;
    std::wstring text;
    for (std::size_t i = 0; i < missing.size() && i < kShown; ++i) {
        if (!text.empty()) text += L"\r\n";
        text += ToWide(missing[i].key) + L": " + ToWide(missing[i].reason);
    }
    if (missing.size() > kShown) text += L"\r\n…";
    return text;
}

void ProcessMessages() { TApplication::Instance().ProcessMessages(); }

TRunStamp StampOf(const TLocalTime& t) { return {t.Date.Year, t.Date.Month, t.Date.Day, t.Hour, t.Minute}; }

} // namespace

int ShellExecuteAndWait(const std::wstring& Operation, const std::wstring& FileName, const std::wstring& Parameter,
                        const std::wstring& Directory, WORD Show, bool bWait)
{
    return ShellExecuteAndWait(Operation, FileName, Parameter, Directory, Show, bWait, ModalWaitPolicy());
}

bool TBackupRun::IsWow64() const { return ::IsWow64(Seams); }

// "Abbrechen" (or the end of the program) during a run.
bool TBackupRun::Stopped() const { return view_->Decision() == TRunDecision::Stop || TApplication::Instance().Terminated(); }

TBackupOutcome TBackupRun::Run(const std::wstring& BackupName, bool AutoMode)
{
    if (!view_) throw std::logic_error("the progress view is missing");
    view_->SetDecision(TRunDecision::Undecided);
    // The job is read once, at the start: its keys here, the rest as the run's first step.
    const auto keys = TJobStore().KeyPaths(BackupName);
    if (!keys) return TBackupOutcome::NotRun;

    scheduleFailure_ = nullptr;
    missing_.clear();
    unfaithful_.clear();
    written_.clear();
    fidelity_ = {}; // a check left over from a run that failed is waited for and dropped
    TBackupOutcome outcome = TBackupOutcome::Failed;
    try {
        if (const HWND owner = host_.OwnerWindow()) ::EnableWindow(owner, FALSE);
        view_->SetJobName(BackupName);
        outcome = RunSteps(BackupName, AutoMode, *keys);
    } catch (...) {
        try {
            Finish(BackupName, keys->size());
        } catch (...) {
            // The first failure is the one to report.
        }
        throw;
    }
    try {
        Finish(BackupName, keys->size());
    } catch (...) {
        // The run itself is over and its outcome stands (the target holds what the outcome
        // says); the job's next run could not be computed, which the caller reports besides it.
        scheduleFailure_ = std::current_exception();
    }
    if (outcome == TBackupOutcome::Done || outcome == TBackupOutcome::Partial) CheckFidelity(BackupName);
    // A check begun for a file that then did not become the backup is waited for and dropped.
    if (fidelity_.valid()) fidelity_.wait();
    fidelity_ = {};
    if (outcome == TBackupOutcome::Partial) host_.ReportMissingKeys(BackupName, missing_, keys->size());
    return outcome;
}

TBackupOutcome TBackupRun::RunSteps(const std::wstring& BackupName, bool AutoMode, const std::vector<std::wstring>& keys)
{
    TProgressView& view = *view_;
    const TJobStore store;

    // A job whose key list is empty would replace the backup with a file of only the header: the
    // previous backup stays, and the user learns why.
    if (keys.empty()) {
        ShowExportFailure(kNoKeys);
        return TBackupOutcome::Failed;
    }
    // What else the run uses of its job, read before anything is asked or done: a job edited
    // while the question waits is run as it was when asked. Each value is read on its own
    // through the store, so that a broken value the run never uses fails nothing (loading the
    // whole record checks every value). Confirm is required, and read, only for a run that may ask.
    const bool ask = !AutoMode && store.Confirm(BackupName);
    std::wstring target = store.SaveTo(BackupName);
    const bool addDate = store.AddDate(BackupName);
    // A dated job may keep only its newest backups: the older ones go once this run has written
    // its file in full, never after a run that failed or left keys out.
    const int keep = addDate ? store.Keep(BackupName).value_or(0) : 0;
    const std::wstring undated = target;
    // (A file that cannot be deleted now, opened elsewhere say, is among the older ones again at
    // the next run; the backup itself is done.)
    const auto done = [&] {
        DeleteSurplusBackups(undated, keep);
        return TBackupOutcome::Done;
    };

    if (!ask) {
        view.SetDecision(TRunDecision::Run);
        view.ShowProgressPage();
        const HWND owner = host_.OwnerWindow();
        if (const auto visible = ProgressVisibility(TSettingsStore::WindowState(), owner && ::IsWindowVisible(owner)))
            view.SetShown(*visible);
    } else {
        view.ShowConfirmation();
        // Quitting the program answers the question with "no".
        if (WaitUntil([&view] { return view.Decision() != TRunDecision::Undecided; }) == TWaitEnd::Terminating &&
            view.Decision() == TRunDecision::Undecided)
            view.SetDecision(TRunDecision::Stop);
        if (view.AlwaysRunTicked()) {
            try {
                store.SetConfirm(BackupName, false);
            } catch (...) {
                // Asking again next time is all that a failed write costs.
            }
        }
        if (view.Decision() == TRunDecision::Stop) return TBackupOutcome::Declined;
        view.ShowProgressPage();
    }

    host_.SetBusy(true);
    view.SetMarquee(true);
    host_.SetTrayAnimation(true);

    // A relative target would land in whatever the current folder is (another under "/run" than
    // at logon), a device or a folder takes no file: refused before anything is touched, by the
    // rule the wizard applies too.
    if (const auto problem = BackupTargetProblem(target))
        throw Exception(ToU16(*problem + L" Die Sicherung wurde nicht durchgeführt."));
    if (addDate) target = ToWide(AddDateTarget(ToU16(target), StampOf(ClockNow())));
    written_ = target;
    const std::wstring folder = ToWide(FolderOf(ToU16(target)));
    if (!folder.empty() && !ForceDirectories(folder))
        throw Exception(FormatText(u"Der Ordner „%s“ konnte nicht angelegt werden.", u"%s", ToU16(folder)));

    const TKeyExport exporter(Seams, host_.ProgramPath(), [this] { return Stopped(); });

    if (keys.size() == 1) {
        view.SetStep(keys[0]);
        ProcessMessages();
        // "Abbrechen" ends a hung editor here too: else its run, and every run after it, would
        // wait for ever. The editor's own file is the backup; the old target stays unless it is
        // complete.
        if (Stopped()) return TBackupOutcome::Cancelled;
        const TKeyExportResult result = exporter.ExportReplacing(keys[0], target);
        switch (result.end) {
        case TKeyExportEnd::Done: return done();
        case TKeyExportEnd::Stopped: return TBackupOutcome::Cancelled;
        case TKeyExportEnd::NotExported: ShowExportFailure(); break;
        case TKeyExportEnd::NotReplaced:
            ShowExportFailure(ToWide(FormatText(u"Die bisherige Sicherung „%s“ konnte nicht ersetzt werden.", u"%s", ToU16(target))));
            break;
        default: ShowExportFailure(result.reason); break;
        }
        return TBackupOutcome::Failed;
    }

    // The merged export goes beside the target; a leftover of a killed run goes first.
    const std::wstring newFile = ToWide(NewExportPath(ToU16(target)));
    DeleteFileQuietly(newFile);
    TUnkeptFile unkept(newFile);

    // The keys are exported side by side; the progress names the one waited for.
    std::vector<std::wstring> exports;
    for (std::size_t i = 0; i < keys.size(); ++i) exports.push_back(TempFolder() + ToWide(TempExportFileName(i)));
    const std::vector<TKeyExportResult> results = exporter.ExportAll(keys, exports, [&](std::size_t i) {
        view.SetStep(keys[i]);
        ProcessMessages();
    });
    // Why each key is not in the backup; nothing for the keys that are.
    std::vector<std::optional<std::wstring>> missing(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (results[i].end == TKeyExportEnd::Stopped) return TBackupOutcome::Cancelled;
        if (results[i].end != TKeyExportEnd::Done) missing[i] = results[i].reason;
    }
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (missing[i]) missing_.push_back({ToU16(keys[i]), ToU16(*missing[i])});
    // Several keys of which none was exported give no backup at all, only a header: the previous
    // backup stays.
    if (missing_.size() == keys.size()) {
        ShowExportFailure(MissingKeysText(missing_));
        return TBackupOutcome::Failed;
    }
    view.SetStep(kMerging);
    ProcessMessages();

    TFileSink sink(newFile);
    TRegMergeWriter writer(sink);
    TMergePump pump;
    pump.pump = [this] {
        ProcessMessages();
        return !Stopped();
    };
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (Stopped()) return TBackupOutcome::Cancelled;
        ProcessMessages();
        if (missing[i]) continue; // that key's export failed or is cut off: left out
        TFileSource source(exports[i]);
        if (!writer.AppendExport(source, pump)) return TBackupOutcome::Cancelled;
    }
    writer.Flush();
    // The check reads the written file against the registry while the file goes to the disk; it
    // holds the file open by its handle, so that the file may take the target's place meanwhile.
    // When it cannot begin now (the file not to be opened a second time, no thread to be had), it
    // is made after the run as for one key.
    try {
        auto written = std::make_shared<TFileSource>(newFile, true);
        fidelity_ = std::async(std::launch::async, [written, wow64 = IsWow64()] {
            TWinLiveRegistry live(wow64);
            return ::UnfaithfulValues(*written, live);
        });
    } catch (...) {
        fidelity_ = {};
    }
    sink.Commit();

    // Success is judged by the new export alone, whatever an older target holds.
    if (!ReplaceTarget(newFile, target)) {
        ShowExportFailure(ToWide(FormatText(u"Die bisherige Sicherung „%s“ konnte nicht ersetzt werden.", u"%s", ToU16(target))));
        return TBackupOutcome::Failed;
    }
    unkept.Keep();
    return missing_.empty() ? done() : TBackupOutcome::Partial;
}

// The written backup read against the registry: the values it holds other than the registry does
// because the .reg format cannot carry them. The backup stands whatever the check finds; a check
// that fails (the file locked away meanwhile, say) only leaves the report out.
void TBackupRun::CheckFidelity(const std::wstring& BackupName)
{
    try {
        if (fidelity_.valid()) {
            unfaithful_ = fidelity_.get();
        } else {
            TFileSource file(written_);
            TWinLiveRegistry live(IsWow64());
            unfaithful_ = ::UnfaithfulValues(file, live);
        }
    } catch (...) {
        unfaithful_.clear();
    }
    if (!unfaithful_.empty()) host_.ReportUnfaithfulValues(BackupName, unfaithful_);
}

void TBackupRun::Finish(const std::wstring& BackupName, std::size_t keyCount)
{
    for (std::size_t i = 0; i < keyCount; ++i) DeleteFileQuietly(TempFolder() + ToWide(TempExportFileName(i)));
    std::exception_ptr failure;
    try {
        TJobStore().SetNextBackup(BackupName, host_.NextBackupDate(BackupName));
    } catch (...) {
        failure = std::current_exception();
    }
    host_.SetBusy(false);
    if (const HWND owner = host_.OwnerWindow()) ::EnableWindow(owner, TRUE);
    view_->Close();
    view_->SetMarquee(false);
    host_.SetTrayAnimation(false);
    if (failure) std::rethrow_exception(failure);
}

// --- One job from the command line ---------------------------------------------------------------

TCommandSwitch ParseCommandSwitch(const std::wstring& commandLine, const wchar_t* name)
{
    TCommandSwitch request;
    int count = 0;
    UniqueLocal memory(reinterpret_cast<HLOCAL>(::CommandLineToArgvW(commandLine.c_str(), &count)));
    if (!memory || count < 2) return request;
    const auto argv = reinterpret_cast<LPWSTR*>(memory.get());
    if (::lstrcmpiW(argv[1], name) != 0) return request;
    request.wanted = true;
    if (count == 3 && argv[2][0] != L'\0') request.argument = argv[2];
    return request;
}

TRunOnceRequest ParseRunOnce(const std::wstring& commandLine)
{
    const TCommandSwitch run = ParseCommandSwitch(commandLine, L"/run");
    return {run.wanted, run.argument};
}

int RunOnceStatus(TBackupOutcome outcome)
{
    switch (outcome) {
    case TBackupOutcome::Done: return kRunOnceDone;
    case TBackupOutcome::Partial: return kRunOncePartial;
    case TBackupOutcome::NotRun: return kRunOnceNoJob;
    case TBackupOutcome::Declined:
    case TBackupOutcome::Cancelled: return kRunOnceCancelled;
    case TBackupOutcome::Failed: break;
    }
    return kRunOnceFailed;
}

void SendMessageBoxesToStandardError()
{
    SetMessageBoxHook([](HWND, const std::wstring& text, const std::wstring& caption, UINT flags) {
        WriteStandardError(caption + L": " + text);
        switch (flags & MB_TYPEMASK) {
        case MB_YESNO:
        case MB_YESNOCANCEL: return IDYES;
        case MB_RETRYCANCEL: return IDRETRY;
        case MB_ABORTRETRYIGNORE: return IDABORT;
        default: return IDOK;
        }
    });
}
