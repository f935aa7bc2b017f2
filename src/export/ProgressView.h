#pragma once
// What a backup run and an export from the browser show of their work, and the user's answer to
// the question before a scheduled run. The progress window is this view; tests of the run stand
// in for it without a window.
#include <string>

// The user's decision, asked before a run and open to "Abbrechen" while it goes on.
enum class TRunDecision {
    Undecided, // the question is open
    Stop,      // "Backup nicht durchführen", or "Abbrechen" during the work
    Run,       // "Backup durchführen", or work that asked nothing
};

class TProgressView {
public:
    virtual ~TProgressView() = default;

    // The texts of a run: the question and the progress page name the job.
    virtual void SetJobName(const std::wstring& BackupName) = 0;
    // The question page, shown in front with the focus; the answer comes as Decision().
    virtual void ShowConfirmation() = 0;
    // The progress page with "Abbrechen"; shown or hidden as before.
    virtual void ShowProgressPage() = 0;
    // The progress page of an export from the browser (a text of its own), shown in front with the
    // focus on "Abbrechen".
    virtual void ShowExportProgress() = 0;
    // Shown or hidden without a page change (a run follows the setting WindowState).
    virtual void SetShown(bool shown) = 0;
    // What is done now: the key being exported, or that the exports are merged.
    virtual void SetStep(const std::wstring& text) = 0;
    // The bar moves while the work goes on.
    virtual void SetMarquee(bool on) = 0;

    virtual TRunDecision Decision() const = 0;
    virtual void SetDecision(TRunDecision decision) = 0;
    // "Diesen Backup-Auftrag immer automatisch durchführen." is ticked.
    virtual bool AlwaysRunTicked() const = 0;

    // The work has ended: back to the question page, hidden, once the main window is enabled again.
    virtual void Close() = 0;
};
