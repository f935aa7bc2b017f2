#pragma once
// The job wizard: creates and edits backup jobs in three pages (keys, schedule, target and name),
// with the program catalogue's Easy mode on the first page.
#include "win/Controls.h"
#include "win/FileDialog.h"
#include "win/FixedForm.h"
#include "win/ListControls.h"
#include "win/ToolTips.h"
#include "store/JobRecord.h"
#include "wizard/Catalogue.h"

#include <optional>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TFormKeys;

// What the wizard and the key picker need of the main window; they never include it.
class TWizardHost {
public:
    virtual ~TWizardHost() = default;
    // The key picker shows the 64-bit registry to a 32-bit program on 64-bit Windows.
    virtual bool IsWow64() const = 0;
    // TimerBackup: armed for the next minute, or off.
    virtual void StartTimerBackup() = 0;
    virtual void StopTimerBackup() = 0;
    // The job was saved as `name`, in place of the job `replaced` (empty: a new job).
    virtual void JobSaved(const std::wstring& name, const std::wstring& replaced) = 0;
};

class TFormWizard : public TFixedForm {
public:
    enum : UINT {
        kButtonBack = 100,
        kButtonNext,
        kLabelEasyChangeMode,
        kLabelKeysChangeMode,
        kElTreeEasy,
        kFlatButtonKeysAdd,
        kFlatButtonKeysDelete,
        kListViewKeys,
        kCheckBoxExecutionIntervall,
        kLabelExecutionIntervallCheck,
        kSpinEditExecutionMinutes,
        kCheckBoxExecutionTime,
        kLabelExecutionTimeCheck,
        kMaskEditExecutionTime,
        kFlatTabControlExecution,
        kRadioButtonExecutionWeek,
        kRadioButtonExecutionMonth,
        kCheckBoxWeekFirst, // seven, Monday first
        kCheckListBoxIntervallMonthDays = kCheckBoxWeekFirst + 7,
        kFileSaveEditSave,
        kCheckBoxFinishDateTime,
        kFlatEditFinishJobName,
        kCheckBoxFinishKeep,
        kLabelFinishKeepCheck,
        kSpinEditFinishKeep,
    };
    // How many dated backups a job may keep at most ("Nur die neuesten [N] Sicherungen behalten").
    static constexpr int kMaxKeep = 999;
    // Pages of the layout.
    enum : int { kPageEasy = 0, kPageKeys, kPageExecution, kPageFinish };

    // Created when first needed: a new job starts in `mode` (the stored default mode), the Easy
    // tree shows the programs of the catalogue read at the program's start.
    void Create(HWND owner, TWizardHost& host, const TCatalogue& catalogue, int mode);
    // The key picker of "+", made when first needed.
    void SetKeyPicker(std::function<TFormKeys&()> picker) { keyPicker_ = std::move(picker); }
    TWizardHost& Host() const noexcept { return *host_; }

    // Entry points (each shows the wizard modally).
    void NewJob();                        // "Auftrag erstellen"
    void EditJob(const std::wstring& BackupName); // "Auftrag bearbeiten": the job of the list's selection
    void NewJobWithKey(const std::wstring& key, bool recursive); // "&Neuer Auftrag" of the browser

    // Stores the default mode (the program's end).
    void FormDestroy();

    // 1 = Easy mode, anything else = Advanced mode.
    int Tag = 1;
    // The stored name of the job being edited; empty for a new one.
    std::wstring EditingItem;

    void SetWizardPage(int WizardPage);
    int Page() const noexcept { return page_; }
    void ButtonNextClick();
    void ButtonBackClick();
    void FormShow() override;
    void FlatButtonKeysAddClick();
    void FlatButtonKeysDeleteClick();
    bool ListViewKeysKeyDown(WPARAM key);
    void ListViewKeysDblClick();
    void LabelExecutionIntervallCheckClick() { CheckBoxExecutionIntervall.SetChecked(!CheckBoxExecutionIntervall.Checked()); }
    void LabelExecutionTimeCheckClick() { CheckBoxExecutionTime.SetChecked(!CheckBoxExecutionTime.Checked()); }
    void LabelFinishKeepCheckClick() { CheckBoxFinishKeep.SetChecked(!CheckBoxFinishKeep.Checked()); }
    // Only a job that adds the date to its target writes a new file each run: the count of files
    // to keep is offered with the date only.
    void CheckBoxFinishDateTimeClick();
    void FlatTabControlExecutionTabChanged();
    void RadioButtonExecutionWeekClick();
    void RadioButtonExecutionMonthClick();
    void MaskEditExecutionTimeChange();
    void LabelEasyChangeModeClick();
    void LabelKeysChangeModeClick();
    void ElTreeEasyItemChecked(HTREEITEM item, bool checked);
    // Loads the job into the fields (the edit command's step before showing).
    void LoadJob(const std::wstring& BackupName);
    // The fields as a job record: what "Fertig" saves (Confirm, Recover and NextBackup aside).
    TJobRecord Record() const;
    // The name box's balloon: shown when a typed or pasted character was refused.
    const TBalloonTip& NameBalloon() const noexcept { return nameBalloon_; }

