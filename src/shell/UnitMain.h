#pragma once
// The main window: registry browser above, job list below, status bar with version and clock;
// lives in the notification area when minimised. Owns the program's start and end steps.
#include "browser/RegistryBrowser.h"
#include "export/BackupRun.h"
#include "jobs/JobList.h"
#include "jobs/Scheduler.h"
#include "settings/UnitConfig.h"
#include "shell/Companions.h"
#include "update/UnitUpdate.h"
#include "win/Bars.h"
#include "win/FileDialog.h"
#include "win/ListControls.h"
#include "win/TrayIcon.h"
#include "win/Window.h"
#include "wizard/Catalogue.h"
#include "wizard/UnitWizard.h"

#include <memory>
#include <string>
#include <vector>

// Sent by a second start to wake the running copy.
constexpr UINT WM_TESSAREL_WAKEUP = 0x9069;

class TFormMain : public TWindow,
                  private TBackupHost,
                  private TBrowserHost,
                  private TConfigHost,
                  private TUpdateHost,
                  private TWizardHost {
public:
    // Command ids of the menus.
    enum : UINT {
        kMenuProgrammMinimieren = 100,
        kMenuProgrammBeenden,
        kMenuEinstellungen,
        kMenuKeyAssistent,
        kMenuAktualisierung,
        kMenuHilfeHilfe,
        kMenuHilfeInfo,
        kMenuSicherungVergleichen = 110,
        kTrayAnzeigen = 120,
        kTrayMinimieren,
        kTrayBeenden,
        kTrayInfo,
        kStatusBar = 206,
        kJobPanel = 208,
        kBrowser = 209,
    };
    enum : UINT_PTR { kTimerTime = 1, kTimerBackup = 2 };

    explicit TFormMain(bool alreadyRunning);
    ~TFormMain() override;

    // The program catalogue in "keys" below `programFolder` (with its trailing "\"): read at the
    // normal start before Create, so that the menu "&Key-Assistent" is made with the window and a
    // file that cannot be read is reported once the window shows; read later, it fills the menu
    // and reports at once.
    void ReadCatalogue(const std::wstring& programFolder);
    // Creates the window (running FormCreate) and, unless this copy ends at once, restores it.
    // Without `restore` it stays hidden and is no window of the program's: no tray icon, no copy
    // for a second start to wake, none of the settings of the start read (in-process tests).
    void Create(bool restore = true);

    // Shared state of the main program.
    bool MayClose = false;
    bool IsBackup = false;
    bool AutoUpdate = true;
    std::wstring MyPath;
    std::wstring AppDataDir;
    TDateTime UpdateCheck = 0;

    // Event handlers.
    void FormCreate();
    bool FormCloseQuery();
    void FormDestroy();
    void TimerTimeTimer();
    void ActionMainMenuBarMainControlCreated();
    void MenuProgrammMinimierenExecute();
    void MenuProgrammBeendenExecute();
    void MenuEinstellungenEinstellungenExecute();
    void MenuHilfeHilfeExecute();
    void MenuHilfeInfoExecute();
    void MenuAktualisierungExecute();
    void MenuSicherungVergleichenExecute();
    void CoolTrayIconMainClick();
    void Anzeigen1Click();
    void Minimieren1Click();
    void Beenden1Click();
    void Info1Click();
    LRESULT MessageReceiver();
    LRESULT WMQueryEndSession();

    // The features the window is made of. Browser: the registry browser with its address box;
    // Schedules: the schedule of a job, read afresh from the registry (NowIsValid and BackupDays
    // live there); Backup: running one job; JobPanel: the job list with its toolbar; Scheduler:
    // TimerBackup.
    TRegistryBrowser Browser{static_cast<TBrowserHost&>(*this)};
    TJobSchedules Schedules;
    TBackupRun Backup{static_cast<TBackupHost&>(*this)};
    TJobListPanel JobPanel{JobListActions(), Schedules};
    TScheduler Scheduler{*this, kTimerBackup, JobPanel, Backup};
    // The windows beside this one, each made when first needed (the wizard's Easy tree from the
    // catalogue read at the start).
    TCompanions Forms{*this, {*this, *this, *this, [this] { return IsWow64(); }}, catalogue_};
    // What the runs and the browser's exports show their progress in: the progress window, made
    // when it is first shown.
    TProgressOnDemand ProgressView{[this]() -> TFormProgress& { return Forms.Progress(); },
                                   [this] { return Forms.MadeProgress(); }};

    // The names other windows and the help use.
    void GetJobs() { JobPanel.GetJobs(); }
    TDateTime GetBackupDate(const std::wstring& BackupName) { return Schedules.GetBackupDate(BackupName); }
    std::wstring SetMinutesText(const std::wstring& BackupName) { return Schedules.SetMinutesText(BackupName); }
    void ExecuteBackup(const std::wstring& BackupName, bool AutoMode) { Scheduler.ExecuteBackup(BackupName, AutoMode); }
    bool IsWow64() const override { return Backup.IsWow64(); }
    void BrowseKey(const std::wstring& KeyName, bool SetTreeFocus) { Browser.BrowseKey(KeyName, SetTreeFocus); }
    bool RegKeyExists(const std::wstring& KeyStr) const { return Browser.RegKeyExists(KeyStr); }
    void StartTimerBackup() override { Scheduler.StartTimerBackup(); }
    // The command of the catalogue's menu items: opens the program's key in the browser.
    void BrowseProgram(int catalogueIndex);
    // The catalogue read at the start (empty when none was read).
    const TCatalogue& Catalogue() const noexcept { return catalogue_; }
    bool TrayAnimating() const;

    // The address box's drop-down list (the history of visited paths).
    std::vector<std::wstring> AddressHistory() const { return Browser.AddressHistory(); }
    void AddAddressHistory(const std::wstring& path) { Browser.AddAddressHistory(path); }
    std::wstring StatusText(int panel) const;

    // Where tests stand in for the shell: the tray icon's calls (set before Create).
    struct {
        TTrayIcon::NotifyFunction trayNotify;
    } Seams;
    // "Sicherung vergleichen..." asks for the file through it (tests answer in its place).
    TFileDialog OpenDialogCompare;

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void DpiChanged(int oldDpi) override;

private:
    void CreateControls();
    void CreateTrayIcon();
    void LayoutControls();
    // The client size and DPI the controls were last laid out for: the first showing of the
    // window reports the size it already has, and laying out again costs a repaint of every bar.
    struct TLaidOut {
        int width = -1;
        int height = -1;
        int dpi = 0;
    } laidOut_;
    void ReportCatalogueFailure();

    // TBackupHost
    HWND OwnerWindow() const override { return Handle(); }
    void SetBusy(bool busy) override { IsBackup = busy; }
    void SetTrayAnimation(bool on) override;
    TDateTime NextBackupDate(const std::wstring& BackupName) override { return GetBackupDate(BackupName); }
    std::wstring ProgramPath() const override { return MyPath; } // TConfigHost's and TBrowserHost's too
    void ReportMissingKeys(const std::wstring& BackupName, const std::vector<TMissingKey>& missing,
                           std::size_t keyCount) noexcept override;
    void ReportUnfaithfulValues(const std::wstring& BackupName, const std::vector<TUnfaithfulValue>& values) noexcept override;
    // What the job panel's buttons do.
    TJobListActions JobListActions();
    void StopTimerBackup() override { Scheduler.StopTimerBackup(); }
    void JobSaved(const std::wstring& name, const std::wstring& replaced) override { JobPanel.JobSaved(name, replaced); }
    // TBrowserHost
    void SetProgressText(const std::wstring& text) override;
    void SetClockRunning(bool on) override;
    void SetExporting(bool on) override;
    TProgressView* ProgressWindow() override;
    void NewJobWithKey(const std::wstring& key) override;
    // TConfigHost
    void SetAutoUpdate(bool on) override { AutoUpdate = on; }
    // TUpdateHost
    bool UpdateEnabled() const override { return AutoUpdate; }
    TDateTime LastUpdateCheck() const override { return UpdateCheck; }
    void SetLastUpdateCheck(TDateTime when) override { UpdateCheck = when; }
    std::wstring UpdateProgramFile() const override;
    std::wstring UpdateDataFolder() const override { return AppDataDir; }
    void ShowUpdateBalloon(const std::wstring& title, const std::wstring& text, unsigned timeoutMs) override;
    void EndProgram() override { MenuProgrammBeendenExecute(); }

    bool alreadyRunning_;
    bool hidden_ = false; // created without `restore`
    bool trayFramesLoaded_ = false; // the tray animation's pictures, loaded with its first run
    bool destroyed_ = false;
    TCatalogue catalogue_;
    std::wstring catalogueFolder_;
    bool catalogueRead_ = false;

protected:
    TStatusBar StatusBar;

private:
    std::unique_ptr<TTrayIcon> CoolTrayIconMain;
    std::unique_ptr<TTimer> TimerTime;
};
