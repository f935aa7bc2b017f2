/*
 * Asks the user about a missed run and turns the reply into a TRecoverAnswer. Ask resets Decision,
 * puts the job's name in the text and blocks in ShowModal; the OK handler or FormClose sets
 * Decision meanwhile, and RecoverAnswer then combines it with the check box. Closing only hides
 * the form, so the same instance can ask again.
 */
#include "jobs/UnitRecover.h"

void TFormRecover::Create(HWND owner)
{
    CreateForm(L"TFormRecover", owner);
    AddQuestionPage(kPage, {L"Auftrag nicht durchgeführt!", LabelWelcomeInfo,
                            {RadioButtonRecover, kRadioButtonRecover, L"Backup jetzt nachholen",
                             L"Beginnt mit der Durchführung des Auftrags."},
                            {RadioButtonRecoverNot, kRadioButtonRecoverNot, L"Backup nicht nachholen",
                             L"Holt die Durchführung des Auftrags nicht nach."},
                            CheckBoxConfirmRecoverNot, kCheckBoxConfirmRecoverNot,
                            L"Oben gewählte Aktion immer automatisch durchführen."});
    CreateDefaultButton(ButtonOK, kButtonOK, L"OK");
    OnCommand(kButtonOK, [this] { ButtonOKClick(); });
}

TRecoverAnswer TFormRecover::Ask(const std::wstring& BackupName)
{
    Decision = TRecoverDecision::Undecided;
    LabelWelcomeInfo.SetText(L"Auftrag '" + BackupName + L"' konnte beim letzten Sicherungszeitpunkt nicht durchgeführt werden.");
    ShowModal(&ButtonOK);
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
    // ButtonOKClick sets Decision before it calls this, so only a close without OK becomes
    // Dismissed. RecoverAnswer then gives no catch-up and Recover 2, even with the check box
    // ticked.
    if (Decision == TRecoverDecision::Undecided) Decision = TRecoverDecision::Dismissed;
    // The owner first, so that it, and not another program, becomes the active window.
    if (HWND main = ::GetWindow(Handle(), GW_OWNER)) ::EnableWindow(main, TRUE);
    Hide();
}
