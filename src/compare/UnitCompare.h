#pragma once
// The window "Sicherung vergleichen": a backup (.reg file) against the registry as it is now. The
// path of the file at the top; left the keys that differ, each marked "[neu]", "[entfernt]" or
// "[geändert]"; right the differing values of the selected key, the backup's and today's side by
// side in the browser's texts; the summary line below. Comparing reads only: nothing is written.
//
// The file is read and compared on a thread of its own (TCompareWork) while the window shows the
// progress; "Abbrechen" ends it at its next chance, closing the window ends it and waits for it.
// Made once, when first needed, and kept; resizable, laid out in 96-DPI units.
//
// "Wiederherstellen" restores the key selected in the tree when the backup holds it, else every
// key of the backup, exactly (TRestore), after a question; "Rückgängig..." offers the undo files
// in their folder and restores the one chosen the same way. Both show the outcome's message and
// compare again.
#include "compare/CompareView.h"
#include "compare/CompareWork.h"
#include "export/KeyExport.h"
#include "win/FileDialog.h"
#include "win/Controls.h"
#include "win/ListControls.h"
#include "win/UiQueue.h"
#include "win/Window.h"

#include <memory>
#include <string>
#include <vector>

class TFormCompare : public TWindow {
public:
    enum : UINT {
        kLabelFile = 100,
        kEditFile,
        kTreeViewKeys,
        kListViewValues,
        kLabelSummary,
        kProgressBarCompare,
        kButtonRefresh,
        kButtonCancel,
        kButtonClose,
        kButtonRestore,
        kButtonUndo,
    };
    enum : UINT_PTR { kTimerProgress = 1 };
    // 96-DPI units.
    static constexpr int kClientWidth = 800;
    static constexpr int kClientHeight = 500;
    static constexpr int kMinClientWidth = 600;
    static constexpr int kMinClientHeight = 360;

    TFormCompare();
    ~TFormCompare() override;

    // Hidden until needed; `wow64`: the registry is read in the 64-bit view (as the browser does).
    void Create(HWND owner, bool wow64);

    // The job list's "Sicherung vergleichen": the job's newest backup, or a German message when
    // the job has none yet.
    void ShowBackupOfJob(const std::wstring& BackupName);
    // Shows the window and compares `file` with the registry now.
    void ShowFile(const std::wstring& file);

    // Event handlers.
    void ButtonRefreshClick();
    void ButtonCancelClick();
    void ButtonRestoreClick();
    void ButtonUndoClick();
    void FormClose();
    void TreeViewKeysChange();

    // The differing keys at and below the selected tree node (whole paths, in tree order); empty
    // when nothing is selected.
    std::vector<std::wstring> SelectedKeys() const;
    // The file compared last (or being compared).
    const std::wstring& FileName() const noexcept { return file_; }
    // What the window shows for the last compare that ended.
    const TCompareView& View() const noexcept { return view_; }
    bool Comparing() const noexcept { return work_ && work_->Running(); }

    TLabel LabelFile;
    TEdit EditFile;
    TTreeView TreeViewKeys;
    TListView ListViewValues;
    TLabel LabelSummary;
    TProgressBar ProgressBarCompare;
    TButton ButtonRefresh;
    TButton ButtonCancel;
    TButton ButtonClose;
    TButton ButtonRestore;
    TButton ButtonUndo;
    TFileDialog OpenDialogUndo;

    // Tests: the reader of the registry now (empty: the registry in the view given at Create), the
    // editor of a restore and the folder of its undo files (empty: the program's).
    struct {
        TLiveRegistryFactory liveRegistry;
        TKeyExportSeams restore;
        std::wstring undoFolder;
    } Seams;

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    bool PreviewKeyDown(WPARAM key) override;
    void DpiChanged(int oldDpi) override;

private:
    void Layout();
    void SizeColumns();
    void StartCompare();
    void CompareDone(TCompareResult result);
    void ShowProgress();
    void SetRunning(bool running);
    void FillTree();
    void AddNodes(HTREEITEM parent, std::size_t node);
    void ListValuesDraw(TCellLook& look) const;
    // Restores `keys` of `file` (none: all) after the question, shows the outcome, compares again.
    void Restore(const std::wstring& file, const std::vector<std::u16string>& keys);

    bool wow64_ = false;
    std::wstring file_;
    TCompareView view_;
    std::vector<HTREEITEM> items_; // the tree's item of each node of the view
    std::unique_ptr<TUiQueue> queue_; // before the work: its result goes through it
    std::unique_ptr<TCompareWork> work_;
    std::unique_ptr<TTimer> timerProgress_;
};
