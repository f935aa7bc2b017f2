// Running a backup job: confirmation, export of each key through the registry editor (or the
// 64-bit launcher), the merge of several exports, and the steps that always end a run.
//
// A run never loses the previous backup: the new export is written beside the target and takes
// its place in one step only when it is complete; a failed, cancelled or killed run leaves the
// old target as it was.
#include "common/Exception.h"
#include "common/Text.h"
#include "export/BackupRules.h"
#include "export/EditorCommand.h"
#include "export/FileStreams.h"
#include "export/UnitProgress.h"
#include "jobs/JobStore.h"
#include "registry/RegistryEx.h"
#include "shell/RegistryNames.h"
#include "shell/SettingsStore.h"
#include "shell/UnitMain.h"
#include "win/Application.h"
#include "win/ErrorReporter.h"
#include "win/Paths.h"
#include "win/TrayIcon.h"
#include "win/WinText.h"

#include <shellapi.h>

#include <stdexcept>

namespace {

constexpr wchar_t kExportFailed[] = L"Der Registry-Export konnte nicht erstellt werden!";
constexpr wchar_t kExportCaption[] = L"Registry-Export";
constexpr wchar_t kMerging[] = L"Exporte werden zusammengefügt...";

void ShowExportFailure(const std::wstring& reason = {})
{
    // No owner: the main window is disabled during the run and must stay so.
    ShowMessageBox(nullptr, reason.empty() ? kExportFailed : std::wstring(kExportFailed) + L"\r\n\r\n" + reason,
                   kExportCaption, MB_OK | MB_ICONERROR | MB_SYSTEMMODAL);
}

void ProcessMessages() { TApplication::Instance().ProcessMessages(); }

// Waits for the next message or 20 ms, then handles what has come: a wait for the user that
// does not keep the processor busy.
void WaitForUser()
{
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    ProcessMessages();
}

TRunStamp StampOf(const SYSTEMTIME& t) { return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute}; }

// Removes the new export unless the run put it in place.
class NewExportGuard {
public:
    explicit NewExportGuard(std::wstring path) : path_(std::move(path)) {}
    ~NewExportGuard()
    {
        if (!kept_) DeleteFileQuietly(path_);
    }
    NewExportGuard(const NewExportGuard&) = delete;
    NewExportGuard& operator=(const NewExportGuard&) = delete;
    void Keep() { kept_ = true; }

private:
    std::wstring path_;
    bool kept_ = false;
};

} // namespace

WaitPolicy MainWaitPolicy(std::function<bool()> stop)
{
    return WaitPolicy{20, [] { ProcessMessages(); }, std::move(stop)};
}

int ShellExecuteAndWait(const std::wstring& Operation, const std::wstring& FileName, const std::wstring& Parameter,
                        const std::wstring& Directory, WORD Show, bool bWait)
{
    return ShellExecuteAndWait(Operation, FileName, Parameter, Directory, Show, bWait, MainWaitPolicy());
}

bool TFormMain::IsWow64() const
{
    if (BackupSeams.isWow64) return BackupSeams.isWow64();
    using IsWow64Process = BOOL(WINAPI*)(HANDLE, PBOOL);
    HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    auto query = kernel ? reinterpret_cast<IsWow64Process>(reinterpret_cast<void*>(::GetProcAddress(kernel, "IsWow64Process")))
                        : nullptr;
    BOOL wow64 = FALSE;
    return query && query(::GetCurrentProcess(), &wow64) && wow64;
}

bool TFormMain::TimerBackupEnabled() const { return TimerBackup && TimerBackup->Enabled(); }

bool TFormMain::TrayAnimating() const { return CoolTrayIconMain && CoolTrayIconMain->Animating(); }

void TFormMain::ExecuteBackup(const std::wstring& BackupName, bool AutoMode) { RunBackup(BackupName, AutoMode); }

// "Abbrechen" (or the end of the program) during a run with several keys.
bool TFormMain::BackupStopped() const { return forms_.Progress->Tag == 1 || TApplication::Instance().Terminated(); }

