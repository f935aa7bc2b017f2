#pragma once
// The progress window of a backup run, with its confirmation page. The window's Tag carries the
// user's decision to the run: 0 not yet decided, 1 do not run (or stop the run), 2 run.
#include "win/Controls.h"
#include "win/FixedForm.h"

#include <string>

class TFormProgress : public TFixedForm {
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

    int Tag = 0;

    // The texts of a run: both pages name the job.
    void SetJobName(const std::wstring& BackupName);
    // Shown on its confirmation page, topmost, with the focus.
    void ShowConfirmation();
    // Confirmation page hidden, progress page visible, the button reads "Abbrechen". Leaves the
    // window's visibility as it is.
    void ShowProgressPage();
    bool ConfirmPageVisible() const { return RadioButtonConfirmExecute.Visible(); }
    bool ProgressPageVisible() const { return ProgressBarTotal.Visible(); }
    // Asks the window to close: it closes only when FormCloseQuery allows it.
    void Close();

    // Event handlers.
    void ButtonCancelClick();
    void FormShow();
    bool FormCloseQuery() const;

    TLabel LabelConfirmInfo;
    TRadioButton RadioButtonConfirmExecute;
    TRadioButton RadioButtonConfirmCancel;
    TCheckBox CheckBoxConfirmExecution;
    TLabel LabelProgressInfo;
    TLabel LabelProgressTotal;
    TProgressBar ProgressBarTotal;
    TButton ButtonCancel;

protected:
    // Back to the confirmation page with "Backup durchführen" and "OK", hidden, main window enabled.
    void FormClose() override;
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    enum Page { kConfirmPage, kProgressPage };
    HWND MainWindow() const { return ::GetWindow(Handle(), GW_OWNER); }
    void ShowPage(bool confirmation);
};
