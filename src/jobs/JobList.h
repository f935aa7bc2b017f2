#pragma once
// The job panel of the main window: its toolbar and the list of jobs with their next-run texts,
// and the schedule methods that read a job afresh from the registry. The panel reaches the main
// window only through the actions it is given (TJobListActions).
#include "jobs/Schedule.h"
#include "win/Bars.h"
#include "win/ListControls.h"
#include "win/Window.h"

#include <functional>
#include <utility>
#include <string>
#include <vector>

class TJobStore;
struct TJobRecord;

// The schedule of a job, read afresh from the registry for every call and handed to the portable
// computations. NowIsValid and BackupDays are the shared fields the computations use and leave.
class TJobSchedules {
public:
    bool NowIsValid = false;
    TBackupDays BackupDays{}; // 1 = Sunday .. 7 = Saturday; [0] unused

    void FillDaysArray(const std::wstring& BackupName);
    int GetDateOver(const std::wstring& InstantTime, const std::wstring& ActTime) const;
    int GetMinutes(const std::wstring& InstantTime, const std::wstring& ActTime) const;
    TDateTime GetBackupDate(const std::wstring& BackupName);
    // The same for a job not stored yet (the wizard's record being saved).
    TDateTime GetBackupDate(const TJobRecord& record);
    std::wstring SetMinutesText(const std::wstring& BackupName);
};

// What the panel asks of the main window: actions, none of them empty.
struct TJobListActions {
    // "Auftrag durchführen" for the selected jobs, in list order.
    std::function<void(const std::vector<std::wstring>& names)> executeJobs;
    // "Auftrag erstellen" and "Auftrag bearbeiten" (the job of the first selected row): the wizard.
    std::function<void()> newJob;
    std::function<void(const std::wstring& BackupName)> editJob;
    // "Sicherung vergleichen" of the pop-up menu: the job's newest backup against the registry now.
    std::function<void(const std::wstring& BackupName)> compareJob;
};

// Where tests stand in for the registry; empty members mean the real thing.
struct TJobListSeams {
    // Deletes a job's key; false when the key could not be deleted.
    std::function<bool(const std::wstring& BackupName)> deleteJob;
};

class TJobListPanel : public TWindow {
public:
    enum : UINT {
        kCoolBarJobs = 205,
        kListJobs = 203,
        kSpeedButtonJobsNew = 310,
        kSpeedButtonJobsEdit,
        kSpeedButtonJobsDelete,
        kSpeedButtonJobsExecute,
        kMenuJobsCompare = 320,
    };
    static constexpr int kHeight = 160; // toolbar and list, in 96-DPI units
    static constexpr int kBarHeight = 40;  // 96-DPI units

    TJobListPanel(TJobListActions actions, TJobSchedules& schedules) : actions_(std::move(actions)), schedules_(schedules) {}

    // A child of `parent` with the id `id`; the parent places it with SetBounds.
    void Create(HWND parent, UINT id);
    void SetBounds(int x, int y, int width, int height);

    // Fills the list with every job and its next-run text. A job that cannot be read is listed
    // with "n/a" and reported once, after the listing; the others are listed all the same.
    void GetJobs();
    int GetJobsCount() const;
    // A job was saved as `name` in place of the job `replaced` (empty: none): their rows, in
    // whatever letter case, make way for one row of the job, in the order of the names.
    void JobSaved(const std::wstring& name, const std::wstring& replaced);
    // The job of the first selected row; empty when none is selected.
    std::wstring SelectedJob() const;

    // Event handlers.
    void SpeedButtonJobsDeleteClick();
    void SpeedButtonJobsExecuteClick();
    bool ListViewJobsKeyDown(WPARAM key);
    // The list's pop-up menu at a point of the screen: the commands for the selected job.
    void PopupJobsPopup(POINT screen);
    void ListViewJobsCustomDrawItem(TCellLook& look);
    void ListViewJobsCustomDrawSubItem(TCellLook& look);

    TToolBar CoolBarJobs;
    TListView ListViewJobs;
    TJobListSeams Seams; // tests only

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void DpiChanged(int /*oldDpi*/) override { Layout(); }

private:
    void Layout();
    POINT KeyboardMenuPoint() const;
    bool DeleteJob(const std::wstring& BackupName) const;

    TJobListActions actions_;
    TJobSchedules& schedules_;
};
