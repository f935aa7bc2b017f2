/*
 * Shows a window that asks whether a due backup job shall run and, on a second page, the progress
 * of the run. One button serves both pages, first to confirm the choice and then to stop, and
 * decision_ carries the answer. Showing the window disables the main window, and Close takes
 * effect only once that is enabled again, so the code that runs the backup must enable it first.
 * FormClose then sets the window back for its next showing.
 */
#include "export/UnitProgress.h"

#include "win/Theme.h"

void TFormProgress::Create(HWND owner)
{
    CreateForm(L"TFormProgress", owner, FormOptions{kClientWidth, kClientHeight, true, true, false, false});

    AddQuestionPage(kConfirmPage,
                    {L"Sicherungszeitpunkt erreicht!", LabelConfirmInfo,
                     {RadioButtonConfirmExecute, kRadioButtonConfirmExecute, L"Backup durchführen",
                      L"Startet die Durchführung des Backup-Auftrags."},
                     {RadioButtonConfirmCancel, kRadioButtonConfirmCancel, L"Backup nicht durchführen",
                      L"Schließt diesen Assistent, ohne das Backup durchzuführen."},
                     CheckBoxConfirmExecution, kCheckBoxConfirmExecution,
                     L"Diesen Backup-Auftrag immer automatisch durchführen."});

    // Progress page, hidden at first.
    AddHeading(kProgressPage, L"Backup wird durchgeführt...");
    CreateLabel(LabelProgressInfo, kProgressPage, ColumnBounds(64, 44));
    Pages.AddLabel(kProgressPage, ColumnBounds(130, 16), L"Aktueller Schlüssel:", theme::TFontRole::Bold);
    CreateLabel(LabelProgressTotal, kProgressPage, ColumnBounds(150, 44));
    ProgressBarTotal.Create(Handle(), kProgressBarTotal, {});
    Pages.Place(ProgressBarTotal, kProgressPage, ColumnBounds(205, 18));

    CreateDefaultButton(ButtonCancel, kButtonCancel, L"OK");
    OnCommand(kButtonCancel, [this] { ButtonCancelClick(); });
    // Only tries to close; unlike the button it leaves decision_ alone.
    OnCommand(IDCANCEL, [this] { Close(); });
    ShowPage(true);
}

void TFormProgress::SetJobName(const std::wstring& BackupName)
{
    LabelConfirmInfo.SetText(L"Der Backup-Auftrag '" + BackupName +
                             L"' hat den Sicherungszeitpunkt erreicht. Soll das Backup nun durchgeführt werden?");
    LabelProgressInfo.SetText(L"Der Backup-Auftrag '" + BackupName +
                              L"' wird soeben durchgeführt. Bitte haben Sie einen Moment Geduld.");
}

void TFormProgress::ShowPage(bool confirmation) { Pages.ShowPage(confirmation ? kConfirmPage : kProgressPage); }

void TFormProgress::ShowConfirmation()
{
    ShowPage(true);
    ShowForm();
    ::SetWindowPos(Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ::SetForegroundWindow(Handle());
    ButtonCancel.Focus();
}

void TFormProgress::ShowProgressPage()
{
    ShowPage(false);
    ButtonCancel.SetText(L"Abbrechen");
}

void TFormProgress::ShowExportProgress()
{
    ShowProgressPage();
    // Replaces the text with the job's name, so SetJobName has to be called again before a backup
    // shows this page.
    LabelProgressInfo.SetText(L"Der Registry-Export wird soeben durchgeführt. Bitte haben Sie einen Moment Geduld.");
    ShowForm();
    ::SetWindowPos(Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ButtonCancel.Focus();
}

// Hiding here does not go through FormClose: the main window stays disabled, and the page, the
// choice and the button text are kept for showing it again.
void TFormProgress::SetShown(bool shown)
{
    if (shown)
        ShowForm();
    else
        Hide();
}

void TFormProgress::SetStep(const std::wstring& text) { LabelProgressTotal.SetText(text); }

void TFormProgress::SetMarquee(bool on) { ProgressBarTotal.SetMarquee(on); }

void TFormProgress::ButtonCancelClick()
{
    // The first click with the execute choice checked means go, and the window stays open for the
    // progress page. After that, or with the other choice, a click means stop; while the main
    // window is disabled Close does nothing, and decision_ alone carries the request.
    if (decision_ == TRunDecision::Undecided && RadioButtonConfirmExecute.Checked()) {
        decision_ = TRunDecision::Run;
        return;
    }
    decision_ = TRunDecision::Stop;
    Close();
}

void TFormProgress::FormShow()
{
    if (HWND main = MainWindow()) ::EnableWindow(main, FALSE);
}

bool TFormProgress::FormCloseQuery() const
{
    // During a run the main window is disabled: the window stays until the run has ended.
    HWND main = MainWindow();
    return !main || ::IsWindowEnabled(main);
}

void TFormProgress::Close()
{
    if (FormCloseQuery()) FormClose();
}

void TFormProgress::FormClose()
{
    // decision_ is not reset here, so it can still be read once the window is hidden.
    Hide();
    ShowPage(true);
    RadioButtonConfirmExecute.SetChecked(true);
    ButtonCancel.SetText(L"OK");
    if (HWND main = MainWindow()) ::EnableWindow(main, TRUE);
}

LRESULT TFormProgress::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_SHOWWINDOW:
        if (wParam && lParam == 0) FormShow(); // shown by the program, not with its owner
        break;
    case WM_CLOSE:
        // The default handling of WM_CLOSE would destroy the window with its controls; Close at
        // most hides it, so it can be shown again.
        Close();
        return 0;
    default:
        break;
    }
    return TFixedForm::HandleMessage(msg, wParam, lParam);
}