bool TFormMain::ExportKey(const std::wstring& file, const std::wstring& key, bool stoppable, bool& reported)
{
    std::wstring parameter;
    try {
        parameter = ToWide(EditorExportText(ToU16(file), ToU16(key)));
    } catch (const EEditorCommand& e) {
        // The editor would read another command than meant: report the key instead of starting it.
        ShowExportFailure(ToWide(e.Message()));
        reported = true;
        return true;
    }
    const std::wstring program = IsWow64() ? MyPath + L"hivekeep64.exe" : L"regedit.exe";
    const WaitPolicy wait = MainWaitPolicy(stoppable ? std::function<bool()>([this] { return BackupStopped(); }) : nullptr);
    const int result = BackupSeams.startEditor ? BackupSeams.startEditor(program, parameter, SW_HIDE, wait)
                                               : ::ShellExecuteAndWait(L"open", program, parameter, L"", SW_HIDE, true, wait);
    // Success shows only in the file; a stopped wait has ended the editor.
    return !(result == -1 && stoppable && BackupStopped());
}

TBackupOutcome TFormMain::RunBackup(const std::wstring& BackupName, bool AutoMode)
{
    if (!forms_.Progress) throw std::logic_error("the progress window is missing");
    forms_.Progress->Tag = 0;
    if (!TJobStore().KeyPaths(BackupName)) return TBackupOutcome::NotRun;

    std::size_t keyCount = 0;
    TBackupOutcome outcome = TBackupOutcome::Failed;
    try {
        ::EnableWindow(Handle(), FALSE);
        forms_.Progress->SetJobName(BackupName);
        outcome = RunBackupSteps(BackupName, AutoMode, keyCount);
    } catch (...) {
        try {
            FinishBackup(BackupName, keyCount);
        } catch (...) {
            // The first failure is the one to report.
        }
        throw;
    }
    FinishBackup(BackupName, keyCount);
    return outcome;
}

TBackupOutcome TFormMain::RunBackupSteps(const std::wstring& BackupName, bool AutoMode, std::size_t& keyCount)
{
    TFormProgress& progress = *forms_.Progress;
    const TJobStore store;

    if (AutoMode || !store.Confirm(BackupName)) {
        progress.Tag = 2;
        progress.ShowProgressPage();
        if (const auto visible = ProgressVisibility(TSettingsStore::WindowState(), ::IsWindowVisible(Handle()) != FALSE)) {
            if (*visible)
                progress.ShowForm();
            else
                progress.Hide();
        }
    } else {
        progress.ShowConfirmation();
        while (progress.Tag == 0) {
            // Quitting the program answers the question with "no".
            if (TApplication::Instance().Terminated()) progress.Tag = 1;
            else WaitForUser();
        }
        if (progress.CheckBoxConfirmExecution.Checked()) {
            try {
                TRegistry reg;
                if (reg.OpenKey(store.JobKey(BackupName), false)) reg.WriteBool(regnames::job::kConfirm, false);
            } catch (...) {
                // Asking again next time is all that a failed write costs.
            }
        }
        if (progress.Tag == 1) return TBackupOutcome::Declined;
        progress.ShowProgressPage();
    }

    IsBackup = true;
    progress.ProgressBarTotal.SetMarquee(true, 20);
    CoolTrayIconMain->StartAnimation();

    std::wstring target = store.SaveTo(BackupName);
    if (store.AddDate(BackupName)) {
        SYSTEMTIME now{};
        if (BackupSeams.localTime)
            now = BackupSeams.localTime();
        else
            ::GetLocalTime(&now);
        target = ToWide(AddDateTarget(ToU16(target), StampOf(now)));
    }
    const std::wstring folder = ToWide(FolderOf(ToU16(target)));
    if (!folder.empty() && !ForceDirectories(folder))
        throw Exception(FormatText(u"Der Ordner „%s“ konnte nicht angelegt werden.", u"%s", ToU16(folder)));

    // The new export goes beside the target; a leftover of a killed run goes first.
    const std::wstring newFile = ToWide(NewExportPath(ToU16(target)));
    DeleteFileQuietly(newFile);
    NewExportGuard guard(newFile);

    const std::vector<std::wstring> keys = store.KeyPaths(BackupName).value_or(std::vector<std::wstring>{});
    keyCount = keys.size();
    bool reported = false;

    if (keys.size() == 1) {
        progress.LabelProgressTotal.SetText(keys[0]);
        ProcessMessages();
        ExportKey(newFile, keys[0], false, reported);
    } else {
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (BackupStopped()) return TBackupOutcome::Cancelled;
            progress.LabelProgressTotal.SetText(keys[i]);
            ProcessMessages();
            // A file left by a killed run must not pass for this run's export.
            const std::wstring temp = TempFolder() + ToWide(TempExportFileName(i));
            DeleteFileQuietly(temp);
            if (!ExportKey(temp, keys[i], true, reported)) return TBackupOutcome::Cancelled;
        }
        progress.LabelProgressTotal.SetText(kMerging);
        ProcessMessages();

        TFileSink sink(newFile);
        TRegMergeWriter writer(sink);
        TMergePump pump;
        pump.pump = [this] {
            ProcessMessages();
            return !BackupStopped();
        };
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (BackupStopped()) return TBackupOutcome::Cancelled;
            ProcessMessages();
            const std::wstring temp = TempFolder() + ToWide(TempExportFileName(i));
            if (!FileExists(temp)) continue; // that key's export failed: left out without a message
            TFileSource source(temp);
            if (!writer.AppendExport(source, pump)) return TBackupOutcome::Cancelled;
        }
        writer.Flush();
        sink.Commit();
    }

    // Success is judged by the new export alone, whatever an older target holds.
    if (FileExists(newFile) && ReplaceTarget(newFile, target)) {
        guard.Keep();
        return TBackupOutcome::Done;
    }
    if (!reported) ShowExportFailure();
    return TBackupOutcome::Failed;
}

