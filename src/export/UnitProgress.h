#pragma once
// The progress window of a backup run and of an export from the browser, with the question page
// asked before a scheduled run. The run and the browser see it only as its view (TProgressView).
#include "export/ProgressView.h"
#include "win/Controls.h"
#include "win/FixedForm.h"

#include <string>

class TFormProgress : public TFixedForm, public TProgressView {
public:
    static constexpr UINT kButtonCancel = IDOK; // the default button: Enter presses it
    enum : UINT {
        kRadioButtonConfirmExecute = 100,
        kRadioButtonConfirmCancel,
        kCheckBoxConfirmExecution,
        kProgressBarTotal,
    };

    // Created once at program start, owned by the main window; hidden until needed.
    void Create(HWND owner);

    // The view.
    void SetJobName(const std::wstring& BackupName) override;
    void ShowConfirmation() override;
    // Confirmation page hidden, progress page visible, the button reads "Abbrechen".
    void ShowProgressPage() override;
    void ShowExportProgress() override;
    void SetShown(bool shown) override;
    void SetStep(const std::wstring& text) override;
    void SetMarquee(bool on) override;
    TRunDecision Decision() const override { return decision_; }
    void SetDecision(TRunDecision decision) override { decision_ = decision; }
    bool AlwaysRunTicked() const override { return CheckBoxConfirmExecution.Checked(); }
    // Asks the window to close: it closes only when FormCloseQuery allows it.
    void Close() override;

    // What the window shows, for tests and pictures.
    bool ConfirmPageVisible() const { return RadioButtonConfirmExecute.Visible(); }
    bool ProgressPageVisible() const { return ProgressBarTotal.Visible(); }
    std::wstring QuestionText() const { return LabelConfirmInfo.Text(); }
    std::wstring StepText() const { return LabelProgressTotal.Text(); }
    std::wstring ButtonText() const { return ButtonCancel.Text(); }
    bool MarqueeOn() const { return ProgressBarTotal.Marquee(); }

    // Event handlers.
    void ButtonCancelClick();
    void FormShow();
    bool FormCloseQuery() const;

protected:
    // Back to the confirmation page with "Backup durchführen" and "OK", hidden, main window enabled.
    void FormClose() override;
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    enum Page { kConfirmPage, kProgressPage };
    HWND MainWindow() const { return ::GetWindow(Handle(), GW_OWNER); }
    void ShowPage(bool confirmation);

    TRunDecision decision_ = TRunDecision::Undecided;
    TLabel LabelConfirmInfo;
    TRadioButton RadioButtonConfirmExecute;
    TRadioButton RadioButtonConfirmCancel;
    TCheckBox CheckBoxConfirmExecution;
    TLabel LabelProgressInfo;
    TLabel LabelProgressTotal;
    TProgressBar ProgressBarTotal;
    TButton ButtonCancel;
};
