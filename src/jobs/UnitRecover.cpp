#include "jobs/UnitRecover.h"

#include "win/Application.h"
#include "win/Theme.h"

namespace {
constexpr int kLeft = TFixedForm::kLogoWidth + 20;
constexpr int kWidth = TFixedForm::kClientWidth - kLeft - 20;
constexpr int kNoteIndent = 18;
} // namespace

TLabel& TFormRecover::AddLabel(const TBounds& bounds, const std::wstring& text, HFONT font)
{
    labels_.push_back(std::make_unique<TLabel>());
    TLabel& label = *labels_.back();
    label.Create(Handle(), static_cast<UINT>(-1), bounds, text);
    label.SetFont(font);
    return label;
}

void TFormRecover::Create(HWND owner)
{
    CreateForm(L"TFormRecover", owner);
    HWND self = Handle();

    AddLabel({kLeft, 20, kWidth, 30}, L"Auftrag nicht durchgeführt!", theme::TitleFont());
    LabelWelcomeInfo.Create(self, static_cast<UINT>(-1), {kLeft, 64, kWidth, 44}, L"");
    RadioButtonRecover.Create(self, kRadioButtonRecover, {kLeft, 130, kWidth, 18}, L"Backup jetzt nachholen", true);
    RadioButtonRecover.SetFont(theme::BoldFont());
    AddLabel({kLeft + kNoteIndent, 150, kWidth - kNoteIndent, 16}, L"Beginnt mit der Durchführung des Auftrags.",
             theme::DefaultFont());
    RadioButtonRecoverNot.Create(self, kRadioButtonRecoverNot, {kLeft, 180, kWidth, 18}, L"Backup nicht nachholen", false);
    RadioButtonRecoverNot.SetFont(theme::BoldFont());
    AddLabel({kLeft + kNoteIndent, 200, kWidth - kNoteIndent, 16}, L"Holt die Durchführung des Auftrags nicht nach.",
             theme::DefaultFont());
    CheckBoxConfirmRecoverNot.Create(self, kCheckBoxConfirmRecoverNot, {kLeft, 345, kWidth, 18},
                                     L"Oben gewählte Aktion immer automatisch durchführen.");

    const RECT bar = BarRect();
    ButtonOK.Create(self, kButtonOK, {bar.right - 90, bar.top + (kBarHeight - 26) / 2, 80, 26}, L"OK", true);
    OnCommand(kButtonOK, [this] { ButtonOKClick(); });

    RadioButtonRecover.SetChecked(true);
}

TRecoverAnswer TFormRecover::Ask(const std::wstring& BackupName)
{
    Decision = TRecoverDecision::Undecided;
    LabelWelcomeInfo.SetText(L"Auftrag '" + BackupName + L"' konnte beim letzten Sicherungszeitpunkt nicht durchgeführt werden.");
    HWND main = ::GetWindow(Handle(), GW_OWNER);
    if (main) ::EnableWindow(main, FALSE);

    ShowForm();
    ::SetWindowPos(Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ::SetForegroundWindow(Handle());
    ButtonOK.Focus();

    TApplication& application = TApplication::Instance();
    for (;;) {
        application.ProcessMessages();
        if (Decision != TRecoverDecision::Undecided || application.Terminated()) break;
        ::WaitMessage();
    }
    if (Decision == TRecoverDecision::Undecided) FormClose(); // the program ends: nothing decided
    return RecoverAnswer(Decision, CheckBoxConfirmRecoverNot.Checked());
}

void TFormRecover::ButtonOKClick()
{
    Decision = RadioButtonRecover.Checked() ? TRecoverDecision::CatchUp : TRecoverDecision::DoNotCatchUp;
    FormClose();
}

void TFormRecover::FormClose()
{
    if (Decision == TRecoverDecision::Undecided) Decision = TRecoverDecision::Dismissed;
    // The owner first, so that it, and not another program, becomes the active window.
    if (HWND main = ::GetWindow(Handle(), GW_OWNER)) ::EnableWindow(main, TRUE);
    Hide();
}
