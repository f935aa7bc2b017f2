#pragma once
// The update window ("Update-Assistent"): checks "update.ini" on the update server each time it is
// shown and, from the scheduler's tick, in the background at most once a day; shows the installed
// and the available version with the download size; downloads a newer installer with progress and
// cancel into the program's data folder, starts it once it has passed its checks (update/Installer.h)
// and ends the program so that the installer can replace it.
//
// The window shows one state at a time, never parts of two: a check under way ("Wird ermittelt..."),
// the check's result (a newer version with "Download", none newer with its message, or a failed
// check with "Fehlgeschlagen." and the reason), or the download under way. "Download" can be used
// only while the last check found a newer version; a check that ends without an answer, with an
// incomplete one or after its time-out is a failed check.
#include "common/DateTime.h"
#include "update/HttpGet.h"
#include "update/Installer.h"
#include "update/UpdateRules.h"
#include "win/Controls.h"
#include "win/FixedForm.h"
#include "win/UiQueue.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// What the update window needs of the main window; it never includes the main window itself.
class TUpdateHost {
public:
    virtual ~TUpdateHost() = default;
    // The switch of the background check (the main window's AutoUpdate).
    virtual bool UpdateEnabled() const = 0;
    // When a check was last answered (the main window's UpdateCheck; 0 at start).
    virtual TDateTime LastUpdateCheck() const = 0;
    virtual void SetLastUpdateCheck(TDateTime when) = 0;
    // The running program's file: its version is the installed one.
    virtual std::wstring UpdateProgramFile() const = 0;
    // The program's data folder, with a trailing backslash: the installer is downloaded there.
    virtual std::wstring UpdateDataFolder() const = 0;
    // A balloon message of the tray icon with the information icon.
    virtual void ShowUpdateBalloon(const std::wstring& title, const std::wstring& text, unsigned timeoutMs) = 0;
    // Ends the program at once: the started installer replaces it.
    virtual void EndProgram() = 0;
};

class TFormUpdate : public TFixedForm {
public:
    enum : UINT { kButtonClose = 1, kButtonDownload = 101, kButtonCancel = 102 }; // Enter presses "Schließen"

    TFormUpdate();
    ~TFormUpdate() override;

    // Created when first needed, owned beside the main window; hidden until needed. The menu
    // command "&Aktualisierung" shows it modally (ShowModal); showing it starts a check.
    void Create(HWND owner);
    void SetHost(TUpdateHost* host) noexcept { host_ = host; }

    // Whether the background check of the scheduler's tick is due: switched on and more than a day
    // since the last answer. The window is made for the check only then.
    static bool AutoCheckDue(const TUpdateHost& host);
    // The background check: starts a check when it is due and the system reports an internet
    // connection.
    void AutoCheck();

    // A check or a download is under way.
    bool Checking() const noexcept { return HTTPGet && HTTPGet->Busy(); }
    // A download runs that the user has not cancelled (a cancelled one may still be ending).
    bool Downloading() const noexcept { return HTTPGetUpdate && HTTPGetUpdate->Busy() && !HTTPGetUpdate->Aborted(); }

    // Event handlers.
    void FormShow() override;
    void ButtonCloseClick();
    void Button_Update_DownloadClick();
    void Button_Update_CancelClick();
    void HTTPGetDoneString(const std::string& answer);
    void HTTPGetError(const std::wstring& message);
    void HTTPGetUpdateDoneFile(const std::wstring& fileName, std::uint64_t size);
    void HTTPGetUpdateError(const std::wstring& message);
    void HTTPGetUpdateProgress(std::uint64_t bytesRead);

    TUpdateInfo UpdateInfo;
    // While true, a download's error event is ignored: set by Cancel, cleared when a download starts.
    bool NoHTTPErr = false;

    TLabel LabelUpdateCurrentVersion;
    TLabel LabelUpdateAvailableVersion;
    TLabel LabelUpdateAvailableSize;
    TLabel LabelUpdateDownload;
    // Why the last check failed; shown only then.
    TLabel LabelUpdateFailed;
    TProgressBar ProgressBarUpdate;
    TLabel LabelUpdatePercent;
    TButton Button_Update_Download;
    TButton Button_Update_Cancel;
    TButton ButtonClose;

    // Where tests stand in for the start of the installer (empty: the real start) and shorten the
    // time-out of checks and downloads (0: kHttpTimeoutMs).
    struct {
        TInstallerStart startInstaller;
        DWORD timeoutMs = 0;
    } Seams;

protected:
    // The close box, Esc and "Schließen": a download under way is cancelled (nothing runs
    // unseen), and the window hides.
    void FormClose() override;
    void DpiChanged(int oldDpi) override;

private:
    void StartCheck();
    // The window's states of the check.
    void ShowCheckRunning();
    void ShowCheckResult(const TUpdateCheckResult& result);
    // "Download" offered (shown and usable) or not.
    void OfferDownload(bool offered);
    void DownloadUpdate();
    // The downloaded file is there (complete or not): start it if it passes, else report.
    void CompleteDownload(const std::wstring& fileName);
    void DownloadFailed(TInstallerProblem problem);
    void HideDownloadControls();
    // LabelUpdateDownload as the download's label (black, regular) or the answer that nothing is
    // newer (bold, blue).
    void StyleDownloadLabel(bool noNewer);
    std::wstring DownloadTarget() const;
    FileVersion InstalledVersion() const;
    DWORD Timeout() const noexcept { return Seams.timeoutMs ? Seams.timeoutMs : kHttpTimeoutMs; }
    std::wstring ServerUrl(std::u16string_view path) const;

    TUpdateHost* host_ = nullptr;
    std::unique_ptr<TUiQueue> queue_; // before the components: their last events go through it
    std::unique_ptr<THttpGet> HTTPGet;
    std::unique_ptr<THttpGet> HTTPGetUpdate;
    bool noNewerStyle_ = false;
    bool downloadOffered_ = false;
    int offeredKilobytes_ = 0; // the size of the version offered
};