void TFormMain::FinishBackup(const std::wstring& BackupName, std::size_t keyCount)
{
    for (std::size_t i = 0; i < keyCount; ++i) DeleteFileQuietly(TempFolder() + ToWide(TempExportFileName(i)));
    std::exception_ptr failure;
    try {
        TRegistry reg;
        if (reg.OpenKey(TJobStore().JobKey(BackupName), false)) reg.WriteDateTime(regnames::job::kNextBackup, GetBackupDate(BackupName));
    } catch (...) {
        failure = std::current_exception();
    }
    IsBackup = false;
    ::EnableWindow(Handle(), TRUE);
    forms_.Progress->Close();
    forms_.Progress->ProgressBarTotal.SetMarquee(false);
    CoolTrayIconMain->StopAnimation();
    if (failure) std::rethrow_exception(failure);
}

void TFormMain::SpeedButtonJobsExecuteClick()
{
    const std::vector<int> rows = ListViewJobs.SelectedRows();
    if (rows.empty()) return;
    std::vector<std::wstring> names;
    for (int row : rows) names.push_back(ListViewJobs.Cell(row, 0));
    // The scheduler waits while the user's runs go on, and runs again afterwards, also when a
    // run failed.
    TimerBackup->SetEnabled(false);
    struct Restart {
        TFormMain& main;
        ~Restart() { main.StartTimerBackup(); }
    } restart{*this};
    for (const std::wstring& name : names) StartBackup(name, true);
}

// --- One job from the command line ---------------------------------------------------------------

TRunOnceRequest ParseRunOnce(const std::wstring& commandLine)
{
    TRunOnceRequest request;
    int count = 0;
    UniqueLocal memory(reinterpret_cast<HLOCAL>(::CommandLineToArgvW(commandLine.c_str(), &count)));
    if (!memory || count < 2) return request;
    const auto argv = reinterpret_cast<LPWSTR*>(memory.get());
    if (::lstrcmpiW(argv[1], L"/run") != 0) return request;
    request.wanted = true;
    if (count == 3 && argv[2][0] != L'\0') request.jobName = argv[2];
    return request;
}

int RunOnceStatus(TBackupOutcome outcome)
{
    switch (outcome) {
    case TBackupOutcome::Done: return kRunOnceDone;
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
        const HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
        if (err && err != INVALID_HANDLE_VALUE) {
            const std::string line = Utf16ToUtf8(ToU16(caption + L": " + text + L"\n"));
            DWORD written = 0;
            ::WriteFile(err, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
        }
        switch (flags & MB_TYPEMASK) {
        case MB_YESNO:
        case MB_YESNOCANCEL: return IDYES;
        case MB_RETRYCANCEL: return IDRETRY;
        case MB_ABORTRETRYIGNORE: return IDABORT;
        default: return IDOK;
        }
    });
}