    // The key list and the catalogue for the key picker and the loading.
    void AddKeyRow(const std::wstring& path, bool recursive);
    // Index of the last row whose path is the same as `path` (case and a trailing "\" aside), or -1.
    int FindKeyRow(const std::wstring& path) const;
    // Ticks or unticks the Easy entry of a catalogue key path, without the tick event.
    void TickProgram(const std::wstring& path, bool on);
    bool ProgramTicked(int catalogueIndex) const;
    const TCatalogue& Catalogue() const noexcept { return catalogue_; }
    bool TimeShownInRed() const noexcept { return timeRed_; }

    // Controls.
    TButton ButtonBack;
    TButton ButtonNext;
    TLabel LabelEasyChangeMode;
    TCheckTree ElTreeEasy;
    TLabel LabelKeysChangeMode;
    TButton FlatButtonKeysAdd;
    TButton FlatButtonKeysDelete;
    TListView ListViewKeys;
    TCheckBox CheckBoxExecutionIntervall;
    TLabel LabelExecutionIntervallCheck;
    TSpinEdit SpinEditExecutionMinutes;
    TCheckBox CheckBoxExecutionTime;
    TLabel LabelExecutionTimeCheck;
    TTimeEdit MaskEditExecutionTime;
    TTabControl FlatTabControlExecution;
    TRadioButton RadioButtonExecutionWeek;
    TRadioButton RadioButtonExecutionMonth;
    TCheckBox CheckBoxWeek[7]; // Montag .. Sonntag
    TCheckList CheckListBoxIntervallMonthDays;
    TFileNameEdit FileSaveEditSave;
    TToolTips Hints; // of the flat buttons
    TCheckBox CheckBoxFinishDateTime;
    TCheckBox CheckBoxFinishKeep;
    TLabel LabelFinishKeepCheck;
    TSpinEdit SpinEditFinishKeep;
    TEdit FlatEditFinishJobName;

protected:
    void FormClose() override;
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void DpiChanged(int oldDpi) override;

private:
    void CreateEasyPage();
    void CreateKeysPage();
    void CreateExecutionPage();
    void CreateFinishPage();
    void CreateInfoBox(int page, int y, const std::wstring& text);
    void CreateChangeModeLink(int page, TLabel& link, UINT id, const std::wstring& caption);
    TLabel& AddBackdrop(int page, const TBounds& units96, COLORREF colour);
    void LoadCatalogue(const TCatalogue& catalogue);
    void ShowDayPanel(bool week);
    // The reset of every close: the fields, then the timer on again.
    void ResetWizard();
    void ResetFields();
    // The save of "Fertig"; false when it stopped without closing.
    bool SaveJob();
    // False, with the message shown, when "Fertig" may not save the fields.
    bool CheckFields(const TJobRecord& record);
    void ShowRecord(const TJobRecord& record);
    void SetJobNameText(const std::wstring& name);
    void JobNameChanged();
    HTREEITEM ProgramItem(int catalogueIndex) const;

    TWizardHost* host_ = nullptr;
    std::optional<TJobRecord> loaded_; // the job being edited, as it was loaded
    std::wstring nameText_;            // the name box's text before its last change
    bool settingName_ = false;
    TBalloonTip nameBalloon_;
    std::function<TFormKeys&()> keyPicker_;
    int page_ = 1;
    bool timeRed_ = false;
    TCatalogue catalogue_;
    HTREEITEM categories_[kCategoryCount] = {};
    std::vector<HTREEITEM> programs_; // by catalogue index
    std::vector<std::unique_ptr<TLabel>> backdrops_;
    std::vector<TControl*> weekPanel_;
    std::vector<TControl*> monthPanel_;
    UniqueImageList images_;
};
