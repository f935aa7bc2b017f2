#pragma once
// The main window: registry browser above, job list below, status bar with version and clock;
// lives in the notification area when minimised. Owns the program's start and end steps.
#include "export/BackupRun.h"
#include "jobs/Scheduler.h"
#include "registry/RegistryRules.h"
#include "win/Bars.h"
#include "win/ListControls.h"
#include "win/Window.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class TFormWizard;
class TFormKeys;
class TFormProgress;
class TFormRecover;
class TFormInfo;
class TFormConfig;
class TFormUpdate;
class TTrayIcon;
class TTimer;

// Sent by a second start to wake the running copy.
constexpr UINT WM_TESSAREL_WAKEUP = 0x9069;

class TFormMain : public TWindow {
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
        kTrayAnzeigen = 120,
        kTrayMinimieren,
        kTrayBeenden,
        kTrayInfo,
        kComboAddress = 200,
        kTreeReg,
        kListReg,
        kListJobs,
        kCoolBarMain,
        kCoolBarJobs,
        kStatusBar,
        kSplitter,
        // Buttons of the browser's and the job list's toolbars.
        kSpeedButtonRegRefresh = 300,
        kSpeedButtonRegImport,
        kSpeedButtonRegGoTo,
        kSpeedButtonJobsNew = 310,
        kSpeedButtonJobsEdit,
        kSpeedButtonJobsDelete,
        kSpeedButtonJobsExecute,
    };
    enum : UINT_PTR { kTimerTime = 1, kTimerBackup = 2 };

    explicit TFormMain(bool alreadyRunning);
    ~TFormMain() override;

    // Creates the window (running FormCreate) and, unless this copy ends at once, restores it;
    // without `restore` it stays hidden (a run of one job from the command line).
    void Create(bool restore = true);
    // The companion windows, created after the main window; used by "Anzeigen" and the menus.
    struct Companions {
        TFormWizard* Wizard = nullptr;
        TFormKeys* Keys = nullptr;
        TFormProgress* Progress = nullptr;
        TFormRecover* Recover = nullptr;
        TFormInfo* Info = nullptr;
        TFormConfig* Config = nullptr;
        TFormUpdate* Update = nullptr;
    };
    void SetCompanions(const Companions& c) { forms_ = c; }

    // The four 16-bit parts of a file's version, most significant first; left unchanged when the
    // file has no version resource.
    static void GetFileVersion(const std::wstring& FileName, int& Major1, int& Major2, int& Minor1, int& Minor2);

    // Shared state of the main program.
    bool NowIsValid = false;
    bool MayClose = false;
    bool IsBackup = false;
    bool AutoUpdate = true;
    std::array<bool, 8> BackupDays{}; // 1 = Sunday .. 7 = Saturday; [0] unused
    std::wstring MyPath;
    std::wstring AppDataDir;
    TDateTime UpdateCheck = 0;
    std::vector<std::wstring> KeyList;

    // Event handlers.
    void FormCreate();
    bool FormCloseQuery();
    void FormDestroy();
    bool FormKeyDown(WPARAM key);
    void TimerTimeTimer();
    void ActionMainMenuBarMainControlCreated();
    void MenuProgrammMinimierenExecute();
    void MenuProgrammBeendenExecute();
    void MenuHilfeHilfeExecute();
    void MenuHilfeInfoExecute();
    void CoolTrayIconMainClick();
    void Anzeigen1Click();
    void Minimieren1Click();
    void Beenden1Click();
    void Info1Click();
    LRESULT MessageReceiver();
    LRESULT WMQueryEndSession();

    // The job list and the schedule of a job, read afresh from the registry (jobs/JobList.cpp).
    void GetJobs();
    int GetJobsCount() const;
    void SpeedButtonJobsDeleteClick();
    bool ListViewJobsKeyDown(WPARAM key);
    void ListViewJobsCustomDrawItem(TCellLook& look);
    void ListViewJobsCustomDrawSubItem(TCellLook& look);
    void FillDaysArray(const std::wstring& BackupName);
    int GetDateOver(const std::wstring& InstantTime, const std::wstring& ActTime) const;
    int GetMinutes(const std::wstring& InstantTime, const std::wstring& ActTime) const;
    TDateTime GetBackupDate(const std::wstring& BackupName);
    std::wstring SetMinutesText(const std::wstring& BackupName);

    // Backup runs (export/ExecuteBackup.cpp). RunBackup is ExecuteBackup telling how it ended.
    void ExecuteBackup(const std::wstring& BackupName, bool AutoMode);
    TBackupOutcome RunBackup(const std::wstring& BackupName, bool AutoMode);
    bool IsWow64() const;
    void SpeedButtonJobsExecuteClick();
    bool TimerBackupEnabled() const;
    bool TrayAnimating() const;
    TBackupSeams BackupSeams; // tests only

    // The scheduler (jobs/Scheduler.cpp). StartTimerBackup arms the next tick for shortly after the
    // start of the next minute.
    void TimerBackupTimer();
    void StartTimerBackup();
    UINT TimerBackupInterval() const;
    TRecoverAnswer AskRecover(const std::wstring& BackupName);
    TSchedulerSeams SchedulerSeams; // tests only

    // The address box's drop-down list (the history of visited paths).
    std::vector<std::wstring> AddressHistory() const;
    void AddAddressHistory(const std::wstring& path);
    std::wstring StatusText(int panel) const;

    bool PreviewKeyDown(WPARAM key) override { return FormKeyDown(key); }

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void CreateControls();
    void CreateTrayIcon();
    void CreateJobList();
    TBackupOutcome RunBackupSteps(const std::wstring& BackupName, bool AutoMode, std::size_t& keyCount);
    void FinishBackup(const std::wstring& BackupName, std::size_t keyCount);
    bool ExportKey(const std::wstring& file, const std::wstring& key, bool stoppable, bool& reported);
    bool BackupStopped() const;
    void LayoutControls();

    // ExecuteBackup, or the tests' stand-in for it.
    void StartBackup(const std::wstring& BackupName, bool AutoMode);
    TSchedulerState scheduler_;
    bool alreadyRunning_;
    bool destroyed_ = false;
    Companions forms_;

protected:
    // Controls, from top to bottom.
    TToolBar CoolBarMain;
    TComboBox FlatComboBoxAddress;
    TTreeView TreeViewReg;
    TSplitter SplitterReg;
    TListView ListViewReg;
    TToolBar CoolBarJobs;
    TListView ListViewJobs;
    TStatusBar StatusBar;

private:
    std::unique_ptr<TTrayIcon> CoolTrayIconMain;
    std::unique_ptr<TTimer> TimerTime;
    std::unique_ptr<TTimer> TimerBackup;
};
