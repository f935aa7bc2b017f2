#pragma once
// The missed-run dialog: offers to catch up a fixed-time backup that was missed.
#include "jobs/SchedulerTick.h"
#include "win/Controls.h"
#include "win/FixedForm.h"

#include <string>

class TFormRecover : public TFixedForm {
public:
    static constexpr UINT kButtonOK = IDOK; // the default button: Enter presses it
    enum : UINT {
        kRadioButtonRecover = 100,
        kRadioButtonRecoverNot,
        kCheckBoxConfirmRecoverNot,
    };

    // Created when first needed, owned beside the main window; hidden until needed.
    void Create(HWND owner);

    // Asks about the missed run of the job: shows the dialog modally, on top with the focus on
    // "OK", until the user has decided (or the program ends).
    TRecoverAnswer Ask(const std::wstring& BackupName);

    // The user's decision for the current question; undecided while the dialog is open.
    TRecoverDecision Decision = TRecoverDecision::Undecided;

    void ButtonOKClick();

    TLabel LabelWelcomeInfo;
    TRadioButton RadioButtonRecover;
    TRadioButton RadioButtonRecoverNot;
    TCheckBox CheckBoxConfirmRecoverNot;
    TButton ButtonOK;

protected:
    // The close box and Esc end an open question as "Backup nicht nachholen" for this time only;
    // every way of closing enables the main window again.
    void FormClose() override;

private:
    static constexpr int kPage = 0; // the dialog's one page
};
